#pragma once
// Upper case of the letters a to z only: codes, keys, file names and stems
// from outside are compared and stored this way, whatever the locale and
// whatever bytes of other scripts they hold, so both builds read them alike.
#include <string>
#include <string_view>

namespace skt {

constexpr char gf_asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string gf_asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = gf_asciiUpper(c);
    return upper;
}

}  // namespace skt
