// The once-a-second checks against the user and against static aircraft,
// the replacement check, ghosts and the live limit.
#include "manager_fixture.h"
#include "traffic/ghosts.h"
#include "traffic/replacements.h"
#include "traffic/user_collisions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace skt::test {
namespace {

// The helpers place every aircraft as an offset in nm from this point, so a test that moves the
// user with putUser changes distances only by what it passes in.
constexpr double kUserLat = 51.47;
constexpr double kUserLon = -0.45;

// Degrees of latitude per nm along a meridian, and of longitude per nm on the user's parallel.
double lf_latPerNm() { return 1.0 / gf_distanceNm({kUserLat, kUserLon}, {kUserLat + 1.0, kUserLon}); }
// A thousandth of a degree is used here, not a whole degree as above: the shortest path between
// two points on a parallel leaves the parallel, and the difference grows with the step.
double lf_lonPerNm() { return 1e-3 / gf_distanceNm({kUserLat, kUserLon}, {kUserLat, kUserLon + 1e-3}); }

// Fixture with a user heading north and a half span of 0.01 nm. The helpers give aircraft the same
// span by default, so the two half spans add up to 0.02 nm, the unit that the factor cases below
// multiply.
class CollisionsTest : public test::ManagerTest {
protected:
    void SetUp() override {
        test::ManagerTest::SetUp();
        putUser(kUserLat, kUserLon, 1000.0, 300.0, 0.0);
        setUserHalfSpan(0.01);
        test::fillTrafficDbase({{"B744", 0.04}});  // the database's largest half span
        // Only the callsign search is replaced. The other links are taken over as they are, so
        // what the base fixture has set up stays in force.
        TrafficLinks links = gf_trafficLinks();
        links.searchCoupledCallsigns = [](WeekSlot, LiveAircraft& a) {
            // Counts the calls, so a test can tell a repeated search from a remembered one, and
            // answers as the schedule would: the aircraft's own callsign first, then whatever the
            // test has put in g_coupledFound.
            ++g_searches;
            a.coupledCallsign1 = a.callsign;
            a.coupledCallsign2 = g_coupledFound;
        };
        gf_setTrafficLinks(std::move(links));
        // The counter and the answer are static members and outlive the fixture object that is
        // built for each test, so they have to be reset here.
        g_searches = 0;
        g_coupledFound.clear();
    }
    // The user's span and the limit are globals. Left as a test set them, they would change reach
    // and admission in the tests that run afterwards.
    void TearDown() override {
        setUserHalfSpan(std::nullopt);
        g_MAX_LIVE.current = -1;
        test::ManagerTest::TearDown();
    }
    static void putUser(double lat, double lon, double altitude, double agl, double heading) {
        // One lock covers all five fields, so code that reads them under the same mutex never sees
        // a new latitude with an old longitude.
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = lat;
        g_userPosition.longitude = lon;
        g_userPosition.altitude = altitude;
        g_userPosition.altitudeAgl = agl;
        g_userPosition.trueHeading = heading;
    }
    // An empty optional stands for a user whose span is not known yet.
    static void setUserHalfSpan(std::optional<double> span) {
        std::lock_guard lock(g_userDataMutex);
        g_userHalfSpan = span;
    }
    // A present live aircraft northNm north and eastNm east of the user.
    static LiveAircraft& liveAt(int id, const std::string& callsign, double northNm, double eastNm, bool onGround,
                                double halfSpan = 0.01) {
        // The object id is the aircraft id plus 1000, for example 21001 for 20001, which keeps
        // live objects apart from the statics, numbered from 3000.
        LiveAircraft& a = addLive(id, callsign, kPresent, static_cast<std::uint32_t>(id + 1000));
        a.simPosition.latitude = kUserLat + northNm * lf_latPerNm();
        a.simPosition.longitude = kUserLon + eastNm * lf_lonPerNm();
        a.onGround = onGround;
        a.halfSpanNm = halfSpan;
        // The phase follows the ground flag. Tests that need a parked or arriving aircraft, or a
        // phase that disagrees with the flag, set it again afterwards.
        a.setPhase(onGround ? kPhaseGround : kPhaseAirborne);
        return a;
    }
    // Adds a static due north of the user, or due south for a negative distance. Tests keep the
    // returned reference while they add further statics, so g_staticAircraft must be a container
    // whose push_back leaves existing elements where they are.
    static AircraftObject& staticAt(int id, const std::string& callsign, double northNm, int state = kPresent,
                                    double halfSpan = 0.01) {
        FlightData data;
        data.id = id;
        data.callsign = callsign;
        data.model = "A320";
        AircraftObject s = initStaticAircraft(std::move(data), 0, kUserLat + northNm * lf_latPerNm(), kUserLon, 0.0,
                                              false);
        s.halfSpanNm = halfSpan;
        s.simState = state;
        // Only a present static has an object in the simulator. Id 1 becomes object 3001, the
        // number a test later expects in the remove queue; one still being created keeps the
        // object id it was initialised with.
        if (state == kPresent) s.objectId = static_cast<std::uint32_t>(id + 3000);
        g_staticAircraft.push_back(std::move(s));
        return g_staticAircraft.back();
    }
    static inline int g_searches = 0;
    static inline std::string g_coupledFound;
};

// The second case shows that the result has no sign: 2 nm times sin(-30 degrees) is -1 nm, yet
// 6076.11549 ft is expected. The third is zero but for rounding, as the sine of pi in doubles is
// about 1e-16.
TEST(LateralDistance, IsTheDistanceTimesTheSineInFeet) {
    EXPECT_NEAR(gf_lateralDistanceFt(1.0, std::numbers::pi / 2), 6076.11549, 1e-9);
    EXPECT_NEAR(gf_lateralDistanceFt(2.0, -std::numbers::pi / 6), 6076.11549, 1e-6);
    EXPECT_NEAR(gf_lateralDistanceFt(3.0, std::numbers::pi), 0.0, 1e-9);
}

// gf_withinNm has to give the same answer as comparing gf_distanceNm with the limit, bounds
// included: the limit d itself counts as within.
TEST(WithinNm, AgreesWithTheDistanceAtTheLimit) {
    const LatLon base{51.47, -0.45};
    // Steps of a few hundredths of a nm north, east and diagonally, one point on the other side of
    // the earth, and the base itself. If the last distance comes out as zero, all four limits are
    // zero and the answer must still be true.
    for (const LatLon other : {LatLon{51.4703, -0.45}, LatLon{51.47, -0.4497}, LatLon{51.4702, -0.4498},
                               LatLon{-33.9, 151.2}, LatLon{51.47, -0.45}}) {
        const double d = gf_distanceNm(base, other);
        // The factors 1 - 1e-9 and 1 + 1e-9 lie just either side of the distance, so a shortcut
        // that only approximates it would show up here.
        for (const double limit : {d, d * (1 - 1e-9), d * (1 + 1e-9), d * 0.5}) {
            EXPECT_EQ(gf_withinNm(base, other, limit), d <= limit) << other.lat << " " << other.lon << " " << limit;
        }
    }
}

// One layout for the ground check. The factors are multiplied by 0.02 nm, the sum of the user's
// half span and the aircraft's.
struct GroundCase {
    const char* name;
    double liveFactor;    // distance of the live aircraft as a multiple of the two half spans
    double staticFactor;  // distance of the static aircraft likewise
    bool liveRemoved;
    bool staticRemoved;
};

class GroundCheckTest : public CollisionsTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundCheckTest, RemovesWithinTheHalfSpansLiveFirst) {
    const GroundCase& c = GetParam();
    LiveAircraft& live = liveAt(20001, "LIVE1", 0.02 * c.liveFactor, 0.0, true);
    // The static stands south and the live aircraft north, so they are far from each other's place
    // while each keeps its own distance to the user.
    AircraftObject& s = staticAt(1, "STAT1*", -0.02 * c.staticFactor);
    gf_avoidUserCollisionGround();
    EXPECT_EQ(live.simState == kRemoving, c.liveRemoved);
    EXPECT_EQ(s.simState == kRemoving, c.staticRemoved);
}

