// The airport records of a BGL file in memory (see bgl_records.h).
#include "airportdata/bgl_records.h"

#include <fmt/format.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace skt {
namespace {

// Turns the bytes of a BGL image into airport stands in two steps driven by the caller. The walk
// finds the airport records and hands offset, size and decoded code to a handler; the stand reader
// then goes through the subrecords of one such record. Both work with 64-bit byte offsets and
// leave bounds checking to the image's read methods, so a truncated file ends in an exception.
// Parking ids and helipad positions already seen are held in a state made afresh for each record,
// which keeps ids unique within one airport record only.
constexpr double kLongitudeFactor = 4.470348358154297e-7;  // 360 / (3 x 2^28)
constexpr double kLatitudeFactor = 3.3527612686157227e-7;  // 180 / 2^29
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;

void lf_scanLog(const BglLog& log, const std::string& line) {
    if (log.scanLog) log.scanLog(line);
}

}  // namespace

void lf_throwInvalidSubscript() { throw std::out_of_range("invalid vector subscript"); }

BglImage::BglImage(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {
    // Rounds up to whole words: 5 bytes become (5 + 3) / 4 * 4 = 8, while 8 stay 8. A 32-bit read
    // that starts at the last, incomplete word therefore succeeds.
    bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
}

BglImage::BglImage(const void* data, std::size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes_.reserve((size + 3) / 4 * 4);
    bytes_.assign(begin, begin + size);
    bytes_.resize((size + 3) / 4 * 4, 0);
}

std::uint16_t BglImage::u16At(std::uint64_t offset) const {
    // The check subtracts the offset from the size instead of adding the length to the offset, so
    // an offset near 2^64 cannot wrap round and pass.
    if (!contains(offset, 2)) lf_throwInvalidSubscript();
    const auto* p = bytes_.data() + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t BglImage::u32At(std::uint64_t offset) const {
    if (!contains(offset, 4)) lf_throwInvalidSubscript();
    const auto* p = bytes_.data() + offset;
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit. Reading byte by byte also allows odd
    // offsets.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float BglImage::floatAt(std::uint64_t offset) const {
    const std::uint32_t bits = u32At(offset);
    float value = 0.0F;
    // Copies the bit pattern unchanged, so NaN and infinity come through; the callers test for
    // them.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Worked example: 28806368 >> 5 is 900199, whose remainders by 38 are 17, 15, 15 and last quotient
// 16. Reversed, 16 15 15 17 gives "EDDF".
BglIdentifier lf_decodeIdentifierOrRegionCode(std::uint32_t value, const BglLog& log) {
    // value >> 5 is below 2^27, so it has at most six base-38 digits.
    std::array<unsigned, 8> digits{};
    std::size_t count = 0;
    std::uint32_t v = value >> 5;
    // A shifted value of 37 or less yields no digits at all, so the text stays empty and the
    // identifier invalid.
    if (v > 37) {
        std::array<unsigned, 8> reversed{};
        // Remainders come out lowest digit first, hence the reversal below. The last quotient is
        // at least 1, because v was 38 or more before the division, so the text never begins with
        // a blank.
        while (true) {
            reversed[count++] = v % 38;
            v /= 38;
            if (v < 38) {
                reversed[count++] = v;
                break;
            }
        }
        for (std::size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    }
    BglIdentifier result;
    bool blank = false;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned d = digits[i];
            if (d == 0) {
                blank = true;
                result.text += ' ';
            } else if (d >= 2 && d <= 11) {
                result.text += static_cast<char>(d + 46);
            } else {
                result.text += static_cast<char>(d + 53);
            }
        }
    } catch (...) {
        if (log.logLine) log.logLine("! Exception in lf_decodeIdentifierOrRegionCode");
    }
    result.valid = result.text.size() == 4 && !blank;
    return result;
}

std::string lf_parkingNamePrefix(unsigned nameCode) {
    static constexpr std::array<const char*, 12> kPrefixes = {"",   "r",  "p",   "np", "ep",  "sep",
                                                              "sp", "swp", "wp", "nwp", "g", ""};
    if (nameCode < kPrefixes.size()) return kPrefixes[nameCode];
    // Code 12 gives 'A' and 37 gives 'Z'; 38 to 63 run on into the characters after 'Z'. The
    // parking reader masks its code to six bits, so it cannot get past this line.
    if (nameCode <= 63) return std::string(1, static_cast<char>(nameCode + 53));
    return {};
}

int lf_altitudeFeet(std::int32_t millimetres) {
    const double feet = std::round(static_cast<double>(millimetres) * 3.2808399 / 1000.0);
    // The limits are tested after rounding: 10000.4 feet is kept as 10000, 10000.6 becomes 10001
    // and so 0.
    if (feet < -20.0 || feet > 10000.0) return 0;
    return static_cast<int>(feet);
}

// The raw value 402653184 is longitude 0 and 805306368 is 180; for latitude, 268435456 is 0 and
// 536870912 is -90. Larger values leave the valid range and are refused by lf_isValidBglPosition.
double lf_bglLongitude(std::uint32_t value) { return value * kLongitudeFactor - 180.0; }
double lf_bglLatitude(std::uint32_t value) { return 90.0 - value * kLatitudeFactor; }

bool lf_isValidBglPosition(double latitude, double longitude) {
    // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused
    // too.
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) return false;
    return !(latitude >= 0.0 && latitude <= 0.0009 && longitude >= 0.0 && longitude <= 0.05);
}

namespace {

// Byte offsets of the image already walked, one bit each, in blocks made as
// the walk reaches them: at most an eighth of the image however many records
// a crafted file packs into it (a set of offsets took a dozen times the
// file), and a few blocks for an ordinary file.
class WalkedOffsets {
public:
    explicit WalkedOffsets(std::uint64_t imageSize) : size_(imageSize) {}
    // false when the offset was walked before; offsets outside the image are
    // never marked (reading them fails).
    bool firstWalk(std::uint64_t offset) {
        if (offset >= size_) return true;
        // Only the pointer table is sized here, and the bit blocks stay null until an offset falls
        // into them. An image of 1000000 bytes needs 16 pointers; offset 70000 is bit 4464 of
        // block 1.
        if (blocks_.empty()) blocks_.resize(static_cast<std::size_t>((size_ + kBlockBits - 1) / kBlockBits));
        auto& block = blocks_[static_cast<std::size_t>(offset / kBlockBits)];
        if (!block) block = std::make_unique<std::bitset<kBlockBits>>();
        const auto bit = static_cast<std::size_t>(offset % kBlockBits);
        if (block->test(bit)) return false;
        block->set(bit);
        return true;
    }

private:
    static constexpr std::size_t kBlockBits = 65536;
    std::uint64_t size_;
    std::vector<std::unique_ptr<std::bitset<kBlockBits>>> blocks_;
};

}  // namespace

bool lf_walkAirportRecords(const BglImage& image, bool msfs2020, const BglWalkHandlers& handlers) {
    // Fifteen words are 60 bytes, so the header reads at 4 and 20 cannot fail. After this line a
    // bad offset throws instead of returning false.
    if (image.words() < 15 || image.u32At(4) != kBglHeaderSize) return false;
    const std::uint64_t sections = image.u32At(20);
    // What this file has walked already: a record or a subsection entry met
    // again (two sections sharing a table, overlapping subsections, a table
    // pointing into itself) adds nothing and ends that walk, so every byte
    // offset is walked at most once and no airport is read twice.
    WalkedOffsets walkedRecords(image.size());
    WalkedOffsets walkedEntries(image.size());
    // The section count is not checked in advance: one that promises more entries than the image
    // holds ends in the exception of the first read past the end.
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint64_t entry = kBglHeaderSize + kBglSectionEntrySize * i;
        if (image.u32At(entry) != kBglAirportSection) continue;
        if ((image.u32At(entry + 4) & kBglWideSubsectionFlag) != 0) continue;
        const std::uint64_t subsections = image.u32At(entry + 8);
        const std::uint64_t table = image.u32At(entry + 12);
        for (std::uint64_t j = 0; j < subsections; ++j) {
            const std::uint64_t subsection = table + kBglSubsectionEntrySize * j;
            if (!walkedEntries.firstWalk(subsection)) break;
            const std::uint64_t records = image.u32At(subsection + 4);
            const std::uint64_t first = image.u32At(subsection + 8);
            // Two 32-bit fields are added in 64 bits, so the sum cannot wrap, and the end is then
            // cut to the image. A record that starts just before the end can still throw when its
            // fields are read.
            const std::uint64_t end = std::min<std::uint64_t>(first + image.u32At(subsection + 12), image.size());
            std::uint64_t taken = 0;
            for (std::uint64_t c = first; taken < records && c < end; ++taken) {
                if (!walkedRecords.firstWalk(c)) break;
                const std::uint16_t id = image.u16At(c);
                const std::int32_t size = image.i32At(c + 2);
                if (!msfs2020 && id == kBglAirport2024Record) {
                    if (handlers.unrecognisedAirport) handlers.unrecognisedAirport();
                    // Ends the whole walk, not just this subsection. Airports handed to the
                    // handler before this record stay reported.
                    return true;
                }
                if (id == kBglAirportRecord) {
                    const auto code = lf_decodeIdentifierOrRegionCode(image.u32At(c + 40));
                    if (code.valid && handlers.airport) handlers.airport(c, size, code.text);
                }
                // The size is signed, so this also stops on zero and negative sizes before the
                // cast would turn them into a huge step. The airport handler has already had the
                // size as it stands.
                if (size < 4) break;
                c += static_cast<std::uint64_t>(size);
            }
        }
    }
    return true;
}

