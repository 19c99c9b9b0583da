#pragma once
// Names from outside (a publisher in a downloaded file, a folder decoded from
// a server path, an airport code) that become one folder or file name: they
// must stay one component, inside the folder they are joined to, on Windows
// as on Linux.
#include <optional>
#include <string>
#include <string_view>

namespace skt {

// The text as one path component: '\' '/' ':' '*' '?' '"' '<' '>' '|' and
// control characters become '_', trailing dots and blanks are dropped. Empty,
// ".", ".." and Windows device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also
// with an extension) are refused.
std::optional<std::string> gf_safePathComponent(std::string_view text);

// True for CON, PRN, AUX, NUL, COM1-9 and LPT1-9 in any case, with or without
// an extension or trailing blanks before it.
bool gf_isDeviceName(std::string_view name);

}  // namespace skt