// The live cases bracket 1.15 times the spans: 1.14 is 0.0228 nm and goes, 1.16 is 0.0232 nm and
// stays. The static cases bracket 1.1 times: 0.0218 nm goes, 0.0222 nm stays. In the first case
// the static is within its reach too, but survives because the live aircraft was removed in that
// call.
INSTANTIATE_TEST_SUITE_P(Geometry, GroundCheckTest,
                         ::testing::Values(GroundCase{"LiveInside115", 1.14, 1.0, true, false},
                                           GroundCase{"LiveOutside115", 1.16, 2.0, false, false},
                                           GroundCase{"StaticInside11", 1.5, 1.09, false, true},
                                           GroundCase{"StaticOutside11", 1.5, 1.11, false, false}),
                         test::caseName<GroundCase>);

TEST_F(CollisionsTest, StaticsAreComparedOncePerUserPosition) {
    // Half a nm is far outside the reach of 0.022 nm, so the first call compares this static with
    // the user's position and leaves it.
    AircraftObject& s = staticAt(1, "STAT1*", 0.5);
    gf_avoidUserCollisionGround();
    EXPECT_EQ(s.simState, kPresent);
    // The static comes close while the user stands still: not compared again.
    s.standLatitude = kUserLat + 0.015 * lf_latPerNm();
    gf_avoidUserCollisionGround();
    EXPECT_EQ(s.simState, kPresent);
    // The user moves by the smallest amount: compared again.
    putUser(kUserLat, std::nextafter(kUserLon, 0.0), 0.0, 0.0, 0.0);
    gf_avoidUserCollisionGround();
    EXPECT_EQ(s.simState, kRemoving);
    EXPECT_EQ(g_removeQueue.back(), 3001u);
}

TEST_F(CollisionsTest, AMissingUserSpanTakesTheLargestOfTheDatabase) {
    // After a restart the model answer has not come yet (or never comes).
    setUserHalfSpan(std::nullopt);
    // The distance is 0.055 nm. With the database's largest half span the reach is 1.15 * 0.05 =
    // 0.0575 nm and the aircraft goes; with the usual 0.01 for the user it would be 0.023 nm and
    // the aircraft would stay.
    LiveAircraft& a = liveAt(20001, "LIVE1", (0.04 + 0.01) * 1.1, 0.0, true);
    // Reading an empty optional through value() throws, so the check must pick its substitute
    // before it uses the span.
    EXPECT_NO_THROW(gf_avoidUserCollisionGround());
    EXPECT_EQ(a.simState, kRemoving);
}

