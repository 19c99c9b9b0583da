// BGL files on disk: pre-test, whole-file read, the scan task.
#include "airportdata/bgl_files.h"

#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "common/log.h"
#include "common/scan_slots.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "settings/settings.h"

#include <array>
#include <cstdio>
#include <vector>

namespace skt {
namespace {

std::uint32_t lf_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads up to size bytes; the count read.
std::size_t lf_read(std::FILE* file, unsigned char* target, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const auto got = std::fread(target + total, 1, size - total, file);
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Releases the task's scan slot however the task ends.
struct SlotRelease {
    ~SlotRelease() { gf_releaseScanSlot(); }
};

}  // namespace

bool lf_isBglExtension(std::string_view extension) { return extension == ".BGL" || extension == ".bgl"; }

bool lf_hasAirportSection(const std::filesystem::path& path) {
    auto file = platform::openFile(path, "rb");
    if (!file) return false;
    // One read covers the header and the section tables of nearly every file.
    std::vector<unsigned char> head(4096);
    const auto got = lf_read(file.get(), head.data(), head.size());
    if (got <= 14) return false;  // a short read is the whole file
    std::array<unsigned char, 56> header{};  // beyond the end reads as 0
    std::copy_n(head.begin(), std::min<std::size_t>(got, header.size()), header.begin());
    const std::uint64_t sections = lf_u32(header.data() + 20);
    const std::uint64_t tableEnd = 56 + 20 * sections;
    if (sections == 0) return false;
    // The size matters only when the table does not end inside what was read.
    if (tableEnd >= got) {
        std::uint64_t fileSize = got;
        if (got == head.size()) {
            std::error_code ec;
            fileSize = std::filesystem::file_size(path, ec);
            if (ec) return false;
        }
        if (tableEnd >= fileSize) return false;
        head.resize(tableEnd);
        if (lf_read(file.get(), head.data() + got, tableEnd - got) != tableEnd - got) return false;
    }
    for (std::uint64_t i = 0; i < sections; ++i) {
        if (lf_u32(head.data() + 56 + 20 * i) == kBglAirportSection) return true;
    }
    return false;
}

std::optional<BglImage> lf_readBglImage(const std::filesystem::path& path) {
    auto file = platform::openFile(path, "rb");
    if (!file) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::vector<unsigned char> bytes;
    if (!ec) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(lf_read(file.get(), bytes.data(), bytes.size()));
    }
    // A file that grew meanwhile (or a size the system could not tell).
    std::array<unsigned char, 65536> block{};
    while (true) {
        const auto got = lf_read(file.get(), block.data(), block.size());
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < block.size()) break;
    }
    return BglImage(std::move(bytes));
}

void lf_toParkingPositions(const std::filesystem::path& path) {
    const SlotRelease release;
    const auto text = gf_pathToUtf8(path);
    try {
        const auto image = lf_readBglImage(path);
        if (!image) return;
        ++g_scanFilesRead;
        BglWalkHandlers handlers;
        handlers.airport = [&](std::uint64_t record, std::int32_t size, const std::string& icao) {
            lf_processAirportRecord(record, *image, size, icao, text);
        };
        handlers.unrecognisedAirport = [&] { lf_handleUnrecognisedAirport(text); };
        lf_walkAirportRecords(*image, g_MSFS_2020.current, handlers);
    } catch (...) {
        gf_logMarkedF("Exception in lf_toParkingPositions: {}", text);
        throw;
    }
}

}  // namespace skt
