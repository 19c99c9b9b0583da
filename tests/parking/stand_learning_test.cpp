// Learning of stand use over simulated half-hours: real and soft options,
// the gap fill, the soft-learning cadence and the coupled-callsign search.
#include "parking_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::kEddf;
using test::ParkingTest;

// Builds an expected schedule in which bit n stands for half-hour n: slots({0, 1, 10}) is 1 + 2 +
// 1024 = 1027. The one is shifted as a 64-bit value because half-hours reach 47, beyond the width
// of an int.
std::uint64_t slots(std::initializer_list<int> list) {
    std::uint64_t bits = 0;
    for (int s : list) bits |= std::uint64_t{1} << s;
    return bits;
}

// Provides two stands of 30 m radius, 100 m apart, and an airliner that fits both. The learning
// functions name a stand by its number from 1, so number 1 is g_stands[0]. A first sighting
// creates an option on the stand and a learning entry under the aircraft's id; a later one uses
// that entry to decide which half-hours to fill. A fresh start therefore needs both the options
// and the entries cleared.
class StandLearningTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        addStand("A1", kEddf, 30);
        addStand("A2", from(kEddf, 90, 100), 30);
    }
    // Looked up at each call, so it follows changes to the list; the list must not be empty.
    ParkPosition& stand() { return g_stands[0]; }
    LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
};

TEST_F(StandLearningTest, RealOptionsNeedRegistrationAndCallsignSoftOnesDoNot) {
    const WeekSlot w = gf_makeWeekSlot(3, 20);
    // After the aircraft come three arguments: whether this is a later sighting, the week point,
    // and whether the sighting is final. The soft variant has no final flag.
    EXPECT_FALSE(gf_addRealOption(1, aircraft("", "DAIRA", 17), false, w, false));
    EXPECT_FALSE(gf_addRealOption(1, aircraft("DLH4AB", "", 17), false, w, false));
    EXPECT_FALSE(gf_addRealOption(9, a, false, w, false));  // no such stand
    EXPECT_TRUE(stand().options.empty());
    EXPECT_TRUE(lf_addSoftOption(1, aircraft("", "", 17), false, w));
    ASSERT_EQ(stand().options.size(), 1u);
    EXPECT_EQ(stand().options[0].kind, kSoftOption);
    // The soft option counts once; the three refused real options before it left the counter
    // alone.
    EXPECT_EQ(g_learnedUpdates.load(), 1);
    g_stands.clear();
    // Once the list is empty, stand number 1 no longer exists and the call returns false.
    EXPECT_FALSE(lf_addSoftOption(1, aircraft("", "", 17), false, w));
}

TEST_F(StandLearningTest, GapsOfUpToFiveHalfHoursAreFilled) {
    struct Case {
        int second;
        std::uint64_t expected;
    };
    // The gap is the difference between the two half-hours. 20 and 25 are five apart, so 21 to 24
    // are filled in; 20 and 27 are seven apart, so just the two sightings are set.
    const Case cases[] = {
        {23, slots({20, 21, 22, 23})},              // 10:00 and 11:30
        {25, slots({20, 21, 22, 23, 24, 25})},      // five half-hours
        {27, slots({20, 27})},                      // seven: not filled
        {21, slots({20, 21})},
    };
    for (const auto& c : cases) {
        // An option or entry left from the case before would be extended, so both are cleared.
        stand().options.clear();
        stand().realLearning.clear();
        EXPECT_TRUE(gf_addRealOption(1, a, false, gf_makeWeekSlot(3, 20), false));
        ASSERT_TRUE(stand().realLearning.contains(a.id));
        EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(3, c.second), true));
        // The later sighting extends the option made by the first; no second option appears.
        ASSERT_EQ(stand().options.size(), 1u);
        EXPECT_EQ(stand().options[0].halfHours, c.expected) << c.second;
        EXPECT_FALSE(stand().realLearning.contains(a.id));  // final ends the entry
    }
    EXPECT_EQ(stand().options[0].callsign, "DLH4AB");
    EXPECT_EQ(stand().options[0].registration, "DAIRA");
}