// All five stand 0.001 nm from the user, well inside every reach, so only their state, the ground
// flag and their order in the list decide who goes.
TEST_F(CollisionsTest, OnlyPresentAircraftOnTheGroundAreRemovedOnePerSecond) {
    LiveAircraft& airborne = liveAt(20001, "AIR1", 0.001, 0.0, false);
    LiveAircraft& creating = liveAt(20002, "CRE1", 0.001, 0.0, true);
    gf_setSimState(creating, kCreating);
    LiveAircraft& first = liveAt(20003, "GND1", 0.001, 0.0, true);
    LiveAircraft& second = liveAt(20004, "GND2", 0.001, 0.0, true);
    AircraftObject& s = staticAt(1, "STAT1*", 0.001);
    gf_avoidUserCollisionGround();
    EXPECT_EQ(airborne.simState, kPresent);
    EXPECT_EQ(creating.simState, kCreating);
    EXPECT_EQ(first.simState, kRemoving);
    EXPECT_EQ(second.simState, kPresent);
    EXPECT_EQ(s.simState, kPresent);  // a live removal ends the second
}

// One meeting of the user and a live aircraft. The user is at 3000 ft heading north, so aheadNm
// and sideFt are simply north and east offsets.
struct AirCase {
    const char* name;
    bool onGround;     // the live aircraft
    double userAgl;
    double aheadNm;    // north of the user (the user heads north)
    double sideFt;     // east of the user's heading line
    double altitudeDifference;
    double headingDeg;  // of the live aircraft
    bool removed;
};

class AirCheckTest : public CollisionsTest, public ::testing::WithParamInterface<AirCase> {};

TEST_P(AirCheckTest, RunwayAheadAndLineOfFlight) {
    const AirCase& c = GetParam();
    putUser(kUserLat, kUserLon, 3000.0, c.userAgl, 0.0);
    LiveAircraft& a = liveAt(20001, "LIVE1", c.aheadNm, c.sideFt / 6076.11549, c.onGround);
    a.simPosition.altitude = 3000.0 + c.altitudeDifference;
    // Headings in the simulator positions are in radians, while the cases are written in degrees.
    a.simPosition.trueHeading = c.headingDeg * kDegToRad;
    // The return value and the state have to agree: true is returned exactly when the aircraft was
    // set to kRemoving.
    EXPECT_EQ(gf_avoidUserCollisionAir(a), c.removed);
    EXPECT_EQ(a.simState == kRemoving, c.removed);
}

// The runway cases differ from the first in one value each: height of the user, distance to the
// side, distance ahead. In the air, what counts is how far the other's line of flight passes from
// the user: at 3 nm and 2 degrees off, 3 * 6076 * sin(2) is 636 ft and it goes; at 3 degrees it is
// 954 ft and it stays. A difference of 900 ft in altitude still removes, 1000 ft does not.
INSTANTIATE_TEST_SUITE_P(
    Geometry, AirCheckTest,
    ::testing::Values(AirCase{"RunwayAheadLowUser", true, 300, 0.8, 40, 0, 0, true},
                      AirCase{"RunwayAheadHighUser", true, 600, 0.8, 40, 0, 0, false},
                      AirCase{"RunwayBesideTheLine", true, 300, 0.8, 60, 0, 0, false},
                      AirCase{"RunwayBeyondOneMile", true, 300, 1.1, 0, 0, 0, false},
                      AirCase{"HeadOnWithinFourMiles", false, 3000, 3.0, 0, 500, 180, true},
                      AirCase{"HeadOnBeyondFourMiles", false, 3000, 4.5, 0, 500, 180, false},
                      AirCase{"ThousandFeetApart", false, 3000, 3.0, 0, 1000, 180, false},
                      AirCase{"LineOffBy636Feet", false, 3000, 3.0, 0, -900, 182, true},
                      AirCase{"LineOffBy954Feet", false, 3000, 3.0, 0, 0, 183, false},
                      AirCase{"Crossing", false, 3000, 3.0, 0, 0, 90, false}),
    test::caseName<AirCase>);

TEST_F(CollisionsTest, OneAirborneRemovalASecondAndOnlyPresentOnes) {
    putUser(kUserLat, kUserLon, 3000.0, 3000.0, 0.0);
    LiveAircraft& creating = liveAt(20001, "CRE1", 2.0, 0.0, false);
    gf_setSimState(creating, kCreating);
    LiveAircraft& first = liveAt(20002, "AIR1", 2.0, 0.0, false);
    LiveAircraft& second = liveAt(20003, "AIR2", 3.0, 0.0, false);
    // All three fly south, straight at the user and 100 ft above, so each would qualify by its
    // geometry. The one being created comes first in the list and must be passed over without
    // using up the removal of that second.
    for (LiveAircraft* a : {&creating, &first, &second}) {
        a->simPosition.altitude = 3100.0;
        a->simPosition.trueHeading = std::numbers::pi;
    }
    gf_avoidUserCollisionAirAll();
    EXPECT_EQ(creating.simState, kCreating);
    EXPECT_EQ(first.simState, kRemoving);
    EXPECT_EQ(second.simState, kPresent);
    // The first aircraft is now kRemoving and is skipped, which lets the second call reach the
    // next one.
    gf_avoidUserCollisionAirAll();
    EXPECT_EQ(second.simState, kRemoving);
}

