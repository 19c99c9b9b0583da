#pragma once
// The one seam between the program and its operating system. Everything that
// calls the OS lives behind these declarations: platform/win32 implements them
// with Win32 calls, platform/posix with POSIX calls for the native build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace skt::platform {

// ---- UTF-8 / UTF-16 ------------------------------------------------------
// Mirrors the two-step MultiByteToWideChar / WideCharToMultiByte protocol so
// that the callers can tell a length query from a conversion failure. The
// error is the Win32 error code (1113 ERROR_NO_UNICODE_TRANSLATION for invalid
// input) in both builds; the native build uses a strict codec of its own.
inline constexpr int kErrorNoUnicodeTranslation = 1113;
inline constexpr int kErrorInvalidParameter = 87;      // empty or over-long input
inline constexpr int kErrorInsufficientBuffer = 122;   // out too small for the result

struct CodecStep {
    int length = 0;  // code units (or bytes) needed or written; 0 on failure
    int error = 0;   // platform error code when length is 0
};
CodecStep utf16LengthOfUtf8(std::string_view utf8);
CodecStep utf8ToUtf16(std::string_view utf8, char16_t* out, int outLength);
CodecStep utf8LengthOfUtf16(std::u16string_view utf16);
CodecStep utf16ToUtf8(std::u16string_view utf16, char* out, int outLength);

// ---- Known folders ---------------------------------------------------------
// CSIDL numbers as the Windows shell names them; the native build maps them to
// their XDG equivalents. Empty on failure.
inline constexpr int kCsidlAppData = 26;       // roaming application data
inline constexpr int kCsidlLocalAppData = 28;  // local application data
std::u16string knownFolder(int csidl);

// ---- Environment -------------------------------------------------------------
// The value of an environment variable of the process, empty when it is not set.
std::string environmentText(const char* name);

// ---- Files by path -----------------------------------------------------------
// Paths are std::filesystem::path everywhere; build them from UTF-8 with
// pathFromUtf8 so that non-ASCII user folders work on Windows (wide paths).
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { if (f) std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens with fopen-style mode ("rb", "wb", "ab"): _wfopen on Windows. Files
// opened for reading allow others to read and write them meanwhile.
FileHandle openFile(const std::filesystem::path& path, const char* mode);

// Forces written data of an open file to the disk (FlushFileBuffers / fsync).
bool flushToDisk(std::FILE* file);

// Replaces target by source in one step (MoveFileExW with REPLACE_EXISTING and
// WRITE_THROUGH / rename). false when it could not.
bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies source over target, replacing an existing target (CopyFileW /
// std::filesystem). false when it could not; lastError() tells why.
bool copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target);

// The last OS error code of the calling thread (GetLastError / errno).
int lastError();

}  // namespace skt::platform
