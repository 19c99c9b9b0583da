#include "platform/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cstdio>
#include <string>

namespace skt::platform {

FileHandle openFile(const std::filesystem::path& path, const char* mode) {
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    // Readers share the file for reading and writing, like the streams of the
    // C++ library; writers deny nobody either, the log is read while it grows.
    return FileHandle(::_wfsopen(path.c_str(), wideMode.c_str(), _SH_DENYNO));
}

bool flushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target) {
    // std::filesystem::copy_file of this library refuses to overwrite on Windows.
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

int lastError() { return static_cast<int>(::GetLastError()); }

}  // namespace skt::platform
