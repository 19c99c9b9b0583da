#include "platform/links.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace skt::platform {
namespace {

std::error_code lf_lastErrorCode() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// A reparse tag whose target is another named entry: symbolic links, junctions.
constexpr bool lf_isNameSurrogate(DWORD tag) { return (tag & 0x20000000u) != 0; }

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

bool isLink(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lf_lastErrorCode();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    // The kind of reparse point comes with the entry's listing. No tag (wine
    // gives none for its links) and no listing count as a link: a loop walked
    // costs more than a folder left out.
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return true;
    ::FindClose(find);
    const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    return tag == 0 || lf_isNameSurrogate(tag);
}

std::filesystem::path resolvedPath(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    // Backup semantics open folders too; no access is asked, only the name.
    const Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        error = lf_lastErrorCode();
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            error = lf_lastErrorCode();
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);  // the size asked for, its terminator included
    }
    // "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is "\\server\share".
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view kLong = L"\\\\?\\";
    if (std::wstring_view(name).starts_with(kUnc)) return std::filesystem::path(L"\\\\" + name.substr(kUnc.size()));
    if (std::wstring_view(name).starts_with(kLong)) return std::filesystem::path(name.substr(kLong.size()));
    return std::filesystem::path(name);
}

}  // namespace skt::platform
