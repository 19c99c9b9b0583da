// Stand option operations: the range test, the searches, new learned
// options and the setting of one half-hour with its callsigns.
#include "parking_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::ParkingTest;

// Works on option lists and stands that the cases build themselves, without touching g_stands. The
// functions treat an option with id 0 as absent. The aircraft() and option() helpers default to
// the same airline and model, which the matching checks rely on.
class StandOptionsTest : public ParkingTest {};

TEST_F(StandOptionsTest, TestRangeLooksBackAndTellsTheRestOfThePreviousDay) {
    struct Case {
        std::initializer_list<int> slots;
        int start, offset;
        bool result;
        int rest;
    };
    // The range runs from start back to start - offset, both included. If it passes midnight
    // without a hit, the rest is offset - start, as in 5 - 2 = 3; for 0 and 48 that would be 48,
    // and the cap makes it 46. A hit, or a range that ends within the day, gives -1.
    const Case cases[] = {
        {{2}, 5, 3, true, -1},   // 5, 4, 3, 2 tested
        {{1}, 5, 3, false, -1},  // 1 lies outside the range
        {{}, 5, 3, false, -1},
        {{0}, 2, 5, true, -1},
        {{}, 2, 5, false, 3},    // 2, 1, 0, and three more on the day before
        {{}, 0, 48, false, 46},  // capped at 46
        {{47}, 47, 0, true, -1},
    };
    for (const auto& c : cases) {
        const StandOption o = option(1, 3, c.slots);
        // No case expects 99, so a rest that was not written would show.
        int rest = 99;
        EXPECT_EQ(testRange(o, c.start, c.offset, rest), c.result) << c.start << "/" << c.offset;
        EXPECT_EQ(rest, c.rest) << c.start << "/" << c.offset;
    }
    int rest = 0;
    EXPECT_FALSE(testRange(option(1, 3, {}), 48, 1, rest));
    EXPECT_TRUE(logHas("===> exception invalid bitset position in testRange, start: 48, offset: 1"));
}

TEST_F(StandOptionsTest, RealOptionSearches) {
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    std::vector<StandOption> options{option(1, 3, {20}, "DAIRA", "DLH1"), option(2, 3, {30}, "DAIRB", "BAW9")};
    options[1].airline = "BAW";
    options[1].model = "B772";
    options[1].coupledCallsign = "DLH4AB";
    EXPECT_TRUE(lf_hasRealOptionFor(options, "DLH4AB", a));  // coupled callsign of option 2
    EXPECT_TRUE(lf_hasRealOptionFor(options, "XXX1", a));    // airline and model of option 1
    // An empty callsign gives no match, although airline and model of option 1 agree with the
    // aircraft.
    EXPECT_FALSE(lf_hasRealOptionFor(options, "", a));
    options[0].kind = kSoftOption;
    options[1].id = 0;
    EXPECT_FALSE(lf_hasRealOptionFor(options, "DLH4AB", a));  // soft, or without id

    const std::vector<StandOption> day{option(1, 3, {47}, "R1"), option(2, 3, {0}, "R2"), option(3, 4, {10}, "R1")};
    EXPECT_EQ(lf_findRealOptionNear(day, 3, 0, "R1") - day.begin(), 0);   // 47 neighbours 0 on the same weekday
    EXPECT_EQ(lf_findRealOptionNear(day, 3, 47, "R2") - day.begin(), 1);  // and 0 neighbours 47
    EXPECT_EQ(lf_findRealOptionNear(day, 4, 11, "R1") - day.begin(), 2);
    // Half-hour 12 is two away from 10 and no longer a neighbour; the end iterator signals that
    // nothing was found.
    EXPECT_EQ(lf_findRealOptionNear(day, 4, 12, "R1"), day.end());
    EXPECT_EQ(lf_findRealOptionNear(day, 3, 20, "R1"), day.end());
}

TEST_F(StandOptionsTest, SlotFreeCountsRealAndSoftOptionsOfTheWeekday) {
    std::vector<StandOption> options{option(1, 3, {20}), option(2, 4, {21}, "", "", kSoftOption)};
    EXPECT_FALSE(lf_slotFree(options, gf_makeWeekSlot(3, 20)));
    EXPECT_FALSE(lf_slotFree(options, gf_makeWeekSlot(4, 21)));
    // Half-hour 21 is taken on day 4, which does not affect day 3.
    EXPECT_TRUE(lf_slotFree(options, gf_makeWeekSlot(3, 21)));
    options[0].id = 0;
    EXPECT_TRUE(lf_slotFree(options, gf_makeWeekSlot(3, 20)));
}

TEST_F(StandOptionsTest, NewOptionIdsOnlyGrow) {
    struct Case {
        std::vector<int> ids;
        int expected;
        std::size_t count;  // options afterwards
    };
    // The new id is the largest one plus one, so {1, 3, 2} gives 4. Ids have to be unique because
    // learning entries refer to an option by its id.
    const Case cases[] = {
        {{}, 1, 1},
        {{1, 2, 0}, 3, 4},  // the option without id stays
        {{1, 3, 2}, 4, 4},  // above the largest, not the last: no second option 3
        {{0, 0}, 1, 3},
    };
    const LiveAircraft a = aircraft("DLH4AB_", "", 17);
    for (const auto& c : cases) {
        ParkPosition stand;
        for (int id : c.ids) stand.options.push_back(option(id, 1, {1}));
        const int id = lf_newStandOption(stand, a, kSoftOption, gf_makeWeekSlot(5, 33), a.callsign, a.registration);
        EXPECT_EQ(id, c.expected);
        ASSERT_EQ(stand.options.size(), c.count);
        const StandOption& o = stand.options.back();
        EXPECT_EQ(o.id, c.expected);
        EXPECT_EQ(o.callsign, "DLH4AB");  // one trailing underscore removed
        EXPECT_EQ(o.coupledCallsign, "");
        EXPECT_EQ(o.day, 5);
        EXPECT_EQ(o.halfHours, std::uint64_t{1} << 33);
        EXPECT_EQ(o.kind, kSoftOption);
        EXPECT_EQ(o.archived, 0);
        EXPECT_EQ(o.airline, "DLH");
        EXPECT_EQ(o.model, "A320");
    }
}

