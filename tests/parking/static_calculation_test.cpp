// The static parking calculation: the wanted count, the sweeps back from now
// (across midnight and the week's end), the refusals that keep an aircraft
// from standing twice or taking a live name, blocked and crowded neighbours,
// the soft pass, the trimming of the overshooting sweep, stays, helipads, the
// week setting, the log lines and the lock of the parking controls.
#include "parking_fixture.h"

#include "aircraftdb/aircraft_database.h"
#include "parking/static_calculation.h"
#include "settings/settings.h"
#include "traffic/incoming_traffic.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>

namespace skt::test {
namespace {

// The tests fill the global stands and options, run one step of the calculation and read the
// globals back. lf_searchStands makes one sweep at one offset into the list it is handed,
// lf_fillCandidates sweeps growing offsets and gathers the result in g_staticCandidates, and
// lf_calculateStaticParking covers a whole run with the count, the log lines and the lock. The
// flags allocated, blocked and refused outlive a sweep, so a test that sweeps the same stands
// again has to reset what stands in its way.
class StaticCalculationTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        // The clock stands still at 10:11:12, so the logged time and the minutes to the next
        // renewal can be compared with fixed values.
        gf_setPcClockForTesting([] { return kTenElevenTwelve; });
        lf_clearStaticParkingState();
        g_staticAircraft.clear();
        g_wingspans.clear();
        // These are half spans, converted by metres() to the unit that halfSpanNm uses. The fit
        // tests reckon with 17 m for the A320 and 32 m for the B744.
        g_wingspans["A320"] = metres(17);
        g_wingspans["B744"] = metres(32);
        // The reader is a global, so callsigns left by an earlier test would refuse options here.
        // Taking them and dropping the result empties it.
        g_trafficReader.takeCollectedCallsigns();
        // The hook notes its calls in order, false for disabled and true for enabled. It captures
        // this, so TearDown has to take it out before the fixture object is gone.
        gf_setParkingControlHooks({[this](bool enabled) { controlChanges.push_back(enabled); }});
    }
    void TearDown() override {
        gf_setParkingControlHooks({});
        lf_clearStaticParkingState();
        g_staticAircraft.clear();
        g_wingspans.clear();
        g_trafficReader.takeCollectedCallsigns();
        ParkingTest::TearDown();
    }
    // n stands in a row, 200 m apart, without neighbours; A1, A2, ...
    static void addRow(int n) {
        // Name and place both follow from the number of stands already there, so a second call
        // lengthens the row instead of stacking stands on the first ones.
        for (int i = 0; i < n; ++i) addStand("A" + std::to_string(g_stands.size() + 1), at(static_cast<int>(g_stands.size())), 30);
    }
    static LatLon at(int index) { return from(kEddf, 90.0, 200.0 * index); }
    // Airline and model are filled in by option(), and the tests read them back as DLH and A320.
    // Names left empty take no part in the conflict checks.
    static StandOption booked(int id, int day, std::initializer_list<int> slots, const std::string& registration = "",
                              const std::string& callsign = "", const std::string& coupled = "",
                              int kind = kRealOption) {
        StandOption o = option(id, day, slots, registration, callsign, kind);
        o.coupledCallsign = coupled;
        return o;
    }
    // Every stand gets one option for now, a registration and callsign of its own.
    static void bookAllNow(int day, int slot) {
        // Registration and callsign contain the stand's own name, so no two options clash and the
        // result depends on the count and the stands alone.
        for (auto& s : g_stands) {
            s.options.push_back(booked(1, day, {slot}, "D-A" + s.id, "DLH" + s.id));
        }
    }
    static std::vector<int> standsOf(const std::vector<StaticCandidate>& list) {
        std::vector<int> out;
        for (const auto& c : list) out.push_back(c.standNumber);
        return out;
    }
    // Runs a single sweep into a list of its own. g_staticCandidates stays as it was, so what one
    // call finds does not refuse the same names in the next call, but the stands found remain
    // allocated.
    static std::vector<StaticCandidate> sweepNow(int kind = kRealOption, int fit = 0) {
        std::vector<StaticCandidate> sweep;
        lf_searchStands(g_nowWeekSlot.load(), kind, fit, sweep);
        return sweep;
    }
    // The reference points into g_staticAircraft and is meant to be used at once, before the list
    // changes again. Without a state the static counts as present.
    static AircraftObject& addStatic(const std::string& name, int standNumber, LatLon place, double halfSpanMetres,
                                     int state = kPresent) {
        AircraftObject a;
        a.callsign = name;
        a.airline = "DLH";
        a.model = "A320";
        a.standNumber = standNumber;
        a.standLatitude = place.lat;
        a.standLongitude = place.lon;
        a.halfSpanNm = metres(halfSpanMetres);
        a.simState = state;
        g_staticAircraft.push_back(a);
        return g_staticAircraft.back();
    }

    std::vector<bool> controlChanges;
};

