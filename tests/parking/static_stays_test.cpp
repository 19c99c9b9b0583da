// The decisions of the parking renewal one by one: which live aircraft stay
// on their stands, which statics are kept or removed against the new
// candidates and their stands' options, which kept statics leave in the next
// half-hour and come back under the departure callsign, and the order of the
// kept statics.
#include "renewal_fixture.h"

#include "parking/parking_renewal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skt {
namespace {

using test::kEddf;

class StaticStaysTest : public test::RenewalTest {
protected:
    // BAW123 (coupled BAW124) kept as BAW123* at stand 1, a DLH A320.
    static KeptStatic keptAtStand1() {
        KeptStatic k;
        k.name = "BAW123*";
        k.callsign = "BAW123";
        k.coupledCallsign = "BAW124";
        k.airline = "DLH";
        k.model = "A320";
        k.standNumber = 1;
        return k;
    }
};

// ---- Live stayers ----------------------------------------------------------------

TEST_F(StaticStaysTest, LiveStayersByCategoryMinutesAndReport) {
    struct Case {
        int category;
        int minutes;
        bool reported;
        bool initialLoadOnly;
        bool stays;
        int minutesParked;
    };
    const Case cases[] = {
        {kCategoryHeavy, 170, false, false, true, 170},
        {kCategoryHeavy, 180, false, false, true, 180},
        {kCategoryHeavy, 181, false, false, false, 0},
        {kCategoryLarge, 90, false, false, true, 90},
        {kCategoryLarge, 95, false, false, false, 0},
        {kCategoryBuzjets, 91, false, false, false, 0},
        {kCategoryLarge, 95, false, true, true, 95},
        {kCategoryHeavy, 400, false, true, true, 400},
        {kCategoryLarge, 500, true, false, true, 0},
    };
    for (const auto& c : cases) {
        clearRenewalState();
        g_INITIAL_LOAD_ONLY.current = c.initialLoadOnly;
        addParkedLive("DLH1", 3, c.minutes, c.category, c.reported);
        lf_collectLiveStayers();
        const auto* a = gf_liveById(10001);
        ASSERT_NE(a, nullptr);
        if (c.stays) {
            ASSERT_EQ(g_liveStayers.size(), 1U) << c.category << " " << c.minutes;
            EXPECT_EQ(g_liveStayers[0].callsign, "DLH1");
            EXPECT_EQ(g_liveStayers[0].standNumber, 3);
            EXPECT_EQ(g_liveStayers[0].minutesParked, c.minutesParked);
            EXPECT_EQ(a->simState, kPresent);
        } else {
            EXPECT_TRUE(g_liveStayers.empty()) << c.category << " " << c.minutes;
            EXPECT_EQ(a->simState, kRemoving);
            EXPECT_EQ(g_removeQueue.size(), 1U);
        }
    }
}

TEST_F(StaticStaysTest, OnlyParkedPresentAircraftStayAndTheFewestMinutesComeFirst) {
    addParkedLive("LONG", 1, 80);
    addParkedLive("SEEN", 2, 60, kCategoryLarge, true);
    addParkedLive("MID", 3, 30);
    addParkedLive("TAXI", 4, 0).motionPhase = kPhaseGround;
    addParkedLive("GONE", 5, 0).simState = kRemoving;
    lf_collectLiveStayers();
    std::vector<std::string> order;
    for (const auto& s : g_liveStayers) order.push_back(s.callsign);
    EXPECT_EQ(order, (std::vector<std::string>{"SEEN", "MID", "LONG"}));
}

// ---- A static against the candidate on its own stand ------------------------------

TEST_F(StaticStaysTest, TheSameAircraftAsCandidateKeepsTheStaticAndAddsNothing) {
    standsInARow(2);
    for (const std::string candidate : {"BAW123", "BAW123_"}) {
        clearRenewalState();
        addStatic(1, "BAW123*", candidate, "", at(3, 18), "BAW", "A320");
        addCandidate(1, 0, candidate, "BAW", "A320");
        addCandidate(2, 0, "DLH9");
        lf_checkStaticStays(now(), g_staticAircraft[0]);
        EXPECT_TRUE(kept("BAW123*")) << candidate;
        EXPECT_TRUE(g_staticRemovals.empty());
        ASSERT_EQ(g_staticCandidates.size(), 1U);
        EXPECT_EQ(g_staticCandidates[0].callsign, "DLH9");
    }
    // Placed under its departure callsign: the coupled callsign names it.
    clearRenewalState();
    addStatic(1, "BAW124*", "BAW123", "BAW124", at(3, 18), "BAW", "A320");
    addCandidate(1, 0, "BAW123", "BAW", "A320", "BAW124");
    lf_checkStaticStays(now(), g_staticAircraft[0]);
    EXPECT_TRUE(kept("BAW124*"));
    EXPECT_TRUE(g_staticCandidates.empty());
}

TEST_F(StaticStaysTest, AnotherAircraftTakesTheStandOnlyWithAMoreRecentTarget) {
    standsInARow(1);
    // Now is slot 20; a candidate of fit 2 holds slot 18.
    struct Case {
        WeekSlot since;
        bool stays;
    };
    const Case cases[] = {{at(3, 16), false}, {at(3, 17), false}, {at(3, 18), true}, {at(3, 19), true},
                          {at(2, 30), false}};
    for (const auto& c : cases) {
        clearRenewalState();
        addStatic(1, "BAW123*", "BAW123", "", c.since, "BAW", "A320");
        addCandidate(1, 2, "DLH400");
        lf_checkStaticStays(now(), g_staticAircraft[0]);
        EXPECT_EQ(kept("BAW123*"), c.stays) << gf_weekSlotDay(c.since) << " " << gf_weekSlotHalfHour(c.since);
        EXPECT_EQ(removed("BAW123*"), !c.stays);
        EXPECT_EQ(g_staticCandidates.size(), c.stays ? 0U : 1U);
    }
}

TEST_F(StaticStaysTest, AStaticWhoseFlightIsLiveIsRemoved) {
    standsInARow(1);
    g_stands[0].options = {option(1, 3, {20})};
    for (const std::string live : {"BAW123", "BAW124"}) {
        clearRenewalState();
        g_liveNames = {live};
        addStatic(1, "BAW123*", "BAW123", "BAW124", at(3, 20));
        addCandidate(1, 0, "BAW123");
        lf_checkStaticStays(now(), g_staticAircraft[0]);
        EXPECT_TRUE(removed("BAW123*")) << live;
        EXPECT_FALSE(kept("BAW123*"));
        EXPECT_EQ(g_staticCandidates.size(), 1U);
    }
}

TEST_F(StaticStaysTest, OnlyPresentStaticsAreDecided) {
    standsInARow(1);
    for (const int state : {kCreating, kRemoving, kRecreating}) {
        clearRenewalState();
        addStatic(1, "BAW123*", "BAW123", "", at(3, 20), "DLH", "A320", state);
        lf_checkStaticStays(now(), g_staticAircraft[0]);
        EXPECT_TRUE(g_keptStatics.empty()) << state;
        EXPECT_TRUE(g_staticRemovals.empty()) << state;
    }
}

// ---- A static against a candidate next door ---------------------------------------

TEST_F(StaticStaysTest, ACandidateNextDoorThatWouldTouchDecidesTheStatic) {
    addStand("A1", kEddf, 25);
    addStand("A2", from(kEddf, 90, 30), 25);   // 30 m: two A320 half spans overlap
    addStand("A3", from(kEddf, 270, 60), 25);  // 60 m: no overlap
    neighbours(1, 2);
    neighbours(1, 3);
    struct Case {
        int stand;
        int fit;
        bool decided;
        bool stays;
    };
    // since slot 18 at now 20: fit 1 holds 19 (more recent), fit 2 holds 18.
    const Case cases[] = {{2, 1, true, false}, {2, 2, true, true}, {3, 1, false, false}};
    for (const auto& c : cases) {
        clearRenewalState();
        addStatic(1, "BAW123*", "BAW123", "", at(3, 18));
        addCandidate(c.stand, c.fit, "DLH400");
        EXPECT_EQ(lf_checkStaticAgainstCandidates(now(), g_staticAircraft[0], c.stand), c.decided) << c.stand;
        if (!c.decided) {
            EXPECT_TRUE(g_keptStatics.empty());
            EXPECT_TRUE(g_staticRemovals.empty());
            EXPECT_EQ(g_staticCandidates.size(), 1U);
            continue;
        }
        EXPECT_EQ(kept("BAW123*"), c.stays) << c.fit;
        EXPECT_EQ(removed("BAW123*"), !c.stays) << c.fit;
        EXPECT_EQ(g_staticCandidates.size(), c.stays ? 0U : 1U);
    }
    // Through the whole check: the near neighbour with the more recent target
    // removes the static although the stand's own option still holds.
    clearRenewalState();
    g_stands[0].options = {option(1, 3, {18, 19, 20})};
    addStatic(1, "BAW123*", "BAW123", "", at(3, 18));
    addCandidate(3, 0, "DLH401");
    addCandidate(2, 1, "DLH400");
    lf_checkStaticStays(now(), g_staticAircraft[0]);
    EXPECT_TRUE(removed("BAW123*"));
    EXPECT_EQ(g_staticCandidates.size(), 2U);
}

// ---- A static without a rival: its stand's options --------------------------------

TEST_F(StaticStaysTest, TheStandsOptionsKeepTheStaticWithinTheFitReached) {
    standsInARow(1);
    struct Case {
        int nowSlot;
        int realFit;
        int softFit;
        StandOption option;
        bool stays;
    };
    StandOption otherModel = option(1, 3, {16});
    otherModel.model = "A321";
    StandOption outOfPlay = option(2, 3, {16});
    outOfPlay.refused = true;
    const Case cases[] = {
        {20, 4, -1, option(1, 3, {16}), true},
        {20, 3, -1, option(1, 3, {16}), false},
        {20, 1, 4, option(1, 3, {16}), true},    // the larger of the two passes
        {20, 60, -1, option(1, 3, {0}), true},   // at most 47: reaches slot 0 of today
        {20, 47, -1, option(1, 2, {47}), true},  // reaches back into yesterday
        {20, 4, -1, option(1, 2, {16}), false},  // yesterday's option, today's window
        {1, 3, -1, option(1, 2, {46}), true},    // 01..00 today, then 47 back over 2
        {1, 3, -1, option(1, 2, {44}), false},
        {0, 3, -1, option(1, 7, {46}), true},    // Monday looks at Sunday
        {20, 4, -1, otherModel, false},
        {20, 4, -1, outOfPlay, false},
    };
    for (const auto& c : cases) {
        clearRenewalState();
        setNow(c.nowSlot == 0 ? 1 : 3, c.nowSlot);
        g_realFitReached = c.realFit;
        g_softFitReached = c.softFit;
        g_stands[0].options = {c.option};
        addStatic(1, "DLH100*", "DLH100", "", now());
        lf_checkStaticStays(now(), g_staticAircraft[0]);
        EXPECT_EQ(kept("DLH100*"), c.stays) << c.nowSlot << " " << c.realFit << " " << c.softFit;
        EXPECT_EQ(removed("DLH100*"), !c.stays);
    }
}

TEST_F(StaticStaysTest, AStaticWhoseStandIsMissingIsRemoved) {
    standsInARow(1);
    addStatic(1, "DLH100*", "DLH100", "", now()).standNumber = 9;
    lf_checkStaticStays(now(), g_staticAircraft[0]);
    EXPECT_TRUE(removed("DLH100*"));
    ASSERT_EQ(g_staticRemovals.size(), 1U);
    EXPECT_EQ(g_staticRemovals[0].standNumber, 9);
}

// ---- Leaving statics ------------------------------------------------------------------

TEST_F(StaticStaysTest, AStaticWhoseFlightLeavesNextIsReMadeUnderItsDepartureCallsign) {
    standsInARow(1);
    StandOption o = option(1, 3, {14, 15, 16, 17, 18, 19, 20}, "G-EUPA", "BAW123");
    o.airline = "BAW";
    o.coupledCallsign = "BAW124";
    g_stands[0].options = {o};
    addStatic(1, "BAW123*", "BAW123", "BAW124", at(3, 14), "BAW", "A320").registration = "G-EUPA";
    lf_checkStaticStays(now(), g_staticAircraft[0]);
    ASSERT_TRUE(kept("BAW123*"));
    lf_markLeavingStatics(now());
    EXPECT_TRUE(g_keptStatics[0].leaves);
    lf_remakeLeavingStatics(now());
    EXPECT_TRUE(g_keptStatics.empty());
    ASSERT_EQ(g_staticRemovals.size(), 1U);
    EXPECT_EQ(g_staticRemovals[0].name, "BAW123*");
    EXPECT_EQ(g_staticRemovals[0].standNumber, 1);
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    const auto& c = g_staticCandidates[0];
    EXPECT_EQ(c.standNumber, 1);
    EXPECT_EQ(c.callsign, "BAW123");
    EXPECT_EQ(c.coupledCallsign, "BAW124");
    EXPECT_EQ(c.registration, "G-EUPA");
    EXPECT_EQ(c.airline, "BAW");
    EXPECT_EQ(c.model, "A320");
    EXPECT_FALSE(c.stays);  // placement names it BAW124*
    // Placed again it keeps its since: the fit is the age of slot 14 at 20.
    EXPECT_EQ(c.fitOffset, 6);
    EXPECT_EQ(lf_targetSlot(now(), c.fitOffset), at(3, 14));
}

TEST_F(StaticStaysTest, LeavingIsDecidedByTheNextHalfHour) {
    standsInARow(1);
    StandOption today = option(1, 3, {46, 47}, "", "BAW123");
    StandOption tomorrow = option(2, 4, {0}, "", "BAW999");  // same airline and model
    StandOption otherTomorrow = option(3, 4, {0});
    otherTomorrow.model = "B744";
    struct Case {
        int slot;
        std::vector<StandOption> options;
        bool leaves;
    };
    StandOption booked = option(1, 3, {20, 21}, "", "BAW123_");
    const Case cases[] = {
        {20, {option(1, 3, {20}, "", "BAW123")}, true},
        {20, {booked}, false},
        {47, {today, tomorrow}, false},
        {47, {today, otherTomorrow}, true},
        {47, {today}, true},
    };
    for (const auto& c : cases) {
        setNow(3, c.slot);
        g_keptStatics.clear();
        g_stands[0].options = c.options;
        KeptStatic k = keptAtStand1();
        g_keptStatics.push_back(k);
        lf_markLeavingStatics(now());
        EXPECT_EQ(g_keptStatics[0].leaves, c.leaves) << c.slot << " " << c.options.size();
    }
}

TEST_F(StaticStaysTest, OnlyTheAircraftsOwnOptionDecidesLeaving) {
    standsInARow(1);
    const ParkPosition& stand = g_stands[0];
    KeptStatic k = keptAtStand1();
    StandOption other = option(1, 3, {20}, "", "BAW123");
    other.airline = "BAW";
    StandOption yesterday = option(1, 2, {20}, "", "BAW123");
    StandOption outOfPlay = option(2, 3, {20}, "", "BAW123");
    outOfPlay.refused = true;
    StandOption anotherFlight = option(1, 3, {20}, "", "BAW125");
    for (const auto& o : {other, yesterday, outOfPlay, anotherFlight}) {
        EXPECT_FALSE(lf_optionLeavesNextSlot(now(), k, stand, o));
        EXPECT_FALSE(k.leaves);
    }
    EXPECT_TRUE(lf_optionLeavesNextSlot(now(), k, stand, option(1, 3, {20}, "", "BAW123")));
    EXPECT_TRUE(k.leaves);

    // Placed under its departure callsign already, or without one: never leaves.
    g_stands[0].options = {option(1, 3, {20}, "", "BAW123")};
    k.leaves = false;
    k.name = "BAW124*";
    g_keptStatics = {k};
    k.name = "BAW123*";
    k.coupledCallsign.clear();
    g_keptStatics.push_back(k);
    lf_markLeavingStatics(now());
    EXPECT_FALSE(g_keptStatics[0].leaves);
    EXPECT_FALSE(g_keptStatics[1].leaves);
}

// ---- Order of the kept statics ----------------------------------------------------

TEST_F(StaticStaysTest, KeptStaticsAreOrderedByAgeBackFromNowAcrossTheWeekend) {
    // Monday 05:00; since slots from Saturday to Monday, where the week rule
    // alone has no consistent order (Saturday < Sunday < Monday < Saturday).
    setNow(1, 10);
    const WeekSlot slots[] = {at(6, 40), at(1, 2), at(7, 10), at(1, 9), at(6, 47), at(7, 46), at(1, 0), at(7, 0)};
    for (int round = 0; round < 3; ++round) {
        g_keptStatics.clear();
        for (std::size_t i = 0; i < std::size(slots); ++i) {
            KeptStatic k;
            k.since = slots[(i * 3 + static_cast<std::size_t>(round)) % std::size(slots)];
            k.name = fmt::format("K{}", i);
            g_keptStatics.push_back(k);
        }
        lf_sortKeptStatics(now());
        std::vector<WeekSlot> order;
        for (const auto& k : g_keptStatics) order.push_back(k.since);
        EXPECT_EQ(order, (std::vector<WeekSlot>{at(1, 9), at(1, 2), at(1, 0), at(7, 46), at(7, 10), at(7, 0),
                                                at(6, 47), at(6, 40)}))
            << round;
    }
}

}  // namespace
}  // namespace skt
