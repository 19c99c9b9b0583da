// BGL files on disk: pre-test, whole-file read, the scan task.
#include "airportdata/bgl_files.h"

#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "common/log.h"
#include "common/scan_slots.h"
#include "common/utf.h"
#include "platform/file_read.h"
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace skt {
namespace {

std::uint32_t lf_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Releases the task's scan slot however the task ends.
struct SlotRelease {
    ~SlotRelease() { gf_releaseScanSlot(); }
};

}  // namespace

bool lf_isBglExtension(std::string_view extension) { return extension == ".BGL" || extension == ".bgl"; }

bool lf_hasAirportSection(const std::filesystem::path& path) {
    // The system's own calls: many threads opening files through the C
    // library's streams queue up on the one lock of its list of streams.
    platform::InputFile file;
    if (!file.open(path)) return false;
    // One read covers the header and the section tables of nearly every file.
    std::array<unsigned char, 4096> first;
    const auto read = file.read(first.data(), first.size());
    if (!read) return false;
    const std::size_t got = *read;
    if (got <= 14) return false;  // a short read is the whole file
    std::array<unsigned char, 56> header{};  // beyond the end reads as 0
    std::copy_n(first.begin(), std::min<std::size_t>(got, header.size()), header.begin());
    const std::uint64_t sections = lf_u32(header.data() + 20);
    const std::uint64_t tableEnd = 56 + 20 * sections;
    if (sections == 0) return false;
    const unsigned char* table = first.data();
    std::vector<unsigned char> longer;
    // The size matters only when the table does not end inside what was read.
    if (tableEnd >= got) {
        std::uint64_t fileSize = got;
        if (got == first.size()) {
            const auto size = file.size();
            if (!size) return false;
            fileSize = *size;
        }
        if (tableEnd >= fileSize) return false;
        longer.assign(first.begin(), first.end());
        longer.resize(tableEnd);
        const auto rest = file.read(longer.data() + got, tableEnd - got);
        if (!rest || *rest != tableEnd - got) return false;
        table = longer.data();
    }
    for (std::uint64_t i = 0; i < sections; ++i) {
        if (lf_u32(table + 56 + 20 * i) == kBglAirportSection) return true;
    }
    return false;
}

std::optional<BglImage> lf_readBglImage(const std::filesystem::path& path) {
    platform::InputFile file;
    if (!file.open(path)) return std::nullopt;
    // One byte more than the size, so that one read finds the end; a file
    // that grew meanwhile (or a size the system could not tell) is read on.
    const auto size = file.size();
    std::vector<unsigned char> bytes(size ? static_cast<std::size_t>(*size) + 1 : 65536);
    std::size_t used = 0;
    while (true) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const std::size_t wanted = bytes.size() - used;
        const auto got = file.read(bytes.data() + used, wanted);
        if (!got) break;  // as the end of the file: what was read is taken
        used += *got;
        if (*got < wanted) break;
    }
    bytes.resize(used);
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
