// Entry names checked before they name a file, and entries written byte for byte.
#include "common/archive_entries.h"

#include "platform/platform.h"

#include <zip.h>

#include <array>
#include <system_error>

namespace skt {
namespace fs = std::filesystem;
namespace {

char lf_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool lf_isDeviceName(std::string_view stem) {
    // Windows takes "CON" and "CON.txt" alike as the device.
    const std::string_view base = stem.substr(0, stem.find('.'));
    std::string upper;
    for (const char c : base) upper += lf_upper(c);
    static constexpr std::array<std::string_view, 6> kPlain{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const auto name : kPlain) {
        if (upper == name) return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

}  // namespace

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
    for (const char c : stem) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return !lf_isDeviceName(stem);
}

int gf_writeEntryFile(ZipArchive& archive, const ZipEntry& entry, const fs::path& path, std::uint64_t maxBytes) {
    const int result = archive.readContent(entry, path, ZipArchive::kDefaultChunkSize, maxBytes);
    if (result != 0) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return result;
}

int gf_replaceWithEntry(ZipArchive& archive, const ZipEntry& entry, const fs::path& target, std::uint64_t maxBytes) {
    fs::path temporary = target;
    temporary += ".part";
    RemoveOnExit cleanup(temporary);
    int result = 0;
    {
        auto file = platform::openFile(temporary, "wb");
        if (!file) return ZIP_ER_OPEN;
        result = archive.readContent(entry, file.get(), ZipArchive::kDefaultChunkSize, maxBytes);
        if (result == 0 && !platform::flushToDisk(file.get())) result = ZIP_ER_WRITE;
        if (std::fclose(file.release()) != 0 && result == 0) result = ZIP_ER_WRITE;
    }
    if (result == 0 && !platform::replaceFile(temporary, target)) result = ZIP_ER_WRITE;
    return result;
}

RemoveOnExit::~RemoveOnExit() {
    std::error_code ignored;
    fs::remove(path_, ignored);
}

}  // namespace skt
