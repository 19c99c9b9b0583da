#include "platform/instance.h"

#include <windows.h>

#include <string>

namespace skt::platform {

bool acquireSingleInstance(std::string_view name) {
    std::wstring mutexName = L"Local\\";
    for (const char c : name) mutexName.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    // Not owned, default security; the handle lives as long as the process.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) return false;
    return true;
}

}  // namespace skt::platform
