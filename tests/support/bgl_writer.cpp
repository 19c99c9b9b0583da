// BGL files for tests, fuzz seeds and the benchmark.
#include "support/bgl_writer.h"

#include <cmath>
#include <cstring>

namespace skt::test {
namespace {

// Grows with zero bytes and never shortens, so fields can be put in any order, inside existing
// bytes or past the end.
void ensure(std::string& bytes, std::size_t size) {
    if (bytes.size() < size) bytes.resize(size, '\0');
}

}  // namespace

void putU16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    ensure(bytes, offset + 2);
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Shifting byte by byte gives little-endian output on every host: 56 becomes 38 00 00 00 in hex.
void putU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    ensure(bytes, offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putFloat(std::string& bytes, std::size_t offset, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(bytes, offset, bits);
}

// Reads the code as a base-38 number: digits count 2 to 11, letters 12 to 37, anything else 0.
// "A1" gives 12 * 38 + 3 = 459, then 459 << 5 = 14688. Up to five characters fit in 32 bits.
std::uint32_t bglEncodeIcao(std::string_view code) {
    std::uint32_t v = 0;
    for (const char c : code) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0') + 2;
        if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A') + 12;
        v = v * 38 + digit;
    }
    return v << 5;
}

// Counts steps eastwards from -180 degrees, so longitude 0 gives 402653184. Rounding, not
// truncation, keeps the error within half a step.
std::uint32_t bglLongitudeValue(double longitude) {
    return static_cast<std::uint32_t>(std::llround((longitude + 180.0) / 4.470348358154297e-7));
}

// Counts steps southwards from the north pole: 90 gives 0 and the equator 268435456.
std::uint32_t bglLatitudeValue(double latitude) {
    return static_cast<std::uint32_t>(std::llround((90.0 - latitude) / 3.3527612686157227e-7));
}

std::string bglRecord(std::uint16_t id, std::string_view body, std::int64_t size) {
    std::string bytes(6, '\0');
    bytes += body;
    putU16(bytes, 0, id);
    // The size counts the 6-byte header too. The marker for the real size is INT64_MIN, so 0 and
    // negative sizes remain available as deliberately false values.
    putU32(bytes, 2, static_cast<std::uint32_t>(size == kBglOwnSize ? static_cast<std::int64_t>(bytes.size()) : size));
    return bytes;
}

std::string bglHelipad(double latitude, double longitude, float width) {
    std::string body(30, '\0');  // 36 bytes with the header
    std::string record = bglRecord(0x26, body);
    // Offsets here count from the record's start, header included, so 12 is byte 6 of the body.
    putU32(record, 12, bglLongitudeValue(longitude));
    putU32(record, 16, bglLatitudeValue(latitude));
    putFloat(record, 28, width);
    return record;
}

std::string bglParkingRecord(const std::vector<BglParking>& entries) {
    std::string body(2, '\0');  // +6 count
    for (const auto& e : entries) {
        std::string entry(56 + 4 * e.airlineCodes, '\0');
        // Packs four fields into one word: name code in bits 0 to 5, type in 8 to 11, number in 12
        // to 23, airline code count from 24. Name 10, type 1, number 12 and no codes give 0xC10A.
        putU32(entry, 0, (e.nameCode & 0x3F) | ((e.type & 0x0F) << 8) | ((e.number & 0xFFF) << 12) |
                             ((e.airlineCodes & 0xFF) << 24));
        putFloat(entry, 4, e.radius);
        putFloat(entry, 8, e.heading);
        putU32(entry, 28, bglLongitudeValue(e.longitude));
        putU32(entry, 32, bglLatitudeValue(e.latitude));
        body += entry;
    }
    putU16(body, 0, static_cast<std::uint16_t>(entries.size()));
    return bglRecord(0xE7, body);
}

std::string bglAirport(std::string_view icao, std::int32_t altitudeMm, const std::vector<std::string>& subrecords,
                       std::uint32_t identifier) {
    std::string body(62, '\0');  // 68 bytes with the header
    for (const auto& sub : subrecords) body += sub;
    // The subrecords are already in the body, so the record's size spans them and a reader can
    // step over the whole airport.
    std::string record = bglRecord(0x56, body);
    putU32(record, 20, static_cast<std::uint32_t>(altitudeMm));
    putU32(record, 40, identifier != 0 ? identifier : bglEncodeIcao(icao));
    return record;
}

// Lays out the sections in order, with pos as the next free offset. With one section of one
// subsection, the table starts at 56 + 20 = 76 and the records at 76 + 16 = 92.
std::string bglFile(const std::vector<BglSection>& sections, std::string_view trailer) {
    std::string bytes(56, '\0');
    putU32(bytes, 0, 0x19920201);
    putU32(bytes, 4, 56);
    putU32(bytes, 20, static_cast<std::uint32_t>(sections.size()));
    std::size_t pos = 56 + 20 * sections.size();
    ensure(bytes, pos);
    std::vector<std::size_t> tables(sections.size(), 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& s = sections[i];
        const auto entryAt = 56 + 20 * i;
        std::vector<std::size_t> recordOffsets;
        // Only reserves the space; the rows are written further down, once the record offsets are
        // known.
        const auto placeTable = [&] {
            pos += s.tableShift;
            tables[i] = pos;
            pos += 16 * s.subsections.size();
        };
        if (!s.tableAfterRecords && s.shareTableOf < 0) placeTable();
        for (const auto& sub : s.subsections) {
            pos += sub.gapBefore;
            recordOffsets.push_back(pos);
            ensure(bytes, pos + sub.records.size());
            std::memcpy(bytes.data() + pos, sub.records.data(), sub.records.size());
            pos += sub.records.size();
        }
        if (s.tableAfterRecords && s.shareTableOf < 0) placeTable();
        ensure(bytes, pos);
        // A shared table must belong to an earlier section, because the offset of a later one is
        // still 0 at this point.
        const auto table = s.shareTableOf >= 0 ? tables[static_cast<std::size_t>(s.shareTableOf)] : tables[i];
        putU32(bytes, entryAt, s.type);
        putU32(bytes, entryAt + 4, s.flags);
        putU32(bytes, entryAt + 8, static_cast<std::uint32_t>(s.subsections.size()));
        putU32(bytes, entryAt + 12, static_cast<std::uint32_t>(table));
        std::uint32_t total = 0;
        for (std::size_t j = 0; j < s.subsections.size(); ++j) {
            const auto& sub = s.subsections[j];
            std::uint32_t count = sub.count;
            if (count == 0) {
                // Walk the records by their sizes.
                for (std::size_t at = 0; at + 6 <= sub.records.size();) {
                    std::uint32_t size = 0;
                    std::memcpy(&size, sub.records.data() + at + 2, 4);
                    ++count;
                    // A size of 0 would never advance, so the walk stops, with that record
                    // counted.
                    if (size < 4) break;
                    at += size;
                }
            }
            const auto size = sub.size < 0 ? static_cast<std::uint32_t>(sub.records.size())
                                           : static_cast<std::uint32_t>(sub.size);
            total += size;
            // The section that owns the table writes the rows; this one contributes only its own
            // entry and total.
            if (s.shareTableOf >= 0) continue;
            const auto at = tables[i] + 16 * j;
            putU32(bytes, at, 0x0003);
            putU32(bytes, at + 4, count);
            putU32(bytes, at + 8, static_cast<std::uint32_t>(recordOffsets[j]));
            putU32(bytes, at + 12, size);
        }
        putU32(bytes, entryAt + 16, total);
    }
    bytes += trailer;
    return bytes;
}

std::string bglFileOf(const std::vector<std::string>& records) {
    BglSubsection sub;
    // The count stays 0, so bglFile finds it by walking the joined records.
    for (const auto& r : records) sub.records += r;
    BglSection section;
    section.subsections.push_back(std::move(sub));
    return bglFile({section});
}

}  // namespace skt::test