TEST_F(StandLearningTest, SameHalfHourChangesNothingAndFinalEndsTheEntry) {
    const WeekSlot w = gf_makeWeekSlot(3, 20);
    EXPECT_TRUE(gf_addRealOption(1, a, false, w, false));
    // The return value tells whether the schedule changed. A repeated half-hour gives false and
    // leaves the entry in place.
    EXPECT_FALSE(gf_addRealOption(1, a, false, w, false));
    EXPECT_TRUE(stand().realLearning.contains(a.id));
    // The result is false again, but the call still has an effect: the final flag removes the
    // entry even when no half-hour is added.
    EXPECT_FALSE(gf_addRealOption(1, a, true, w, true));
    EXPECT_FALSE(stand().realLearning.contains(a.id));
    EXPECT_EQ(g_learnedUpdates.load(), 1);

    // Without an entry a later sighting sets its half-hour only; an entry is
    // made only when the sighting is not final.
    EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(3, 22), true));
    EXPECT_FALSE(stand().realLearning.contains(a.id));
    EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(3, 24), false));
    ASSERT_TRUE(stand().realLearning.contains(a.id));
    EXPECT_EQ(stand().realLearning.at(a.id).weekPoint, gf_makeWeekSlot(3, 24));
    // Half-hour 21 stays clear because the entry was gone when 22 arrived, so there was no earlier
    // week point to fill from. The same holds for 23.
    EXPECT_EQ(stand().options[0].halfHours, slots({20, 22, 24}));
    // Three changes, at 20, 22 and 24; the two refused repeats do not count.
    EXPECT_EQ(g_learnedUpdates.load(), 3);
    EXPECT_EQ(g_standUpdateCount.load(), 3);
}

TEST_F(StandLearningTest, OptionsOfTheParkAirportsOwnFileAreNeverExtended) {
    // The trailing 1 marks the option as archived. The registration matches and half-hour 11
    // directly follows the booked 10, so the mark is what stops the extension.
    stand().options.push_back(option(1, 3, {10}, "DAIRA", "DLH4AB", kRealOption, 1));
    EXPECT_FALSE(gf_addRealOption(1, a, true, gf_makeWeekSlot(3, 11), true));
    stand().options.push_back(option(2, 3, {10}, "DAIRA", "", kSoftOption, 1));
    // Soft options follow the same rule on their own path.
    EXPECT_FALSE(lf_addSoftOption(1, a, true, gf_makeWeekSlot(3, 11)));
    EXPECT_EQ(stand().options[0].halfHours, slots({10}));
    EXPECT_EQ(stand().options[1].halfHours, slots({10}));
    EXPECT_EQ(g_learnedUpdates.load(), 0);
}

TEST_F(StandLearningTest, GapAcrossMidnightGoesIntoTheOptionOfEachWeekday) {
    EXPECT_TRUE(gf_addRealOption(1, a, false, gf_makeWeekSlot(3, 46), false));  // option 1, Wednesday
    stand().options.push_back(option(2, 4, {10}, "DAIRA", "DLH4AB"));          // learned Thursday option
    stand().options[0].callsign = "";                                           // shows which take a callsign
    // Wednesday 46 to Thursday 1 is a gap of three. Half-hour 47 goes into option 1, while 0 and 1
    // go into option 2, which belongs to Thursday.
    EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(4, 1), false));
    EXPECT_EQ(stand().options[0].halfHours, slots({46, 47}));
    // The callsign blanked above stays empty: filling up the end of the old day does not write a
    // callsign there.
    EXPECT_EQ(stand().options[0].callsign, "");
    EXPECT_EQ(stand().options[1].halfHours, slots({0, 1, 10}));
    ASSERT_TRUE(stand().realLearning.contains(a.id));
    EXPECT_EQ(stand().realLearning.at(a.id).weekPoint, gf_makeWeekSlot(4, 1));
    // The entry has moved to the Thursday option, so the next sighting continues from that day.
    EXPECT_EQ(stand().realLearning.at(a.id).optionId, 2);

    // The Wednesday option gone: only the half-hours after midnight.
    stand().options.clear();
    stand().realLearning.clear();
    EXPECT_TRUE(gf_addRealOption(1, a, false, gf_makeWeekSlot(3, 45), false));
    // An option with id 0 counts as gone although it is still in the list, so the option id 1 held
    // by the entry leads nowhere.
    stand().options[0].id = 0;
    stand().options.push_back(option(2, 4, {30}, "DAIRA"));
    EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(4, 1), true));  // gap of 4
    // Half-hours 46 and 47 have no option to go to and are dropped, while 0 and 1 still reach
    // Thursday.
    EXPECT_EQ(stand().options[0].halfHours, slots({45}));
    EXPECT_EQ(stand().options[1].halfHours, slots({0, 1, 30}));
    EXPECT_FALSE(stand().realLearning.contains(a.id));

    // Sunday to Monday.
    stand().options.clear();
    stand().realLearning.clear();
    EXPECT_TRUE(gf_addRealOption(1, a, false, gf_makeWeekSlot(7, 47), false));
    stand().options.push_back(option(2, 1, {20}, "DAIRA"));
    // Day 1 follows day 7, so this is a gap of two half-hours and not of most of a week.
    EXPECT_TRUE(gf_addRealOption(1, a, true, gf_makeWeekSlot(1, 1), true));
    EXPECT_EQ(stand().options[0].halfHours, slots({47}));
    EXPECT_EQ(stand().options[1].halfHours, slots({0, 1, 20}));
}

