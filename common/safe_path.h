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
// ".", ".." and Windows device names (gf_isDeviceName) are refused.
std::optional<std::string> gf_safePathComponent(std::string_view text);

// The one test for a Windows device name, for every name from outside that
// becomes a file or folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
// LPT0-9 and COM/LPT with a superscript 1-3, in any case, also with an
// extension or a ':' after it, blanks before the extension, and trailing dots
// and blanks. Windows opens the device for such a name in any folder.
bool gf_isDeviceName(std::string_view name);

}  // namespace skt
