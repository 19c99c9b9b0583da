// The intake filters: stops and near repeats, a parked aircraft's creep and
// departure, the towed rule, the removal of short stops and the samples
// behind an aircraft on its landing roll.
#include "motion_fixture.h"

namespace skt::test {
namespace {

// A minute of latitude is one nautical mile, or 1852 m, so a metre is about 0.000009 degrees.
constexpr double kDegPerMetre = 1.0 / 1852.0 / 60.0;  // of latitude

class MotionFilterTest : public MotionTest {
protected:
    // A parked aircraft at a stand of the park airport.
    LiveAircraft& parked(std::string model, double halfSpanNm) {
        ParkPosition stand;
        stand.id = "A1";
        stand.number = 1;
        stand.latitude = 51.0;
        stand.longitude = 0.0;
        stand.radiusNm = 0.02;
        stand.occupied = true;
        g_stands.push_back(stand);
        Track track({51.0, 0.0}, 100000);
        LiveAircraft& a = present(track, std::move(model));
        // Replaces the half span from the model's table, so the distances in the tests don't
        // depend on it. In metres, 0.017 nm is 31.5 and 0.0097 nm is 18.
        a.halfSpanNm = halfSpanNm;
        a.standNumber = 1;
        a.standLatitude = 51.0;
        a.standLongitude = 0.0;
        a.setPhase(kPhaseParked);
        a.samples.front().stop = true;
        return a;
    }
    // A moving sample the given distance north of the stand, due five seconds after the last one
    // queued. It is based on the front sample, so the altitude and the other values match the
    // parked aircraft.
    PositionSample at(const LiveAircraft& a, double metresNorth) {
        PositionSample s = a.samples.front();
        s.latitude = 51.0 + metresNorth * kDegPerMetre;
        s.stop = false;
        s.dueTick = a.samples.back().dueTick + 500;
        return s;
    }
};

TEST_F(MotionFilterTest, RepeatsAndNearRepeatsOfANewAircraftBecomeStops) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    // present gives an aircraft already under way in the simulator, so it is set back to new and
    // not yet in it, the state this rule is for.
    a.setPhase(kPhaseNew);
    gf_setSimState(a, kNotInSim);
    PositionSample s = a.samples.front();
    // The position is unchanged although the speed is 3 kt. The repeat counts as a stop all the
    // same, and the stored speed becomes 0.
    s.groundSpeed = 3.0;
    lf_addSample(a, s);
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_TRUE(a.samples[1].stop);
    EXPECT_EQ(a.samples[1].groundSpeed, 0.0);
    s.latitude += 10.0 * kDegPerMetre;  // 10 m: within 0.00015 degrees
    s.dueTick += 500;
    lf_addSample(a, s);
    ASSERT_EQ(a.samples.size(), 3u);
    EXPECT_TRUE(a.samples[2].stop);
    EXPECT_EQ(a.samples[2].latitude, a.samples[1].latitude);  // a copy of the one before
    // The copy is due one tick after the sample before it, not at the 500 ticks the incoming
    // sample asked for.
    EXPECT_EQ(a.samples[2].dueTick, a.samples[1].dueTick + 1);
}

TEST_F(MotionFilterTest, AFlyingAircraftNeverStopsAndAHelicopterTakesEverything) {
    for (const char* model : {"A320", "EC35"}) {
        // Each model starts from empty lists; otherwise the first aircraft would still be there
        // for the second.
        resetManagerState();
        Track track({51.0, 0.0}, 100000, 3000.0, 100.0);
        LiveAircraft& a = present(track, model);
        lf_addSample(a, a.samples.front());
        EXPECT_EQ(a.samples.size(), std::string(model) == "EC35" ? 2u : 1u) << model;
    }
}

TEST_F(MotionFilterTest, AParkedHeavyIgnoresCreepUntilItLeaves) {
    LiveAircraft& a = parked("B744", 0.017);
    // The first sample, at 10 m, only sets the reference. Those at 14, 18 and 22 m each lie at
    // least 3 m farther out and raise the count to 3, yet none enters the queue, as all are within
    // the 31.5 m half span of the first. The one at 47 m is 37 m beyond it, so the aircraft
    // departs and its stand is freed.
    for (const double d : {10.0, 14.0, 18.0, 22.0}) lf_addSample(a, at(a, d));
    EXPECT_EQ(a.creepCount, 3);
    EXPECT_FALSE(a.departing);
    EXPECT_EQ(a.samples.size(), 1u);
    EXPECT_TRUE(a.reportedWhileParked);
    lf_addSample(a, at(a, 47.0));  // more than a half span beyond the first
    EXPECT_TRUE(a.departing);
    EXPECT_EQ(a.samples.size(), 2u);
    EXPECT_FALSE(g_stands[0].occupied);
}

TEST_F(MotionFilterTest, ASampleNearerByThreeMetresStartsTheCountAgain) {
    LiveAircraft& a = parked("B744", 0.017);
    // By 18 m the count is 2. The sample at 14.5 m lies 3.5 m nearer and sets it back to 0, and
    // the return to 18 m adds nothing. The later one at 21.5 m is 3.5 m beyond the farthest and
    // counts as 1.
    for (const double d : {10.0, 14.0, 18.0, 14.5, 18.0}) lf_addSample(a, at(a, d));
    EXPECT_EQ(a.creepCount, 0);  // 18 is not 3 m beyond the farthest (18)
    lf_addSample(a, at(a, 21.5));
    EXPECT_EQ(a.creepCount, 1);
}

struct StandDistanceCase {
    const char* name;
    double metres;
    bool departs;
    bool removed;
};

class StandDistanceTest : public MotionFilterTest, public ::testing::WithParamInterface<StandDistanceCase> {};

// A single sample decides here, without any creep before it. Removal takes the place of a
// departure: at 250 m the aircraft is being removed and departing stays false.
TEST_P(StandDistanceTest, FarSamplesStartTheDepartureOrRemove) {
    const StandDistanceCase& c = GetParam();
    LiveAircraft& a = parked("A320", 0.0097);
    lf_addSample(a, at(a, c.metres));
    EXPECT_EQ(a.departing, c.departs);
    EXPECT_EQ(a.simState == kRemoving, c.removed);
}

INSTANTIATE_TEST_SUITE_P(Distances, StandDistanceTest,
                         ::testing::Values(StandDistanceCase{"InsideIsDropped", 50.0, false, false},
                                           StandDistanceCase{"At150mDeparts", 150.0, true, false},
                                           StandDistanceCase{"At250mIsRemoved", 250.0, false, true}),
                         test::caseName<StandDistanceCase>);

// The distance of 100 m is within the range a parked aircraft is judged by, but one still arriving
// hasn't settled. It goes back to taxiing and the sample is kept.
TEST_F(MotionFilterTest, ArrivingAircraftWhoseSampleLiesBeyondTheStandTaxisOn) {
    LiveAircraft& a = parked("A320", 0.0097);
    a.setPhase(kPhaseArriving);
    lf_addSample(a, at(a, 100.0));
    EXPECT_EQ(a.motionPhase, kPhaseGround);
    EXPECT_EQ(a.previousMotionPhase, kPhaseArriving);
    EXPECT_EQ(a.samples.size(), 2u);
}

struct TowedCase {
    const char* name;
    const char* model;
    int minutesParked;
    bool towed;
};

// Leaving the stand soon after landing is taken as being towed, and how soon depends on the
// category.
class TowedTest : public MotionFilterTest, public ::testing::WithParamInterface<TowedCase> {};

TEST_P(TowedTest, LeavingSoonAfterLandingIsTowed) {
    const TowedCase& c = GetParam();
    LiveAircraft& a = parked(c.model, 0.0097);
    a.landedHere = true;
    // With 100 ticks a second a minute is 6000 ticks and a week 60480000. The front sample
    // therefore lies almost a week ahead, and the time parked comes out right only if the week
    // added by the one extrapolation is taken off again.
    a.extrapolationCount = 1;
    // The stand sample fell due minutes ago; its made-up copy is due a week later.
    a.samples.front().dueTick = g_tickCount.load() - c.minutesParked * 6000 + 60480000;
    a.previousMotionPhase = kPhaseGround;
    lf_addSample(a, at(a, 150.0));
    EXPECT_EQ(a.towed, c.towed);
    // The landing is used up by this decision, so a later departure isn't judged by it. The front
    // sample is made due on the next tick, or the aircraft would wait out the week before moving.
    EXPECT_FALSE(a.landedHere);
    EXPECT_EQ(a.samples.front().dueTick, g_tickCount.load() + 1);
    EXPECT_EQ(a.extrapolationCount, 0);
}

// A Large counts as towed after 20 minutes but not after 30, while a Heavy still does after 50. A
// Light isn't towed even after 5.
INSTANTIATE_TEST_SUITE_P(Categories, TowedTest,
                         ::testing::Values(TowedCase{"LargeAfter20Minutes", "A320", 20, true},
                                           TowedCase{"LargeAfter30Minutes", "A320", 30, false},
                                           TowedCase{"HeavyAfter50Minutes", "B744", 50, true},
                                           TowedCase{"LightNever", "C172", 5, false}),
                         test::caseName<TowedCase>);

struct StopCase {
    const char* name;
    int stopSeconds;
    double metresOn;  // from where it stopped
    bool deleted;
};

class SmallStopTest : public MotionFilterTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SmallStopTest, ShortStopsAreTakenOutWhenTheAircraftMovesOn) {
    const StopCase& c = GetParam();
    Track track({51.0, 0.0}, 100000);
    track.leg(0.0, 100.0, 10.0, 0.0);
    LiveAircraft& a = present(track);
    PositionSample stop = a.samples.back();
    stop.stop = true;
    stop.groundSpeed = 0.0;
    // Two stop samples follow, each half the stop time later, since 50 ticks are half a second.
    // Ten seconds thus become two steps of 500 ticks.
    stop.dueTick += c.stopSeconds * 50;
    a.samples.push_back(stop);
    stop.dueTick += c.stopSeconds * 50;
    a.samples.push_back(stop);
    PositionSample on = stop;
    on.stop = false;
    on.groundSpeed = 10.0;
    // A degree of longitude shrinks with the cosine of the latitude, 0.629 at 51 degrees, so the
    // metres are divided by it to keep the distance true.
    on.longitude += c.metresOn * kDegPerMetre / std::cos(51.0 * kDegToRad);  // east: beyond the near repeats
    on.dueTick += 500;
    lf_addSample(a, on);
    // Four samples are queued before the new one. If the stop is taken out, the start, the end of
    // the leg and the new sample remain; otherwise all five do.
    EXPECT_EQ(a.samples.size(), c.deleted ? 3u : 5u);
}