TEST_F(StandLearningTest, SoftOptionsKeepTheirEntry) {
    EXPECT_TRUE(lf_addSoftOption(1, a, false, gf_makeWeekSlot(3, 20)));
    ASSERT_TRUE(stand().softLearning.contains(a.id));
    // With no final flag, the entry outlives both a repeat and an extension; the extension moves
    // its week point to 22.
    EXPECT_FALSE(lf_addSoftOption(1, a, true, gf_makeWeekSlot(3, 20)));
    EXPECT_TRUE(stand().softLearning.contains(a.id));
    EXPECT_TRUE(lf_addSoftOption(1, a, true, gf_makeWeekSlot(3, 22)));
    EXPECT_EQ(stand().options[0].halfHours, slots({20, 21, 22}));
    EXPECT_EQ(stand().softLearning.at(a.id).weekPoint, gf_makeWeekSlot(3, 22));
    // Real and soft learning keep separate entries for the same aircraft.
    EXPECT_TRUE(stand().realLearning.empty());
}

TEST_F(StandLearningTest, SlotsOutsideTheDayAreLoggedNotRaised) {
    // Half-hours run from 0 to 47. A week point with 48 can be built all the same, so the learning
    // functions have to cope with it: they write a log line and return false.
    EXPECT_FALSE(gf_addRealOption(1, a, false, gf_makeWeekSlot(3, 48), false));
    EXPECT_TRUE(logHas("===> Add real option exception, hh_now: 48, invalid bitset position"));
    EXPECT_FALSE(lf_addSoftOption(1, a, false, gf_makeWeekSlot(3, 50)));
    EXPECT_TRUE(logHas("===> Add soft option exception, hh_now: 50, invalid bitset position"));
}

TEST_F(StandLearningTest, SoftLearningCadence) {
    struct Step {
        int slot;
        bool force, due;
    };
    // Each step is judged against the half-hour last recorded for aircraft 7, and a due answer
    // records a new one. After 10 the next is due at 13, three later. The distance wraps at
    // midnight: from 47, half-hour 0 is one away and 2 is three away. The forced step is due
    // although 14 is just one after 13.
    const Step steps[] = {{10, false, true}, {10, false, false}, {11, false, false}, {12, false, false},
                          {13, false, true}, {14, false, false}, {14, true, true},   {47, false, true},
                          {0, false, false}, {2, false, true}};
    for (const auto& s : steps) {
        EXPECT_EQ(lf_softLearnDue(gf_makeWeekSlot(3, s.slot), 7, s.force), s.due) << s.slot;
    }
    // Only half-hours count: the same one of another day is not due either.
    EXPECT_FALSE(lf_softLearnDue(gf_makeWeekSlot(4, 2), 7, false));
    gf_recordSoftLearnSlot(7, 30);
    gf_recordSoftLearnSlot(8, 31);
    // Aircraft 7 has its old half-hour replaced instead of getting a second pair; aircraft 8 gets
    // a pair of its own.
    EXPECT_EQ(g_softLearnSlots, (std::vector<std::pair<int, int>>{{7, 30}, {8, 31}}));
}

