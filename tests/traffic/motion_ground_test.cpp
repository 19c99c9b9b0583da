// Ground manoeuvres traced tick by tick: a taxi corner flown as a curve, a
// sharp corner split at a midpoint, a straight leg with a speed change, the
// push-back (straight and with the tail swing), the pull-out, the approach
// into a stand ending parked, cargo stands, the livery change and the
// static aircraft that clear a stand.
#include "motion_fixture.h"

namespace skt::test {
namespace {

using namespace simconnect;

// Puts an aircraft on the ground at latitude 51 and follows it from the moment its head sample
// falls due, which is when the motion code chooses a curve, a midpoint, a push-back or a pull-out.
// The outcome shows in the rewritten sample queue, the motion phase and the client events, which
// are emptied before a manoeuvre so that only its own are counted. Departures start from
// parkedAtStand() followed by leaveTowards(); arrivals need the stand fields set before the
// approach is appended. Most loops run until the phase changes, with a tick limit so that a stuck
// aircraft fails the test instead of hanging it.
constexpr double kKtToMps = 0.514444;
// Holds along a meridian only, so stands and offsets in these tests are moved north and never
// east.
constexpr double kDegPerMetre = 1.0 / 1852.0 / 60.0;

double metresBetween(LatLon a, LatLon b) { return gf_distanceNm(a, b) * 1852.0; }

class MotionGroundTest : public MotionTest {
protected:
    // The heading is given in degrees and stored in radians. The returned reference is meant for
    // immediate use, before another stand is added to g_stands.
    ParkPosition& addStand(int number, LatLon p, double headingDegrees, double radiusNm = 0.02) {
        ParkPosition stand;
        stand.id = "S" + std::to_string(number);
        stand.number = number;
        stand.latitude = p.lat;
        stand.longitude = p.lon;
        stand.heading = headingDegrees * kDegToRad;
        stand.radiusNm = radiusNm;
        g_stands.push_back(stand);
        return g_stands.back();
    }
    // A parked aircraft at stand 1 (heading north) with its made-up week-long stand sample.
    LiveAircraft& parkedAtStand() {
        addStand(1, {51.0, 0.0}, 0.0).occupied = true;
        Track track({51.0, 0.0}, 100000);
        LiveAircraft& a = present(track);
        a.simPosition.trueHeading = 0.0;
        // present() replaces the flight data and sets the ground phase, so the stand fields and
        // the parked phase have to follow it.
        a.standNumber = 1;
        a.standLatitude = 51.0;
        a.standLongitude = 0.0;
        a.standHeading = 0.0;
        a.setPhase(kPhaseParked);
        a.samples.front().stop = true;
        return a;
    }
    // The parked aircraft gets a sample that far away on that bearing, and its head falls due.
    void leaveTowards(LiveAircraft& a, double bearingDegrees, double metres) {
        PositionSample s = a.samples.front();
        const LatLon p = gf_destinationPoint({51.0, 0.0}, bearingDegrees * kDegToRad, metres / 1852.0 * kFeetPerNm);
        s.latitude = p.lat;
        s.longitude = p.lon;
        s.groundSpeed = 5.0;
        // Ten seconds ahead of the clock, to be newer than the head. The copy must also lose the
        // head's stop mark, as this sample is one to move to.
        s.dueTick = g_tickCount.load() + 1000;
        s.stop = false;
        lf_addSample(a, s);
        // A failed ASSERT leaves only this helper, so the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(a.departing);
    }
};

TEST_F(MotionGroundTest, ATaxiCornerIsFlownAsACurve) {
    Track track({51.0, 0.0}, 100000, 0.0, 10.0);
    track.leg(0.0, 30.0, 10.0, 0.0).leg(90.0, 30.0, 10.0, 0.0).leg(90.0, 60.0, 10.0, 0.0);
    LiveAircraft& a = present(track);
    a.simPosition.trueHeading = 0.0;
    // Both are copied now because the first tick removes the start and the corner from the queue.
    const PositionSample corner = a.samples[1];
    const PositionSample end = a.samples[2];
    run(1);
    ASSERT_TRUE(a.turnCurve.isSet());
    EXPECT_NEAR(a.turnAngle, 90.0, 0.5);
    // Raised to 2000 for the turn of 90 degrees, then shrunk once by the leg.
    EXPECT_EQ(a.earlyWindow, 1900);
    EXPECT_EQ(a.lateWindow, 1900);
    EXPECT_EQ(a.samples.size(), 3u - 1u);  // the corner was deleted, the head reached
    EXPECT_EQ(a.samples.front().latitude, end.latitude);
    double closest = 1e9;
    // The due tick is read again on each pass, so a retimed head still ends the loop at the right
    // moment.
    while (g_tickCount.load() < a.samples.front().dueTick) {
        run(1);
        closest = std::min(closest, metresBetween(lf_pos(a.simPosition), lf_pos(corner)));
    }
    // A path through the corner would bring this distance close to zero.
    EXPECT_GT(closest, 3.0);  // it cut the corner
    EXPECT_LT(metresBetween(lf_pos(a.simPosition), lf_pos(end)), 0.5);
    EXPECT_GT(a.simPosition.trueHeading * kRadToDeg, 45.0);  // turned towards the east
}

// Here the course changes by 60 degrees after a leg of 80 m. The start leaves the queue and the
// midpoint joins it, so there are still three samples, and the aircraft heads first for a point 40
// m along the leg with no curve set.
TEST_F(MotionGroundTest, ASharpCornerIsSplitByAMidpoint) {
    Track track({51.0, 0.0}, 100000, 0.0, 12.0);
    track.leg(0.0, 80.0, 12.0, 0.0);
    // At 12 knots the leg would take about 1296 ticks; 800 makes it a faster one. Only the stored
    // sample changes, and the next leg is still timed from the track's own clock, so it stays due
    // at 102592.
    track.samples().back().dueTick = 100800;  // due 8 s later
    track.leg(60.0, 80.0, 12.0, 0.0);
    LiveAircraft& a = present(track);
    a.simPosition.trueHeading = 0.0;
    const PositionSample n = a.samples[1];
    run(1);
    EXPECT_FALSE(a.turnCurve.isSet());
    ASSERT_EQ(a.samples.size(), 3u);
    EXPECT_NEAR(a.samples[0].latitude, (51.0 + n.latitude) / 2.0, 1e-9);  // the midpoint is the head
    EXPECT_EQ(a.samples[0].dueTick <= n.dueTick, true);
}

// Both cases go from 0.1 to 20 knots, so the leg length alone decides on the midpoint, with the
// limit somewhere between 80 and 150 m.
struct SpeedChangeCase {
    const char* name;
    double metres;
    bool midpoint;
};

class SpeedChangeTest : public MotionGroundTest, public ::testing::WithParamInterface<SpeedChangeCase> {};

TEST_P(SpeedChangeTest, ALargeSpeedChangeOverALongLegGetsAMidpoint) {
    const SpeedChangeCase& c = GetParam();
    Track track({51.0, 0.0}, 100000, 0.0, 0.0);
    track.samples().front().groundSpeed = 0.1;
    track.leg(0.0, c.metres, 20.0, 0.0);
    LiveAircraft& a = present(track);
    a.samples.front().groundSpeed = 0.1;
    a.simPosition.trueHeading = 0.0;
    run(1);
    EXPECT_EQ(a.samples.size(), c.midpoint ? 2u : 1u);
    if (c.midpoint) {
        // The midpoint gets the mean of the two speeds, (0.1 + 20) / 2.
        EXPECT_NEAR(a.samples[0].groundSpeed, 10.05, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Legs, SpeedChangeTest,
                         ::testing::Values(SpeedChangeCase{"Over150m", 150.0, true},
                                           SpeedChangeCase{"Over80m", 80.0, false}),
                         test::caseName<SpeedChangeCase>);

// The sample 150 m behind the nose is not followed directly. The push-back ends at P1, 0.05 nm or
// 92.6 m behind the stand, and there the aircraft waits with its heading unchanged.
TEST_F(MotionGroundTest, StraightPushBackWaitsWithEnginesRunning) {
    LiveAircraft& a = parkedAtStand();
    leaveTowards(a, 180.0, 150.0);  // behind it
    a.samples.front().dueTick = g_tickCount.load();
    // Drops the events of the set-up, so that the counts below belong to the push-back.
    takeClientEvents();
    run(1);
    ASSERT_EQ(a.motionPhase, kPhasePushback);
    ASSERT_EQ(a.samples.size(), 3u);  // midpoint, P1, P3
    const PositionSample p1 = a.samples[1];
    EXPECT_NEAR(metresBetween({51.0, 0.0}, lf_pos(p1)), 0.05 * 1852.0, 0.5);
    // Moving backwards is expressed as a negative airspeed target.
    EXPECT_LT(a.targetAirspeed, 0.0);
    for (int i = 0; i < 20000 && a.motionPhase == kPhasePushback; ++i) {
        run(1);
        EXPECT_LT(a.simPosition.latitude, 51.0 + 1e-9);  // never forwards
    }
    EXPECT_EQ(a.motionPhase, kPhaseWaitTaxi);
    EXPECT_LT(metresBetween(lf_pos(a.simPosition), lf_pos(p1)), 0.5);
    EXPECT_NEAR(a.simPosition.trueHeading, 0.0, 1e-9);  // straight back, nose still north
    const auto events = takeClientEvents();
    EXPECT_EQ(eventsOf(events, EVT_ENGINE_AUTO_START).size(), 1u);
    EXPECT_EQ(eventsOf(events, EVT_FLAPS_SET), (std::vector<std::int32_t>{3072}));
    EXPECT_EQ(a.waitDistance, 900.0);
    EXPECT_EQ(a.pushbackStage, 1);
}

// The same push-back runs twice, and only the option differs. A sample with a heading of 30
// degrees makes the push direction known, and the path becomes a curve that swings the tail west
// and the nose east. With straight push-backs only, the heading is ignored and the nose stays
// north.
TEST_F(MotionGroundTest, PushBackWithTheTailSwingTurnsTheNoseRight) {
    for (const bool straightOnly : {false, true}) {
        resetManagerState();
        g_stands.clear();
        // Set after the reset and before the head falls due, since the first tick already plans
        // the push-back.
        g_STRAIGHT_PBS_ONLY.current = straightOnly;
        LiveAircraft& a = parkedAtStand();
        leaveTowards(a, 180.0, 150.0);
        a.samples.front().dueTick = g_tickCount.load();
        run(1);
        ASSERT_EQ(a.motionPhase, kPhasePushback);
        // P1 leaves the queue during the manoeuvre, so its position is kept for the comparison at
        // the end.
        const LatLon p1 = lf_pos(a.samples[1]);
        PositionSample turned = a.samples.back();
        turned.trueHeading = 30.0 * kDegToRad;  // 30 degrees clockwise of the nose
        lf_addSample(a, turned);
        EXPECT_EQ(a.pushDirectionKnown, !straightOnly);
        bool curved = false;
        for (int i = 0; i < 20000 && a.motionPhase == kPhasePushback; ++i) {
            run(1);
            curved = curved || a.turnCurve.isSet();
        }
        EXPECT_EQ(a.motionPhase, kPhaseWaitTaxi);
        EXPECT_EQ(curved, !straightOnly);
        // Brought into the range around zero first, so that a heading just under 360 degrees does
        // not read as a large turn to the right.
        const double heading = lf_wrapped(a.simPosition.trueHeading, 0.0) * kRadToDeg;
        if (straightOnly) {
            EXPECT_NEAR(heading, 0.0, 1e-6);
        } else {
            EXPECT_GT(heading, 20.0);  // the nose turned right
            // the tail went to the left of P1 as seen from the nose (west of it)
            EXPECT_LT(a.simPosition.longitude, p1.lon);
        }
    }
}

// A sample 20 degrees off the nose needs no push-back. The queue is replaced by one sample a full
// span ahead, twice halfSpanNm, the phase goes straight to ground, and the engines and taxi lights
// come on with the landing lights off.
TEST_F(MotionGroundTest, SamplesAheadPullOutForwardsOneSpan) {
    LiveAircraft& a = parkedAtStand();
    leaveTowards(a, 20.0, 150.0);
    a.samples.front().dueTick = g_tickCount.load();
    takeClientEvents();
    run(1);
    EXPECT_EQ(a.motionPhase, kPhaseGround);
    EXPECT_FALSE(a.departing);
    ASSERT_EQ(a.samples.size(), 1u);
    EXPECT_NEAR(metresBetween({51.0, 0.0}, lf_pos(a.samples[0])), 2.0 * a.halfSpanNm * 1852.0, 0.5);
    EXPECT_GT(a.samples[0].latitude, 51.0);
    const auto events = takeClientEvents();
    EXPECT_EQ(eventsOf(events, EVT_ENGINE_AUTO_START).size(), 1u);
    EXPECT_EQ(eventsOf(events, EVT_LANDING_LIGHTS_SET), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(eventsOf(events, EVT_TAXI_LIGHTS_SET), (std::vector<std::int32_t>{1}));
}

// Follows an arrival from the queue built by lf_appendStandApproach to the parked phase, then
// checks what parking sets off: one engine shutdown, one recorded slot, one balance call and the
// id in g_newLiveIds.
TEST_F(MotionGroundTest, StandApproachEndsParkedAndLearned) {
    addStand(2, {51.0 + 40.0 * kDegPerMetre, 0.0}, 90.0);
    g_manager.learnResult = true;
    Track track({51.0, 0.0}, 100000, 0.0, 8.0);
    track.leg(0.0, 10.0, 8.0, 0.0);
    LiveAircraft& a = present(track);
    a.simPosition.trueHeading = 0.0;
    a.cargo = false;
    // What the stand claim does: stand fields, queue cut to its head, approach, phase 5.
    a.standNumber = 2;
    a.standLatitude = g_stands[0].latitude;
    a.standLongitude = g_stands[0].longitude;
    a.standHeading = g_stands[0].heading;
    // The approach is timed from the last sample in the queue, so the leg that the track made has
    // to go first.
    a.samples.truncate(1);
    lf_appendStandApproach(a, a.standLatitude, a.standLongitude, a.standHeading);
    ASSERT_EQ(a.samples.size(), 3u);
    const std::int64_t t = a.samples[1].dueTick - a.samples[0].dueTick;
    // The leg to the stand is taken at push-back speed: 40 m is 0.0216 nm, which at 4 knots, for
    // example, would be about 1944 ticks. A stop sample follows half a second later.
    EXPECT_NEAR(static_cast<double>(t), 40.0 / 1852.0 * 360000.0 / a.pushbackSpeed, 1.0);
    EXPECT_EQ(a.samples[2].dueTick - a.samples[1].dueTick, 50);
    EXPECT_TRUE(a.samples[2].stop);
    a.setPhase(kPhaseArriving);
    takeClientEvents();
    // The phase leaves arriving only when the queue has run dry at the stand, so the loop covers
    // the whole approach.
    for (int i = 0; i < 20000 && a.motionPhase == kPhaseArriving; ++i) run(1);
    EXPECT_EQ(a.motionPhase, kPhaseParked);
    EXPECT_LT(metresBetween(lf_pos(a.simPosition), {a.standLatitude, a.standLongitude}), 2.0);
    EXPECT_TRUE(a.samples.front().stop);
    const auto events = takeClientEvents();
    EXPECT_EQ(eventsOf(events, EVT_ENGINE_AUTO_SHUTDOWN).size(), 1u);
    EXPECT_EQ(g_park.softSlots.size(), 1u);
    EXPECT_EQ(g_manager.balanceCalls, 1);
    EXPECT_NE(std::find(g_newLiveIds.begin(), g_newLiveIds.end(), a.id), g_newLiveIds.end());
}

// One metre would take less than a second at push-back speed, so the leg is raised to 100 ticks,
// and the stop still follows 50 later. The second half calls lf_arriveAtStand without stepping, so
// the aircraft stays at 51.0 and the stand's offset is the distance it is short: 3 m sends it back
// to taxi, 1.5 m parks it.
TEST_F(MotionGroundTest, AShortApproachTakesASecondAndAFarStandSendsItBackToTaxi) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    lf_appendStandApproach(a, 51.0 + 1.0 * kDegPerMetre, 0.0, 0.0);
    EXPECT_EQ(a.samples[1].dueTick - a.samples[0].dueTick, 100);
    EXPECT_EQ(a.samples[2].dueTick - a.samples[0].dueTick, 150);

    a.samples.truncate(1);
    a.standLatitude = 51.0 + 3.0 * kDegPerMetre;  // 3 m short when the queue runs dry
    a.setPhase(kPhaseArriving);
    lf_arriveAtStand(a);
    EXPECT_EQ(a.motionPhase, kPhaseGround);

    // 1.5 m short is within the tolerance: it parks, shuts down and learns its stand.
    addStand(1, {51.0 + 1.5 * kDegPerMetre, 0.0}, 0.0);
    g_manager.learnResult = true;
    a.standNumber = 1;
    a.standLatitude = 51.0 + 1.5 * kDegPerMetre;
    // The failed arrival changed the phase to ground, so it is set again for the second try.
    a.setPhase(kPhaseArriving);
    takeClientEvents();
    lf_arriveAtStand(a);
    EXPECT_EQ(a.motionPhase, kPhaseParked);
    EXPECT_EQ(eventsOf(takeClientEvents(), EVT_ENGINE_AUTO_SHUTDOWN).size(), 1u);
    EXPECT_EQ(g_park.softSlots.size(), 1u);
}

// Besides the mark on the stand itself, the change has to be announced: cargoChanged is set, and
// the learned update and the stand update counter each go up once.
TEST_F(MotionGroundTest, ACargoAircraftMarksItsStand) {
    addStand(1, {51.0, 0.0}, 0.0);
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    a.cargo = true;
    a.standNumber = 1;
    g_standUpdateCount = 0;
    lf_markCargoStand(a);
    EXPECT_TRUE(g_stands[0].cargo);
    EXPECT_TRUE(g_stands[0].cargoChanged);
    EXPECT_EQ(g_park.learnedUpdates, 1);
    EXPECT_EQ(g_standUpdateCount.load(), 1);
}

// Three equal samples come down to two, the first of them a stop due at the next tick, so the
// recreated aircraft does not work through old entries.
TEST_F(MotionGroundTest, ALiveryChangeOfAParkedAircraftKeepsOnlyItsHead) {
    LiveAircraft& a = parkedAtStand();
    for (int i = 0; i < 2; ++i) a.samples.push_back(a.samples.front());
    lf_prepareLiveryChange(a);
    EXPECT_EQ(a.simState, kRecreating);
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_TRUE(a.samples[0].stop);
    EXPECT_EQ(a.samples[0].dueTick, g_tickCount.load() + 1);

    // With an empty queue there is no head to keep, so the call returns and the aircraft stays
    // present instead of being recreated.
    LiveAircraft& b = addLive(10009, "EMPTY", kPresent, 3009);
    b.samples.clear();
    lf_prepareLiveryChange(b);  // "hurry up": nothing changes
    EXPECT_EQ(b.simState, kPresent);
}

// Distance between the two stands and whether the static aircraft on the second has to go when a
// B744 takes the first.
struct AdjacentCase {
    const char* name;
    double metres;
    bool removed;
};

class AdjacentStaticTest : public MotionGroundTest, public ::testing::WithParamInterface<AdjacentCase> {};

TEST_P(AdjacentStaticTest, AStaticTooCloseAtAnAdjacentStandMakesWay) {
    const AdjacentCase& c = GetParam();
    ParkPosition& taken = addStand(1, {51.0, 0.0}, 0.0);
    // The neighbour list is filled before the second stand is added, while the reference is still
    // fresh. It names stand 2, which links it to the stand being taken.
    taken.neighbours = {2};
    addStand(2, {51.0 + c.metres * kDegPerMetre, 0.0}, 0.0);
    // Replaces the fixture's table before the data of either aircraft is made, so that the B744 is
    // known with its own size.
    test::fillTrafficDbase({{"B744", 0.017}}, 0.015);
    FlightData data;
    data.callsign = "S1*";
    data.model = "A320";
    data.id = 5;
    g_staticAircraft.push_back(initStaticAircraft(std::move(data), 2, 0.0, 0.0, 0.0, false));
    // The static aircraft gets a present state and an object id, so a change to removing can only
    // come from the call under test.
    gf_setSimState(g_staticAircraft.back(), kPresent);
    g_staticAircraft.back().objectId = 4005;
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track, "B744");
    lf_clearStaticsAtStand(a, 1);
    EXPECT_EQ(g_staticAircraft.back().simState == kRemoving, c.removed);
}

INSTANTIATE_TEST_SUITE_P(Distances, AdjacentStaticTest,
                         ::testing::Values(AdjacentCase{"At60m", 60.0, true}, AdjacentCase{"At70m", 70.0, false}),
                         test::caseName<AdjacentCase>);

}  // namespace
}  // namespace skt::test
