#pragma once
// Files that hold settings, learned data or caches are written whole or not at
// all: the bytes go to a temporary file in the target's folder, are flushed to
// the disk, and the temporary file then replaces the target in one step.
#include <filesystem>
#include <string_view>

namespace skt {

// false when any step failed; the target then still holds its old content.
bool gf_writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace skt