// Adds an arrival that meets the conditions for soft learning: 4.9 NM from kEddf, at 2400 ft, with
// soft learning allowed. On success, gf_learnSoftStandForArrival leaves a soft option on a stand
// and the current half-hour in g_softLearnSlots, and these two results are what the cases inspect.
class SoftArrivalTest : public StandLearningTest {
protected:
    void SetUp() override {
        StandLearningTest::SetUp();
        g_softLearningAllowed = true;
        place(4.9, 2400);
    }
    void place(double nm, double heightFt) {
        const LatLon p = from(kEddf, 200, nm * kNmToMetres);
        a.simPosition.latitude = p.lat;
        a.simPosition.longitude = p.lon;
        a.heightAboveGround = heightFt;
    }
    // Joins the half-hours of all stands, options and weekdays into one mask, so a case need not
    // know which stand the search picked. Zero means that no option holds a half-hour.
    std::uint64_t learnedSlots() const {
        std::uint64_t bits = 0;
        for (const auto& s : g_stands)
            for (const auto& o : s.options) bits |= o.halfHours;
        return bits;
    }
};

TEST_F(SoftArrivalTest, OnlyNearTheParkAirportAndLow) {
    struct Case {
        double nm, heightFt;
        bool onGround, learned;
    };
    // Both limits are approached from either side: 4.9 NM learns and 5.1 NM does not, 2400 ft
    // learns and 2500 ft does not. On the ground the height plays no part, so 3000 ft still
    // learns.
    const Case cases[] = {{4.9, 2400, false, true}, {4.9, 2500, false, false}, {5.1, 2400, false, false},
                          {4.9, 3000, true, true}};
    for (const auto& c : cases) {
        for (auto& s : g_stands) {
            s.options.clear();
            s.softLearning.clear();
        }
        // A record left at the same half-hour would make the next case not due, whatever its
        // position and height.
        g_softLearnSlots.clear();
        place(c.nm, c.heightFt);
        gf_learnSoftStandForArrival(a, c.onGround);
        EXPECT_EQ(learnedSlots() != 0, c.learned) << c.nm << " " << c.heightFt;
    }
    g_softLearnSlots.clear();
    a.standNumber = 1;
    gf_learnSoftStandForArrival(a, false);
    a.standNumber = 0;
    g_LEARN_SOFT.current = false;
    gf_learnSoftStandForArrival(a, false);
    g_LEARN_SOFT.current = true;
    g_softLearningAllowed = false;
    gf_learnSoftStandForArrival(a, false);
    g_softLearningAllowed = true;
    g_parkAirportIcao.clear();
    gf_learnSoftStandForArrival(a, false);
    EXPECT_TRUE(g_softLearnSlots.empty());
}

TEST_F(SoftArrivalTest, ANewSoftStandIsSoughtOnceInThreeHalfHoursButExtendedEveryOne) {
    gf_learnSoftStandForArrival(a, false);
    EXPECT_EQ(learnedSlots(), slots({20}));
    EXPECT_EQ(g_softLearnSlots, (std::vector<std::pair<int, int>>{{a.id, 20}}));
    // The aircraft's soft option is extended in each half-hour.
    setNow(3, 21);
    gf_learnSoftStandForArrival(a, false);
    EXPECT_EQ(learnedSlots(), slots({20, 21}));
    // The extension also moves the record to 21, and the wait below is counted from there.
    EXPECT_EQ(g_softLearnSlots, (std::vector<std::pair<int, int>>{{a.id, 21}}));

    // Without its entry, a new stand is sought only two half-hours later.
    for (auto& s : g_stands) s.softLearning.clear();
    // These are one and two half-hours after the recorded 21, so no search is due yet.
    for (const int slot : {22, 23}) {
        setNow(3, slot);
        gf_learnSoftStandForArrival(a, false);
        EXPECT_EQ(learnedSlots(), slots({20, 21})) << slot;
    }
    setNow(3, 24);
    gf_learnSoftStandForArrival(a, false);
    // 24 is three after 21. With the entry gone there is no gap to fill, so 22 and 23 stay clear.
    EXPECT_EQ(learnedSlots(), slots({20, 21, 24}));
}

// The stands are 30 m: an arrival of half span 32 m could take one (the
// last pass of the search has no fit test) but teaches it nothing.
TEST_F(SoftArrivalTest, NoSoftOptionAtAStandTheArrivalDoesNotFit) {
    // The fit limit of a 30 m stand lies between these two half spans.
    for (const auto& [halfSpan, learned] : {std::pair{32.0, false}, std::pair{31.7, true}}) {
        for (auto& s : g_stands) {
            s.options.clear();
            s.softLearning.clear();
        }
        g_softLearnSlots.clear();
        a.halfSpanNm = test::metres(halfSpan);
        // The search must succeed for both spans; otherwise the result below would not show that
        // the fit is tested separately before learning.
        EXPECT_NE(lf_searchCandidateStands(g_nowWeekSlot.load(), a, true), nullptr) << halfSpan;
        gf_learnSoftStandForArrival(a, false);
        EXPECT_EQ(learnedSlots() != 0, learned) << halfSpan;
    }
}

