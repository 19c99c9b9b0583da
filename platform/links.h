#pragma once
// Links between folders (symbolic links, and on Windows junctions): the walks
// of the scans must know them to keep out of loops, and the Windows build's
// C++ library reports neither a junction nor a symbolic link as a link.
#include <filesystem>
#include <system_error>

namespace skt::platform {

// True when the entry at the path is itself a link to another place, not
// what it names: a symbolic link; on Windows also a junction or any other
// reparse point that names another place (cloud placeholders and the like
// are the entry itself). false with the error set when the system cannot tell.
bool isLink(const std::filesystem::path& path, std::error_code& error);

// The absolute path the system finally opens for the path, every link on
// the way resolved. Empty with the error set when it cannot be resolved.
std::filesystem::path resolvedPath(const std::filesystem::path& path, std::error_code& error);

}  // namespace skt::platform
