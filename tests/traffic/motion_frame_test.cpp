// The motion frame: due samples reached on their retimed ticks within the
// windows, holding and made-up samples when the queue runs dry, the intake
// limits, the antimeridian and non-finite inputs.
#include "motion_fixture.h"

#include <cmath>
#include <limits>

namespace skt::test {
namespace {

// Each test builds a queue of timed samples with Track, and present() puts an aircraft on the
// first one and moves the global clock to that sample's due tick. From there run() steps every
// aircraft and then advances the clock by one tick, a hundredth of a second. Tests of a single
// rule call lf_retimeNextSample, lf_addSample or lf_extendSamples directly, without stepping.
// Because present() overwrites the clock, a test that needs another time sets it afterwards. The
// results are read from the sample queue, the simulator state and the position send list.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class MotionFrameTest : public MotionTest {};

// One call of the retiming: travel is the time the leg still needs, counted from the current tick,
// and expect is how far the due tick moves from the one the sample came with.
struct RetimeCase {
    const char* name;
    double travel;      // ticks
    int extrapolation;  // count
    std::int64_t expect;  // due tick - own due tick
};

class RetimeTest : public MotionTest, public ::testing::WithParamInterface<RetimeCase> {};

TEST_P(RetimeTest, DueTickStaysWithinTheWindows) {
    const RetimeCase& c = GetParam();
    Track track({51.0, 0.0}, 100000, 5000.0, 250.0);
    track.leg(90.0, 5000.0, 250.0, 5000.0);
    LiveAircraft& a = present(track);
    a.lateWindow = 1000;
    a.earlyWindow = 1000;
    a.extrapolationCount = c.extrapolation;
    const std::int64_t own = a.samples[1].dueTick;
    // The sample is due 500 ticks from now, so the wished shift is travel minus 500. A travel of
    // 700 gives +200 and fits the window of 1000.
    g_tickCount = own - 500;
    lf_retimeNextSample(a, c.travel);
    EXPECT_EQ(a.samples[1].dueTick - own, c.expect);
}

// With 500 ticks left, a travel of 2000 would arrive 1500 late and is cut to the late window of
// 1000, unless samples are being extrapolated, when the 1500 stands. A travel of -5000 asks for
// 5500 early; the early window would allow 1000, but that lies before the current tick, so the
// shift ends at -500. NaN has no usable arrival and leaves the due tick alone, while infinity
// counts as very late.
INSTANTIATE_TEST_SUITE_P(
    Windows, RetimeTest,
    ::testing::Values(RetimeCase{"FifteenSecondsLateBecomesTen", 2000.0, 0, 1000},
                      RetimeCase{"InsideStays", 700.0, 0, 200},
                      RetimeCase{"TooEarlyIsRaisedToTheEarlyWindow", -5000.0, 0, -500},  // never before now
                      RetimeCase{"ExtrapolatingIsNotLimited", 2000.0, 2, 1500},
                      RetimeCase{"NaNKeepsTheOwnDueTick", kNaN, 0, 0},
                      RetimeCase{"InfinityIsTheLateWindow", kInf, 0, 1000}),
    test::caseName<RetimeCase>);

// Half a mile at 240 knots takes 750 ticks (0.5 * 360000 / 240). The small changes of course and
// height on each leg make sure that the steps for position and altitude are worked out anew every
// time.
TEST_F(MotionFrameTest, EachSampleIsReachedOnItsRetimedDueTick) {
    Track track({51.0, 0.0}, 100000, 5000.0, 240.0);
    for (int i = 0; i < 6; ++i) track.leg(90.0 + i * 2.0, 1852.0 * 0.5, 240.0, 5000.0 + i * 50.0);
    LiveAircraft& a = present(track);
    for (int leg = 0; leg < 4; ++leg) {
        run(static_cast<int>(a.samples.front().dueTick - g_tickCount.load()));
        // Due tick and target are copied before the next step, because the head leaves the queue
        // when it falls due and index 1 then means another sample.
        const std::int64_t due = a.samples.size() > 1 ? a.samples[1].dueTick : 0;
        const PositionSample target = a.samples[1];
        run(1);  // the head falls due: the leg to sample 1 starts
        ASSERT_EQ(a.simState, kPresent);
        // One tick of the leg has already run, so this stops with the clock exactly on the due
        // tick.
        run(static_cast<int>(due - g_tickCount.load()));
        EXPECT_NEAR(a.simPosition.latitude, target.latitude, 1e-6) << leg;
        EXPECT_NEAR(a.simPosition.longitude, target.longitude, 1e-6) << leg;
        EXPECT_NEAR(a.simPosition.altitude, target.altitude, 0.5) << leg;
    }
}

// hold() repeats the start position, so the queue is start, repeat, leg end. When the start falls
// due the helicopter keeps the other two and hovers at the repeat, but the aeroplane drops the
// repeat as well and heads straight for the leg end. Both turns use the same aircraft id, hence
// the reset.
TEST_F(MotionFrameTest, AFlyingAeroplaneSkipsARepeatedSampleAndAHelicopterHovers) {
    for (const char* model : {"A320", "EC35"}) {
        resetManagerState();
        Track track({51.0, 0.0}, 100000, 3000.0, 120.0);
        track.hold(10).leg(90.0, 1000.0, 120.0, 3000.0);
        LiveAircraft& a = present(track, model);
        a.samples[1].stop = true;
        run(1);
        const bool heli = std::string(model) == "EC35";
        EXPECT_EQ(a.samples.size(), heli ? 2u : 1u) << model;
    }
}

// The head plus 200 additions gives 201 samples, which is still accepted. One more is not stored,
// and the aircraft is marked for removal.
TEST_F(MotionFrameTest, QueueLimitRemovesAtTwoHundredAndOne) {
    Track track({51.0, 0.0}, 100000, 5000.0, 250.0);
    LiveAircraft& a = present(track);
    PositionSample s = a.samples.front();
    for (int i = 1; i <= 200; ++i) {
        s.latitude += 0.001;
        s.dueTick += 100;
        lf_addSample(a, s);
    }
    EXPECT_EQ(a.samples.size(), 201u);
    EXPECT_EQ(a.simState, kPresent);
    s.latitude += 0.001;
    lf_addSample(a, s);
    EXPECT_EQ(a.samples.size(), 201u);
    EXPECT_EQ(a.simState, kRemoving);
}

// The late sample is first placed one tick after the newest, 100000 + 1, and only then is the head
// pulled forward to the next tick, 99000 + 1. In the other order the second sample would come out
// near 99002.
TEST_F(MotionFrameTest, DueTicksRiseAndTwoStopsFallDueAtOnce) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    a.samples.front().stop = true;
    g_tickCount = 99000;
    PositionSample s = a.samples.front();
    s.dueTick = 90000;  // older than the newest
    lf_addSample(a, s);
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_EQ(a.samples[1].dueTick, 100001);
    EXPECT_TRUE(a.samples[1].stop);
    EXPECT_EQ(a.samples[0].dueTick, 99001);  // two stops: the head falls due at the next tick
}

// The limit of 20 minutes acts on whole minutes: 125900 ticks are 20 minutes 59 seconds and still
// hold, 126000 ticks are 21 minutes and end it.
struct HoldCase {
    const char* name;
    std::int64_t heldTicks;
    bool holds;
};

class HoldingTest : public MotionTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldingTest, HoldingEndsAfterMaxHoldingMinutes) {
    const HoldCase& c = GetParam();
    Track track({51.0, 0.0}, 100000);
    track.leg(0.0, 50.0, 5.0, 0.0);
    LiveAircraft& a = present(track);
    run(1);  // the leg starts
    a.holding = true;
    // run() steps before it advances the clock, so the step sees exactly heldTicks of holding.
    a.holdStartTick = g_tickCount.load() - c.heldTicks;
    // A single sample that is due now makes the queue run dry in the next step, which is where the
    // holding time is checked.
    a.samples.truncate(1);
    a.samples.front().dueTick = g_tickCount.load();
    run(1);
    EXPECT_EQ(a.simState == kPresent, c.holds);
    if (c.holds) {
        EXPECT_EQ(a.samples.size(), 1u);  // the holding copy became the head
        EXPECT_TRUE(a.samples.front().stop);
        EXPECT_EQ(a.extrapolationCount, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Minutes, HoldingTest,
    ::testing::Values(HoldCase{"TwentyMinutesFiftyNine", (20 * 60 + 59) * 100, true},
                      HoldCase{"TwentyOneMinutes", 21 * 60 * 100, false}),
    test::caseName<HoldCase>);

// A minute of latitude is one nautical mile, so metres / 1852 / 60 gives degrees. With a threshold
// of 250 m, a new sample 249 m away lets the aircraft go on and one 251 m away removes it.
TEST_F(MotionFrameTest, HoldingThresholdAndAMovingNeighbourEndTheHold) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    a.holding = true;
    PositionSample s = a.samples.front();
    s.latitude += 249.0 / 1852.0 / 60.0;
    lf_addSample(a, s);
    EXPECT_EQ(a.simState, kPresent);
    // Set again so that the second distance also meets a holding aircraft, whatever the first
    // sample did to the flag.
    a.holding = true;
    s.latitude = a.samples.front().latitude + 251.0 / 1852.0 / 60.0;
    lf_addSample(a, s);
    EXPECT_EQ(a.simState, kRemoving);

    Track other({51.1, 0.0}, 100000);
    LiveAircraft& b = present(other, "A320", 10002, 3002);
    // At this latitude 0.00005 degrees of longitude is about 3.5 m, so the two aircraft
    // practically share one spot.
    Track mover({51.1, 0.00005}, 100000);
    LiveAircraft& c = present(mover, "A320", 10003, 3003);
    // The second sample keeps this aircraft's queue from running dry, while its neighbour has only
    // the head that falls due.
    c.samples.push_back(c.samples.front());
    c.samples[1].dueTick += 5000;
    g_tickCount = 100000;
    run(1);
    EXPECT_EQ(b.simState, kRemoving);  // it would stand in the way of the moving one
    EXPECT_EQ(c.simState, kPresent);
}

struct ExtrapolationCase {
    const char* name;
    bool airborne;
    bool takeOffMode;
    double speed;
    double userDistanceNm;  // from the aircraft, inside a radius of 40 nm
    int made;               // made-up samples before the aircraft ends
    double firstSpeed;
    int secondsApart;
};

class ExtrapolationTest : public MotionTest, public ::testing::WithParamInterface<ExtrapolationCase> {};

TEST_P(ExtrapolationTest, MadeUpSamplesByPhaseAndSpeed) {
    const ExtrapolationCase& c = GetParam();
    g_injectionRadiusNm = 40.0;
    Track track({51.0, 0.0}, 100000, c.airborne ? 5000.0 : 0.0, c.speed);
    LiveAircraft& a = present(track);
    a.takeOffMode = c.takeOffMode;
    {
        std::lock_guard lock(g_userDataMutex);
        // The user is placed due north at 40 nm less the wanted margin. For a margin of 1 the
        // offset is 39 / 60 degrees, which leaves the aircraft 1 nm inside the radius.
        g_userPosition.latitude = 51.0 + (40.0 - c.userDistanceNm) / 60.0;
        g_userPosition.longitude = 0.0;
    }
    g_tickCount = a.samples.front().dueTick;
    int made = 0;
    // Each time the queue runs dry one made-up sample is added ahead of the head.
    while (a.samples.size() < 2 && lf_extendSamples(a)) {
        ASSERT_EQ(a.samples.size(), 2u);
        const PositionSample& head = a.samples[0];
        const PositionSample& s = a.samples[1];
        // Only the first speed is compared exactly; later samples are checked for spacing and for
        // the lowest speed allowed in their phase.
        if (made == 0) {
            EXPECT_DOUBLE_EQ(s.groundSpeed, c.firstSpeed);
        }
        EXPECT_EQ(s.dueTick - head.dueTick, c.secondsApart * 100);
        EXPECT_GE(s.groundSpeed, c.airborne ? 1.0 : 40.0);
        ++made;
        // The made-up sample becomes the head, so the next one is built on it and speed changes
        // add up.
        a.samples.pop_front();
    }
    EXPECT_EQ(made, c.made);
}

// A take-off roll gains 20 knots every 3 seconds, 20 to 40 and 150 to 170, and ends after ten
// samples. In flight the first sample loses 10 knots over 8 seconds. In the last case nothing is
// made, so its speed and spacing are not compared.
INSTANTIATE_TEST_SUITE_P(
    Phases, ExtrapolationTest,
    ::testing::Values(ExtrapolationCase{"TakeOffRollAt20", false, true, 20.0, 30.0, 10, 40.0, 3},
                      ExtrapolationCase{"TakeOffRollAt150", false, true, 150.0, 30.0, 10, 170.0, 3},
                      ExtrapolationCase{"FlyingOneMileInside", true, false, 200.0, 1.0, 8, 190.0, 8},
                      ExtrapolationCase{"FlyingNearTheEdge", true, false, 200.0, 0.4, 0, 200.0, 8}),
    test::caseName<ExtrapolationCase>);

// Four legs of 2 nm at latitude 10 cover about 0.135 degrees, from 179.95 to about -179.915. They
// take 7200 ticks, so the remaining 800 also cover flight after the last sample.
TEST_F(MotionFrameTest, AntimeridianCrossingInTheAirGoesTheShortWay) {
    Track track({10.0, 179.95}, 100000, 20000.0, 400.0);
    for (int i = 0; i < 4; ++i) track.leg(90.0, 1852.0 * 2.0, 400.0, 20000.0);
    LiveAircraft& a = present(track);
    double last = a.simPosition.longitude;
    for (int i = 0; i < 8000 && a.simState == kPresent; ++i) {
        run(1);
        const double lon = a.simPosition.longitude;
        ASSERT_TRUE(std::isfinite(lon));
        ASSERT_LE(std::fabs(lon), 180.0);
        // On the tick of the crossing a plain subtraction gives nearly 360 degrees, so the jump is
        // measured with lf_lonDelta. A step the long way round would break this bound at once.
        ASSERT_LT(std::fabs(lf_lonDelta(lon, last)), 0.01) << "tick " << i;
        last = lon;
    }
    EXPECT_LT(a.simPosition.longitude, -179.85);  // it crossed to the west side
}

TEST_F(MotionFrameTest, AntimeridianCrossingOnTheGroundWithMidpointAndCurve) {
    Track track({-16.0, 179.999}, 100000);
    track.leg(90.0, 150.0, 20.0, 0.0).leg(90.0, 200.0, 10.0, 0.0).leg(0.0, 30.0, 10.0, 0.0).leg(0.0, 200.0, 10.0, 0.0);
    LiveAircraft& a = present(track);
    double last = a.simPosition.longitude;
    bool curved = false;
    for (int i = 0; i < 20000 && a.simState == kPresent; ++i) {
        run(1);
        // A curve is set only during part of the route, so it is remembered across the ticks.
        curved = curved || a.turnCurve.isSet();
        ASSERT_TRUE(std::isfinite(a.simPosition.longitude));
        ASSERT_LE(std::fabs(a.simPosition.longitude), 180.0);
        ASSERT_LT(std::fabs(lf_lonDelta(a.simPosition.longitude, last)), 0.001) << "tick " << i;
        last = a.simPosition.longitude;
    }
    EXPECT_TRUE(curved);
    EXPECT_LT(last, -179.99);
}

struct BadInput {
    const char* name;
    double latitude;
    double altitude;
    double groundSpeed;
    double verticalSpeed;
    bool airborne;
};

class NonFiniteTest : public MotionTest, public ::testing::WithParamInterface<BadInput> {};

// The second sample carries the bad values between two sound ones, so the steps into it and out of
// it are both computed from them.
TEST_P(NonFiniteTest, TheSimulatorNeverGetsANonFinitePosition) {
    const BadInput& c = GetParam();
    Track track({51.0, 0.0}, 100000, c.airborne ? 5000.0 : 0.0, c.airborne ? 200.0 : 10.0);
    track.leg(90.0, 500.0, c.airborne ? 200.0 : 10.0, c.airborne ? 5000.0 : 0.0);
    track.leg(90.0, 500.0, c.airborne ? 200.0 : 10.0, c.airborne ? 5000.0 : 0.0);
    LiveAircraft& a = present(track);
    PositionSample& bad = a.samples[1];
    bad.latitude = c.latitude;
    bad.altitude = c.altitude;
    bad.groundSpeed = c.groundSpeed;
    bad.verticalSpeed = c.verticalSpeed;
    // The speed is spoiled at the start of the leg too, otherwise a sound value there could hide
    // the bad one.
    a.samples.front().groundSpeed = c.groundSpeed;
    for (int i = 0; i < 3000; ++i) {
        run(1);
        std::lock_guard lock(g_simConnectMutex);
        for (const auto& u : *g_positionSend) {
            ASSERT_TRUE(std::isfinite(u.position.latitude) && std::isfinite(u.position.longitude) &&
                        std::isfinite(u.position.altitude) && std::isfinite(u.position.pitch) &&
                        std::isfinite(u.position.bank) && std::isfinite(u.position.trueHeading) &&
                        std::isfinite(u.position.verticalSpeed) && std::isfinite(u.position.trueAirspeed))
                << "tick " << i;
        }
    }
    // The loop also passes when nothing was sent, so the aircraft's own position is checked as
    // well.
    EXPECT_TRUE(std::isfinite(a.simPosition.latitude) && std::isfinite(a.simPosition.altitude));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NonFiniteTest,
    ::testing::Values(BadInput{"NaNLatitudeInTheAir", kNaN, 5000.0, 200.0, 0.0, true},
                      BadInput{"InfiniteAltitude", 51.0, kInf, 200.0, 0.0, true},
                      BadInput{"NaNVerticalSpeed", 51.0, 5000.0, 200.0, kNaN, true},
                      BadInput{"ZeroSpeedInTheAir", 51.0, 5000.0, 0.0, 0.0, true},
                      BadInput{"NaNSpeedInTheAir", 51.0, 5000.0, kNaN, 0.0, true},
                      BadInput{"NegativeSpeedOnTheGround", 51.0, 0.0, -20.0, 0.0, false},
                      BadInput{"NaNLatitudeOnTheGround", kNaN, 0.0, 10.0, 0.0, false},
                      BadInput{"ZeroSpeedOnTheGround", 51.0, 0.0, 0.0, 0.0, false}),
    test::caseName<BadInput>);

TEST_F(MotionFrameTest, AFailingStepEndsOnlyThatAircraft) {
    Track one({51.0, 0.0}, 100000, 5000.0, 200.0);
    one.leg(90.0, 1000.0, 200.0, 5000.0);
    LiveAircraft& a = present(one);
    Track two({51.2, 0.0}, 100000, 5000.0, 200.0);
    two.leg(90.0, 1000.0, 200.0, 5000.0);
    LiveAircraft& b = present(two, "A320", 10002, 3002);
    run(1);
    // Set after the first tick has started the leg, so that the next step adds this value to the
    // altitude. The result must not reach simPosition.
    a.climbStep = kNaN;  // a step gone wrong
    run(1);
    EXPECT_EQ(a.simState, kRemoving);
    EXPECT_TRUE(std::isfinite(a.simPosition.altitude));
    EXPECT_EQ(b.simState, kPresent);
    std::lock_guard lock(g_simConnectMutex);
    // One entry after two ticks shows that the list holds the last step only, and that the failed
    // aircraft is not in it.
    ASSERT_EQ(g_positionSend->size(), 1u);
    EXPECT_EQ((*g_positionSend)[0].objectId, 3002u);
}

}  // namespace
}  // namespace skt::test
