#include "common/log.h"

#include "common/exceptions.h"
#include "common/clock.h"
#include "common/time.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/platform.h"

#include <cstdio>
#include <mutex>

namespace skt {
namespace {

std::mutex g_logMutex;
platform::FileHandle g_logFile;  // open from lf_openLogFile until lf_closeLogFile

// Text-mode line ends written explicitly, so both builds write the same bytes.
void lf_appendWithCrLf(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
}

void lf_writeBytes(std::FILE* file, std::string_view bytes) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
}

void lf_writeLine(std::string_view prefix, std::string_view text) {
    // Most lines hold no '\n': their parts go out one after the other under
    // the lock (the line stays whole), without a copy of the text.
    std::string line;
    const bool multiLine = text.find('\n') != std::string_view::npos;
    if (multiLine) {
        line.reserve(prefix.size() + text.size() + 8);
        line += prefix;
        lf_appendWithCrLf(line, text);
    }
    std::lock_guard lock(g_logMutex);
    if (!g_logFile) return;
    std::FILE* file = g_logFile.get();
    if (multiLine) {
        lf_writeBytes(file, line);
    } else {
        lf_writeBytes(file, prefix);
        lf_writeBytes(file, text);
    }
    lf_writeBytes(file, "\r\n");
    std::fflush(file);
}

std::filesystem::path lf_generationName(const std::string& utf8, std::size_t dot, const char* insert) {
    std::string name = utf8;
    name.insert(dot, insert);
    return gf_pathFromUtf8(name);
}

}  // namespace

void gf_backupFile(const std::filesystem::path& path) {
    const std::string utf8 = gf_pathToUtf8(path);
    const auto dot = utf8.rfind('.');
    if (dot == std::string::npos) return;
    const auto first = lf_generationName(utf8, dot, "0");
    const auto second = lf_generationName(utf8, dot, "00");
    namespace fs = std::filesystem;
    const auto copy = [](const fs::path& from, const fs::path& to) {
        if (!platform::copyFileOver(from, to)) {
            throw fs::filesystem_error("copy_file", from, to,
                                       std::error_code(platform::lastError(), std::system_category()));
        }
    };
    if (fs::exists(first)) copy(first, second);
    if (fs::exists(path)) copy(path, first);
}

void lf_openLogFile(const std::filesystem::path& path) {
    gf_backupFile(path);
    auto file = platform::openFile(path, "wb");
    if (!file) {
        throw SysErrorException(40, "Failed to write file " + gf_pathToUtf8(path));
    }
    {
        std::lock_guard lock(g_logMutex);
        g_logFile = std::move(file);
    }
    gf_log("{} (utc) {} version {} for {}", gf_utcTimeText(gf_pcClockSeconds()), kProgramName,
           g_programVersion.toText(), "MSFS 2020/2024");
}

void lf_closeLogFile() {
    gf_logString(gf_utcTimeText(gf_pcClockSeconds()));
    std::lock_guard lock(g_logMutex);
    g_logFile.reset();
}

bool gf_logIsOpen() {
    std::lock_guard lock(g_logMutex);
    return static_cast<bool>(g_logFile);
}

void gf_logLine(const char* text, std::size_t length) { lf_writeLine({}, std::string_view(text, length)); }
void gf_logString(std::string_view text) { lf_writeLine({}, text); }
void gf_logMarked(std::string_view text) { lf_writeLine("===> ", text); }
void gf_logIndented(std::string_view text) { lf_writeLine("          ", text); }

std::string gf_bannerLine(int width, int extra, bool leadingLineEnd, bool trailingLineEnd,
                          std::string_view title) {
    int n = width + extra;
    if (n % 2 != 0) ++n;
    std::string line = leadingLineEnd ? "\n" : "";
    if (title.empty()) {
        line.append(static_cast<std::size_t>(std::max(n, 0)), '*');
    } else if (n <= static_cast<int>(title.size()) + 2) {
        line += title;
    } else {
        const auto side = static_cast<std::size_t>(n / 2 - 1);
        line.append(side, '*');
        line += ' ';
        line += title;
        line += ' ';
        line.append(side, '*');
    }
    if (trailingLineEnd) line += '\n';
    return line;
}

}  // namespace skt