void lf_readAirportStands(const BglImage& image, std::uint64_t record, std::int32_t size,
                          std::string_view airportName, std::string_view bglPath, BglAirportStands& out,
                          const BglLog& log) {
    out.altitudeFt = lf_altitudeFeet(image.i32At(record + 20));
    BglRecordState state;
    // A negative size counts as 0, which leaves no subrecords and only the altitude is set. A size
    // of 100 leaves 32 bytes of subrecords after the first 68.
    const std::uint64_t end = record + static_cast<std::uint64_t>(std::max<std::int32_t>(size, 0));
    for (std::uint64_t sub = record + 68; sub < end;) {
        const std::uint16_t id = image.u16At(sub);
        const std::int32_t subSize = image.i32At(sub + 2);
        if (id == kBglHelipadRecord) {
            lf_addHelipad(sub, image, out, state, airportName, bglPath, log);
        } else if (id == kBglTaxiwayParkingRecord) {
            lf_addParkingPositions(sub, image, out, state, bglPath, log);
            return;  // the first taxiway parking subrecord only
        }
        if (subSize < 4) return;
        sub += static_cast<std::uint64_t>(subSize);
    }
}

void lf_addHelipad(std::uint64_t subrecord, const BglImage& image, BglAirportStands& out, BglRecordState& state,
                   std::string_view airportName, std::string_view bglPath, const BglLog& log) {
    const float width = image.floatAt(subrecord + 28);
    const double latitude = lf_bglLatitude(image.u32At(subrecord + 16));
    const double longitude = lf_bglLongitude(image.u32At(subrecord + 12));
    const std::string where = fmt::format("{:.6f},{:.6f}", latitude, longitude);
    if (!lf_isValidBglPosition(latitude, longitude)) {
        lf_scanLog(log, "lat/lon helipad incorrect (skipped): " + where);
        return;
    }
    const double radius = static_cast<double>(width) * 0.5;
    if (!std::isfinite(radius)) {
        lf_scanLog(log, fmt::format("skipped position with radius {:.1F} meters, in {}", radius, bglPath));
        return;
    }
    // Exact comparison of doubles works here because equal raw values go through the same formula
    // and give equal results.
    for (const auto& [lat, lon] : state.helipads) {
        if (lat == latitude && lon == longitude) {
            lf_scanLog(log, "double helipad " + std::string(airportName) + " (skipped) " + where);
            return;
        }
    }
    // Position and number are taken only once every test has passed, so a skipped helipad leaves
    // no gap in the numbering and does not block a later one at the same place.
    state.helipads.emplace_back(latitude, longitude);
    BglStand stand;
    stand.id = fmt::format("helipad{}", state.nextHelipad++);
    stand.latitude = latitude;
    stand.longitude = longitude;
    stand.heading = 0.0;
    stand.radiusMetres = radius;
    stand.helipad = true;
    out.stands.push_back(std::move(stand));
}

