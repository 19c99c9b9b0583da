#include "platform/instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace skt::platform {

bool acquireSingleInstance(std::string_view name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    std::filesystem::path folder =
        runtime != nullptr && *runtime != '\0' ? std::filesystem::path(runtime) : std::filesystem::temp_directory_path(error);
    if (folder.empty()) folder = "/tmp";
    const auto lockPath = folder / (std::string(name) + ".lock");
    // Only a lock that another holder has means another instance. A lock
    // file that cannot be made or locked (no such folder, no rights, no lock
    // support) guards nothing, and the program runs.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    return true;  // the descriptor stays open, and the lock with it, until the process ends
}

}  // namespace skt::platform
