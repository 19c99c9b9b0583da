#pragma once
// Log.txt: one file for every thread, each line written whole under the log
// lock, which is the innermost lock of the program. Lines are formatted before
// the lock is taken; '\n' inside a text is written as CR LF.
#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace skt {

// Keeps the two previous logs (Log0.txt, Log00.txt), opens the log truncated
// and writes the header line. Throws SysErrorException 40 when it cannot.
void lf_openLogFile(const std::filesystem::path& path = "Log.txt");
// Writes the UTC time as the last line and closes the log.
void lf_closeLogFile();
bool gf_logIsOpen();

// Copies generation 1 over generation 2 and the file over generation 1
// ("Log0.txt", "Log00.txt": "0" and "00" inserted before the last dot).
void gf_backupFile(const std::filesystem::path& path);

void gf_logLine(const char* text, std::size_t length);
void gf_logString(std::string_view text);
void gf_logMarked(std::string_view text);    // "===> " + text
void gf_logIndented(std::string_view text);  // ten blanks + text

// A banner line of asterisks around a title; it is returned, not written.
std::string gf_bannerLine(int width, int extra, bool leadingLineEnd, bool trailingLineEnd,
                          std::string_view title);

// Formatted forms. The format must be a literal: outside text goes into the
// arguments, never into the format.
template <typename... Args>
void gf_log(fmt::format_string<Args...> format, Args&&... args) {
    gf_logString(fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void gf_logMarkedF(fmt::format_string<Args...> format, Args&&... args) {
    gf_logMarked(fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void gf_logIndentedF(fmt::format_string<Args...> format, Args&&... args) {
    gf_logIndented(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace skt
