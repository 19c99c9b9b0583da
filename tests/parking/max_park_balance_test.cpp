// The max park balance and the removal of the live aircraft parked longest:
// which live and which static aircraft go, with max park reached, off, and
// with statics parked across the week end.
#include "placement_fixture.h"

#include "parking/static_placement.h"

#include <gmock/gmock.h>

namespace skt {
namespace {

using ::testing::ElementsAre;

class MaxParkBalanceTest : public test::PlacementTest {};

TEST_F(MaxParkBalanceTest, LongestParkedLiveGoFirstUpToTheNumberAsked) {
    addStand("A1", test::kEddf, 20);
    addStand("A2", from(test::kEddf, 0, 100), 20);
    addStand("A3", from(test::kEddf, 0, 200), 20);
    parkedLive(10001, "DLH1", 1, 60);
    parkedLive(10002, "DLH2", 2, 600);
    parkedLive(10003, "DLH3", 3, 300);
    parkedLive(10004, "DLH4", 0, 9000).motionPhase = kPhaseGround;  // not parked
    parkedLive(10005, "DLH5", 0, 9000).simState = kCreating;         // not present
    lf_removeLongestParkedLive(2);
    EXPECT_EQ(gf_liveById(10002)->simState, kRemoving);
    EXPECT_EQ(gf_liveById(10003)->simState, kRemoving);
    EXPECT_EQ(gf_liveById(10001)->simState, kPresent);
    EXPECT_EQ(gf_liveById(10004)->simState, kPresent);
    EXPECT_EQ(gf_liveById(10005)->simState, kCreating);
    EXPECT_THAT(logWith(" removed"),
                ElementsAre("live parked " + fullDescription(gf_liveById(10002)->identCopy()) + " at A2 removed",
                            "live parked " + fullDescription(gf_liveById(10003)->identCopy()) + " at A3 removed"));
    // More than there are: all of them, and none for 0.
    lf_removeLongestParkedLive(0);
    EXPECT_EQ(gf_liveById(10001)->simState, kPresent);
    lf_removeLongestParkedLive(5);
    EXPECT_EQ(gf_liveById(10001)->simState, kRemoving);
    EXPECT_EQ(g_removeQueue.size(), 3U);
}

TEST_F(MaxParkBalanceTest, StandNamesOfUnknownAndMissingStands) {
    addStand("A1", test::kEddf, 20);
    parkedLive(10001, "DLH1", 0, 60);
    parkedLive(10002, "DLH2", 9, 30);
    lf_removeLongestParkedLive(2);
    EXPECT_THAT(logWith(" removed"),
                ElementsAre("live parked " + fullDescription(gf_liveById(10001)->identCopy()) + " at sid==0? removed",
                            "live parked " + fullDescription(gf_liveById(10002)->identCopy()) + " at unknown removed"));
}

TEST_F(MaxParkBalanceTest, LiveArrivalBeyondMaxParkTakesTheEarliestStatic) {
    g_maxParkCount = 10;
    for (int i = 0; i < 6; ++i) addStand(fmt::format("A{}", i + 1), from(test::kEddf, 0, 100.0 * i), 20);
    setNow(3, 20);
    for (int i = 0; i < 6; ++i) parkedLive(10001 + i, fmt::format("DLH{}", i + 1), i + 1, 100 + i);
    placedStatic(1, kPresent, gf_makeWeekSlot(3, 18));
    placedStatic(2, kPresent, gf_makeWeekSlot(3, 10));  // earliest
    placedStatic(3, kPresent, gf_makeWeekSlot(3, 19));
    placedStatic(4, kPresent, gf_makeWeekSlot(3, 12));
    // 6 live and 4 statics fill max park: nothing goes.
    gf_balanceMaxPark(0);
    EXPECT_TRUE(g_removeQueue.empty());
    parkedLive(10007, "DLH7", 0, 0);
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_staticById(2)->simState, kRemoving);
    EXPECT_EQ(g_removeQueue.size(), 1U);
    EXPECT_EQ(g_staticAircraft.back().id, 2);
    for (int id : {1, 3, 4}) EXPECT_EQ(gf_staticById(id)->simState, kPresent);
    // The removed one still counts until it is gone; it stays the last and
    // is not removed twice.
    gf_balanceMaxPark(0);
    EXPECT_EQ(g_removeQueue.size(), 1U);
}

TEST_F(MaxParkBalanceTest, LiveBeyondMaxParkRemovesTheLongestParkedUnlessInitialLoadOnly) {
    g_maxParkCount = 10;
    for (int i = 0; i < 11; ++i) parkedLive(10001 + i, fmt::format("DLH{}", i + 1), 0, i == 4 ? 5000 : 10 + i);
    placedStatic(1, kPresent, gf_makeWeekSlot(3, 18));
    g_INITIAL_LOAD_ONLY.current = true;
    gf_balanceMaxPark(0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(g_liveAircraft[static_cast<std::size_t>(i)].simState, kPresent);
    EXPECT_EQ(gf_staticById(1)->simState, kRemoving);

    g_INITIAL_LOAD_ONLY.current = false;
    placedStatic(2, kPresent, gf_makeWeekSlot(3, 18));
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_liveById(10005)->simState, kRemoving);
    EXPECT_THAT(logWith("max park exceeded"), ElementsAre("sid==0?: DLH5     max park exceeded, removed"));
    // The statics count against the live aircraft counted before the removal.
    EXPECT_EQ(gf_staticById(2)->simState, kRemoving);
}

TEST_F(MaxParkBalanceTest, OneMoreBeingSetOnAStandCounts) {
    g_maxParkCount = 3;
    parkedLive(10001, "DLH1", 0, 10);
    parkedLive(10002, "DLH2", 0, 20);
    parkedLive(10003, "DLH3", 0, 30);
    gf_balanceMaxPark(0);
    EXPECT_TRUE(g_removeQueue.empty());
    gf_balanceMaxPark(1);
    EXPECT_EQ(gf_liveById(10003)->simState, kRemoving);
}

TEST_F(MaxParkBalanceTest, MaxParkZeroRemovesNoLiveButOneStaticEachCall) {
    g_maxParkCount = 0;
    parkedLive(10001, "DLH1", 0, 10);
    placedStatic(1, kPresent, gf_makeWeekSlot(3, 18));
    placedStatic(2, kPresent, gf_makeWeekSlot(3, 16));
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_liveById(10001)->simState, kPresent);
    EXPECT_EQ(gf_staticById(2)->simState, kRemoving);
    EXPECT_EQ(gf_staticById(1)->simState, kPresent);
    gf_eraseStatic(*gf_staticById(2));  // the simulator reported it gone
    // A queued creation of an earlier slot sorts last: nothing is removed.
    placedStatic(3, kCreating, gf_makeWeekSlot(3, 1));
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_staticById(1)->simState, kPresent);
    EXPECT_EQ(gf_staticById(3)->simState, kCreating);
    gf_staticById(3)->simState = kPresent;
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_staticById(3)->simState, kRemoving);
    gf_eraseStatic(*gf_staticById(3));
    gf_balanceMaxPark(0);
    EXPECT_EQ(gf_staticById(1)->simState, kRemoving);
    EXPECT_EQ(gf_liveById(10001)->simState, kPresent);
}

