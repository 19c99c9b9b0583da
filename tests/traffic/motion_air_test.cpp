// Airborne manoeuvres traced tick by tick: the take-off roll, rotation and
// climb-out; the climb with its light sets; the approach with its flare
// stages, the touchdown from the ground data of flat terrain, and the
// roll-out to the turn-off.
#include "motion_fixture.h"

namespace skt::test {
namespace {

using namespace simconnect;

// Metres per second in one knot. Leg lengths are written as knots times this times seconds, so the
// last factor is the leg's duration.
constexpr double kKtToMps = 0.514444;

class MotionAirTest : public MotionTest {
protected:
    // Feeds every sample after the first through the intake, as the merge does.
    LiveAircraft& fed(Track& track, std::string model = "A320") {
        // The full list is copied before the track is cut to its first sample. The aircraft then
        // starts with one sample and the others pass through lf_addSample, where the take-off and
        // approach are recognised; samples placed directly in the queue would skip that.
        std::vector<PositionSample> all = track.samples();
        track.samples().resize(1);
        LiveAircraft& a = present(track, std::move(model));
        for (std::size_t i = 1; i < all.size(); ++i) lf_addSample(a, all[i]);
        return a;
    }
};

TEST_F(MotionAirTest, TakeOffRollRotationCounterAndGearUp) {
    Track track({51.0, 0.0}, 100000, 0.0, 0.0);
    double speed = 10.0;
    // Eight ground legs of three seconds each, from 10 to 150 kt in steps of 20. The airborne legs
    // after them last six seconds at 160 kt and rise by 150 to 2400.
    for (; speed <= 150.0; speed += 20.0) track.leg(90.0, speed * kKtToMps * 3.0, speed, 0.0);
    for (double alt = 150.0; alt <= 2500.0; alt += 150.0) track.leg(90.0, 160.0 * kKtToMps * 6.0, 160.0, alt, 1500.0);
    LiveAircraft& a = fed(track);
    EXPECT_TRUE(a.takeOffMode);  // two samples of at least 43 kt
    // No tick has run yet, so these events come from the intake itself. The single-element lists
    // also check that each was sent just once.
    auto events = takeClientEvents();
    EXPECT_EQ(eventsOf(events, EVT_THROTTLE_SET), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(eventsOf(events, EVT_SPOILERS_SET), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(eventsOf(events, EVT_FLAPS_SET), (std::vector<std::int32_t>{3072}));
    EXPECT_EQ(eventsOf(events, EVT_LANDING_LIGHTS_SET), (std::vector<std::int32_t>{1}));

    std::int64_t rotation = -1;
    double altitudeAtRotation = 0.0;
    std::int64_t gearUp = -1;
    std::vector<std::int32_t> throttles;
    // The limit of 12000 ticks, two minutes, ends the loop if the aircraft never gets airborne;
    // the checks after it then fail instead of the test hanging.
    for (int i = 0; i < 12000 && a.motionPhase != kPhaseAirborne; ++i) {
        run(1, 0.0);
        for (const auto& e : takeClientEvents()) {
            if (e.eventId == EVT_THROTTLE_SET) throttles.push_back(e.data);
            // Keeps the tick of the first gear-up event only, since the delay from the rotation is
            // measured with it.
            if (e.eventId == EVT_GEAR_SET && e.data == 0 && gearUp < 0) gearUp = g_tickCount.load();
        }
        // Catches the first tick of the take-off phase. The track's last leg on the ground has 150
        // kt and the later ones 160 kt, so at this moment the samples still queued behind the
        // front must be airborne and above the rotation speed.
        if (rotation < 0 && a.motionPhase == kPhaseTakeOff) {
            rotation = g_tickCount.load();
            altitudeAtRotation = a.simPosition.altitude;
            EXPECT_GE(a.samples.front().groundSpeed, 130.0);
            for (std::size_t k = 1; k < a.samples.size(); ++k) {
                EXPECT_GE(a.samples[k].groundSpeed, 140.0);  // the Large's rotation speed
                EXPECT_TRUE(a.samples[k].airborne);
            }
        }
        // While the rotation counter runs, the aircraft counts as off the ground but holds its
        // altitude and only raises the nose. Nose up is negative, so the pitch must not fall below
        // rotationPitch; the 1e-9 allows for rounding.
        if (rotation >= 0 && g_tickCount.load() - rotation < a.rotationTicks - 1) {
            EXPECT_FALSE(a.onGround);
            EXPECT_EQ(a.simPosition.altitude, altitudeAtRotation);  // no climb while rotating
            EXPECT_GE(a.simPosition.pitch, a.rotationPitch - 1e-9);
        }
    }
    ASSERT_GE(rotation, 0);
    EXPECT_EQ(a.motionPhase, kPhaseAirborne);
    // The gear comes up 300 ticks, three seconds, after the rotation ends, less the one tick
    // already counted. With 250 rotation ticks, for example, the gap would be 549.
    EXPECT_EQ(gearUp - rotation, a.rotationTicks + 299);  // the take-off tick counts down already
    ASSERT_FALSE(throttles.empty());
    EXPECT_EQ(throttles.front(), 16383);  // full power on the roll
    EXPECT_EQ(throttles.back(), 11468);   // climb power once at 800 ft
    // The loop ends when the phase turns airborne, so these two checks describe that moment: at
    // least 800 ft up, with the nose at least as high as the climb pitch, which is negative.
    EXPECT_GE(a.heightAboveGround, 800.0);
    EXPECT_LE(a.simPosition.pitch, a.climbPitch + 1e-9);
}

TEST_F(MotionAirTest, ClimbPitchFollowsTheRateAndLightsChangeOncePerCrossing) {
    Track track({51.0, 0.0}, 100000, 9000.0, 250.0);
    // Climbs through 10000 and comes back down through it, in legs of 20 seconds at 250 kt, so
    // each direction crosses the light limit once.
    for (double alt : {9500.0, 10000.0, 10500.0, 11000.0, 10500.0, 10000.0, 9800.0, 9500.0}) {
        track.leg(90.0, 250.0 * kKtToMps * 20.0, 250.0, alt, 1500.0);
    }
    LiveAircraft& a = fed(track);
    a.heightAboveGround = 9000.0;
    // The pitch may move by 0.0075 degrees a tick, which is 0.75 degrees a second. Checking each
    // tick catches a jump that a look at the start and end would miss.
    const double rate = 0.0075 * kDegToRad;
    double lastPitch = a.simPosition.pitch;
    std::vector<std::int32_t> landing;
    // Stops while a sample is still ahead, so the lights and pitch are judged on the track's own
    // legs and not on what happens once it runs out.
    for (int i = 0; i < 20000 && a.simState == kPresent && a.samples.size() > 1; ++i) {
        run(1);
        ASSERT_LE(std::fabs(a.simPosition.pitch - lastPitch), rate + 1e-12) << "tick " << i;
        lastPitch = a.simPosition.pitch;
        for (const auto& e : takeClientEvents()) {
            if (e.eventId == EVT_LANDING_LIGHTS_SET) landing.push_back(e.data);
        }
    }
    // Below 10000 all on, from 10000 the cruise set, below again all on.
    EXPECT_EQ(landing, (std::vector<std::int32_t>{1, 0, 1}));
}

TEST_F(MotionAirTest, ApproachFlareTouchdownAndRollOutToTheTurnOff) {
    // The airport lies 0.1 degrees of longitude east, about 7 km at this latitude. Seven descent
    // legs of 720 m and a touchdown leg of 576 m end after some 5.6 km, so the aircraft lands
    // heading for the airport and a little short of its position.
    g_park.fix = ParkAirportFix{{51.0, 0.1}, 0.0, "EGXX", "XXX"};
    Track track({51.0, 0.0}, 100000, 1500.0, 140.0);
    for (double alt = 1300.0; alt >= 100.0; alt -= 200.0) track.leg(90.0, 140.0 * kKtToMps * 10.0, 140.0, alt, -1200.0);
    track.leg(90.0, 140.0 * kKtToMps * 8.0, 135.0, 0.0);  // touchdown
    for (double gs : {110.0, 80.0, 50.0, 30.0}) track.leg(90.0, gs * kKtToMps * 5.0, gs, 0.0);
    // The runway heading is 90 degrees. The turns to 120 and 150 at 20 kt are what ends the
    // roll-out.
    track.leg(120.0, 20.0 * kKtToMps * 6.0, 20.0, 0.0).leg(150.0, 20.0 * kKtToMps * 6.0, 20.0, 0.0);
    track.leg(150.0, 20.0 * kKtToMps * 6.0, 20.0, 0.0);
    LiveAircraft& a = fed(track);
    a.heightAboveGround = 1500.0;
    std::vector<int> stagesSeen;
    std::vector<double> stageHeights;
    bool landed = false;
    bool turnedOff = false;
    std::vector<ClientEventCommand> events;
    for (int i = 0; i < 20000 && a.simState == kPresent && a.samples.size() > 1 && !turnedOff; ++i) {
        run(1, 0.0);
        for (const auto& e : takeClientEvents()) events.push_back(e);
        if (a.flareStage != 0) {
            ASSERT_GE(a.simPosition.pitch, -4.0 * kDegToRad - 1e-9) << "never above 4 degrees nose up";
            // Notes each flare stage once, with the height on the tick it first appears. A
            // skipped, repeated or reversed stage would show in the comparison with 1, 2, 3, 4.
            if (stagesSeen.empty() || stagesSeen.back() != a.flareStage) {
                stagesSeen.push_back(a.flareStage);
                stageHeights.push_back(a.heightAboveGround);
            }
        }
        // Looks at the first tick of the roll-out only. By then the approach must be over and the
        // landing recorded, with the aircraft's id put in g_newLiveIds.
        if (!landed && a.rollOut) {
            landed = true;
            EXPECT_TRUE(a.landedHere);
            EXPECT_TRUE(a.onGround);
            EXPECT_FALSE(a.onApproach);
            EXPECT_TRUE(a.touchdownSettle);
            EXPECT_NE(std::find(g_newLiveIds.begin(), g_newLiveIds.end(), a.id), g_newLiveIds.end());
        }
        // rollOut is also false before the landing, so the turn-off counts only once landed is
        // set.
        if (landed && !a.rollOut) turnedOff = true;
    }
    EXPECT_EQ(stagesSeen, (std::vector<int>{1, 2, 3, 4}));
    // An ASSERT, because the next lines index the list. The track sinks 200 ft in 10 seconds, so
    // about 4 ft pass between two ground answers 20 ticks apart; the 25 ft of slack more than
    // covers that.
    ASSERT_EQ(stageHeights.size(), 4u);
    EXPECT_LE(stageHeights[0], a.staticCgFt + 30.0 + 25.0);  // the answers come every 20 ticks
    EXPECT_LE(stageHeights[3], a.staticCgFt + 3.0);
    EXPECT_TRUE(landed);
    EXPECT_TRUE(turnedOff);
    // Approach configuration, then spoilers out at touchdown and in at the turn-off.
    const auto flaps = eventsOf(events, EVT_FLAPS_SET);
    ASSERT_FALSE(flaps.empty());
    EXPECT_EQ(flaps.front(), 16383);
    EXPECT_EQ(flaps.back(), 0);
    const auto spoilers = eventsOf(events, EVT_SPOILERS_SET);
    ASSERT_GE(spoilers.size(), 2u);
    EXPECT_EQ(spoilers.front(), 16383);
    EXPECT_EQ(spoilers.back(), 0);
    EXPECT_EQ(eventsOf(events, EVT_CABIN_LIGHTS_SET).back(), 1);
}

// The same ground report arrives twice. With the take-off counter at 5 it has no effect, so an
// aircraft that is just rotating isn't put back on the ground. At 1 it is accepted, but without an
// approach it sets only onGround: no roll-out begins and no events go out.
TEST_F(MotionAirTest, TouchdownWithoutApproachOnlySetsOnGroundAndDuringRotationIsIgnored) {
    Track track({51.0, 0.0}, 100000, 50.0, 100.0);
    track.leg(90.0, 500.0, 100.0, 0.0);
    LiveAircraft& a = present(track);
    a.onGround = false;
    queueEvent(SimEvent{a.objectId, 1, 0, GROUND_DATA, 0.0, 2.0});
    a.takeOffCounter = 5;
    gf_processSimEvents();
    EXPECT_FALSE(a.onGround);
    a.takeOffCounter = 1;
    // The first report was consumed by gf_processSimEvents, so it has to be queued again.
    queueEvent(SimEvent{a.objectId, 1, 0, GROUND_DATA, 0.0, 2.0});
    gf_processSimEvents();
    EXPECT_TRUE(a.onGround);
    EXPECT_FALSE(a.rollOut);
    EXPECT_TRUE(takeClientEvents().empty());
}

struct DescentCase {
    const char* name;
    int qnh;
    double height;
    double expected;
};

class DescentRateTest : public MotionTest, public ::testing::WithParamInterface<DescentCase> {};

TEST_P(DescentRateTest, DescentRateFollowsTheQnh) {
    const DescentCase& c = GetParam();
    Track track({51.0, 0.0}, 100000, 500.0, 140.0);
    track.leg(90.0, 500.0, 140.0, 500.0, -500.0);
    LiveAircraft& a = present(track);
    // The rate under test is the one on the front sample, so it is changed there after the
    // aircraft is built.
    a.samples[0].verticalSpeed = -700.0;
    g_qnh = c.qnh;
    a.heightAboveGround = c.height;
    EXPECT_DOUBLE_EQ(lf_descentRate(a), c.expected);
}

// From the sample's -700 a QNH of 1023 gives -660. At 1013 the result is held at -601, so the
// descent can't become shallower than that. At a height of 80 the rate is -600 although the QNH is
// again 1023, so near the ground the height decides.
INSTANTIATE_TEST_SUITE_P(Qnh, DescentRateTest,
                         ::testing::Values(DescentCase{"HighQnh", 1023, 500.0, -660.0},
                                           DescentCase{"StandardAtMostMinus601", 1013, 500.0, -601.0},
                                           DescentCase{"LowAboveGround", 1023, 80.0, -600.0}),
                         test::caseName<DescentCase>);

TEST_F(MotionAirTest, LastAirborneLegWithLowQnhDescendsToTheFieldElevation) {
    g_park.fix = ParkAirportFix{{51.0, 0.05}, 120.0, "EGXX", ""};
    g_qnh = 1003;
    Track track({51.0, 0.0}, 100000, 400.0, 140.0);
    track.leg(90.0, 140.0 * kKtToMps * 10.0, 140.0, 0.0);
    LiveAircraft& a = present(track);
    run(1);
    // The track ends at altitude 0 but the field is at 120, so the descent must aim at 120. The
    // step times the ticks of the leg gives the whole change, -280, or about -0.28 a tick over
    // 1000 ticks. The added 1 counts the tick that has already run.
    EXPECT_NEAR(a.climbStep * static_cast<double>(a.samples[0].dueTick - g_tickCount.load() + 1), 120.0 - 400.0, 1.0);
}

// Low and airborne without an approach (an arrival at another airport than
// the park airport, a departure): descending lines are followed down, never
// climbed; level or slowly climbing ones climb at least 0.2 ft a tick.
TEST_F(MotionAirTest, LowAircraftFollowDescendingLinesAndKeepTheClimbFloorOtherwise) {
    Track descent({51.0, 0.0}, 100000, 900.0, 140.0);
    for (double alt = 800.0; alt >= 200.0; alt -= 100.0) descent.leg(90.0, 140.0 * kKtToMps * 6.0, 140.0, alt, -1000.0);
    LiveAircraft& a = present(descent);
    // Taken before the loop, because samples leave the queue as the aircraft passes them.
    const std::int64_t lastDue = a.samples.back().dueTick;
    double previous = a.simPosition.altitude;
    while (g_tickCount.load() < lastDue && a.simState == kPresent) {
        run(1, 0.0);
        ASSERT_LE(a.simPosition.altitude, previous + 1e-9) << "climbs at tick " << g_tickCount.load();
        ASSERT_FALSE(a.onApproach);
        previous = a.simPosition.altitude;
    }
    EXPECT_NEAR(a.simPosition.altitude, 200.0, 30.0);

    struct Case {
        double nextAltitude;
        double climbStep;
    };
    int id = 10100;
    // The legs last 600 ticks. Level flight to 500 gives a step of 0 and a climb to 600 gives
    // 0.167, both raised to the floor of 0.2. The descent to 400 keeps its -0.167, as the floor
    // must not turn a descent into a climb.
    for (const Case c : {Case{500.0, 0.2}, Case{600.0, 0.2}, Case{400.0, -100.0 / 600.0}}) {
        Track track({51.0, 0.1}, 200000, 500.0, 140.0);
        track.leg(90.0, 140.0 * kKtToMps * 6.0, 140.0, c.nextAltitude);
        track.leg(90.0, 140.0 * kKtToMps * 6.0, 140.0, c.nextAltitude);
        LiveAircraft& b = present(track, "A320", ++id, static_cast<std::uint32_t>(id));
        // Called directly, so the step is read straight after it is worked out and no tick has
        // moved the aircraft.
        nextPosMain(b);
        EXPECT_NEAR(b.climbStep, c.climbStep, 1e-9) << c.nextAltitude;
    }
}

}  // namespace
}  // namespace skt::test
