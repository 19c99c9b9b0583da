// Stand choice: the user's stand, the stand a live aircraft stands at, and
// the likely stand of an arriving aircraft, on stands placed around EDDF.
#include "parking_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace skt {
namespace {

using test::kEddf;
using test::metres;
using test::ParkingTest;

// Each case places stands at a known bearing and distance from kEddf and checks which one the
// stand functions pick. Distances are given in metres, while radii and half spans are stored in
// nautical miles, hence the conversions through metres(). Where the result hangs on the
// gate-or-ramp draw, the engine is seeded right before the search, so that earlier searches cannot
// influence it.
class StandChoiceTest : public ParkingTest {
protected:
    // The seed of the first draw that sends an airliner to a gate first (true)
    // or to the ramp first (false).
    static std::uint32_t seedFor(bool gate) {
        // Each trial uses a fresh engine, so the rule is applied to the first number a seed
        // yields. std::mt19937 produces the same sequence on every platform, which keeps the seed
        // valid as long as the code under test draws in the same way. The loop has no upper bound
        // and relies on both outcomes occurring: 90 of the 100 remainders mean gate, 10 mean ramp.
        for (std::uint32_t seed = 1;; ++seed) {
            std::mt19937 engine(seed);
            if ((engine() % 100 >= 10) == gate) return seed;
        }
    }
};

TEST_F(StandChoiceTest, FitAndSizeClasses) {
    ParkPosition& stand = addStand("A1", kEddf, 20);
    // An aircraft may reach a little beyond the stand. At a radius of 20 m a half span of 21.7 m
    // still fits and 21.9 m does not, so the limit lies between 1.7 m and 1.9 m over the radius.
    EXPECT_TRUE(lf_fitsStand(aircraft("X", "", 21.7), stand));
    EXPECT_FALSE(lf_fitsStand(aircraft("X", "", 21.9), stand));

    struct Case {
        // The second value is the number of metres by which the stand's radius exceeds the half
        // span; a negative one makes the stand smaller than the aircraft.
        double halfSpan, larger;
        int sizeClass;
    };
    // The step width depends on the half span: 28 m to spare is two steps at 17.7 m but one step
    // at 17.8 m. The 10.4 m of the sixth case is just under half a step and still gives class 0,
    // and a stand one step too small gives -1.
    const Case cases[] = {
        {17.7, 14, 1}, {17.7, 6, 0}, {17.7, 28, 2},   // steps of 14 m
        {17.8, 28, 1}, {17.8, 42, 2}, {30, 10.4, 0},  // steps of 21 m from 17.8 m on
        {17.7, -14, -1},
    };
    for (const auto& c : cases) {
        ParkPosition s;
        s.radiusNm = metres(c.halfSpan + c.larger);
        EXPECT_EQ(lf_sizeClass(aircraft("X", "", c.halfSpan), s), c.sizeClass) << c.halfSpan << " " << c.larger;
        // The loose class puts all of these stands together in 0, even the one that is 14 m too
        // small.
        EXPECT_EQ(lf_looseSizeClass(aircraft("X", "", c.halfSpan), s), 0);
    }
}

TEST_F(StandChoiceTest, NearestStandNameOfTheUser) {
    addStand("far", from(kEddf, 90, 50), 20);
    addStand("near", from(kEddf, 270, 30), 20);
    addStand("twin", from(kEddf, 270, 30), 20);  // as near as "near": the first stays
    EXPECT_EQ(gf_nearestStandName(kEddf), "near");
    // The reach ends between 54 m and 56 m: the point at 104 m is 54 m from "far" and still gets
    // its name.
    EXPECT_EQ(gf_nearestStandName(from(kEddf, 90, 106)), "");  // 56 m from "far"
    EXPECT_EQ(gf_nearestStandName(from(kEddf, 90, 104)), "far");

    // The same position again gets the remembered answer without a search.
    g_stands[0].latitude = 0.0;
    // Stand "far" has just been moved out of reach, so its name can come from the remembered
    // answer alone.
    EXPECT_EQ(gf_nearestStandName(from(kEddf, 90, 104)), "far");
    // One metre further west is a new position and forces a search. "near" is 133 m away from it,
    // so nothing is found.
    EXPECT_EQ(gf_nearestStandName(from(kEddf, 90, 103)), "");

    // Off the ground there is no answer, although "near" is 30 m from this point.
    g_userOnGround = false;
    EXPECT_EQ(gf_nearestStandName(kEddf), "");
    g_userOnGround = true;
    g_stands.clear();
    EXPECT_EQ(gf_nearestStandName(kEddf), "");
}

TEST_F(StandChoiceTest, ClosestFreeStandTakesAndEnlargesATooSmallStandNearby) {
    addStand("small", kEddf, 20);
    const LiveAircraft big = aircraft("DLH400", "DABYA", 23);
    // The stand is within the 55 m limit but too small for a half span of 23 m, and at 25 m it is
    // not close enough to be enlarged. A refusal must not count as something learned.
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 25), big, metres(55), false), nullptr);
    EXPECT_EQ(g_learnedUpdates.load(), 0);

    ParkPosition* stand = gf_closestFreeStand(from(kEddf, 0, 15), big, metres(55), false);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->id, "small");
    // The radius grows from 20 m to 22 m, one metre less than the half span; the tolerance of the
    // fit test covers the rest. The change is flagged on the stand and counted once in each
    // counter.
    EXPECT_NEAR(stand->radiusNm * kNmToMetres, 22.0, 1e-9);
    EXPECT_TRUE(stand->radiusChanged);
    EXPECT_EQ(g_learnedUpdates.load(), 1);
    EXPECT_EQ(g_standUpdateCount.load(), 1);

    // Now it fits, and an occupied stand is never chosen.
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 25), big, metres(55), false), stand);
    // The aircraft was accepted from this same point before, so the refusal comes from the
    // occupied flag.
    stand->occupied = true;
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 15), big, metres(55), false), nullptr);
}