// A stop of ten seconds goes even when the aircraft moves on by 30 m. After forty seconds the
// distance decides: 30 m keeps the stop, 15 m removes it.
INSTANTIATE_TEST_SUITE_P(Stops, SmallStopTest,
                         ::testing::Values(StopCase{"TenSeconds", 10, 30.0, true},
                                           StopCase{"FortySecondsThirtyMetresOn", 40, 30.0, false},
                                           StopCase{"FortySecondsFifteenMetresOn", 40, 15.0, true}),
                         test::caseName<StopCase>);

TEST_F(MotionFilterTest, CheckstopsOutsideTheQueueLogsAndKeepsIt) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    // Neither 5 nor 0 is a usable place in a queue of one sample. Both calls must leave the queue
    // as it is, as the sample in front is the one the aircraft is flying by.
    checkstops(a, 5, a.samples.front());
    checkstops(a, 0, a.samples.front());
    EXPECT_EQ(a.samples.size(), 1u);
}

TEST_F(MotionFilterTest, OnTheLandingRollASampleBehindRestartsTheQueueHere) {
    Track track({51.0, 0.0}, 100000);
    LiveAircraft& a = present(track);
    a.rollOut = true;
    a.simPosition.trueHeading = 0.0;  // rolling north
    // The aircraft has rolled 100 m past the queue's first sample and the new one lies 200 m
    // before it, so it is 300 m behind. Following it would mean turning round on the runway, so
    // the queue restarts at the aircraft's own position, due on the next tick.
    a.simPosition.latitude += 100.0 * kDegPerMetre;
    PositionSample behind = a.samples.front();
    behind.latitude -= 200.0 * kDegPerMetre;
    behind.dueTick += 500;
    lf_addSample(a, behind);
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_EQ(a.samples[0].latitude, a.simPosition.latitude);
    EXPECT_EQ(a.samples[0].dueTick, g_tickCount.load() + 1);

    // Puts the aircraft back to one sample and from the roll to the approach, so the same sample
    // can be tried under the other rule.
    a.extrapolationCount = 0;
    a.samples.truncate(1);
    a.onApproach = true;
    a.rollOut = false;
    lf_addSample(a, behind);  // on the approach: dropped
    EXPECT_EQ(a.samples.size(), 1u);
}

}  // namespace
}  // namespace skt::test
