/*
 * Checks the pure helpers behind stand data: the half-hour text parser and its inverse, the
 * comparison of two stand options, and the constructor of ParkPosition. The parser cases run
 * through the fixture, because a rejected piece shows up only in the log and in the slots missing
 * from the result. The other tests need no fixture and compare return values directly.
 */
#include "airportdata/airport_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::AirportDataTest;

// Each slot must be 0 to 63, since a wider shift is undefined. Repeated slots merge: {0, 47} sets
// the lowest bit and bit 47.
std::uint64_t bits(std::initializer_list<int> slots) {
    std::uint64_t out = 0;
    for (const int s : slots) out |= std::uint64_t{1} << s;
    return out;
}

struct HoursCase {
    const char* text;
    std::uint64_t expected;
    const char* logged;  // "" when nothing is logged
};

class HalfHoursTest : public AirportDataTest, public ::testing::WithParamInterface<HoursCase> {};

TEST_P(HalfHoursTest, TextToBits) {
    const auto& c = GetParam();
    EXPECT_EQ(lf_hours2bitset(c.text), c.expected);
    const auto lines = logLines();
    const bool anyException = logContains("in lf_hours2bitset");
    if (*c.logged == '\0') {
        EXPECT_FALSE(anyException);
    } else {
        // The expected text sits between a fixed prefix and suffix, and a count of 1 also proves
        // that parsing reported only one failure.
        EXPECT_EQ(logCount(std::string("===> exception ") + c.logged + " in lf_hours2bitset"), 1);
    }
}

// A bad piece ends the parse but keeps the slots before it: "3,48,5" gives slot 3 and never
// reaches 5. " 7x" passes because stoi skips leading blanks and stops at the x, while "1," fails
// on its empty last piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfHoursTest,
    ::testing::Values(HoursCase{"", 0, ""}, HoursCase{"0,47", bits({0, 47}), ""},
                      HoursCase{"14,15,16", bits({14, 15, 16}), ""},
                      HoursCase{"3,48,5", bits({3}), "invalid bitset position"},
                      HoursCase{"3,-1,5", bits({3}), "invalid bitset position"},
                      HoursCase{"3,,5", bits({3}), "invalid stoi argument"},
                      HoursCase{"3,99999999999,5", bits({3}), "stoi argument out of range"},
                      HoursCase{" 7x", bits({7}), ""}, HoursCase{"1,", bits({1}), "invalid stoi argument"}));

TEST(HalfHoursText, BitsToTextAndBack) {
    EXPECT_EQ(lf_bitsetToHours(0), "");
    EXPECT_EQ(lf_bitsetToHours(bits({0, 47})), "0,47");
    std::string all;
    for (int n = 0; n < 48; ++n) {
        if (n > 0) all += ',';
        all += std::to_string(n);
    }
    // Forty-eight one bits, slots 0 to 47.
    const std::uint64_t full = (std::uint64_t{1} << 48) - 1;
    EXPECT_EQ(lf_bitsetToHours(full), all);
    EXPECT_EQ(lf_hours2bitset(all), full);
}

TEST(StandOptionSame, ComparesAircraftDayKindAndOverlap) {
    StandOption a;
    a.airline = "KLM";
    a.model = "B738";
    a.registration = "PH-BXA";
    a.day = 3;
    a.halfHours = bits({10});
    a.callsign = "KLM12";
    StandOption b = a;
    b.halfHours = bits({10, 11});
    b.callsign = "KLM99";
    b.id = 7;
    b.archived = 1;
    EXPECT_TRUE(lf_sameStandOption(a, b));
    b.halfHours = bits({11});
    EXPECT_FALSE(lf_sameStandOption(a, b));
    // Overlap is restored first, so each change below is the sole reason for a mismatch.
    b.halfHours = bits({10});
    // The unary plus turns each lambda into a plain function pointer, giving the braced list one
    // element type.
    for (auto change : {+[](StandOption& o) { o.day = 4; }, +[](StandOption& o) { o.kind = 0; },
                        +[](StandOption& o) { o.registration = "PH-BXB"; }, +[](StandOption& o) { o.airline = "klm"; },
                        +[](StandOption& o) { o.model = "B739"; }}) {
        StandOption c = b;
        change(c);
        EXPECT_FALSE(lf_sameStandOption(a, c));
    }
}

TEST(ParkPositionRecord, ConstructorTakesMetresAndNegatedFlags) {
    ParkPosition stand("A1", {StandOption{}}, {51.5, -0.5, 1.0}, 18.52, true, false, true);
    EXPECT_EQ(stand.id, "A1");
    EXPECT_EQ(stand.options.size(), 1u);
    // 18.52 m / 1852 m per nautical mile = 0.01.
    EXPECT_NEAR(stand.radiusNm, 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(stand.heading, 1.0);
    EXPECT_FALSE(stand.cargo);
    EXPECT_TRUE(stand.ramp);
    EXPECT_FALSE(stand.helipad);
    EXPECT_EQ(stand.number, 0);
    EXPECT_FALSE(stand.manual || stand.radiusChanged || stand.cargoChanged || stand.occupied);
    EXPECT_GE(stand.neighbours.capacity(), 8u);
}

}  // namespace
}  // namespace skt
