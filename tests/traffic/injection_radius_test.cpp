/*
 * Checks how the radius for injected traffic is chosen. gf_autoRange reads the user aircraft's
 * position, altitude and ground state, and the nearest park airport, then sets the radius in
 * nautical miles and in metres, the lateral range setting and the near flag. The tests compare
 * these results together, because they have to change in step. A direct call of
 * gf_setInjectionRange covers a value beyond the setting's limit.
 */
#include "settings/settings.h"
#include "traffic/injection_radius.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

struct RangeCase {
    const char* name;
    bool onGround;
    double altitude;
    std::optional<double> parkDistanceNm;  // along a meridian; none: no park airport listed
    int radius;
};

// gf_autoRange writes to the lateral range setting as well as reading the auto range one, so both
// go back to their defaults after each test.
class InjectionRangeTest : public test::TrafficTest {
protected:
    void TearDown() override {
        g_AUTO_RANGE.current = g_AUTO_RANGE.defaultValue;
        g_LATERAL_RANGE.current = g_LATERAL_RANGE.defaultValue;
        TrafficTest::TearDown();
    }
};

class AutoRangeTest : public InjectionRangeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AutoRangeTest, RadiusFollowsTheUserAircraft) {
    const auto& c = GetParam();
    g_AUTO_RANGE.current = true;
    test::setUserAircraft(UserAircraftFix{{10.0, 10.0}, c.altitude, c.onGround});
    // One degree of latitude is 60 nautical miles, so 20.4 nm puts the airport 0.34 degrees north
    // of the user. Without a distance the fake is left with no airport.
    if (c.parkDistanceNm) test::g_fakes.nearestPark = LatLon{10.0 + *c.parkDistanceNm / 60.0, 10.0};
    gf_autoRange();
    EXPECT_DOUBLE_EQ(g_injectionRadiusNm.load(), c.radius);
    EXPECT_DOUBLE_EQ(g_injectionRadiusM.load(), c.radius * 1852.0);
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), c.radius);
    // The near flag goes with the smallest radius, 10 nm, whether that came from being on the
    // ground or from an airport 7 nm away.
    EXPECT_EQ(g_autoRangeNear.load(), c.radius == 10);
}

// Low in the air the expected radius is the airport's distance plus 3 nm, rounded: 20.4 gives 23,
// 7.0 gives 10 and 36.6 gives 40. With no airport it is 40. At 30000 the distance of 5 nm no
// longer counts and the radius is 40, and at 49001 it is 100.
INSTANTIATE_TEST_SUITE_P(Rules, AutoRangeTest,
                         ::testing::Values(RangeCase{"Approach", false, 3000, 20.4, 23},
                                           RangeCase{"SevenMiles", false, 3000, 7.0, 10},
                                           RangeCase{"JustBelow37", false, 3000, 36.6, 40},
                                           RangeCase{"ThirtySeven", false, 3000, 37.0, 40},
                                           RangeCase{"NoParkAirport", false, 3000, std::nullopt, 40},
                                           RangeCase{"OnTheGround", true, 3000, std::nullopt, 10},
                                           RangeCase{"Cruise", false, 30000, 5.0, 40},
                                           RangeCase{"AboveAutoRangeHeight", false, 49001, 5.0, 100}),
                         test::caseName<RangeCase>);

// The radius is 10 here too, but with auto range off that alone must not raise the near flag.
TEST_F(InjectionRangeTest, NearFlagNeedsAutoRange) {
    g_AUTO_RANGE.current = false;
    test::setUserAircraft(UserAircraftFix{{10.0, 10.0}, 0.0, true});
    gf_autoRange();
    EXPECT_DOUBLE_EQ(g_injectionRadiusNm.load(), 10.0);
    EXPECT_FALSE(g_autoRangeNear.load());
}

// The radius takes the full 150 nm while the stored setting stops at 100, so the two can differ
// after this call.
TEST_F(InjectionRangeTest, SetInjectionRangeKeepsTheSettingInItsRange) {
    gf_setInjectionRange(150);
    EXPECT_DOUBLE_EQ(g_injectionRadiusNm.load(), 150.0);
    EXPECT_DOUBLE_EQ(g_injectionRadiusM.load(), 150.0 * 1852.0);
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 100);
}

}  // namespace
}  // namespace skt
