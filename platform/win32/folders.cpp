#include "platform/platform.h"

#include <windows.h>
#include <shlobj.h>

namespace skt::platform {

std::u16string knownFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

std::string environmentText(const char* name) {
    char buffer[256] = {};
    const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return {};
    return std::string(buffer, length);
}

}  // namespace skt::platform
