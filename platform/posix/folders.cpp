#include "platform/platform.h"

#include <cstdlib>
#include <string>

// The XDG base directories stand in for the shell folders: roaming application
// data is the configuration home, local application data the data home.
namespace skt::platform {
namespace {

// An XDG variable counts only when it holds an absolute path; otherwise the
// default below the home folder applies.
std::string lf_xdgFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    std::string path = home;
    if (path.back() != '/') path += '/';
    return path + belowHome;
}

}  // namespace

std::u16string knownFolder(int csidl) {
    std::string utf8;
    if (csidl == kCsidlAppData) utf8 = lf_xdgFolder("XDG_CONFIG_HOME", ".config");
    else if (csidl == kCsidlLocalAppData) utf8 = lf_xdgFolder("XDG_DATA_HOME", ".local/share");
    if (utf8.empty()) return {};
    // A folder name that is not UTF-8 has no UTF-16 form: reported as a failure.
    const CodecStep needed = utf16LengthOfUtf8(utf8);
    if (needed.length == 0) return {};
    std::u16string wide(static_cast<std::size_t>(needed.length), u'\0');
    if (utf8ToUtf16(utf8, wide.data(), needed.length).length == 0) return {};
    return wide;
}

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace skt::platform