TEST_F(StandOptionsTest, KnownRegistrationGivesTheDatabasesOperatorAndModel) {
    g_dbaseRegcodes.emplace("D-AIRA", RegcodeEntry{"DLH", "A321", "CLH", false});
    g_dbaseRegcodes.emplace("D-AIRB", RegcodeEntry{"DLH", "A321", "", false});
    ParkPosition stand;
    // The lookup goes by the registration passed as the last argument, not by a.registration,
    // which is DAIRA in all three calls. The database keys have a hyphen, the registrations of the
    // options do not.
    const LiveAircraft a = aircraft("CLH12", "DAIRA", 17, kCategoryLarge, "XXX", "A320");
    lf_newStandOption(stand, a, kRealOption, gf_makeWeekSlot(1, 1), a.callsign, "DAIRA");
    lf_newStandOption(stand, a, kRealOption, gf_makeWeekSlot(1, 1), a.callsign, "DAIRB");
    lf_newStandOption(stand, a, kRealOption, gf_makeWeekSlot(1, 1), a.callsign, "DAIRC");
    // DAIRA's database entry has CLH in its third field, and that is used. DAIRB's is empty there,
    // so DLH from the first field applies. DAIRC is not in the database and keeps the aircraft's
    // own XXX and A320.
    EXPECT_EQ(stand.options[0].airline, "CLH");
    EXPECT_EQ(stand.options[0].model, "A321");
    EXPECT_EQ(stand.options[0].registration, "DAIRA");
    EXPECT_EQ(stand.options[1].airline, "DLH");
    EXPECT_EQ(stand.options[2].airline, "XXX");
    EXPECT_EQ(stand.options[2].model, "A320");
}

TEST_F(StandOptionsTest, SetOptionSlotTakesCallsignsAndIgnoresTheWeekday) {
    std::vector<StandOption> options{option(1, 3, {}), option(2, 3, {})};
    // The first callsign fills the empty main field and stays. Later, different ones go into the
    // coupled field, where the last one wins: B is replaced by C, stored without its underscore.
    for (const char* cs : {"A", "B", "C_"}) EXPECT_TRUE(lf_setOptionSlot(options, gf_makeWeekSlot(3, 10), 2, cs));
    EXPECT_EQ(options[1].callsign, "A");
    EXPECT_EQ(options[1].coupledCallsign, "C");
    // Weekdays are not compared, so the caller must pass the id of an option of the right day. "A"
    // is already the main callsign and therefore does not displace C.
    EXPECT_TRUE(lf_setOptionSlot(options, gf_makeWeekSlot(6, 12), 2, "A"));  // another weekday, same option
    EXPECT_EQ(options[1].halfHours, (std::uint64_t{1} << 10) | (std::uint64_t{1} << 12));
    EXPECT_EQ(options[1].coupledCallsign, "C");
    EXPECT_TRUE(lf_setOptionSlot(options, gf_makeWeekSlot(3, 11), 1, ""));  // no callsign: none taken
    EXPECT_EQ(options[0].callsign, "");
    // An unknown id changes nothing and gives false, and so does id 0.
    EXPECT_FALSE(lf_setOptionSlot(options, gf_makeWeekSlot(3, 10), 7, "A"));
    EXPECT_FALSE(lf_setOptionSlot(options, gf_makeWeekSlot(3, 10), 0, "A"));

    EXPECT_FALSE(lf_setOptionSlot(options, gf_makeWeekSlot(3, 48), 1, "A"));
    EXPECT_TRUE(logHas("===> Update Option exception day=3 hh=48 invalid bitset position"));
    // The refused call must not leave its callsign behind in the option.
    EXPECT_EQ(options[0].callsign, "");
}

TEST_F(StandOptionsTest, WeekPointsStepAcrossMidnightAndTheWeekEnd) {
    EXPECT_EQ(lf_nextHalfHour(gf_makeWeekSlot(7, 47)), gf_makeWeekSlot(1, 0));
    EXPECT_EQ(lf_nextHalfHour(gf_makeWeekSlot(3, 10)), gf_makeWeekSlot(3, 11));
    EXPECT_EQ(lf_previousHalfHour(gf_makeWeekSlot(1, 0)), gf_makeWeekSlot(7, 47));
    EXPECT_EQ(lf_previousHalfHour(gf_makeWeekSlot(3, 10)), gf_makeWeekSlot(3, 9));
    EXPECT_EQ(lf_daySlotText(gf_makeWeekSlot(6, 47)), "day=6 hh=47");
    // The callsigns differ and do not matter here; the default airline and model of the two
    // helpers agree.
    EXPECT_TRUE(sameAirlineAndModel(option(1, 1, {}), aircraft("X", "", 1)));
}

}  // namespace
}  // namespace skt
