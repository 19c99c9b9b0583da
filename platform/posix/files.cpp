#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace skt::platform {

FileHandle openFile(const std::filesystem::path& path, const char* mode) {
    return FileHandle(std::fopen(path.c_str(), mode));
}

bool flushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    return ::fsync(::fileno(file)) == 0;
}

bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) errno = error.value();
    return !error;
}

int lastError() { return errno; }

}  // namespace skt::platform