TEST_F(CollisionsTest, LiveAgainstStaticOnlyAfterTheLiveAircraftMoved) {
    LiveAircraft& l = liveAt(20001, "TAXI1", 1.0, 0.0, true);
    // Both statics are 0.021 nm from the live aircraft, inside 1.1 * 0.02 = 0.022 nm, so nothing
    // but the rules on movement and on one removal at a time can spare them.
    AircraftObject& near1 = staticAt(1, "NEAR1*", 1.0 + 0.021);
    AircraftObject& near2 = staticAt(2, "NEAR2*", 1.0 + 0.021);
    // Makes the aircraft look as if it had already been compared at the place where it stands.
    l.lastStaticCheckPosition = {l.simPosition.latitude, l.simPosition.longitude};
    gf_liveVersusStaticCheck();
    EXPECT_EQ(near1.simState, kPresent) << "not moved: not compared";
    // A billionth of a degree hardly changes the distances but makes the position differ from the
    // remembered one, and that alone starts the comparison.
    l.simPosition.longitude += 1e-9;
    gf_liveVersusStaticCheck();
    EXPECT_EQ(near1.simState, kRemoving);
    EXPECT_EQ(near2.simState, kPresent) << "one static per live aircraft and second";
    EXPECT_NE(logText().find("sid==0? : NEAR1*   removed for collision avoidance with live TAXI1"), std::string::npos);
    // The call before has remembered the new position, so the second static stays within reach and
    // present until the live aircraft moves again.
    gf_liveVersusStaticCheck();
    EXPECT_EQ(near2.simState, kPresent) << "still not moved";
}

// One kind of live aircraft near a static. The factor multiplies the 0.02 nm of the two half
// spans, as in GroundCase.
struct LiveStaticCase {
    const char* name;
    int phase;
    bool onGround;
    bool takeOffMode;
    bool rollOut;
    double factor;
    bool removed;
};

class LiveStaticTest : public CollisionsTest, public ::testing::WithParamInterface<LiveStaticCase> {};

TEST_P(LiveStaticTest, WhichLiveAircraftAreCompared) {
    const LiveStaticCase& c = GetParam();
    // With LOG off the removal itself must still happen; only its line in the log is missing.
    g_LOG.current = false;
    LiveAircraft& l = liveAt(20001, "TAXI1", 1.0, 0.0, c.onGround);
    // Replaces the phase that liveAt derived from the ground flag.
    l.setPhase(c.phase);
    l.takeOffMode = c.takeOffMode;
    l.rollOut = c.rollOut;
    AircraftObject& s = staticAt(1, "NEAR1*", 1.0 + 0.02 * c.factor);
    gf_liveVersusStaticCheck();
    EXPECT_EQ(s.simState == kRemoving, c.removed);
    EXPECT_EQ(logText().find("collision avoidance"), std::string::npos) << "logged only with LOG";
}

// The first two cases bracket the reach of 1.1 times the spans. Every case that expects no removal
// for its state uses 1.0, well within reach, so distance cannot be the reason. The airborne case
// keeps kPhaseGround, which shows that the ground flag is asked separately from the phase.
INSTANTIATE_TEST_SUITE_P(Cases, LiveStaticTest,
                         ::testing::Values(LiveStaticCase{"TaxiingInside", kPhaseGround, true, false, false, 1.09, true},
                                           LiveStaticCase{"TaxiingOutside", kPhaseGround, true, false, false, 1.11, false},
                                           LiveStaticCase{"ArrivingInside", kPhaseArriving, true, false, false, 1.0, true},
                                           LiveStaticCase{"Parked", kPhaseParked, true, false, false, 1.0, false},
                                           LiveStaticCase{"Airborne", kPhaseGround, false, false, false, 1.0, false},
                                           LiveStaticCase{"TakingOff", kPhaseGround, true, true, false, 1.0, false},
                                           LiveStaticCase{"RollingOut", kPhaseGround, true, false, true, 1.0, false}),
                         test::caseName<LiveStaticCase>);