// The count is the percentage of the stands with halves rounded up: 5 stands at 30 % give 1.5 and
// so 2, and 7 at 50 % give 3.5 and so 4. It is at least 1, even without stands, unless the custom
// maximum is 0. A custom value of -1 means not set.
TEST_F(StaticCalculationTest, WantedCount) {
    struct Case {
        int stands;
        int percentage;
        int customPercentage;
        int customMaxPark;
        int wanted;
        int shown;
    };
    const Case cases[] = {
        {1, 30, -1, -1, 1, 30},  {3, 30, -1, -1, 1, 30},  {3, 50, -1, -1, 2, 50},   {40, 30, -1, -1, 12, 30},
        {40, 30, -1, 5, 5, 13},  {0, 30, -1, -1, 1, 30},  {0, 30, -1, 5, 1, 0},     {40, 30, 50, -1, 20, 50},
        {40, 30, -1, 0, 0, 0},   {5, 30, -1, -1, 2, 30},  {5, 10, -1, -1, 1, 10},   {7, 50, -1, -1, 4, 50},
        {40, 30, -1, 100, 12, 30},
    };
    // With a custom maximum the percentage shown follows from the capped count: 5 of 40 stands is
    // 12.5 %, shown as 13. A maximum above the computed count changes nothing, so 100 leaves the
    // 12. With no stands and a maximum set, 0 is shown while the count stays 1.
    for (const auto& c : cases) {
        g_stands.clear();
        addRow(c.stands);
        g_parking_percentage.current = c.percentage;
        g_CUSTOM_PARKING_PERCENTAGE.current = c.customPercentage;
        g_CUSTOM_MAX_PARK.current = c.customMaxPark;
        EXPECT_EQ(lf_wantedStaticCount(), c.wanted) << c.stands << " stands at " << c.percentage;
        EXPECT_EQ(g_maxParkCount.load(), c.wanted);
        EXPECT_EQ(g_maxParkPercent.load(), c.shown) << c.stands << " stands at " << c.percentage;
    }
}

// Ten stands at 30 % want 3, but the sweep at offset 0 finds all ten at once. The log must give
// the number after trimming, hence the check that no line speaks of 10 positions.
TEST_F(StaticCalculationTest, TheSweepThatOvershootsIsTrimmedAndOnlyTheKeptAreReported) {
    addRow(10);
    bookAllNow(3, 20);
    lf_calculateStaticParking();
    // The surplus of 7 is dropped from the end of the fit-0 sweep.
    EXPECT_EQ(standsOf(g_staticCandidates), (std::vector<int>{1, 2, 3}));
    // Slot 20 runs from 10:00 to 10:30 and is written by its end: (20 + 1) / 2 = 10.5 hours. The
    // fit is written the same way, so offset 0 reads as 0.5 hour.
    EXPECT_TRUE(logHas("10:11:12 (utc) It is day 3 (Wednesday), 10.5 hours"));
    EXPECT_TRUE(logHas("3 real positions found, Max fit=24 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour"));
    EXPECT_FALSE(logContains("10 real positions found"));
    EXPECT_TRUE(logHas("3 positions (30% vs wanted 30%, with Max fit=24 hours)"));
    // The fit reached is the offset of the last sweep made. The soft pass did not run, which
    // leaves its value at -1.
    EXPECT_EQ(g_realFitReached, 0);
    EXPECT_EQ(g_softFitReached, -1);
    EXPECT_FALSE(g_softPositionsUsed.load());
    EXPECT_EQ(g_staticFitAverage.load(), -1.0F);
    EXPECT_EQ(g_liveFitAverage.load(), -1.0F);
    // Locked until placement is done.
    EXPECT_TRUE(g_staticParkingBusy.load());
    EXPECT_EQ(controlChanges, std::vector<bool>{false});
}

TEST_F(StaticCalculationTest, ExistingStandsCountTowardsTheWanted) {
    addRow(10);
    bookAllNow(3, 20);
    // The arguments after the time are the wanted count and the statics already standing. With 3
    // wanted and 1 there, 2 places are open, so 8 of the 10 found are dropped.
    lf_fillCandidates(g_nowWeekSlot.load(), 3, 1);
    EXPECT_EQ(standsOf(g_staticCandidates), (std::vector<int>{1, 2}));
    EXPECT_TRUE(logHas("2 real positions found, Max fit=24 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour"));
}

// The seed is fixed, so the eight draws repeat from run to run. What is checked is that they do
// not all keep the same three stands.
TEST_F(StaticCalculationTest, TheSurplusIsDroppedAtRandomWithRandomOn) {
    g_randomEnabled = true;
    gf_seedRandomEngineForTesting(7);
    addRow(10);
    bookAllNow(3, 20);
    std::set<std::vector<int>> seen;
    for (int round = 0; round < 8; ++round) {
        // A stand found in the last round would be skipped if it stayed allocated, and the old
        // candidates would refuse the same registrations. Both have to go before the next draw.
        for (auto& s : g_stands) s.allocated = s.blocked = false;
        g_staticCandidates.clear();
        lf_fillCandidates(g_nowWeekSlot.load(), 3, 0);
        ASSERT_EQ(g_staticCandidates.size(), 3u);
        seen.insert(standsOf(g_staticCandidates));
    }
    EXPECT_GT(seen.size(), 1u);
}