TEST_F(StandChoiceTest, KnownStandFallbackReachesEightyFiveMetres) {
    ParkPosition& known = addStand("K1", kEddf, 30);
    known.options.push_back(option(1, 3, {20}, "DAIRX", "DLH1"));
    // Registration, callsign, airline and model of the option now all differ from the aircraft's.
    // That leaves the coupled callsign as the one thing by which K1 knows DLH4AB.
    known.options[0].airline = "BAW";
    known.options[0].model = "B772";
    known.options[0].coupledCallsign = "DLH4AB";
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    // At 80 m the stand is beyond the 55 m limit passed in, so it is reached through the fall-back
    // that the last argument turns on. With false the same call finds nothing, and at 90 m the
    // fall-back does not reach it either.
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 80), a, metres(55), true), &known);
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 80), a, metres(55), false), nullptr);
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 90), a, metres(55), true), nullptr);
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 80), aircraft("", "DAIRA", 17, kCategoryLarge, "EZY"), metres(55),
                                  true),
              nullptr);  // no callsign

    // A stand within reach that fits is taken first, and the fall-back is off then.
    ParkPosition& plain = addStand("P1", from(kEddf, 0, 130), 30);
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 0, 80), a, metres(55), true), &plain);
    EXPECT_EQ(g_learnedUpdates.load(), 0);
}

TEST_F(StandChoiceTest, HelipadsForRotorcraftOnly) {
    // The flags after the radius mark ramp, cargo and helipad, in that order.
    addStand("H1", kEddf, 15, false, false, true);
    addStand("R1", from(kEddf, 90, 40), 20, true);
    const LiveAircraft heli = aircraft("DHHDX", "DHHDX", 6, kCategoryRotorcraft, "PVT", "EC35");
    const LiveAircraft plane = aircraft("DEABC", "DEABC", 6, kCategoryLight, "PVT", "C172");
    ASSERT_NE(gf_closestFreeStand(kEddf, heli, metres(55), false), nullptr);
    EXPECT_EQ(gf_closestFreeStand(kEddf, heli, metres(55), false)->id, "H1");
    // The helicopter stands on R1 and gets nothing, although H1 is 40 m away and within the limit.
    // The plane on H1 is likewise not given R1.
    EXPECT_EQ(gf_closestFreeStand(from(kEddf, 90, 40), heli, metres(55), false), nullptr);
    EXPECT_EQ(gf_closestFreeStand(kEddf, plane, metres(55), false), nullptr);
    ASSERT_NE(gf_closestFreeStand(from(kEddf, 90, 40), plane, metres(55), false), nullptr);
}

TEST_F(StandChoiceTest, BusinessJetsAndPrivateAircraftGetRampStandsOnly) {
    addStand("G1", from(kEddf, 0, 100), 25);
    addStand("R1", from(kEddf, 90, 100), 25, true);
    const WeekSlot now = g_nowWeekSlot.load();
    // The first aircraft is a business jet by category. The second has an airliner's category and
    // span, and its operator PVT makes it private. Both must pass over G1, which is free and wide
    // enough.
    for (const auto& a : {aircraft("NJE1", "CSDXA", 8, kCategoryBuzjets, "NJE", "C68A"),
                          aircraft("DEABC", "DEABC", 17, kCategoryLarge, "PVT")}) {
        ParkPosition* stand = lf_searchCandidateStands(now, a, true);
        ASSERT_NE(stand, nullptr);
        EXPECT_EQ(stand->id, "R1");
    }
    // R1 was added last, so this removes it. G1 remains free, but the jet gets no stand rather
    // than a gate.
    g_stands.pop_back();
    EXPECT_EQ(lf_searchCandidateStands(now, aircraft("NJE1", "CSDXA", 8, kCategoryBuzjets, "NJE", "C68A"), true),
              nullptr);
}