// Since slots spanning Saturday, Sunday and Monday: the weekday rule would
// call Saturday later than Monday and Monday later than Sunday, which is no
// order; by the age back from now they sort latest first and the Saturday
// static is the one that goes.
TEST_F(MaxParkBalanceTest, StaticsParkedOverTheWeekEndSortByAge) {
    setNow(1, 4);  // Monday 02:00
    g_maxParkCount = 1;
    const WeekSlot slots[] = {gf_makeWeekSlot(7, 30), gf_makeWeekSlot(1, 2),  gf_makeWeekSlot(6, 40),
                              gf_makeWeekSlot(1, 0),  gf_makeWeekSlot(7, 47), gf_makeWeekSlot(6, 46),
                              gf_makeWeekSlot(7, 2),  gf_makeWeekSlot(1, 3)};
    int id = 1;
    for (const WeekSlot slot : slots) placedStatic(id++, kPresent, slot);
    // Enough statics for std::sort to leave insertion sort behind, all from
    // Saturday 05:00 to now.
    for (int i = 0; i < 40; ++i) {
        const int day = (i % 3 == 0) ? 6 : (i % 3 == 1 ? 7 : 1);
        placedStatic(id++, kPresent, gf_makeWeekSlot(day, day == 1 ? i % 4 : 11 + i % 37));
    }
    placedStatic(99, kPresent, gf_makeWeekSlot(6, 10));  // the earliest
    gf_balanceMaxPark(0);
    for (std::size_t i = 1; i < g_staticAircraft.size(); ++i) {
        EXPECT_LE(lf_slotAge(g_staticAircraft[i - 1].parkedSince, g_nowWeekSlot),
                  lf_slotAge(g_staticAircraft[i].parkedSince, g_nowWeekSlot));
    }
    EXPECT_EQ(g_staticAircraft.back().id, 99);
    EXPECT_EQ(gf_staticById(99)->simState, kRemoving);
    int removed = 0;
    for (const auto& s : g_staticAircraft) removed += s.simState == kRemoving;
    EXPECT_EQ(removed, 1);
    // The week rule agrees for the slots within a day of now.
    EXPECT_TRUE(lf_weekSlotEarlier(gf_makeWeekSlot(7, 47), gf_makeWeekSlot(1, 0)));
    EXPECT_GT(lf_slotAge(gf_makeWeekSlot(7, 47), g_nowWeekSlot), lf_slotAge(gf_makeWeekSlot(1, 0), g_nowWeekSlot));
    // The week rule is no order over these slots: Saturday < Monday by the
    // day number fails, yet Sunday < Monday and Saturday < Sunday hold.
    EXPECT_FALSE(lf_weekSlotEarlier(gf_makeWeekSlot(6, 40), gf_makeWeekSlot(1, 0)));
    EXPECT_TRUE(lf_weekSlotEarlier(gf_makeWeekSlot(6, 40), gf_makeWeekSlot(7, 30)));
    EXPECT_TRUE(lf_weekSlotEarlier(gf_makeWeekSlot(7, 30), gf_makeWeekSlot(1, 0)));
}

}  // namespace
}  // namespace skt