// The sweeps go back in half-hours from now through offsets 0 to 47. Day 4 slot 2 reaches day 3
// slot 40 after 2 + 48 - 40 = 10 steps, and day 1 slot 0 reaches day 7 slot 47 after one. Day 7
// slot 0 would take 48 steps and is out of reach, as is a slot later than now.
TEST_F(StaticCalculationTest, FitsLookBackAcrossMidnightAndTheWeek) {
    struct Case {
        int nowDay, nowSlot, day, slot, fit;  // fit -1: not found
    };
    const Case cases[] = {
        {3, 20, 3, 20, 0}, {3, 20, 3, 17, 3},  {1, 0, 7, 47, 1},  {1, 0, 1, 47, -1},
        {4, 2, 3, 40, 10}, {1, 0, 7, 1, 47},   {1, 0, 7, 0, -1},  {3, 20, 3, 21, -1},
    };
    for (const auto& c : cases) {
        g_stands.clear();
        g_staticCandidates.clear();
        addRow(1);
        g_stands[0].options.push_back(booked(1, c.day, {c.slot}, "D-AIAA"));
        setNow(c.nowDay, c.nowSlot);
        lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
        if (c.fit < 0) {
            EXPECT_TRUE(g_staticCandidates.empty()) << c.nowDay << "/" << c.nowSlot << " " << c.day << "/" << c.slot;
            // With nothing found the sweeps run to the end, so the fit reached is the last offset
            // and not a sign of success.
            EXPECT_EQ(g_realFitReached, 47);
        } else {
            ASSERT_EQ(g_staticCandidates.size(), 1u) << c.nowDay << "/" << c.nowSlot << " " << c.day << "/" << c.slot;
            EXPECT_EQ(g_staticCandidates[0].fitOffset, c.fit);
            EXPECT_EQ(g_realFitReached, c.fit);
        }
    }
    // This line belongs to the row found at offset 10: (10 + 1) / 2 gives 5.5 hours, and slot 2
    // gives (2 + 1) / 2 = 1.5.
    EXPECT_TRUE(logHas("1 real position found, Max fit=24 hours, day 4, hh:2 or 1.5 hrs fit: 5.5 hour"));
}

// MAX_FIT is the highest offset swept, itself included. The option lies at slot 17, three before
// 20, so 2 sweeps offsets 0, 1 and 2 and misses it, 0 looks at the present half-hour alone, and 3
// finds it. The log turns 3 into (3 + 1) / 2 = 2 hours.
TEST_F(StaticCalculationTest, MaxFitLimitsTheSweeps) {
    addRow(1);
    g_stands[0].options.push_back(booked(1, 3, {17}, "D-AIAA"));
    g_MAX_FIT.current = 2;
    lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_EQ(g_realFitReached, 2);
    g_MAX_FIT.current = 0;
    lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
    EXPECT_EQ(g_realFitReached, 0);
    g_MAX_FIT.current = 3;
    lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
    ASSERT_EQ(g_staticCandidates.size(), 1u);
    EXPECT_TRUE(logHas("1 real position found, Max fit=2 hours, day 3, hh:20 or 10.5 hrs fit: 2 hour"));
}

// A registration, callsign or coupled callsign that is in use elsewhere refuses the option. The
// trailing underscore of a live name is a mark and not part of the name, so DLH1_ refuses DLH1 as
// well.
TEST_F(StaticCalculationTest, RefusedOptionsKeepTheirIdsAndStayOutOfPlayUntilCleared) {
    struct Case {
        const char* what;
        StandOption option;
        std::function<void()> arrange;
    };
    // Puts a candidate at stand 9, which the row does not have, so the clash comes from the names
    // and not from the stand.
    const auto taken = [](const std::string& registration, const std::string& callsign) {
        StaticCandidate c;
        c.standNumber = 9;
        c.registration = registration;
        c.callsign = callsign;
        g_staticCandidates.push_back(c);
    };
    const Case cases[] = {
        {"registration of a candidate", booked(4, 3, {20}, "D-AIAA", "DLH1"), [&] { taken("D-AIAA", ""); }},
        {"callsign live", booked(4, 3, {20}, "D-AIAA", "DLH1"), [] { g_liveNames = {"DLH1"}; }},
        {"callsign live with its mark", booked(4, 3, {20}, "D-AIAA", "DLH1"), [] { g_liveNames = {"DLH1_"}; }},
        {"coupled callsign live", booked(4, 3, {20}, "", "DLH1", "DLH2"), [] { g_liveNames = {"DLH2"}; }},
        {"coupled callsign live with its mark", booked(4, 3, {20}, "", "", "DLH2"), [] { g_liveNames = {"DLH2_"}; }},
        {"callsign of a candidate", booked(4, 3, {20}, "", "DLH1"), [&] { taken("", "DLH1"); }},
        {"coupled callsign of a candidate", booked(4, 3, {20}, "", "DLH1", "DLH2"), [&] { taken("", "DLH2"); }},
        {"live stayer", booked(4, 3, {20}, "", "DLH1"), [] { g_liveStayers = {LiveStayer{"DLH1", 9, 0}}; }},
        {"coupled callsign of a live stayer", booked(4, 3, {20}, "", "", "DLH2"),
         [] { g_liveStayers = {LiveStayer{"DLH2", 9, 0}}; }},
    };
    for (const auto& c : cases) {
        lf_clearStaticParkingState();
        g_stands.clear();
        addRow(1);
        g_stands[0].options.push_back(c.option);
        // The reason is set up after the state has been cleared, because the clearing would take
        // it away again.
        c.arrange();
        EXPECT_TRUE(sweepNow().empty()) << c.what;
        const StandOption& o = g_stands[0].options[0];
        EXPECT_TRUE(o.refused) << c.what;
        EXPECT_EQ(o.id, 4) << c.what;  // still written to the learned file
        EXPECT_FALSE(g_stands[0].allocated) << c.what;

        // Out of play for later sweeps even when the reason has gone, until cleared.
        lf_clearStaticParkingState();
        // The clearing empties the candidates, live names and stayers but leaves the refused flag,
        // so the flag alone keeps the option out here. That the option is found after
        // lf_clearRefusals proves the reasons really were gone.
        EXPECT_TRUE(sweepNow().empty()) << c.what;
        lf_clearRefusals();
        EXPECT_FALSE(g_stands[0].options[0].refused);
        EXPECT_EQ(sweepNow().size(), 1u) << c.what;
    }
}