// The check finds by a grid of the statics' positions what the comparison of
// every pair finds: the first static in list order within reach of each
// taxiing aircraft, wherever on earth, including at the poles and across 180
// degrees, with spans of different sizes and statics already leaving.
TEST_F(CollisionsTest, LiveAgainstStaticRemovesWhatComparingEveryPairRemoves) {
    g_LOG.current = false;
    // The two polar places lie 0.003 nm from the pole and the two near 180 degrees about 0.005 nm
    // from that meridian, so offsets of up to 0.08 nm carry aircraft across.
    const LatLon places[] = {{0.0, 0.0},       {51.47, -0.45},  {89.99995, 30.0}, {-89.99995, -120.0},
                             {10.0, 179.9999}, {-33.9, -179.9999}, {64.1, -21.9}};
    // A fixed seed makes every run with the same standard library draw the same layouts, so a
    // failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offsetNm(-0.08, 0.08);
    // Spans between 0.002 and 0.03 nm give reaches from 0.0044 to 0.066 nm, against offsets of up
    // to 0.08 nm, so a layout holds pairs on both sides of the limit.
    std::uniform_real_distribution<double> span(0.002, 0.03);
    int removals = 0;
    for (const LatLon& place : places) {
        for (int layout = 0; layout < 40; ++layout) {
            g_liveAircraft.clear();
            g_staticAircraft.clear();
            // Offsets in nm turned into degrees around the place (longitude
            // degrees grow towards the poles; the distance test decides).
            const double lonPerNm = 1.0 / 60.0 / std::max(std::cos(place.lat * kDegToRad), 1e-3);
            const auto around = [&] {
                return LatLon{std::clamp(place.lat + offsetNm(random) / 60.0, -90.0, 90.0),
                              place.lon + offsetNm(random) * lonPerNm};
            };
            for (int k = 0; k < 6; ++k) {
                LiveAircraft& l = addLive(30000 + k, "TAXI" + std::to_string(k), kPresent,
                                          static_cast<std::uint32_t>(7000 + k));
                const LatLon at = around();
                l.simPosition.latitude = at.lat;
                // Live longitudes are wrapped only above 180 and the statics below only under
                // -180. Near the meridian one side may therefore be given as 180.001 and the other
                // as -179.999, and the check has to see them as neighbours.
                l.simPosition.longitude = at.lon > 180.0 ? at.lon - 360.0 : at.lon;
                l.onGround = true;
                l.halfSpanNm = span(random);
                l.setPhase(kPhaseGround);
            }
            for (int k = 0; k < 30; ++k) {
                FlightData data;
                data.id = k + 1;
                data.callsign = "S" + std::to_string(k);
                const LatLon at = around();
                AircraftObject s = initStaticAircraft(std::move(data), 0, at.lat, at.lon < -180.0 ? at.lon + 360.0 : at.lon,
                                                      0.0, false);
                s.halfSpanNm = span(random);
                // Statics 3, 10, 17 and 24 are already leaving. They may be the nearest, but must
                // neither be removed again nor use up an aircraft's one removal.
                s.simState = k % 7 == 3 ? kRemoving : kPresent;
                s.objectId = static_cast<std::uint32_t>(9000 + k);
                g_staticAircraft.push_back(std::move(s));
            }
            // What comparing every pair in list order removes.
            std::vector<int> present;
            // Taken before the check runs, because the check changes simState and the count of
            // removals below needs the state from before.
            for (const auto& s : g_staticAircraft) present.push_back(s.simState == kPresent);
            std::vector<int> expected = present;
            for (const auto& l : g_liveAircraft) {
                for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
                    const AircraftObject& s = g_staticAircraft[i];
                    // A static that an earlier live aircraft has taken is out of the running for
                    // the later ones, so expected is carried on from one aircraft to the next.
                    if (expected[i] != 0 &&
                        gf_distanceNm({l.simPosition.latitude, l.simPosition.longitude},
                                      {s.standLatitude, s.standLongitude}) <= (l.halfSpanNm + s.halfSpanNm) * 1.1) {
                        expected[i] = 0;
                        // One static per live aircraft: the first in list order, even when a later
                        // one is closer.
                        break;
                    }
                }
            }
            gf_liveVersusStaticCheck();
            for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
                EXPECT_EQ(g_staticAircraft[i].simState == kPresent, expected[i] != 0)
                    << "static " << i << " near " << place.lat << "," << place.lon << ", layout " << layout;
                // Counts only statics that were present and are expected to go, not those that
                // were leaving from the start.
                removals += present[i] != 0 && expected[i] == 0 ? 1 : 0;
            }
        }
    }
    // Without this the test would also pass if no static ever came within reach. There are 280
    // layouts with 6 live aircraft each, so 100 is a low bar.
    EXPECT_GT(removals, 100) << "the layouts must bring statics within reach";
}

// Each call takes one id from the front of g_newLiveIds. The aircraft is listed twice so that it
// gets a second turn, which shows both the next static going and the callsign search not being
// repeated.
TEST_F(CollisionsTest, ReplacementTakesOneIdASecondAndSearchesOnce) {
    LiveAircraft& l = liveAt(20001, "BAW12", 5.0, 0.0, false);
    l.registration = "G-EUYA";
    // Comes first in the list and has the same registration, so it would be chosen if the state
    // were not checked.
    AircraftObject& queued = staticAt(1, "STAT1*", 0.5, kCreating);
    queued.registration = "G-EUYA";
    AircraftObject& first = staticAt(2, "STAT2*", 0.5);
    first.registration = "G-EUYA";
    AircraftObject& second = staticAt(3, "STAT3*", 0.5);
    second.registration = "G-EUYA";
    g_newLiveIds = {777, 20001, 20001};
    gf_replacementCheck();  // 777 has gone: taken out without effect
    EXPECT_EQ(g_newLiveIds.size(), 2u);
    EXPECT_EQ(g_searches, 0);
    EXPECT_EQ(first.simState, kPresent);
    gf_replacementCheck();
    EXPECT_EQ(g_searches, 1);
    EXPECT_TRUE(l.coupledSearched);
    EXPECT_EQ(queued.simState, kCreating) << "only a present static is replaced";
    EXPECT_EQ(first.simState, kRemoving);
    EXPECT_EQ(second.simState, kPresent) << "one a second";
    EXPECT_NE(logText().find("sid==0? : STAT2*   G-EUYA removed, new airborne BAW12 has same regcode G-EUYA"),
              std::string::npos) << logText();
    // The second turn of 20001. STAT2* is already leaving, so the match falls on STAT3*, and
    // coupledSearched keeps the search count at one.
    gf_replacementCheck();
    EXPECT_EQ(g_searches, 1) << "searched once per aircraft";
    EXPECT_EQ(second.simState, kRemoving);
    EXPECT_TRUE(g_newLiveIds.empty());
}

// Callsigns of a live and a static aircraft, and the word the log uses for their match: same or
// coupled.
struct MatchCase {
    const char* name;
    std::string liveCallsign;
    std::string liveCoupled2;
    std::string staticCoupled1;
    std::string staticCoupled2;
    const char* word;  // nullptr: no match
};

