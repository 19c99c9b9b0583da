#include "platform/file_read.h"

#include <windows.h>

#include <dirent.h>

#include <cerrno>

#include <algorithm>

namespace skt::platform {

namespace {
HANDLE lf_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

InputFile::~InputFile() {
    if (handle_ != kNone) ::CloseHandle(lf_handle(handle_));
}

bool InputFile::open(const std::filesystem::path& path) {
    if (handle_ != kNone) ::CloseHandle(lf_handle(handle_));
    // As _wfsopen(path, L"rb", _SH_DENYNO) opens it: others may read and write.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = file == INVALID_HANDLE_VALUE ? kNone : reinterpret_cast<std::intptr_t>(file);
    return file != INVALID_HANDLE_VALUE;
}

std::optional<std::size_t> InputFile::read(void* target, std::size_t size) {
    auto* bytes = static_cast<char*>(target);
    std::size_t total = 0;
    while (total < size) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - total, 1u << 30));
        DWORD got = 0;
        if (::ReadFile(lf_handle(handle_), bytes + total, chunk, &got, nullptr) == 0) return std::nullopt;
        if (got == 0) break;
        total += got;
    }
    return total;
}

std::optional<std::uint64_t> InputFile::size() const {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(lf_handle(handle_), &size) == 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::error_code folderOpenError(const std::filesystem::path& path) {
    // The C++ library lists a folder through _wopendir: the same open, the same errno.
    errno = 0;
    _WDIR* folder = ::_wopendir(path.c_str());
    if (folder == nullptr) return {errno, std::generic_category()};
    ::_wclosedir(folder);
    return {};
}

}  // namespace skt::platform