TEST_F(StandChoiceTest, AirlinersTakeGatesFirstInTheUsAndNineTimesInTenElsewhere) {
    addStand("G1", from(kEddf, 0, 100), 25);
    addStand("R1", from(kEddf, 90, 100), 25, true);
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    const WeekSlot now = g_nowWeekSlot.load();
    for (const bool gate : {true, false}) {
        // A search draws random numbers, so the engine is seeded anew each time; otherwise the
        // second outcome would depend on the first search.
        gf_seedRandomEngineForTesting(seedFor(gate));
        ParkPosition* stand = lf_searchCandidateStands(now, a, true);
        ASSERT_NE(stand, nullptr);
        EXPECT_EQ(stand->id, gate ? "G1" : "R1");
    }
    g_parkAirportIcao.set("KJFK");
    // At EDDF this seed sends the airliner to the ramp; at a US airport the gate is taken all the
    // same.
    gf_seedRandomEngineForTesting(seedFor(false));
    EXPECT_EQ(lf_searchCandidateStands(now, a, true)->id, "G1");
    // The draw is taken whatever RANDOM says; no gate left: the ramp.
    g_parkAirportIcao.set("EDDF");
    g_randomEnabled = true;
    gf_seedRandomEngineForTesting(seedFor(true));
    // Booking G1 for the current half-hour leaves no free gate. An airliner drawn for the gate
    // must then fall through to the ramp instead of staying without a stand.
    g_stands[0].options.push_back(option(1, gf_weekSlotDay(now), {gf_weekSlotHalfHour(now)}));
    EXPECT_EQ(lf_searchCandidateStands(now, a, true)->id, "R1");
}

TEST_F(StandChoiceTest, CandidateOrder) {
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    const WeekSlot now = g_nowWeekSlot.load();
    // At a US airport the gate-or-ramp draw does not matter, so the ranking of the candidates
    // decides.
    g_parkAirportIcao.set("KJFK");
    // Equal candidates: without RANDOM the last stand wins.
    for (int i = 0; i < 4; ++i) addStand(fmt::format("G{}", i + 1), from(kEddf, 90.0 * i, 100), 25);
    EXPECT_EQ(lf_searchCandidateStands(now, a, true)->id, "G4");
    // With RANDOM, a shuffle: seeds choose among them.
    g_randomEnabled = true;
    // Which stand a given seed yields depends on the shuffle, so the names are collected, and two
    // different ones among 40 seeds are enough.
    std::set<std::string> chosen;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        gf_seedRandomEngineForTesting(seed);
        chosen.insert(lf_searchCandidateStands(now, a, true)->id);
    }
    EXPECT_GE(chosen.size(), 2u);
    // A stand whose schedule knows the aircraft comes first, shuffled or not.
    ParkPosition& known = addStand("G5", from(kEddf, 45, 100), 25);
    // The option lies in half-hour 1 of day 1, so it makes the aircraft known at G5 without
    // booking the stand for the time of the search.
    known.options.push_back(option(1, 1, {1}, "DAIRA", "DLH4AB"));
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        gf_seedRandomEngineForTesting(seed);
        EXPECT_EQ(lf_searchCandidateStands(now, a, true)->id, "G5") << seed;
    }
    // Candidates only get better along the pass: after it, a smaller stand
    // that does not know the aircraft is no candidate.
    addStand("G6", from(kEddf, 135, 100), 19);
    // G6 would fit, 19 m against a half span of 17 m, so it loses by ranking and not by the fit
    // test. The engine is not reseeded here: the result must hold for whatever shuffle comes next.
    EXPECT_EQ(lf_searchCandidateStands(now, a, true)->id, "G5");
    g_randomEnabled = false;
}

