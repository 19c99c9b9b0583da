// Making and removing folder links for the tests. The only OS calls here are
// the ones that make links, which the program itself never does.
#include "support/directory_links.h"

#include "common/utf.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace skt::test {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
bool lf_exists(const fs::path& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits up to 10 s for the path to come or go.
bool lf_waitFor(const fs::path& path, bool present) {
    for (int i = 0; i < 200; ++i) {
        if (lf_exists(path) == present) return true;
        ::Sleep(50);
    }
    return false;
}

// Runs a command line and waits for it; true when it ran and gave 0. Wine
// gives no exit code of a Unix program and may return before it ends.
bool lf_run(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    ::WaitForSingleObject(info.hProcess, 30000);
    DWORD code = 1;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    return code == 0;
}

// Wine's Unix path of a Windows path; empty on Windows itself.
std::string lf_unixPath(const fs::path& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return {};
    char* unix = convert(fs::absolute(path).wstring().c_str());
    if (unix == nullptr) return {};
    std::string text(unix);
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return text;
}

std::wstring lf_quoted(const std::string& utf8) { return L"\"" + gf_pathFromUtf8(utf8).wstring() + L"\""; }
#endif

}  // namespace

DirectoryLink::DirectoryLink(const fs::path& target, const fs::path& link) : link_(fs::absolute(link)) {
#ifdef _WIN32
    const fs::path absoluteTarget = fs::absolute(target);
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (::CreateSymbolicLinkW(link_.c_str(), absoluteTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) &&
        lf_exists(link_)) {
        made_ = true;
        return;
    }
    if (lf_run(L"cmd.exe /c mklink /J \"" + link_.wstring() + L"\" \"" + absoluteTarget.wstring() + L"\" >nul") &&
        lf_exists(link_)) {
        made_ = true;
        return;
    }
    const std::string unixTarget = lf_unixPath(absoluteTarget);
    const std::string unixLink = lf_unixPath(link_);
    if (!unixTarget.empty() && !unixLink.empty()) {
        lf_run(L"/bin/ln -s " + lf_quoted(unixTarget) + L" " + lf_quoted(unixLink));
    }
    if (!unixTarget.empty() && !unixLink.empty() && lf_waitFor(link_, true)) {
        made_ = true;
        unixLink_ = true;
        return;
    }
    whyNot_ = "no folder link could be made at " + gf_pathToUtf8(link_);
#else
    std::error_code error;
    fs::create_directory_symlink(fs::absolute(target), link_, error);
    made_ = !error;
    if (error) whyNot_ = "no folder link could be made at " + gf_pathToUtf8(link_) + ": " + error.message();
#endif
}

DirectoryLink::~DirectoryLink() {
    if (!made_) return;
#ifdef _WIN32
    // Windows removes a folder link as an empty folder; wine's Unix link
    // only as a Unix file.
    if (unixLink_) {
        lf_run(L"/bin/rm -f " + lf_quoted(lf_unixPath(link_)));
        lf_waitFor(link_, false);
    } else {
        ::RemoveDirectoryW(link_.c_str());
    }
#else
    std::error_code ignored;
    fs::remove(link_, ignored);
#endif
}

}  // namespace skt::test
