#pragma once
// The airport records of a BGL scenery file, read from its bytes in memory:
// the file image with its bounds-checked little-endian reads, the walk over
// the airport sections and the records of each of their subsections, the
// decoding of an airport's ICAO code, and the stands of one airport record
// (helipads and the first taxiway parking subrecord).
//
// This file depends on the standard library and fmt only, so that the fuzz
// target can be built from it with another compiler. What becomes of an
// airport (publisher, files) is the scan's business (scanned_airport.h).
//
// Every read is checked against the image in 64-bit arithmetic: a read that
// leaves it throws std::out_of_range("invalid vector subscript"), the text
// the scan logs for such a file. Records and tables may start at any byte.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace skt {

inline constexpr std::uint16_t kBglAirportRecord = 0x56;
inline constexpr std::uint16_t kBglHelipadRecord = 0x26;
inline constexpr std::uint16_t kBglTaxiwayParkingRecord = 0xE7;
inline constexpr std::uint16_t kBglAirport2024Record = 0x113;
inline constexpr std::uint32_t kBglAirportSection = 3;
inline constexpr std::uint32_t kBglHeaderSize = 56;
inline constexpr std::uint32_t kBglSectionEntrySize = 20;
inline constexpr std::uint32_t kBglSubsectionEntrySize = 16;
// Section flag: the section's subsection entries are 20 bytes (not read).
inline constexpr std::uint32_t kBglWideSubsectionFlag = 0x10000;

[[noreturn]] void lf_throwInvalidSubscript();

// The bytes of one file, padded with zero bytes to whole 32-bit words (the
// padding reads as 0, as a last incomplete word does).
class BglImage {
public:
    BglImage() = default;
    explicit BglImage(std::vector<unsigned char> bytes);
    BglImage(const void* data, std::size_t size);

    std::uint64_t size() const { return bytes_.size(); }  // padded
    std::uint64_t words() const { return bytes_.size() / 4; }
    bool contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::uint16_t u16At(std::uint64_t offset) const;
    std::uint32_t u32At(std::uint64_t offset) const;
    std::int32_t i32At(std::uint64_t offset) const { return static_cast<std::int32_t>(u32At(offset)); }
    float floatAt(std::uint64_t offset) const;

private:
    std::vector<unsigned char> bytes_;
};

// Where the reader's lines go: the scan log, and Log.txt.
struct BglLog {
    std::function<void(const std::string&)> scanLog;
    std::function<void(const std::string&)> logLine;
};

// ---- Identifiers, names, values ---------------------------------------------
struct BglIdentifier {
    std::string text;
    bool valid = false;
};
// Base-38 digits of value >> 5: blank, "6" for 1, 0-9, A-Z; valid with exactly
// four characters and no blank.
BglIdentifier lf_decodeIdentifierOrRegionCode(std::uint32_t value, const BglLog& log = {});
// "", "r", "p", "np", "ep", "sep", "sp", "swp", "wp", "nwp", "g", "" and the
// letters from code 12 on (code + 53).
std::string lf_parkingNamePrefix(unsigned nameCode);
// Signed millimetres to feet, halves away from zero; outside -20..10000 is 0.
int lf_altitudeFeet(std::int32_t millimetres);
double lf_bglLongitude(std::uint32_t value);
double lf_bglLatitude(std::uint32_t value);
// Inside -90..90 / -180..180 and not the unset position near 0/0.
bool lf_isValidBglPosition(double latitude, double longitude);

// ---- The walk -----------------------------------------------------------------
struct BglWalkHandlers {
    // An airport record with a valid code: its byte offset and size in bytes.
    std::function<void(std::uint64_t record, std::int32_t size, const std::string& icao)> airport;
    // A 2024 airport record met in 2024 mode; the walk of the file ends.
    std::function<void()> unrecognisedAirport;
};
// Reads nothing unless the image holds at least 15 words and the header size
// is 56. For every airport section with 16-byte subsection entries, in table
// order, each subsection's records are walked from its record offset while
// fewer than its record count were taken and the walk stays inside its size;
// a record whose size does not advance the walk ends its subsection. A record
// or subsection entry already walked in this file is not walked again (a
// second section or an overlapping subsection adds nothing). false when the
// file was not read.
bool lf_walkAirportRecords(const BglImage& image, bool msfs2020, const BglWalkHandlers& handlers);

// ---- The stands of one airport record -------------------------------------------
struct BglStand {
    std::string id;
    double latitude = 0.0;
    double longitude = 0.0;
    double heading = 0.0;  // radians
    double radiusMetres = 0.0;
    bool cargo = false;
    bool ramp = false;
    bool helipad = false;
    bool duplicateId = false;
};

struct BglAirportStands {
    int altitudeFt = 0;
    std::vector<BglStand> stands;
    bool idsRepeated = false;  // a taxiway parking id was repeated
};

// The state of one record while it is read; never shared between records.
struct BglRecordState {
    std::unordered_set<std::string> ids;
    int nextHelipad = 1;
    std::vector<std::pair<double, double>> helipads;  // latitude, longitude
};

// Altitude and stands of the record at byte offset record (size in bytes):
// its helipads and its first taxiway parking subrecord.
void lf_readAirportStands(const BglImage& image, std::uint64_t record, std::int32_t size,
                          std::string_view airportName, std::string_view bglPath, BglAirportStands& out,
                          const BglLog& log);
void lf_addHelipad(std::uint64_t subrecord, const BglImage& image, BglAirportStands& out, BglRecordState& state,
                   std::string_view airportName, std::string_view bglPath, const BglLog& log);
void lf_addParkingPositions(std::uint64_t subrecord, const BglImage& image, BglAirportStands& out,
                            BglRecordState& state, std::string_view bglPath, const BglLog& log);

}  // namespace skt