TEST_F(StandChoiceTest, FullAirportsBelowElevenStandsAreSearchedAgainForTheNextHalfHour) {
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    const WeekSlot now = g_nowWeekSlot.load();
    for (int i = 0; i < 10; ++i) {
        ParkPosition& s = addStand(fmt::format("G{}", i + 1), from(kEddf, 36.0 * i, 150), 25);
        // Every gate is booked for the current half-hour, so the first search comes up empty.
        s.options.push_back(option(1, gf_weekSlotDay(now), {gf_weekSlotHalfHour(now)}, "X"));
    }
    // G4 is booked for the following half-hour too. The one is shifted as a 64-bit value because
    // half-hour numbers go up to 47.
    g_stands[3].options[0].halfHours |= std::uint64_t{1} << (gf_weekSlotHalfHour(now) + 1);
    ParkPosition* stand = lf_searchCandidateStands(now, a, true);
    ASSERT_NE(stand, nullptr);
    // Nine gates are free in the next half-hour and rank equally, so the last one wins.
    EXPECT_EQ(stand->id, "G10");
    // The last argument permits the second search; without it a full airport gives no stand.
    EXPECT_EQ(lf_searchCandidateStands(now, a, false), nullptr);
    // The helipad cannot take the airliner but counts towards the number of stands, and that is
    // enough to rule out the second search.
    addStand("H1", from(kEddf, 0, 400), 15, false, false, true);  // the eleventh
    EXPECT_EQ(lf_searchCandidateStands(now, a, true), nullptr);

    // Sunday's last half-hour is followed by Monday's first.
    g_stands.pop_back();
    const WeekSlot sunday = gf_makeWeekSlot(7, 47);
    // Replacing the lists also drops G4's extra half-hour, so all ten gates start out booked for
    // Sunday's last half-hour alone.
    for (auto& s : g_stands) s.options.assign(1, option(1, 7, {47}, "X"));
    g_stands[4].options.push_back(option(2, 1, {0}, "X"));
    EXPECT_EQ(lf_searchCandidateStands(sunday, a, true)->id, "G10");
    // Once G10 is booked for half-hour 0 of day 1, the choice moves to G9, which shows that the
    // second search looks at Monday's schedule.
    g_stands[9].options.push_back(option(2, 1, {0}, "X"));
    EXPECT_EQ(lf_searchCandidateStands(sunday, a, true)->id, "G9");
}

TEST_F(StandChoiceTest, CargoAndRotorcraftPasses) {
    const WeekSlot now = g_nowWeekSlot.load();
    const int day = gf_weekSlotDay(now), slot = gf_weekSlotHalfHour(now);
    LiveAircraft freighter = aircraft("BOX1", "DAALA", 30, kCategoryHeavy, "GEC", "B77L");
    freighter.cargo = true;
    addStand("P1", from(kEddf, 0, 100), 40);
    ParkPosition& cargo = addStand("C1", from(kEddf, 90, 100), 40, true, true);
    EXPECT_EQ(lf_searchCandidateStands(now, freighter, true)->id, "C1");
    cargo.radiusNm = metres(20);  // too small: still the cargo stand, without the fit test
    EXPECT_EQ(lf_searchCandidateStands(now, freighter, true)->id, "C1");
    cargo.options.push_back(option(1, day, {slot}));  // booked: any fitting stand
    EXPECT_EQ(lf_searchCandidateStands(now, freighter, true)->id, "P1");
    g_stands[0].radiusNm = metres(20);  // nothing fits: any free stand
    // A radius of 20 m is far too small for a half span of 30 m, but the last pass has no fit
    // test. The freighter gets an unfitting stand rather than none.
    EXPECT_EQ(lf_searchCandidateStands(now, freighter, true)->id, "P1");

    g_stands.clear();
    const LiveAircraft heli = aircraft("CHX1", "DHXAA", 6, kCategoryRotorcraft, "ADA", "EC35");
    addStand("R1", from(kEddf, 0, 100), 10, true);
    ParkPosition& pad = addStand("H1", from(kEddf, 90, 100), 10, false, false, true);
    addStand("G1", from(kEddf, 180, 100), 30);
    EXPECT_EQ(lf_searchCandidateStands(now, heli, true)->id, "H1");
    pad.options.push_back(option(1, day, {slot}));
    EXPECT_EQ(lf_searchCandidateStands(now, heli, true)->id, "R1");
    g_stands[0].options.push_back(option(1, day, {slot}));
    // G1 is free and larger than both, yet a booked helipad is preferred to a gate.
    EXPECT_EQ(lf_searchCandidateStands(now, heli, true)->id, "H1");  // booked helipads in the third pass
}

TEST_F(StandChoiceTest, StandByNameAndAllocation) {
    addStand("A1", kEddf, 20);
    addStand("A2", from(kEddf, 90, 20), 20);
    addStand("A3", from(kEddf, 90, 40), 20);
    // Neighbours are stand numbers counted from 1, so these are g_stands[0] and g_stands[2].
    g_stands[1].neighbours = {1, 3};
    // The lookup is case-sensitive and returns a pointer into g_stands itself, so a change made
    // through it reaches the shared list.
    EXPECT_EQ(lf_standByName("A2"), &g_stands[1]);
    EXPECT_EQ(lf_standByName("a2"), nullptr);
    // Allocation sets one flag on the stand and another on its neighbours; the stand must not
    // block itself.
    lf_markStandAllocated(g_stands[1]);
    EXPECT_TRUE(g_stands[1].allocated);
    EXPECT_FALSE(g_stands[1].blocked);
    EXPECT_TRUE(g_stands[0].blocked);
    EXPECT_TRUE(g_stands[2].blocked);
}

}  // namespace
}  // namespace skt