TEST_F(SoftArrivalTest, AFailedTryMayBeRepeatedAtOnceAndAKnownRealStandStopsIt) {
    // Both stands hold an archived soft option of the aircraft: no option can be added.
    for (auto& s : g_stands) s.options.push_back(option(1, 3, {5}, "DAIRA", "", kSoftOption, 1));
    gf_learnSoftStandForArrival(a, false);
    // A failed attempt leaves no record. With one, the next attempt would have to wait until three
    // half-hours later.
    EXPECT_TRUE(g_softLearnSlots.empty());
    gf_learnSoftStandForArrival(a, false);
    EXPECT_TRUE(g_softLearnSlots.empty());

    for (auto& s : g_stands) s.options.clear();
    g_stands[1].options.push_back(option(1, 3, {21}, "DAIRA"));  // known at a real stand in the next half-hour
    // The current half-hour is 20, next to the 21 of the real option, and the registration
    // matches. That is enough to keep the aircraft from getting a soft option at either stand.
    gf_learnSoftStandForArrival(a, false);
    EXPECT_EQ(g_stands[0].options.size(), 0u);
    EXPECT_EQ(g_stands[1].options.size(), 1u);
}

TEST_F(StandLearningTest, CoupledCallsignWindows) {
    struct Case {
        int optionSlot, nowSlot, category;
        bool found;
    };
    // For the large category the window is ten half-hours either way: 30 is found from 20 but not
    // from 19, and 35 is found from 45 but 34 is not. The heavy category looks further ahead: from
    // 19 it reaches 30, though not 34.
    const Case cases[] = {
        {30, 20, kCategoryLarge, true},  {30, 19, kCategoryLarge, false}, {30, 19, kCategoryHeavy, true},
        {34, 19, kCategoryHeavy, false}, {0, 3, kCategoryLarge, true},    {13, 3, kCategoryLarge, true},
        {14, 3, kCategoryLarge, false},  {35, 45, kCategoryLarge, true},  {47, 45, kCategoryLarge, true},
        {34, 45, kCategoryLarge, false},
    };
    for (const auto& c : cases) {
        g_stands[1].options.assign(1, option(1, 3, {c.optionSlot}, "DAIRX", "DLH100"));
        g_stands[1].options[0].coupledCallsign = "DLH101";
        // The trailing underscore of the live callsign must not hide the match with DLH101.
        LiveAircraft b = aircraft("DLH101_", "DAIRA", 17, c.category);
        lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, c.nowSlot), b);
        // The pair is taken over in the option's order, its callsign first, although the aircraft
        // itself flies under the second.
        EXPECT_EQ(b.coupledCallsign1, c.found ? "DLH100" : "") << c.optionSlot << " " << c.nowSlot;
        EXPECT_EQ(b.coupledCallsign2, c.found ? "DLH101" : "");
    }
    // Another weekday, another airline, or no coupled callsign: nothing.
    LiveAircraft b = aircraft("DLH100", "DAIRA", 17);
    // The last case left the option at day 3, half-hour 34. The half-hour matches exactly in the
    // calls below, so the weekday and then the airline are what cause the misses.
    lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(4, 34), b);
    EXPECT_EQ(b.coupledCallsign1, "");
    b.airline = "BAW";
    lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, 34), b);
    EXPECT_EQ(b.coupledCallsign1, "");
    b.airline = "DLH";
    lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, 34), b);
    EXPECT_EQ(b.coupledCallsign1, "DLH100");
    g_stands[1].options[0].coupledCallsign.clear();
    // A fresh aircraft is needed because b already carries the pair found above.
    LiveAircraft c = aircraft("DLH100", "DAIRA", 17);
    lf_searchForCoupledCsAroundThisTime(gf_makeWeekSlot(3, 34), c);
    EXPECT_EQ(c.coupledCallsign1, "");
}

}  // namespace
}  // namespace skt
