#pragma once
// Writes BGL scenery files for the tests, the fuzz seeds and the benchmark:
// airport records with helipad and taxiway parking subrecords, laid out in
// airport sections and their subsections at chosen offsets (records apart,
// tables after the records, unaligned tables). Standard library only, so the
// fuzz target can be built from it with another compiler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skt::test {

// The 32-bit identifier of a code of blanks, digits and capital letters.
std::uint32_t bglEncodeIcao(std::string_view code);
std::uint32_t bglLongitudeValue(double longitude);
std::uint32_t bglLatitudeValue(double latitude);

struct BglParking {
    unsigned nameCode = 10;  // "g"
    unsigned type = 1;       // ramp
    unsigned number = 1;
    float radius = 20.0F;    // metres
    float heading = 90.0F;   // degrees
    double latitude = 51.47;
    double longitude = -0.45;
    unsigned airlineCodes = 0;
};

// A record: id, size (the byte count unless given), then the body.
inline constexpr std::int64_t kBglOwnSize = INT64_MIN;
std::string bglRecord(std::uint16_t id, std::string_view body, std::int64_t size = kBglOwnSize);
std::string bglHelipad(double latitude, double longitude, float width);
std::string bglParkingRecord(const std::vector<BglParking>& entries);
// An airport record around its subrecords (helipads, parking records, ...).
std::string bglAirport(std::string_view icao, std::int32_t altitudeMm, const std::vector<std::string>& subrecords,
                       std::uint32_t identifier = 0);  // identifier: the raw code when not 0

struct BglSubsection {
    std::string records;       // the records, one after the other
    std::uint32_t count = 0;   // records in it (0: counted from records)
    std::size_t gapBefore = 0; // zero bytes before the records
    std::int64_t size = -1;    // the table's size field; -1: the records' size
};

struct BglSection {
    std::uint32_t type = 3;
    std::uint32_t flags = 0;
    std::vector<BglSubsection> subsections;
    bool tableAfterRecords = false;
    std::size_t tableShift = 0;  // zero bytes before the subsection table
    // Another section's table instead of one of its own (index), or -1.
    int shareTableOf = -1;
};

// Header (56 bytes, header size 56), section table, then each section's
// subsection table and records; trailer after all.
std::string bglFile(const std::vector<BglSection>& sections, std::string_view trailer = {});
// One airport section with one subsection holding the records.
std::string bglFileOf(const std::vector<std::string>& records);

// Little-endian fields for hand-made bytes.
void putU16(std::string& bytes, std::size_t offset, std::uint16_t value);
void putU32(std::string& bytes, std::size_t offset, std::uint32_t value);
void putFloat(std::string& bytes, std::size_t offset, float value);

}  // namespace skt::test
