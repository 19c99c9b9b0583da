#pragma once
// Zip fixtures made with libzip itself, in memory, so tests need no archive
// files in the tree.
#include <filesystem>
#include <string>
#include <vector>

namespace skt::test {

struct ZipFixtureEntry {
    std::string name;     // a name ending with '/' becomes a folder entry
    std::string content;  // ignored for folder entries
    bool stored = false;  // true: no compression, the content appears as is in the bytes
};

// The bytes of an archive holding the entries in order. Throws std::runtime_error
// when libzip fails.
std::string zipBytes(const std::vector<ZipFixtureEntry>& entries);
// The same written to a file (non-ASCII paths work on Windows too).
void writeZip(const std::filesystem::path& target, const std::vector<ZipFixtureEntry>& entries);

}  // namespace skt::test
