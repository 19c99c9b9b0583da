#include "platform/links.h"

namespace skt::platform {

bool isLink(const std::filesystem::path& path, std::error_code& error) {
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return !error && std::filesystem::is_symlink(status);
}

std::filesystem::path resolvedPath(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::canonical(path, error);
}

}  // namespace skt::platform