class CallsignMatchTest : public CollisionsTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(CallsignMatchTest, SameOrCoupled) {
    const MatchCase& c = GetParam();
    LiveAircraft& l = liveAt(20001, c.liveCallsign, 5.0, 0.0, true);
    // Without a registration on the live side only the callsigns can match, and the case that
    // expects no match shows that a missing registration does not count as an equal one.
    l.registration.clear();
    l.coupledCallsign1 = c.liveCallsign;
    l.coupledCallsign2 = c.liveCoupled2;
    AircraftObject& s = staticAt(1, "STAT1*", 0.5);
    s.coupledCallsign1 = c.staticCoupled1;
    s.coupledCallsign2 = c.staticCoupled2;
    // The callsign without its last character: BAW12_ becomes BAW12, the name a ghost shares with
    // its twin, but BAW123 becomes BAW12 as well, so the function must use it only where the
    // dropped character is the ghost mark.
    const std::string shortCallsign = c.liveCallsign.substr(0, c.liveCallsign.size() - 1);
    EXPECT_EQ(sameRegcodeOrCallsign(l, shortCallsign, true, s), c.word != nullptr);
    if (c.word != nullptr) {
        // An empty second callsign leaves its space inside the quotes: for SecondOfTheStatic the
        // line has "SHT1 BAW12" for the static and "BAW12 " for the live aircraft.
        const std::string line = fmt::format("sid==0? : STAT1*   \"{} {}\" removed, new on ground {} \"{} {}\" has {} callsign",
                                             c.staticCoupled1, c.staticCoupled2, c.liveCallsign, c.liveCallsign,
                                             c.liveCoupled2, c.word);
        EXPECT_NE(logText().find(line), std::string::npos) << logText();
    }
}

// It is "same" only when the live callsign equals the first of the static. A match through either
// second callsign, or through a ghost's name without its mark, is "coupled".
INSTANTIATE_TEST_SUITE_P(
    Cases, CallsignMatchTest,
    ::testing::Values(MatchCase{"SameAsFirst", "BAW12", "", "BAW12", "SHT1", "same"},
                      MatchCase{"SecondOfTheStatic", "BAW12", "", "SHT1", "BAW12", "coupled"},
                      MatchCase{"LiveSecondMatches", "BAW12", "SHT9", "SHT9", "", "coupled"},
                      MatchCase{"GhostWithoutItsMark", "BAW12_", "", "BAW12", "", "coupled"},
                      MatchCase{"ShortOfAPlainCallsignIsNoMatch", "BAW123", "", "BAW12", "", nullptr},
                      MatchCase{"Different", "BAW12", "", "DLH4", "DLH5", nullptr}),
    test::caseName<MatchCase>);

TEST_F(CollisionsTest, ACoupledStaticGoesWithinASecondOfANewLiveAircraft) {
    g_coupledFound = "SHT12";  // the schedule knows BAW12 as SHT12 too
    LiveAircraft& l = liveAt(20001, "BAW12", 5.0, 0.0, false);
    // The registrations differ on purpose, and BAW12 is not among the static's callsigns. Only the
    // SHT12 that the search writes into the live aircraft can bring the two together.
    l.registration = "G-NEWR";
    AircraftObject& s = staticAt(1, "STAT1*", 0.5);
    s.registration = "G-OLDR";
    s.coupledCallsign1 = "SHT12";
    s.coupledCallsign2 = "XYZ1";
    g_newLiveIds.push_back(l.id);
    gf_replacementCheck();
    EXPECT_EQ(s.simState, kRemoving);
    EXPECT_NE(logText().find("has coupled callsign"), std::string::npos);
}

// lf_removeGhost takes the callsign without the mark and removes the live aircraft whose callsign
// has it. Its log line starts with the stand of a parked ghost, here B5, and with ten blanks for
// one that is not on a stand.
TEST_F(CollisionsTest, AGhostIsRemovedRememberedAndLaterRecordsMakeNoAircraft) {
    g_stands.assign(1, ParkPosition{});
    g_stands[0].number = 5;
    g_stands[0].id = "B5";
    LiveAircraft& ghost = liveAt(20001, "BAW12_", 0.5, 0.0, true);
    ghost.setPhase(kPhaseParked);
    ghost.standNumber = 5;
    LiveAircraft& taxiingGhost = liveAt(20002, "DLH4_", 0.5, 0.0, true);
    // No BAW12 is in the list yet, so the ghost has no twin.
    EXPECT_TRUE(lf_hasGhostTwin("BAW12_") == false);
    lf_removeGhost("BAW12");
    lf_removeGhost("DLH4");
    EXPECT_EQ(ghost.simState, kRemoving);
    EXPECT_EQ(taxiingGhost.simState, kRemoving);
    EXPECT_NE(logText().find("B5      : BAW12_   is a ghost and will be removed, continue with BAW12"), std::string::npos);
    EXPECT_NE(logText().find("          DLH4_    is a ghost and will be removed, continue with DLH4"), std::string::npos);
    // The names are kept with their mark and in the order of removal.
    EXPECT_EQ(g_ghostCallsigns, (std::vector<std::string>{"BAW12_", "DLH4_"}));
    // A twin being removed is no twin.
    LiveAircraft& twin = liveAt(20003, "EZY7", 0.5, 0.0, true);
    EXPECT_TRUE(lf_hasGhostTwin("EZY7_"));
    // A callsign without the mark is not a ghost's and so has no twin, even though EZY7 itself is
    // present.
    EXPECT_FALSE(lf_hasGhostTwin("EZY7"));
    gf_removeAircraft(twin);
    EXPECT_FALSE(lf_hasGhostTwin("EZY7_"));
    g_stands.clear();
}