// Names are compared only when they are filled. Otherwise one nameless candidate, or a live name
// that consists of the mark alone, would refuse options without names, and the three stands here
// would refuse one another.
TEST_F(StaticCalculationTest, EmptyNamesNeverConflict) {
    addRow(3);
    g_staticCandidates.push_back(StaticCandidate{});  // a candidate without any name
    g_liveStayers = {LiveStayer{"", 9, 0}};
    g_liveNames = {"", "_"};
    for (auto& s : g_stands) s.options.push_back(booked(1, 3, {20}));
    EXPECT_EQ(standsOf(sweepNow()), (std::vector<int>{1, 2, 3}));
}

// The names found earlier in the same sweep have to count too, as g_staticCandidates is still
// empty here. Stand 2 falls by its registration, stand 4 by its callsign, and stand 6 because its
// coupled callsign is the callsign of stand 5.
TEST_F(StaticCalculationTest, OneAircraftIsNotPlacedTwiceInOneSweep) {
    addRow(6);
    // One registration at stands 1 and 2, one callsign at 3 and 4, a callsign
    // coupled at 6 after being the callsign at 5.
    g_stands[0].options.push_back(booked(1, 3, {20}, "D-AIAA", "DLH1"));
    g_stands[1].options.push_back(booked(1, 3, {20}, "D-AIAA", "DLH2"));
    g_stands[2].options.push_back(booked(1, 3, {20}, "", "DLH3"));
    g_stands[3].options.push_back(booked(1, 3, {20}, "D-AIAD", "DLH3"));
    g_stands[4].options.push_back(booked(1, 3, {20}, "", "DLH5"));
    g_stands[5].options.push_back(booked(1, 3, {20}, "", "DLH6", "DLH5"));
    EXPECT_EQ(standsOf(sweepNow()), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(g_stands[1].options[0].refused);
    EXPECT_TRUE(g_stands[3].options[0].refused);
    EXPECT_TRUE(g_stands[5].options[0].refused);
}

// Five of the six options are passed over, each for a reason noted beside it or set below, and the
// last one is taken. The refusal belongs to the option, so the stand itself stays open for the
// others.
TEST_F(StaticCalculationTest, AStandWithSeveralOptionsTakesTheFirstThatHoldsAndIsNotRefused) {
    addRow(1);
    auto& options = g_stands[0].options;
    options.push_back(booked(6, 3, {20}, "D-AI06"));                     // refused: out of play
    options.push_back(booked(1, 3, {21}, "D-AI01"));                     // not now
    options.push_back(booked(2, 4, {20}, "D-AI02"));                     // other day
    options.push_back(booked(3, 3, {20}, "D-AI03", "", "", kSoftOption));  // other kind
    options.push_back(booked(4, 3, {20}, "D-AI04"));
    options.push_back(booked(5, 3, {20}, "D-AI05"));
    options[0].refused = true;
    options[4].refused = true;
    const auto sweep = sweepNow();
    ASSERT_EQ(sweep.size(), 1u);
    EXPECT_EQ(sweep[0].registration, "D-AI05");
    EXPECT_EQ(sweep[0].airline, "DLH");
    EXPECT_EQ(sweep[0].model, "A320");
}

// The static X4* without its star is the coupled callsign of option 4, and its airline agrees, so
// that option is taken in each round instead of a drawn one. This holds although the static is
// already being removed, so a renewal does not swap the aircraft at the stand.
TEST_F(StaticCalculationTest, WithRandomOnAStaticKeepsTheOptionItWasMadeFrom) {
    g_randomEnabled = true;
    addRow(1);
    for (int id = 1; id <= 6; ++id) {
        g_stands[0].options.push_back(booked(id, 3, {20}, "", "DLH" + std::to_string(id), "X" + std::to_string(id)));
    }
    addStatic("X4*", 1, at(0), 17, kRemoving);
    for (int round = 0; round < 5; ++round) {
        // The stand found in the last round is allocated and would be skipped. The names need no
        // reset, because the sweep fills a local list.
        g_stands[0].allocated = false;
        const auto sweep = sweepNow();
        ASSERT_EQ(sweep.size(), 1u);
        EXPECT_EQ(sweep[0].callsign, "DLH4");
    }
    // Another airline is no match: the choice is drawn.
    g_staticAircraft[0].airline = "EWG";
    std::set<std::string> chosen;
    for (int round = 0; round < 20; ++round) {
        g_stands[0].allocated = false;
        chosen.insert(sweepNow().at(0).callsign);
    }
    EXPECT_GT(chosen.size(), 1u);
}

// Stand 1 is filled first and blocks its neighbour 2. Stand 3 also names 2 as its neighbour, but 2
// is empty, so 3 can be filled.
TEST_F(StaticCalculationTest, NeighboursOfAFilledStandAreBlocked) {
    addRow(4);
    g_stands[0].neighbours = {2};
    g_stands[1].neighbours = {1, 3};
    g_stands[2].neighbours = {2};
    bookAllNow(3, 20);
    EXPECT_EQ(standsOf(sweepNow()), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(g_stands[1].blocked);
    EXPECT_FALSE(g_stands[1].allocated);
    // Later sweeps of the calculation leave it empty too.
    g_stands[1].options.push_back(booked(2, 3, {19}, "D-AIZZ"));
    // Offset 1 looks at slot 19, where stand 2 holds the sole option, with a registration of its
    // own. Nothing but the blocked flag can keep it out.
    EXPECT_TRUE(sweepNow(kRealOption, 1).empty());
}

// A heavy learnt at a small stand (files of earlier runs may hold such
// options) is never placed there; the stand takes the next option that fits.
TEST_F(StaticCalculationTest, AnOptionWhoseAircraftDoesNotFitTheStandIsPassedOver) {
    // The two radii lie on either side of the limit for the B744. At 30.3 m the first option is
    // taken, at 30.1 m the search goes on to the A320 with its 17 m.
    for (const auto& [radius, placed] : {std::pair{30.3, "D-ABIG"}, std::pair{30.1, "D-AIAA"}}) {
        g_stands.clear();
        addStand("A1", kEddf, radius);  // B744: 32 m half span fits 30.2 m and more
        g_stands[0].options.push_back(booked(1, 3, {20}, "D-ABIG"));
        g_stands[0].options.back().model = "B744";
        g_stands[0].options.push_back(booked(2, 3, {20}, "D-AIAA"));
        const auto sweep = sweepNow();
        ASSERT_EQ(sweep.size(), 1u) << radius;
        EXPECT_EQ(sweep[0].registration, placed) << radius;
    }
}

// Besides its own radius, a stand is limited by the statics at its neighbours: the half spans of
// both aircraft must fit into the distance between the stands. Here 20 + 32 = 52 m is more than 45
// m, while 20 + 17 = 37 m is less.
TEST_F(StaticCalculationTest, AStaticNextDoorLeavesRoomOnlyForAircraftThatFit) {
    // Stand 2 is 45 m from stand 1, where a static with a half span of 20 m
    // stands; it is large enough for either aircraft on its own.
    addStand("A1", kEddf, 30);
    addStand("A2", from(kEddf, 90.0, 45.0), 31);
    g_stands[1].neighbours = {1};
    auto& options = g_stands[1].options;
    options.push_back(booked(1, 3, {20}, "D-ABIG"));
    options.back().model = "B744";  // 32 m: 20 + 32 > 45
    options.push_back(booked(2, 3, {20}, "D-AIAA"));  // A320, 17 m: 20 + 17 < 45
    addStatic("S1*", 1, kEddf, 20);
    g_stands[0].reserved = true;  // keeps stand 1 out of the search
    auto sweep = sweepNow();
    ASSERT_EQ(sweep.size(), 1u);
    EXPECT_EQ(sweep[0].registration, "D-AIAA");

    // A static being removed, or whose creation was withdrawn, does not
    // count; one still being created does, as the first one there does.
    options.pop_back();
    // After the pop the B744 is the one option left, so finding it shows that the static next door
    // was ignored. It also shows that an option passed over for lack of room is not marked as
    // refused.
    for (const int state : {kRemoving, kCreating}) {
        g_stands[1].allocated = false;
        g_staticAircraft.clear();
        addStatic("S0*", 1, kEddf, 20, state).removeWhenCreated = state == kCreating;
        EXPECT_EQ(sweepNow().size(), 1u) << state;
    }
    g_stands[1].allocated = false;
    // The same static, no longer withdrawn, takes up its room again although it is still being
    // created.
    g_staticAircraft.back().removeWhenCreated = false;
    EXPECT_TRUE(sweepNow().empty());
    g_staticAircraft.clear();
    addStatic("S1*", 1, kEddf, 20, kCreating);
    // The second static alone would leave room, as 1 + 32 = 33 m is less than 45 m. The empty
    // sweep shows that the first one, with 20 m, is not hidden by it.
    addStatic("S2*", 1, kEddf, 1);
    EXPECT_TRUE(sweepNow().empty());
    // A static at a stand that is no neighbour does not count.
    g_stands[1].neighbours.clear();
    EXPECT_EQ(sweepNow().size(), 1u);
}

// Real options are searched through all offsets before a soft one is considered, so a real option
// two half-hours old is preferred to a soft one for now.
TEST_F(StaticCalculationTest, TheSoftPassRunsOnlyWhenTheRealOnesFallShort) {
    addRow(10);  // 30 %: 3 wanted
    for (int i = 0; i < 10; ++i) {
        g_stands[i].options.push_back(booked(1, 3, {20}, "D-AS" + std::to_string(i), "", "", kSoftOption));
    }
    g_stands[0].options.push_back(booked(2, 3, {20}, "D-AR0"));
    g_stands[1].options.push_back(booked(2, 3, {20}, "D-AR1"));
    g_stands[2].options.push_back(booked(2, 3, {18}, "D-AR2"));
    // Three real options fill the count: no soft one is used.
    lf_calculateStaticParking();
    ASSERT_EQ(g_staticCandidates.size(), 3u);
    for (const auto& c : g_staticCandidates) EXPECT_EQ(c.registration.substr(0, 4), "D-AR");
    EXPECT_FALSE(g_softPositionsUsed.load());
    EXPECT_EQ(g_softFitReached, -1);
    EXPECT_FALSE(logContains("soft position"));
    // Best fit last: the fit-2 candidate is placed last.
    EXPECT_EQ(g_staticCandidates.front().fitOffset, 2);

    // One real option short: the soft pass adds one.
    g_stands[2].options.pop_back();
    // The calculation starts from an empty list, or the candidates of the last run would refuse
    // the same registrations.
    lf_calculateStaticParking();
    ASSERT_EQ(g_staticCandidates.size(), 3u);
    EXPECT_TRUE(g_softPositionsUsed.load());
    EXPECT_EQ(g_softFitReached, 0);
    // The real sweeps ran to offset 47 in search of a third one, hence 24 hours. The soft pass
    // starts again at offset 0 and its surplus is trimmed to the one place open.
    EXPECT_TRUE(logHas("2 real positions found, Max fit=24 hours, day 3, hh:20 or 10.5 hrs fit: 24 hour"));
    EXPECT_TRUE(logHas("1 soft position found, Max fit=24 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour"));

    // With PARK_SOFT and PARK_FAKE off soft options are never used; either one alone will do.
    g_PARK_SOFT.current = false;
    g_PARK_FAKE.current = false;
    lf_calculateStaticParking();
    EXPECT_EQ(g_staticCandidates.size(), 2u);
    EXPECT_FALSE(g_softPositionsUsed.load());
    g_PARK_FAKE.current = true;
    lf_calculateStaticParking();
    EXPECT_EQ(g_staticCandidates.size(), 3u);
}

// An aircraft without a coupled callsign stays. With one it stays if the same option is booked for
// the half-hour after now; at slot 47 that is slot 0 of the next day, which is looked up in
// another option of the stand with the same model that is in play. Day 7 is followed by day 1.
TEST_F(StaticCalculationTest, Stays) {
    struct Case {
        const char* what;
        int nowDay, nowSlot;
        StandOption chosen;
        std::vector<StandOption> others;
        bool stays;
    };
    const auto other = [](int id, int day, int slot, const std::string& model = "A320", bool refused = false) {
        StandOption o = booked(id, day, {slot});
        o.model = model;
        o.refused = refused;
        return o;
    };
    const Case cases[] = {
        {"no coupled callsign", 3, 20, booked(1, 3, {20}, "", "DLH1"), {}, true},
        {"booked the next half-hour", 3, 20, booked(1, 3, {20, 21}, "", "DLH1", "DLH2"), {}, true},
        {"not booked the next half-hour", 3, 20, booked(1, 3, {20}, "", "DLH1", "DLH2"), {}, false},
        {"booked at slot 0 of the next day", 3, 47, booked(1, 3, {47}, "", "DLH1", "DLH2"), {other(2, 4, 0)}, true},
        {"the next day another model", 3, 47, booked(1, 3, {47}, "", "DLH1", "DLH2"), {other(2, 4, 0, "B744")}, false},
        {"the next day a later slot", 3, 47, booked(1, 3, {47}, "", "DLH1", "DLH2"), {other(2, 4, 1)}, false},
        {"the next day's option out of play", 3, 47, booked(1, 3, {47}, "", "DLH1", "DLH2"), {other(2, 4, 0, "A320", true)}, false},
        {"the day after", 3, 47, booked(1, 3, {47}, "", "DLH1", "DLH2"), {other(2, 5, 0)}, false},
        {"Sunday to Monday", 7, 47, booked(1, 7, {47}, "", "DLH1", "DLH2"), {other(2, 1, 0)}, true},
        // Decided for the half-hour after now, not after the slot where the option holds.
        {"found for an earlier slot", 3, 22, booked(1, 3, {20, 23}, "", "DLH1", "DLH2"), {}, true},
    };
    for (const auto& c : cases) {
        g_stands.clear();
        addRow(1);
        g_stands[0].options.push_back(c.chosen);
        for (const auto& o : c.others) g_stands[0].options.push_back(o);
        setNow(c.nowDay, c.nowSlot);
        std::vector<StaticCandidate> sweep;
        // The last case needs offset 2, as now is slot 22 and the option holds at 20. Slot 23
        // follows now and is booked, so it stays; slot 21, which follows the slot found, is not
        // booked and would give the opposite.
        for (int k = 0; k < 3 && sweep.empty(); ++k) lf_searchStands(g_nowWeekSlot.load(), kRealOption, k, sweep);
        ASSERT_EQ(sweep.size(), 1u) << c.what;
        EXPECT_EQ(sweep[0].callsign, "DLH1") << c.what;
        EXPECT_EQ(sweep[0].stays, c.stays) << c.what;
    }
}

TEST_F(StaticCalculationTest, HelipadsOnlyWithHelicopters) {
    addStand("H1", kEddf, 20, false, false, true);
    g_stands[0].options.push_back(booked(1, 3, {20}, "D-HAAA"));
    g_HELICOPTERS.current = false;
    EXPECT_TRUE(sweepNow().empty());
    g_HELICOPTERS.current = true;
    EXPECT_EQ(sweepNow().size(), 1u);
}

// From day 3 slot 20 the sweeps reach back to day 2 slot 21, so an option for day 5 is out of
// range. With WEEK set the slot alone decides, which makes the fit 0, and the log says week in
// place of the day.
TEST_F(StaticCalculationTest, WeekIgnoresTheWeekdayOfOptions) {
    addRow(1);
    g_stands[0].options.push_back(booked(1, 5, {20}, "D-AIAA"));
    lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
    EXPECT_TRUE(g_staticCandidates.empty());
    g_WEEK.current = true;
    lf_fillCandidates(g_nowWeekSlot.load(), 1, 0);
    ASSERT_EQ(g_staticCandidates.size(), 1u);
    EXPECT_EQ(g_staticCandidates[0].fitOffset, 0);
    EXPECT_TRUE(logHas("1 real position found, Max fit=24 hours, week, hh:20 or 10.5 hrs fit: 0.5 hour"));
}

TEST_F(StaticCalculationTest, ReservedStandsAndTheUsersStandStayFree) {
    addRow(4);
    bookAllNow(3, 20);
    // Stand 1 is kept free by its name and stand 3 by the user's position, since at(2) is the
    // third place in the row. At 100 % four are wanted and two found, which the log gives as 50 %.
    g_reservedStand.set("A1");
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = at(2).lat;
        g_userPosition.longitude = at(2).lon;
    }
    g_parking_percentage.current = 100;
    lf_calculateStaticParking();
    EXPECT_TRUE(g_stands[0].reserved);
    EXPECT_FALSE(g_stands[1].reserved);
    EXPECT_TRUE(g_stands[2].reserved);
    EXPECT_EQ(standsOf(g_staticCandidates), (std::vector<int>{2, 4}));
    EXPECT_TRUE(logHas("2 positions (50% vs wanted 100%, with Max fit=24 hours)"));

    // Flags of the last calculation are cleared; an unknown reserved stand marks nothing.
    g_reservedStand.set("Z9");
    {
        // The position moves far away from the row, so stand 3 is no longer the user's.
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = 0.0;
        g_userPosition.longitude = 0.0;
    }
    lf_clearRefusals();
    lf_calculateStaticParking();
    EXPECT_EQ(standsOf(g_staticCandidates), (std::vector<int>{1, 2, 3, 4}));
}

// A run that yields no candidate has no placement to wait for, so the calculation itself has to
// unlock the controls; otherwise they would stay disabled.
TEST_F(StaticCalculationTest, NothingFoundUnlocksTheControls) {
    addRow(4);
    bookAllNow(3, 20);
    g_CUSTOM_MAX_PARK.current = 0;
    g_staticParkingBusy = true;
    g_nextRenewalMinutes = 3;
    lf_calculateStaticParking();
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_TRUE(logHas("no parking positions found"));
    // The line just checked reads "positions found", so it does not match this text in the
    // singular.
    EXPECT_FALSE(logContains("position found"));
    EXPECT_FALSE(g_staticParkingBusy.load());
    // From 10:11 to the half-hour at 10:30 it is 19 minutes; the old value of 3 is replaced even
    // when nothing was found.
    EXPECT_EQ(g_nextRenewalMinutes.load(), 19);
    EXPECT_EQ(controlChanges, std::vector<bool>{true});
    EXPECT_EQ(message(), "");

    // A park airport without stands: one wanted, none found.
    g_stands.clear();
    g_CUSTOM_MAX_PARK.current = -1;
    lf_calculateStaticParking();
    EXPECT_EQ(g_maxParkCount.load(), 1);
    EXPECT_EQ(logCount("no parking positions found"), 2);
}

// Both steps wipe the message on display, so one is shown before each of them.
TEST_F(StaticCalculationTest, TheLockDisablesAndTheUnlockEnablesTheControls) {
    gf_showMessage("something", false);
    gf_lockParkingControls();
    EXPECT_TRUE(g_staticParkingBusy.load());
    EXPECT_EQ(message(), "");
    gf_showMessage("something", false);
    lf_unlockParkingControls();
    EXPECT_FALSE(g_staticParkingBusy.load());
    EXPECT_EQ(message(), "");
    EXPECT_EQ(controlChanges, (std::vector<bool>{false, true}));
}

// Slot 48 is one past the last half-hour, so testing its bit throws. The sweep catches that, logs
// it and returns normally.
TEST_F(StaticCalculationTest, AnExceptionEndsTheSweepAndIsLogged) {
    addRow(3);
    bookAllNow(3, 20);
    setNow(3, 48);  // no such half-hour
    EXPECT_TRUE(sweepNow().empty());
    EXPECT_TRUE(logHas("===> exception in lf_searchStands, day: day=3 hh=48, offset 0: invalid bitset position"));

    // Thrown at the second stand, while its stay is decided: the first stays found.
    g_stands[1].options[0].coupledCallsign = "DLH9";
    // The shifted value has to be 64 bits wide, as shifting an int by 47 is undefined. Offset 1
    // from slot 48 looks at slot 47, so both stands now hold there. Stand 1 has no coupled
    // callsign and needs no look at the half-hour after now; stand 2 does, and throws.
    g_stands[1].options[0].halfHours |= std::uint64_t{1} << 47;
    g_stands[0].options[0].halfHours |= std::uint64_t{1} << 47;
    const auto sweep = sweepNow(kRealOption, 1);
    EXPECT_EQ(standsOf(sweep), std::vector<int>{1});
    EXPECT_TRUE(logHas("===> exception in lf_searchStands, day: day=3 hh=48, offset 1: invalid bitset position"));
}

// Taking the names replaces the old set, stops the collecting and leaves the reader empty. That is
// why collecting is started again before the calculation, which takes the names itself.
TEST_F(StaticCalculationTest, LiveNamesAreTakenFromTheReader) {
    g_liveNames = {"OLD"};
    g_trafficReader.startCollectingCallsigns();
    {
        std::lock_guard lock(g_incomingMutex);
        g_trafficReader.liveCallsigns.insert("DLH1");
        g_trafficReader.liveCallsigns.insert("BAW2_");
    }
    lf_takeLiveNames();
    EXPECT_EQ(g_liveNames, (std::set<std::string>{"BAW2_", "DLH1"}));
    EXPECT_FALSE(g_trafficReader.collectCallsigns.load());
    EXPECT_TRUE(g_trafficReader.takeCollectedCallsigns().empty());

    // The calculation refuses them.
    addRow(2);
    bookAllNow(3, 20);
    g_stands[0].options[0].callsign = "BAW2";
    // Both stands are wanted, so stand 1 is missing because BAW2_ is live and not because of the
    // trimming.
    g_parking_percentage.current = 100;
    g_trafficReader.startCollectingCallsigns();
    {
        std::lock_guard lock(g_incomingMutex);
        g_trafficReader.liveCallsigns.insert("BAW2_");
    }
    lf_calculateStaticParking();
    EXPECT_EQ(standsOf(g_staticCandidates), std::vector<int>{2});
}

// The first argument is the number to drop, not the number to keep: 2 dropped from 3 leaves stand
// 1. A number larger than the list empties it.
TEST_F(StaticCalculationTest, CandidatesAreDroppedFromTheEnd) {
    for (int i = 1; i <= 3; ++i) g_staticCandidates.push_back(StaticCandidate{i});
    lf_dropLastCandidates(1);
    EXPECT_EQ(standsOf(g_staticCandidates), (std::vector<int>{1, 2}));
    lf_dropLastCandidates(5);
    EXPECT_TRUE(g_staticCandidates.empty());
    std::vector<StaticCandidate> sweep{StaticCandidate{1}, StaticCandidate{2}, StaticCandidate{3}};
    lf_shuffleAndTrimCandidates(2, sweep);
    EXPECT_EQ(standsOf(sweep), std::vector<int>{1});
    lf_shuffleAndTrimCandidates(4, sweep);
    EXPECT_TRUE(sweep.empty());
}

}  // namespace
}  // namespace skt::test
