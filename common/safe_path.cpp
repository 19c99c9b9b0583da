// One safe path component from an outside name.
#include "common/safe_path.h"

#include "common/ascii_case.h"

#include <array>

namespace skt {

bool gf_isDeviceName(std::string_view name) {
    // Windows drops trailing dots and blanks, then reads the part before the
    // first '.' or ':' (blanks before it dropped too) as the device:
    // "CON", "con.txt", "NUL .xml", "COM1:" and "AUX. ." all name one.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    auto base = name.substr(0, name.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string upper = gf_asciiUpper(base);
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const auto device : kPlain) {
        if (upper == device) return true;
    }
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // A digit, or the superscripts one to three that Windows reserves as well.
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::optional<std::string> gf_safePathComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool reserved = c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                              c == '>' || c == '|' || u < 0x20 || u == 0x7F;
        out += reserved ? '_' : c;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty() || gf_isDeviceName(out)) return std::nullopt;
    return out;
}

}  // namespace skt