TEST_F(CollisionsTest, GhostsInAdmissionAndMerging) {
    // Admission: queuing BAW12 removes its ghost; a candidate BAW12_ with a present twin is dropped.
    LiveAircraft& ghost = liveAt(20001, "BAW12_", 0.5, 0.0, false);
    LiveAircraft& candidate = addLive(20002, "BAW12", kNotInSim);
    PositionSample s = candidate.samples.front();
    // The first sample is due now and the others follow 500 ticks apart, each 0.01 degrees further
    // east, which gives the candidate a position to start from and a movement.
    s.dueTick = g_tickCount.load();
    candidate.samples.clear();
    for (int i = 0; i < 3; ++i, s.longitude += 0.01, s.dueTick += 500) candidate.samples.push_back(s);
    lf_startNewAircraft(candidate);
    ASSERT_EQ(candidate.simState, kCreating);
    EXPECT_EQ(ghost.simState, kRemoving);
    LiveAircraft& second = addLive(20003, "BAW12_", kNotInSim);
    second.samples = candidate.samples;
    lf_startNewAircraft(second);
    // The twin BAW12 is still kCreating at this point, so an aircraft on its way into the
    // simulator keeps its ghost out too.
    EXPECT_TRUE(second.dropNow);

    // Merging: a present aircraft renamed to a ghost's twin removes the ghost.
    LiveAircraft& renamed = liveAt(20004, "OLD1", 5.0, 0.0, false);
    LiveAircraft& otherGhost = liveAt(20005, "DLH4_", 5.0, 0.0, false);
    TrafficRecord r = test::makeRecord(20004, "DLH4");
    // The record keeps the origin and destination of the aircraft, so the callsign is the change
    // that the merge has to deal with.
    r.ident.origin = renamed.origin;
    r.ident.destination = renamed.destination;
    EXPECT_TRUE(lf_mergeIdentity(renamed, r));
    EXPECT_EQ(otherGhost.simState, kRemoving);
    // ... and one renamed to a ghost of a live aircraft has its sample dropped.
    LiveAircraft& becomesGhost = liveAt(20006, "OLD2", 5.0, 0.0, false);
    TrafficRecord g = test::makeRecord(20006, "DLH4_");
    g.ident.origin = becomesGhost.origin;
    g.ident.destination = becomesGhost.destination;
    // False tells the caller to drop the sample; in the merge above, which only removed someone
    // else's ghost, the answer was true.
    EXPECT_FALSE(lf_mergeIdentity(becomesGhost, g));
}

struct FarthestCase {
    const char* name;
    double distance;
    std::vector<double> present;  // nm north of the user
    bool result;
    int removed;  // index, -1 none
};

class FarthestTest : public CollisionsTest, public ::testing::WithParamInterface<FarthestCase> {};

TEST_P(FarthestTest, PushesOutOneMoreThanATenthFarther) {
    const FarthestCase& c = GetParam();
    std::vector<LiveAircraft*> list;
    for (std::size_t i = 0; i < c.present.size(); ++i) {
        list.push_back(&liveAt(20001 + static_cast<int>(i), "L" + std::to_string(i), c.present[i], 0.0, false));
    }
    // At 90 nm it is farther than any aircraft in the cases, so it would be picked if creations
    // were considered here.
    LiveAircraft& creating = liveAt(20100, "CRE", 90.0, 0.0, false);
    gf_setSimState(creating, kCreating);
    // The result is true when nothing was removed and false when one was pushed out.
    EXPECT_EQ(lf_removeFarthest(c.distance), c.result);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->simState == kRemoving, static_cast<int>(i) == c.removed) << i;
    }
    EXPECT_EQ(creating.simState, kCreating);
}

// For a distance of 5.0, an aircraft at 5.05 is not far enough out, but one at 6.0 is. Among 6.0,
// 9.0 and 8.0 the choice moves to 9.0 and stays there. 6.05 does not displace 6.0, because the
// margin applies between the candidates as well. With -1 even an aircraft at the user's position
// qualifies.
INSTANTIATE_TEST_SUITE_P(Cases, FarthestTest,
                         ::testing::Values(FarthestCase{"NonePresent", 5.0, {}, true, -1},
                                           FarthestCase{"NoneFarEnough", 5.0, {4.0, 5.05}, true, -1},
                                           FarthestCase{"TheFarthest", 5.0, {6.0, 9.0, 8.0}, false, 1},
                                           FarthestCase{"WithinATenthOfTheBestKeepsTheFirst", 5.0, {6.0, 6.05}, false, 0},
                                           FarthestCase{"AnyWithMinusOne", -1.0, {0.0}, false, 0}),
                         test::caseName<FarthestCase>);

TEST_F(CollisionsTest, EnforcingMaxLiveRemovesTheFarthestAtOnce) {
    for (int i = 0; i < 14; ++i) liveAt(20001 + i, "L" + std::to_string(i), 1.0 + i, 0.0, false);
    gf_enforceMaxLive();
    EXPECT_EQ(gf_liveCount(kPresent), 14) << "no limit";
    g_MAX_LIVE.current = 10;
    gf_enforceMaxLive();
    EXPECT_EQ(gf_liveCount(kPresent), 10);
    // Aircraft i is 1 + i nm away, so the four removed, 10 to 13, are the ones at 11 to 14 nm. All
    // go in one call, unlike the checks that remove one a second.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(gf_liveById(20001 + i)->simState == kRemoving, i >= 10) << i;

    // Two creations on their way will be in the simulator too: MAX_LIVE 10 leaves 8 present.
    addLive(30001, "C1", kCreating);
    // One creation has an object id and the other has none; both count towards the limit.
    addLive(30002, "C2", kCreating, 3002);
    gf_enforceMaxLive();
    EXPECT_EQ(gf_liveCount(kPresent), 8);
}