void lf_addParkingPositions(std::uint64_t subrecord, const BglImage& image, BglAirportStands& out,
                            BglRecordState& state, std::string_view bglPath, const BglLog& log) {
    const unsigned count = image.u16At(subrecord + 6);
    std::uint64_t entry = subrecord + 8;
    for (unsigned k = 0; k < count; ++k) {
        const std::uint32_t packed = image.u32At(entry);
        const unsigned n = packed >> 24;
        // Entries vary in length: with n = 3 the next one starts 56 + 12 = 68 bytes on. It is
        // worked out before any test, since each skip below must still step to the next entry.
        const std::uint64_t next = entry + 56 + 4ULL * n;
        const double radius = image.floatAt(entry + 4);
        const double headingDegrees = image.floatAt(entry + 8);
        // A NaN passes both comparisons; an infinite heading has no direction.
        if (!std::isfinite(radius) || !std::isfinite(headingDegrees) || radius <= 1.0 || radius >= 200.0) {
            lf_scanLog(log, fmt::format("skipped position with radius {:.1F} meters, in {}", radius, bglPath));
            entry = next;
            continue;
        }
        // For packed = 0x0307B50C the name code is 12, the type 5, the number 0x07B = 123 and n is
        // 3, which makes the id "A123".
        const unsigned nameCode = packed & 0x3F;
        const unsigned type = (packed >> 8) & 0x0F;
        const unsigned number = (packed >> 12) & 0xFFF;
        std::string id = lf_parkingNamePrefix(nameCode) + std::to_string(number);
        if (type == 0 || type == 12 || type == 13) {
            entry = next;
            continue;
        }
        const double latitude = lf_bglLatitude(image.u32At(entry + 32));
        const double longitude = lf_bglLongitude(image.u32At(entry + 28));
        if (!lf_isValidBglPosition(latitude, longitude)) {
            lf_scanLog(log, fmt::format("lat/lon: {:.6f},{:.6f}, incorrect (skipped) ", latitude, longitude));
            entry = next;
            continue;
        }
        bool duplicate = false;
        // The id is reserved only after the other tests, so skipped entries use up no id. The
        // first stand keeps the bare id and later ones get letters: A1, A1a, A1b. After A1f, the
        // eighth stand is dropped.
        if (!state.ids.insert(id).second) {
            out.idsRepeated = true;
            std::string free;
            for (const char letter : std::string_view("abcdef")) {
                auto candidate = id + letter;
                if (state.ids.insert(candidate).second) {
                    free = std::move(candidate);
                    break;
                }
            }
            if (free.empty()) {
                lf_scanLog(log, fmt::format("{}Warning more then 6 the same ids {}, in {}", "===> ", id, bglPath));
                entry = next;
                continue;
            }
            id = std::move(free);
            duplicate = true;
        }
        BglStand stand;
        stand.id = std::move(id);
        stand.latitude = latitude;
        stand.longitude = longitude;
        // A heading of exactly 0 is stored as a full turn, so it differs from the 0.0 that
        // helipads carry; 90 degrees becomes about 1.5708.
        stand.heading = headingDegrees == 0.0 ? kTwoPi : headingDegrees * kDegreesToRadians;
        stand.radiusMetres = radius;
        stand.cargo = type == 5;
        // Type 5 sets both cargo and ramp; types 8 to 11 and 15 set neither.
        stand.ramp = (type >= 1 && type <= 7) || type == 14;
        stand.duplicateId = duplicate;
        out.stands.push_back(std::move(stand));
        entry = next;
    }
}

}  // namespace skt
