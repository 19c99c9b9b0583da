#include "platform/file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skt::platform {

InputFile::~InputFile() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

bool InputFile::open(const std::filesystem::path& path) {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    handle_ = fd < 0 ? kNone : fd;
    return fd >= 0;
}

std::optional<std::size_t> InputFile::read(void* target, std::size_t size) {
    auto* bytes = static_cast<char*>(target);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(static_cast<int>(handle_), bytes + total, size - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::optional<std::uint64_t> InputFile::size() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::error_code folderOpenError(const std::filesystem::path& path) {
    // As opendir opens it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return {};
}

}  // namespace skt::platform