// A limit lowered below the creations on their way: once no present aircraft
// is left to remove, the farthest creations go (withdrawn before they leave,
// or removed when confirmed), or they would all arrive over the limit.
TEST_F(CollisionsTest, EnforcingAMaxLiveBelowTheCreationsOnTheirWayRemovesTheFarthestOfThem) {
    // One present and four creations make five against a limit of 2. The present one goes first
    // although three creations are farther away. Two more have to go, and those are the creations
    // at 5.0 and 3.0 nm.
    LiveAircraft& present = liveAt(20001, "P", 1.0, 0.0, false);
    auto creating = [this](int id, const char* callsign, double northNm, std::uint32_t objectId) -> LiveAircraft& {
        LiveAircraft& a = liveAt(id, callsign, northNm, 0.0, false);
        gf_setSimState(a, kCreating);
        // liveAt has given a present aircraft's object id, which is replaced here; 0 stands for a
        // creation the simulator has not confirmed.
        gf_setObjectId(a, objectId);
        return a;
    };
    LiveAircraft& queued = creating(20002, "QUEUED", 5.0, 0);
    // Being in this list is what separates a creation that can still be withdrawn from one already
    // sent, which can only be marked for removal on arrival.
    g_pendingCreateIds.push_back(queued.id);
    LiveAircraft& sent = creating(20003, "SENT", 3.0, 0);
    LiveAircraft& lighting = creating(20004, "LIGHT", 2.0, 21004);
    LiveAircraft& nearest = creating(20005, "NEAR", 0.5, 21005);
    g_MAX_LIVE.current = 2;
    gf_enforceMaxLive();
    EXPECT_EQ(present.simState, kRemoving);
    EXPECT_TRUE(queued.dropNow) << "withdrawn before it left";
    EXPECT_TRUE(g_pendingCreateIds.empty());
    EXPECT_TRUE(sent.removeWhenCreated) << "removed once confirmed";
    EXPECT_EQ(lighting.simState, kCreating);
    EXPECT_EQ(nearest.simState, kCreating);
    EXPECT_FALSE(lighting.removeWhenCreated || nearest.removeWhenCreated);

    // Enforced again: the creations already on their way out count no more.
    gf_enforceMaxLive();
    EXPECT_EQ(lighting.simState, kCreating);
    EXPECT_EQ(nearest.simState, kCreating);
}

TEST_F(CollisionsTest, AMaxLiveRequestFromAnotherThreadIsServedByTheNextTick) {
    for (int i = 0; i < 14; ++i) {
        LiveAircraft& a = liveAt(20001 + i, "L" + std::to_string(i), 1.0 + i, 0.0, false);
        a.samples.front().dueTick = g_tickCount.load() + 1000000;  // nothing falls due
    }
    g_MAX_LIVE.current = 10;
    std::atomic<bool> raised{false};
    std::thread editBox([&raised] {
        // Leaves time for ticks to run before the request, so that the check for a removal that
        // comes too early has something to look at.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        raised = true;  // before the request: a tick that still sees it down ran before the request
        gf_requestEnforceMaxLive();
    });
    bool served = false;
    // The bound ends the loop with a failed expectation instead of hanging when the request is
    // never served.
    for (int t = 0; t < 2000000 && !served; ++t) {
        gf_trafficTick();
        if (!raised.load() && gf_liveCount(kPresent) != 14) {
            ADD_FAILURE() << "removed before the request";
            // Leaves the loop, not the test: the thread has to be joined first, since destroying a
            // joinable std::thread ends the program.
            break;
        }
        served = gf_liveCount(kPresent) == 10;
    }
    editBox.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(gf_liveCount(kPresent), 10);
    gf_trafficTick();
    EXPECT_EQ(gf_liveCount(kPresent), 10) << "served once";
}

// With the limit reached, a candidate gets in only by pushing out a present aircraft that is
// farther away than itself.
TEST_F(CollisionsTest, MaxLiveHoldsAtAdmission) {
    g_MAX_LIVE.current = 2;
    liveAt(20001, "NEAR", 0.5, 0.0, false);
    LiveAircraft& far = liveAt(20002, "FAR", 30.0, 0.0, false);
    auto candidateAt = [](int id, double northNm) -> LiveAircraft& {
        LiveAircraft& c = addLive(id, "C" + std::to_string(id), kNotInSim);
        PositionSample s = c.samples.front();
        s.latitude = kUserLat + northNm * lf_latPerNm();
        s.longitude = kUserLon;
        s.dueTick = g_tickCount.load();
        c.samples.clear();
        for (int i = 0; i < 3; ++i, s.latitude += 0.01, s.dueTick += 500) c.samples.push_back(s);
        return c;
    };
    LiveAircraft& pushes = candidateAt(20003, 10.0);
    lf_startNewAircraft(pushes);
    EXPECT_EQ(pushes.simState, kCreating);
    EXPECT_EQ(far.simState, kRemoving);
    // NEAR and the aircraft just queued now fill the limit of 2. The only present one is at 0.5
    // nm, closer than 40 nm, so there is no one to push out and the candidate is given up.
    LiveAircraft& dropped = candidateAt(20004, 40.0);
    lf_startNewAircraft(dropped);
    EXPECT_TRUE(dropped.dropNow);
}

}  // namespace
}  // namespace skt::test
