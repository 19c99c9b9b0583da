// Entry names checked before they name a file, and entries written byte for byte.
#include "common/archive_entries.h"

#include "common/atomic_file.h"
#include "common/safe_path.h"

#include <zip.h>

#include <system_error>

namespace skt {
namespace fs = std::filesystem;

// Folders are cut before the dot is looked for, so a dot in a folder name is not taken for the
// extension: "a.b/c" gives "c", "x/EGLL.v2.xml" gives "EGLL.v2". The result can be empty, as for
// "x/" or ".xml".
std::string gf_entryStem(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

bool gf_isAcceptableStem(std::string_view stem) {
    if (stem.empty() || stem.size() > 64) return false;
    if (stem.front() == '.' || stem.back() == '.') return false;
    // Explicit ranges keep the test independent of the locale and refuse separators, ':' and every
    // non-ASCII byte.
    for (const char c : stem) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return !gf_isDeviceName(stem);
}

int gf_writeEntryFile(ZipArchive& archive, const ZipEntry& entry, const fs::path& path, std::uint64_t maxBytes) {
    const int result = archive.readContent(entry, path, ZipArchive::kDefaultChunkSize, maxBytes);
    if (result != 0) {
        // Any failure deletes path, even a file that stood there before; the error code overload
        // keeps the read's result from being lost to an exception.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return result;
}

int gf_replaceWithEntry(ZipArchive& archive, const ZipEntry& entry, const fs::path& target, std::uint64_t maxBytes) {
    AtomicFileWriter file(target);
    if (!file.open()) return ZIP_ER_OPEN;
    const int result = archive.readContent(entry, file.file(), ZipArchive::kDefaultChunkSize, maxBytes);
    if (result != 0) return result;
    // Only commit replaces target, so it must follow a complete read.
    return file.commit() ? 0 : ZIP_ER_WRITE;
}

RemoveOnExit::~RemoveOnExit() {
    // A destructor must not throw; a file already gone is no error.
    std::error_code ignored;
    fs::remove(path_, ignored);
}

}  // namespace skt
