// The BGL airport reader on files from the writer: identifiers, values, the
// stands of an airport record, the walk over sections and subsections, and
// hostile files.
#include "airportdata/bgl_records.h"
#include "allocation_probe.h"
#include "support/bgl_fuzz_harness.h"
#include "support/bgl_samples.h"
#include "support/bgl_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

namespace skt {
namespace {

using namespace skt::test;

// The size is passed along, so zero bytes inside the file do not end the image.
BglImage imageOf(const std::string& bytes) { return BglImage(bytes.data(), bytes.size()); }

// What the walk hands on for an airport. lf_readAirportStands needs record and size to find the
// same record again.
struct Found {
    std::string icao;
    std::uint64_t record;
    std::int32_t size;
};

// Airports of a file in walk order; "0x113" for the 2024 record.
std::vector<std::string> walk(const std::string& bytes, bool msfs2020 = true, std::vector<Found>* found = nullptr) {
    std::vector<std::string> codes;
    BglWalkHandlers handlers;
    handlers.airport = [&](std::uint64_t record, std::int32_t size, const std::string& icao) {
        // Codes are kept in the order of the calls and repeats are not merged, so a test sees both
        // the order and an airport handed on twice.
        codes.push_back(icao);
        if (found) found->push_back({icao, record, size});
    };
    handlers.unrecognisedAirport = [&] { codes.push_back("0x113"); };
    // The handlers refer to local variables, so they must not be kept beyond this call.
    lf_walkAirportRecords(imageOf(bytes), msfs2020, handlers);
    return codes;
}

struct Read {
    BglAirportStands stands;
    std::vector<std::string> log;
};

// The stands of the first airport record of a one-airport file.
Read readStands(const std::string& airportRecord) {
    const auto bytes = bglFileOf({airportRecord});
    std::vector<Found> found;
    walk(bytes, true, &found);
    Read read;
    // If the walk finds no airport, the result has no stands and no log lines; the caller's
    // comparison of ids then fails instead of found[0] being read.
    if (found.empty()) return read;
    BglLog log;
    log.scanLog = [&read](const std::string& line) { read.log.push_back(line); };
    // The airport name and the file path serve to recognise the texts in the log lines that the
    // tests expect.
    lf_readAirportStands(imageOf(bytes), found[0].record, found[0].size, "Heathrow", "C:\\x\\a.bgl", read.stands, log);
    return read;
}

std::vector<std::string> ids(const BglAirportStands& stands) {
    std::vector<std::string> out;
    for (const auto& s : stands.stands) out.push_back(s.id);
    return out;
}

// A code is a number in base 38, shifted left by five bits. E is 16, G is 18 and L is 23, so EGLL
// is ((16 * 38 + 18) * 38 + 23) * 38 + 23 = 904841, times 32 = 28954912.
TEST(BglRecordsTest, IdentifierDecode) {
    struct Case {
        std::uint32_t value;
        std::string text;
        bool valid;
    };
    // Valid here are four characters without a blank. K3N is too short, "A BC" has the digit 0,
    // which is a blank, in the middle, and all bits set gives six characters. A leading digit 1
    // reads as '6', because it gets the same offset to ASCII as the letters: 1 + 53 = 54, as 12 +
    // 53 = 65 is 'A'. The text is filled even when the code is invalid.
    const std::vector<Case> cases = {
        {(((16U * 38 + 18) * 38 + 23) * 38 + 23) * 32, "EGLL", true},
        {28954912U + 31U, "EGLL", true},  // the five low bits are not part of the code
        {((22U * 38 + 5) * 38 + 25) * 32, "K3N", false},
        {37U * 32, "", false},
        {((12U * 38 + 0) * 38 + 13) * 38 * 32 + 14 * 32, "A BC", false},
        {(((1U * 38 + 12) * 38 + 12) * 38 + 12) * 32, "6AAA", true},
        {bglEncodeIcao("KMCI"), "KMCI", true},
        {0xFFFFFFFFU, "6OC JF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto decoded = lf_decodeIdentifierOrRegionCode(c.value);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.valid, c.valid);
    }
}

TEST(BglRecordsTest, NamePrefixesAltitudesAndPositions) {
    // From 12 on the prefix is the character with code + 53, so 12 is "A", 37 is "Z" and 63,
    // beyond the alphabet, is "t". 11 gives no prefix.
    const std::vector<std::pair<unsigned, std::string>> prefixes = {
        {0, ""}, {1, "r"}, {3, "np"}, {5, "sep"}, {9, "nwp"}, {10, "g"}, {11, ""}, {12, "A"}, {37, "Z"}, {63, "t"}};
    for (const auto& [code, prefix] : prefixes) EXPECT_EQ(lf_parkingNamePrefix(code), prefix) << code;
    // Millimetres become whole feet, rounded: 3000 mm is 9.84 ft and gives 10. Values outside a
    // plausible range give 0: -6096 mm is -20 ft and stays, -6400 mm is about -21 ft and does not;
    // 10000 ft stays, 4000000 mm, about 13123 ft, does not.
    const std::vector<std::pair<std::int32_t, int>> altitudes = {
        {3000, 10}, {-3000, -10}, {-10000, 0}, {4000000, 0}, {0, 0}, {3048000, 10000}, {-6096, -20}, {-6400, 0}};
    for (const auto& [mm, feet] : altitudes) EXPECT_EQ(lf_altitudeFeet(mm), feet) << mm;
    // A position close to 0/0 counts as unset, but only when both values are small, and the
    // comparison keeps the sign: latitude -0.0005 passes with the same longitude. NaN is refused.
    EXPECT_FALSE(lf_isValidBglPosition(0.0005, 0.01));
    EXPECT_TRUE(lf_isValidBglPosition(0.0005, 0.06));
    EXPECT_TRUE(lf_isValidBglPosition(-0.0005, 0.01));
    EXPECT_FALSE(lf_isValidBglPosition(std::nan(""), 1.0));
    // There and back through the writer's encoding, to within a millionth of a degree.
    EXPECT_NEAR(lf_bglLatitude(bglLatitudeValue(51.4775)), 51.4775, 1e-6);
    EXPECT_NEAR(lf_bglLongitude(bglLongitudeValue(-0.461389)), -0.461389, 1e-6);
}

// Each case puts one entry in front of a fixed good one and checks the id, the flags and the exact
// log.
TEST(BglRecordsTest, ParkingEntries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        BglParking entry;
        std::string id;  // empty: left out
        bool cargo, ramp;
        std::string line;  // expected log line, if any
    };
    // The radius limits are exclusive: 1.0 and 200 are left out, 1.01 stays. An infinite heading
    // is refused with the same message, which names the radius although that is fine. Types 0, 12
    // and 13 are dropped without a log line. The entry with three airline codes is longer than the
    // others, so the reader must add their length to find the next entry.
    const std::vector<Case> cases = {
        {"radius 1.0", {10, 1, 1, 1.0F}, "", false, false, "skipped position with radius 1.0 meters, in C:\\x\\a.bgl"},
        {"radius 200", {10, 1, 1, 200.0F}, "", false, false, "skipped position with radius 200.0 meters, in C:\\x\\a.bgl"},
        {"radius NaN", {10, 1, 1, nan}, "", false, false, "skipped position with radius NAN meters, in C:\\x\\a.bgl"},
        {"heading infinite", {10, 1, 1, 20.0F, inf}, "", false, false,
         "skipped position with radius 20.0 meters, in C:\\x\\a.bgl"},
        {"radius 1.01", {10, 1, 1, 1.01F}, "g1", false, true, ""},
        {"type 5 cargo ramp", {10, 5, 2}, "g2", true, true, ""},
        {"type 6 ramp", {10, 6, 3}, "g3", false, true, ""},
        {"type 8 neither", {10, 8, 4}, "g4", false, false, ""},
        {"type 15 neither", {10, 15, 4}, "g4", false, false, ""},
        {"type 14 ramp", {10, 14, 5}, "g5", false, true, ""},
        {"type 12 nothing", {10, 12, 6}, "", false, false, ""},
        {"type 0 nothing", {10, 0, 6}, "", false, false, ""},
        {"type 13 nothing", {10, 13, 6}, "", false, false, ""},
        {"code 12", {12, 1, 5}, "A5", false, true, ""},
        {"code 11", {11, 1, 7}, "7", false, true, ""},
        {"number 4095 with airline codes", {10, 1, 4095, 20.0F, 90.0F, 51.47, -0.45, 3}, "g4095", false, true, ""},
        {"unset position", {10, 1, 1, 20.0F, 90.0F, 0.0005, 0.01}, "", false, false,
         "lat/lon: 0.000500,0.010000, incorrect (skipped) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second entry after it shows that the walk went on with the next.
        const BglParking after{10, 1, 999};
        const auto read = readStands(bglAirport("EGLL", 0, {bglParkingRecord({c.entry, after})}));
        // "g999" must follow in each case, so a refused entry may not end the parking record.
        std::vector<std::string> expected;
        if (!c.id.empty()) expected.push_back(c.id);
        expected.push_back("g999");
        ASSERT_EQ(ids(read.stands), expected);
        // A left-out entry has no flags to check; stands[0] would then be the second entry.
        if (!c.id.empty()) {
            EXPECT_EQ(read.stands.stands[0].cargo, c.cargo);
            EXPECT_EQ(read.stands.stands[0].ramp, c.ramp);
            EXPECT_FALSE(read.stands.stands[0].helipad);
        }
        // The whole log is compared, so the good second entry must not add a line either.
        EXPECT_EQ(read.log, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

// The altitude of 25000 mm is 82.02 ft and is read as 82.
TEST(BglRecordsTest, HeadingsPositionsAndAltitude) {
    const auto read = readStands(bglAirport(
        "EGLL", 25000, {bglParkingRecord({{10, 1, 1, 20.0F, 0.0F, 51.4775, -0.461389}, {10, 1, 2, 30.0F, 90.0F}})}));
    ASSERT_EQ(read.stands.stands.size(), 2U);
    EXPECT_EQ(read.stands.altitudeFt, 82);
    // Heading 0 comes out as a full turn, 2 * pi, and not as 0.
    EXPECT_DOUBLE_EQ(read.stands.stands[0].heading, 6.283185307179586);
    EXPECT_NEAR(read.stands.stands[1].heading, std::numbers::pi / 2, 1e-7);
    EXPECT_EQ(fmt::format("{:.6f},{:.6f}", read.stands.stands[0].latitude, read.stands.stands[0].longitude),
              "51.477500,-0.461389");
    // A parking radius is taken as it stands, whereas a helipad's width is halved.
    EXPECT_FLOAT_EQ(static_cast<float>(read.stands.stands[1].radiusMetres), 30.0F);
}

TEST(BglRecordsTest, RepeatedIdsGetLettersAndTheEighthIsLeftOut) {
    std::vector<BglParking> entries;
    // Radius and latitude differ from entry to entry, so it is the equal id that makes them
    // repeats, not an equal position.
    for (int i = 0; i < 8; ++i) entries.push_back({10, 1, 12, 20.0F + static_cast<float>(i), 90.0F, 51.47 + i * 0.001});
    const auto read = readStands(bglAirport("EGLL", 0, {bglParkingRecord(entries)}));
    // The first stand keeps the plain id and six more get a to f. There is no letter for the
    // eighth, which is dropped with a warning.
    EXPECT_EQ(ids(read.stands), (std::vector<std::string>{"g12", "g12a", "g12b", "g12c", "g12d", "g12e", "g12f"}));
    EXPECT_TRUE(read.stands.idsRepeated);
    // The first holder of an id is not marked as a duplicate, even after others have followed;
    // idsRepeated tells that the airport has repeats.
    EXPECT_FALSE(read.stands.stands[0].duplicateId);
    EXPECT_TRUE(read.stands.stands[1].duplicateId);
    EXPECT_EQ(read.log, (std::vector<std::string>{"===> Warning more then 6 the same ids g12, in C:\\x\\a.bgl"}));
}

TEST(BglRecordsTest, Helipads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second helipad has the position of the first, the third an unset position, the fourth a
    // width of NaN. The unknown record 0x99 is stepped over. Reading ends with the first parking
    // record: the helipad and the parking after it do not appear.
    const auto read = readStands(bglAirport(
        "EGLL", 0,
        {bglHelipad(51.48, -0.46, 20.0F), bglHelipad(51.48, -0.46, 30.0F), bglHelipad(0.0005, 0.01, 10.0F),
         bglHelipad(51.49, -0.46, nan), bglHelipad(51.50, -0.46, 1e6F), bglRecord(0x99, std::string(10, 'x')),
         bglParkingRecord({{10, 1, 1}}), bglHelipad(51.51, -0.46, 10.0F), bglParkingRecord({{10, 1, 2}})}));
    // Numbers count the helipads that are kept, so the fifth in the file is helipad2.
    EXPECT_EQ(ids(read.stands), (std::vector<std::string>{"helipad1", "helipad2", "g1"}));
    EXPECT_TRUE(read.stands.stands[0].helipad);
    EXPECT_FALSE(read.stands.stands[0].cargo);
    EXPECT_FALSE(read.stands.stands[0].ramp);
    // The width of 20 gives a radius of 10.
    EXPECT_DOUBLE_EQ(read.stands.stands[0].radiusMetres, 10.0);
    EXPECT_DOUBLE_EQ(read.stands.stands[1].radiusMetres, 5e5);  // no bounds on a finite width
    EXPECT_EQ(read.log, (std::vector<std::string>{
                            "double helipad Heathrow (skipped) 51.480000,-0.460000",
                            "lat/lon helipad incorrect (skipped): 0.000500,0.010000",
                            "skipped position with radius NAN meters, in C:\\x\\a.bgl",
                        }));
    // A subrecord of size 0 ends the subrecords: the parking after it is not read.
    const auto stopped = readStands(
        bglAirport("EGLL", 0, {bglHelipad(51.48, -0.46, 20.0F), bglRecord(0x99, "", 0), bglParkingRecord({{10, 1, 1}})}));
    EXPECT_EQ(ids(stopped.stands), (std::vector<std::string>{"helipad1"}));
}

// Builds sections with one peculiarity each and compares the codes in walk order, so a missed,
// repeated or reordered airport shows.
TEST(BglRecordsTest, WalkOfSectionsAndRecords) {
    const auto egll = bglAirport("EGLL", 0, {bglParkingRecord({{10, 1, 1}})});
    const auto eddf = bglAirport("EDDF", 0, {});
    const auto kmci = bglAirport("KMCI", 0, {});
    // The last argument sets the raw identifier directly, here K3N, which decodes as invalid.
    const auto k3n = bglAirport("", 0, {}, ((22U * 38 + 5) * 38 + 25) * 32);
    const auto r113 = bglRecord(0x113, std::string(10, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        bool msfs2020;
        std::vector<std::string> codes;
    };
    BglSection apart;
    // The 44 bytes between the two record blocks mean that the second cannot be found by reading
    // on from the first; its offset in the table has to be used.
    apart.subsections = {{egll, 0, 0, -1}, {eddf + kmci, 0, 44, -1}};
    BglSection afterRecords = apart;
    afterRecords.tableAfterRecords = true;
    BglSection unaligned = apart;
    // The shift of 1 and the gap of 3 put the table and the records at offsets that are not
    // multiples of four, which the reader must cope with.
    unaligned.tableShift = 1;
    unaligned.subsections[1].gapBefore = 3;
    BglSection wide;
    // This flag gives 20-byte subsection entries instead of 16. Such a section is passed over, not
    // read with the wrong entry size.
    wide.flags = 0x10000;
    wide.subsections = {{egll, 0, 0, -1}};
    BglSection other;
    other.type = 0x25;
    other.subsections = {{eddf, 0, 0, -1}};
    BglSection second;
    second.subsections = {{kmci, 0, 0, -1}};
    BglSection shared = apart;
    // Its section entry points at the table of section 0, so the same records are offered twice.
    shared.shareTableOf = 0;
    BglSection with113;
    with113.subsections = {{egll + r113, 0, 0, -1}};
    BglSection counted;
    // The count of 2 ends the walk although a third record follows.
    counted.subsections = {{egll + eddf + kmci, 2, 0, -1}};
    BglSection sized;
    // The reverse of counted: three records are announced, but the size covers EGLL alone. The
    // tighter of the two limits wins.
    sized.subsections = {{egll + eddf + kmci, 3, 0, static_cast<std::int64_t>(egll.size())}};
    auto badHeader = bglFileOf({egll});
    // Gives no airports and no error, although the scan's pre-test accepts a header size of 60.
    putU32(badHeader, 4, 60);
    const std::vector<Case> cases = {
        {"one airport", bglFileOf({egll}), true, {"EGLL"}},
        {"invalid code passed over", bglFileOf({k3n, egll}), true, {"EGLL"}},
        {"records in two subsections apart", bglFile({apart}), true, {"EGLL", "EDDF", "KMCI"}},
        {"table after the records", bglFile({afterRecords}), true, {"EGLL", "EDDF", "KMCI"}},
        {"unaligned table and records", bglFile({unaligned}), true, {"EGLL", "EDDF", "KMCI"}},
        {"two airport sections", bglFile({apart, second}), true, {"EGLL", "EDDF", "KMCI", "KMCI"}},
        {"sections sharing a table read once", bglFile({apart, shared}), true, {"EGLL", "EDDF", "KMCI"}},
        {"20-byte subsection entries passed over", bglFile({wide, second}), true, {"KMCI"}},
        {"other section types passed over", bglFile({other, second}), true, {"KMCI"}},
        {"record count bounds the walk", bglFile({counted}), true, {"EGLL", "EDDF"}},
        {"subsection size bounds the walk", bglFile({sized}), true, {"EGLL"}},
        {"nothing after the subsection", bglFile({second}, eddf), true, {"KMCI"}},
        {"size 0 ends the subsection", bglFileOf({bglRecord(0x56, std::string(62, '\0'), 0), egll}), true, {}},
        {"negative size ends the subsection", bglFileOf({bglRecord(0x99, "", -8), egll}), true, {}},
        {"header size other than 56", badHeader, true, {}},
        {"0x113 passed over in 2020 mode", bglFileOf({egll, r113, eddf}), true, {"EGLL", "EDDF"}},
        {"0x113 ends the file in 2024 mode", bglFile({with113, second}), false, {"EGLL", "0x113"}},
        {"0x113 in 2024 mode", bglFileOf({egll, r113, eddf}), false, {"EGLL", "0x113"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.bytes, c.msfs2020), c.codes);
    }
    // The second section of the shared-table file: KMCI twice is two records,
    // KMCI at two offsets; the same record is never handed on twice.
    std::vector<Found> found;
    walk(bglFile({apart, second}), true, &found);
    // Indexes 2 and 3 are the two KMCI entries: equal codes at different offsets are both handed
    // on.
    EXPECT_NE(found[2].record, found[3].record);
}

// Subsections whose records overlap, fully or from the middle, hand on each
// airport once.
TEST(BglRecordsTest, OverlappingSubsectionsGiveEachAirportOnce) {
    const auto egll = bglAirport("EGLL", 0, {});
    const auto eddf = bglAirport("EDDF", 0, {});
    const auto kmci = bglAirport("KMCI", 0, {});
    BglSection section;
    // The two record blocks follow each other without a gap, so a larger size for one subsection
    // reaches into the next.
    section.subsections = {{egll + eddf, 0, 0, -1}, {kmci, 0, 0, -1}};
    const std::string plain = bglFile({section});
    ASSERT_EQ(walk(plain), (std::vector<std::string>{"EGLL", "EDDF", "KMCI"}));
    // Copies the bytes, because the offset need not be aligned for a 32-bit value.
    const auto u32 = [](const std::string& bytes, std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // The first section entry starts at 56 and holds the offset of its subsection table at +12. In
    // a 16-byte subsection entry the record count is at +4, the records' offset at +8 and their
    // size at +12.
    const std::size_t table = u32(plain, 56 + 12);
    const std::uint32_t first = u32(plain, table + 8);
    // The second subsection is made to start at EGLL, the first record, and then at EDDF, the
    // second.
    for (const std::uint32_t start : {first, first + static_cast<std::uint32_t>(egll.size())}) {
        auto bytes = plain;
        putU32(bytes, table + 16 + 4, 3);
        putU32(bytes, table + 16 + 8, start);
        putU32(bytes, table + 16 + 12, static_cast<std::uint32_t>(egll.size() + eddf.size() + kmci.size()));
        // KMCI is missing although the new count and size reach it: the second subsection is given
        // up where it meets records already walked.
        EXPECT_EQ(walk(bytes), (std::vector<std::string>{"EGLL", "EDDF"})) << start - first;
    }
}

// A file packed with the smallest records: what the walk holds stays a
// fraction of the file (a set of walked offsets held a dozen times its size).
TEST(BglRecordsTest, TheWalkOfAFileOfTinyRecordsHoldsAFractionOfTheFile) {
    std::string records;
    // 250000 records of 6 bytes, the size of a bare type and length, make 1.5 million bytes.
    for (int i = 0; i < 250000; ++i) records += bglRecord(0x99, "", 6);
    const auto bytes = bglFileOf({records + bglAirport("EGLL", 0, {})});
    const BglImage image = imageOf(bytes);
    BglWalkHandlers handlers;
    int airports = 0;
    handlers.airport = [&](std::uint64_t, std::int32_t, const std::string&) { ++airports; };
    // The image and the handlers are made before counting starts, so the bytes counted are those
    // of the walk.
    test::gf_startCountingAllocations();
    lf_walkAirportRecords(image, true, handlers);
    const std::uint64_t held = test::gf_stopCountingAllocations();
    EXPECT_EQ(airports, 1);  // walked to the end
    // The probe adds up requests and does not subtract what is freed, so this bounds more than the
    // peak. The limit is about 3 bytes for each tiny record.
    EXPECT_LT(held, bytes.size() / 2) << bytes.size();
}

TEST(BglRecordsTest, HostileFilesGiveTheOutOfRangeErrorAndNoReadOutside) {
    const auto egll = bglAirport("EGLL", 0, {bglParkingRecord({{10, 1, 1}, {10, 1, 2}})});
    const auto base = bglFileOf({egll});
    // Header 56 + 20 for one section entry = 76, and 76 + 16 for one subsection entry = 92. The
    // subrecords start 68 bytes into the airport record. The cases below depend on these offsets,
    // so a change of the writer's layout must be followed here.
    const std::size_t table = 76;          // one section entry
    const std::size_t record = 92;         // after the one subsection entry
    const std::size_t parking = record + 68;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        bool walkThrows;
    };
    // Each case overwrites four bytes. walkThrows is false where the walk copes with the value;
    // the damage in the last two rows lies inside the parking record, which the walk does not
    // read. At parking + 4 the word covers the upper half of the record's size and the count, so
    // the count becomes 65535. At parking + 8 the top byte is the number of airline codes, 255.
    const std::vector<Case> cases = {
        {"section count huge", 20, 0xFFFFFFFFU, true},
        {"table offset outside", 56 + 12, 0xFFFFFFF0U, true},
        {"subsection count huge", 56 + 8, 0x7FFFFFFFU, true},
        {"records offset outside", table + 8, 0xFFFFFFFCU, false},  // outside the image: no record to walk
        {"record count huge", table + 4, 0xFFFFFFFFU, false},
        {"records offset at the last byte", table + 8, static_cast<std::uint32_t>(base.size() - 1), true},
        {"airport size huge", record + 2, 0x7FFFFFFFU, false},
        {"airport size negative", record + 2, 0x80000000U, false},
        {"parking count huge", parking + 4, 0xFFFF0000U, false},
        {"airline codes huge", parking + 8, 0xFF00A10AU, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = base;
        putU32(bytes, c.offset, c.value);
        if (c.walkThrows) {
            // The text is checked as well as the type, since it is the one the scan writes to its
            // log.
            try {
                walk(bytes);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& error) {
                EXPECT_STREQ(error.what(), "invalid vector subscript");
            }
        }
        // Through the harness: only the reader's own error may come out.
        EXPECT_NO_THROW(runBglInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    // A truncated file: every prefix.
    for (std::size_t n = 0; n < base.size(); ++n) {
        EXPECT_NO_THROW(runBglInput(reinterpret_cast<const unsigned char*>(base.data()), n)) << n;
    }
    // The stands of a record cut short: the reader's error, the stands before it stay.
    auto cut = base.substr(0, parking + 8 + 56 + 20);
    std::vector<Found> found;
    walk(cut, true, &found);
    ASSERT_EQ(found.size(), 1U);
    BglAirportStands stands;
    // The log has no handlers set, so the reader must do without them. stands is filled as the
    // reading goes on, which is why g1 is there after the exception.
    EXPECT_THROW(lf_readAirportStands(imageOf(cut), found[0].record, found[0].size, "", "", stands, {}),
                 std::out_of_range);
    EXPECT_EQ(ids(stands), (std::vector<std::string>{"g1"}));
}

TEST(BglRecordsTest, RandomMutationsOfTheWriterSamples) {
    // The bounded stand-in for the fuzz target: random bytes, words and
    // truncations of every sample layout, each walked in both modes.
    std::mt19937 engine(20261226);
    // The engine has a fixed seed, so a failure comes back with the same inputs on the next run.
    const auto samples = bglSampleFiles();
    int airports = 0;
    for (const auto& sample : samples) {
        for (int round = 0; round < 1500; ++round) {
            auto bytes = sample;
            const int edits = 1 + static_cast<int>(engine() % 4);
            for (int e = 0; e < edits; ++e) {
                // The size is not 0 here: a truncation to nothing leaves the loop below, before
                // the next remainder is taken.
                const auto at = engine() % bytes.size();
                switch (engine() % 4) {
                    case 0: bytes[at] = static_cast<char>(engine()); break;
                    case 1: putU32(bytes, at, engine()); break;
                    // Small values make counts, sizes and offsets that stay inside the file and
                    // get deeper into the reader than random words, which are mostly far out of
                    // range.
                    case 2: putU32(bytes, at, engine() % 512); break;
                    default: bytes.resize(at); break;
                }
                if (bytes.empty()) break;
            }
            airports += runBglInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        }
    }
    // Shows that the mutated files still led to airports; otherwise the run could pass with each
    // input refused at the header.
    EXPECT_GT(airports, 0);
}

}  // namespace
}  // namespace skt
