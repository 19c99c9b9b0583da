#pragma once
// What the update operations take out of a downloaded archive. Entry names
// come from the server and never join a path as they stand: a file written
// from an entry is named after its checked stem. Entries are written as their
// bytes, unchanged, and each within its cap, counted while it is read.
#include "common/zip_archive.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// The name without folders ('/' and '\' both count) and without its extension
// (from the last '.').
std::string gf_entryStem(std::string_view name);

// A stem a file may be named after: 1 to 64 ASCII letters, digits, '_', '-'
// and inner '.', and no Windows device name (gf_isDeviceName of
// common/safe_path.h).
bool gf_isAcceptableStem(std::string_view stem);

// Streams the entry into a new file at path, at most maxBytes; 0 or the
// archive's error code. A failed write leaves no file.
int gf_writeEntryFile(ZipArchive& archive, const ZipEntry& entry, const std::filesystem::path& path,
                      std::uint64_t maxBytes);

// The same whole or not at all: into a temporary file beside target, flushed
// and renamed over it; on failure target keeps what it held.
int gf_replaceWithEntry(ZipArchive& archive, const ZipEntry& entry, const std::filesystem::path& target,
                        std::uint64_t maxBytes);

// Deletes a temporary file when the scope ends, whatever the path out.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::filesystem::path path_;
};

}  // namespace skt
