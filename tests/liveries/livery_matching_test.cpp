// Matching: which title an aircraft gets at which step, for live and static
// aircraft, the random pick that never hands out special or refused titles,
// the summary, and a live aircraft dressed through the traffic hook.
#include "matching_fixture.h"

#include "shell/control_links.h"
#include "shell/program_services.h"
#include "shell/startup_hooks.h"
#include "traffic/traffic_links.h"

#include <gmock/gmock.h>

#include <set>

namespace skt::test {
namespace {

using ::testing::ElementsAre;

// One row of the matching table: what the aircraft brings, the depth setting, and the title and
// step expected for it. Steps are 1 registration, 2 airline and model, 3 airline and alternative
// model, 4 generic, 5 model alone, 6 category pick. The depth is not simply the highest step
// allowed: at depth 3 light aircraft and business jets can still end at 4, 5 or 6.
struct MatchCase {
    const char* name;
    const char* airline;
    const char* model;
    const char* registration;
    int depth;
    bool cargo;
    const char* title;  // "" none
    int step;           // 0 none
};

class LiveryMatchingTest : public MatchingTest {
protected:
    // The AIG list has to be served before process(), which takes the special mark and the code
    // PH-BXZ from it. The log is restarted afterwards, so that tests see matching lines without
    // those of the table building.
    void SetUp() override {
        MatchingTest::SetUp();
        serveAig(std::vector<FixtureItem>{{{"title", "KLM B738 special"}, {"reg", "PH-BXZ"}, {"special", "true"}}});
        process(installed());
        restartLog();
        g_LOG.current = true;
    }
    // The step from the counters' change.
    static int matchLive(FlightData& a) {
        // The matcher does not return its step, so the counters are copied and compared. Index i
        // belongs to step i + 1: a change at index 1 returns 2, no change returns 0.
        const auto before = g_matchesPerStep;
        gf_matchLiveAircraft(a);
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (g_matchesPerStep[i] != before[i]) return static_cast<int>(i) + 1;
        }
        return 0;
    }
    // The titles 400 random matches of a KLM B738 give, with "KLM B738 3" refused.
    static std::set<std::string_view> randomKlmB738WithoutLivery3() {
        // Logging is off to keep 400 matches out of the log. The random setting and the refused
        // title stay in force for the rest of the calling test.
        g_LOG.current = false;
        g_randomEnabled = true;
        g_failedLiveries.push_back("KLM B738 3");
        // The set holds views, not copies, so use it before the tables are emptied or rebuilt.
        std::set<std::string_view> seen;
        // With two or three usable titles, 400 draws make it practically certain that each turns
        // up, so the result can be compared as an exact set.
        for (int draw = 0; draw < 400; ++draw) {
            FlightData a = aircraft("KLM", "B738");
            gf_matchLiveAircraft(a);
            seen.insert(a.liveryTitle);
        }
        return seen;
    }
};

TEST_F(LiveryMatchingTest, TitleAndStepOfEachCase) {
    // The KLM B738 titles are in the order 2, 3, special, 1, as liveries without a code sort
    // first; with RANDOM off "KLM B738 2" is therefore the pick. PH-BXA outranks airline and
    // model: a DLH A321 with it gets a KLM B738. With D-ALCA, the airline known for the
    // registration, DLH, supplies the B744 that KLM does not have, still counted as step 2.
    const MatchCase cases[] = {
        {"registration first", "DLH", "A321", "PH-BXA", 4, false, "KLM B738 1", 1},
        {"registration without dash", "DLH", "A321", "PHBXA", 1, false, "KLM B738 1", 1},
        {"depth 1 without code", "KLM", "B738", "PH-XXX", 1, false, "", 0},
        {"airline and model, first not special", "KLM", "B738", "", 2, false, "KLM B738 2", 2},
        {"private airline takes the generic first", "PVT", "C172", "", 2, false, "Generic C172", 4},
        {"private without generic tries PVT", "PVT", "B744", "", 2, false, "", 0},
        {"cargo aircraft on pax liveries", "DLH", "A321", "", 2, true, "DLH A321", 2},
        {"cargo aircraft on cargo liveries", "DLH", "B744", "", 2, true, "DLH B744 cargo", 2},
        {"pax aircraft finds no cargo livery", "DLH", "B744", "", 4, false, "", 0},
        {"registration's airline when an operator is known", "KLM", "B744", "D-ALCA", 2, true, "DLH B744 cargo", 2},
        {"alternative model needs depth 3", "KLM", "A319", "", 2, false, "", 0},
        {"alternative model of the airline", "KLM", "A319", "", 3, false, "KLM A320", 3},
        {"heavy at depth 3 gets nothing", "DLH", "B738", "", 3, false, "", 0},
        {"generic at depth 4", "DLH", "B738", "", 4, false, "Generic B738", 4},
        {"light takes the generic at depth 3", "KLM", "C172", "", 3, false, "Generic C172", 4},
        {"buzjet by model alone", "KLM", "C25A", "", 3, false, "DLH C25A FSLTL_x", 5},
        {"model alone finds no cargo livery for cargo", "KLM", "C25A", "", 3, true, "", 0},
        {"light by category pick", "KLM", "PA28", "", 3, false, "Generic C172", 6},
        {"no airline: no airline lookups", "", "B738", "", 2, false, "", 0},
        {"special only by its registration", "DHK", "B738", "PH-BXZ", 2, false, "KLM B738 special", 1},
    };
    for (const MatchCase& c : cases) {
        // Puts the name of the row into a failure message, as the checks are the same for all
        // rows.
        SCOPED_TRACE(c.name);
        // The depth is a global setting, so each row sets its own.
        g_MATCHING_DEPTH.current = c.depth;
        // A fresh aircraft per row keeps a title from an earlier match out of the rows that expect
        // none.
        FlightData a = aircraft(c.airline, c.model, c.registration, c.cargo);
        EXPECT_EQ(matchLive(a), c.step);
        EXPECT_EQ(a.liveryTitle, c.title);
    }
    // The loop leaves the depth of its last row, 2, behind.
    g_MATCHING_DEPTH.current = 4;
    FlightData fsltl = aircraft("KLM", "C25A");
    gf_matchLiveAircraft(fsltl);
    EXPECT_TRUE(fsltl.fsltlLivery);
    // One line comes from the business jet row of the table, the other from the match just made;
    // the log was not restarted in between.
    EXPECT_THAT(logWith("=5= DLH C25A"), testing::SizeIs(2));
}

TEST_F(LiveryMatchingTest, OnlySpecialLiveryGivesNothingBelowTheRegistration) {
    // Without the emptying, process() would find the tables built by SetUp and skip the new list.
    gf_emptyLiveryTables();
    serveAig(std::vector<FixtureItem>{{{"title", "KLM E190"}, {"reg", "PH-EZA"}, {"special", "true"}}});
    process({livery("KLM", "E190", "KLM E190")});
    // PH-EZB is not a known code, and the one E190 of KLM is special, so the lower steps must not
    // hand it out. Its own registration, PH-EZA, does get it.
    FlightData other = aircraft("KLM", "E190", "PH-EZB");
    gf_matchLiveAircraft(other);
    EXPECT_TRUE(other.liveryTitle.empty());
    FlightData own = aircraft("KLM", "E190", "PH-EZA");
    gf_matchLiveAircraft(own);
    EXPECT_EQ(own.liveryTitle, "KLM E190");
}

TEST_F(LiveryMatchingTest, StaticAircraftTakeTheStandsCargoFlag) {
    // Matches of static aircraft must leave the counters for live traffic alone; they are compared
    // at the end.
    const auto counters = g_matchesPerStep;
    FlightData atCargoStand = aircraft("DLH", "B744");
    // The aircraft starts as a passenger one; the stand's flag, the last argument, replaces that
    // before the search, so the cargo livery is found.
    EXPECT_TRUE(gf_matchStaticAircraft(atCargoStand, "A12", true));
    EXPECT_EQ(atCargoStand.liveryTitle, "DLH B744 cargo");
    EXPECT_TRUE(atCargoStand.cargo);
    // The reverse: a cargo aircraft at a passenger stand loses its flag, and DLH has no passenger
    // B744. The flag stays changed although the match fails.
    FlightData atPaxStand = aircraft("DLH", "B744", "", true);
    EXPECT_FALSE(gf_matchStaticAircraft(atPaxStand, "B7", false));
    EXPECT_FALSE(atPaxStand.cargo);
    // Without an airline the registration's airline is still tried.
    FlightData noAirline = aircraft("", "B744", "D-ALCA");
    EXPECT_TRUE(gf_matchStaticAircraft(noAirline, "C3", true));
    EXPECT_EQ(noAirline.liveryTitle, "DLH B744 cargo");
    // Neither the airline XXX nor the model E190 is installed, so only the registration can supply
    // a title.
    FlightData byRegistration = aircraft("XXX", "E190", "PH-BXA");
    EXPECT_TRUE(gf_matchStaticAircraft(byRegistration, "D4", true));
    EXPECT_EQ(byRegistration.liveryTitle, "KLM B738 1");
    EXPECT_FALSE(byRegistration.cargo);  // a registration match keeps the aircraft's flag
    EXPECT_TRUE(gf_matchStaticAircraft(byRegistration, "D4", true));  // already dressed
    EXPECT_EQ(g_matchesPerStep, counters);
    EXPECT_FALSE(byRegistration.fsltlLivery);
    // The stand name is padded to 8 characters before the colon: "B7" is followed by six spaces.
    EXPECT_THAT(logWith("no livery match"), ElementsAre("B7      : " + shortDescription(atPaxStand.identCopy()) +
                                                        " no livery match ..."));
    // Exactly one line carries "=s=", that of the match by registration. The other static matches
    // write none, nor does the second call for the aircraft that already has its title.
    EXPECT_THAT(logWith("=s="), ElementsAre("          " + fullDescription(byRegistration.identCopy()) +
                                            " =s= KLM B738 1"));
}

TEST_F(LiveryMatchingTest, RefusedTitleIsSkippedNotTheLivery) {
    // "KLM B738 2" would be the first pick. With it refused the next title of the same list is
    // taken, still at step 2.
    g_failedLiveries.push_back("KLM B738 2");
    FlightData a = aircraft("KLM", "B738");
    EXPECT_EQ(matchLive(a), 2);
    EXPECT_EQ(a.liveryTitle, "KLM B738 3");
    // The refused title of a registration ends the match.
    g_failedLiveries.push_back("KLM B738 1");
    // "KLM B738 3" is still usable here, yet the match does not fall back to airline and model.
    // Static aircraft follow the same rule.
    FlightData byCode = aircraft("KLM", "B738", "PH-BXA");
    EXPECT_EQ(matchLive(byCode), 0);
    EXPECT_TRUE(byCode.liveryTitle.empty());
    FlightData atStand = aircraft("KLM", "B738", "PH-BXA");
    EXPECT_FALSE(gf_matchStaticAircraft(atStand, "A1", false));
    EXPECT_TRUE(atStand.liveryTitle.empty());
    // Every title refused or special: the next step is tried.
    g_failedLiveries.push_back("KLM B738 3");
    // Now 1, 2 and 3 are refused and the fourth KLM B738 is special. The generic livery of a B738
    // needs depth 4.
    g_MATCHING_DEPTH.current = 4;
    FlightData generic = aircraft("KLM", "B738");
    EXPECT_EQ(matchLive(generic), 4);
    EXPECT_EQ(generic.liveryTitle, "Generic B738");
}

TEST_F(LiveryMatchingTest, RandomPicksNeverSpecialOrRefusedBelowTheRegistration) {
    // Title 1 has a registration code but is not special, so it stays in the draw.
    EXPECT_EQ(randomKlmB738WithoutLivery3(), (std::set<std::string_view>{"KLM B738 1", "KLM B738 2"}));
}

// A list of mostly special liveries: five picks often miss, and the pick
// goes on among the titles that are neither special nor refused, in the
// list's order (RANDOM off: the first of them), through to the next step
// when none is left. Also for a list that is not one of the tables.
TEST_F(LiveryMatchingTest, MostlySpecialListsPickOnlyAmongTheUsableTitles) {
    // The new list holds 23 KLM E190 titles, 20 of them special. The names a00 to a19 sort before
    // b0 to b2, so the special ones also stand first. With b0 refused, two usable titles remain;
    // if the picks are equally likely, five in a row all miss with a chance of (21/23)^5, about 63
    // percent.
    gf_emptyLiveryTables();
    std::vector<FixtureItem> special;
    std::vector<LiveryData> liveries{livery("KLM", "E190", "KLM E190 b0"), livery("KLM", "E190", "KLM E190 b1"),
                                     livery("KLM", "E190", "KLM E190 b2"), livery("ZZZ", "E190", "Generic E190")};
    for (int k = 0; k < 20; ++k) {
        const std::string title = fmt::format("KLM E190 a{:02}", k);
        liveries.push_back(livery("KLM", "E190", title));
        // The special mark comes with the AIG entry, whose title must equal that of the installed
        // livery.
        special.push_back({{"title", title}, {"reg", fmt::format("PH-E{:02}", k)}, {"special", "true"}});
    }
    serveAig(special);
    process(liveries);
    g_LOG.current = false;
    g_failedLiveries.push_back("KLM E190 b0");
    // RANDOM is still off, so the first usable title in list order is b1: the a titles are special
    // and b0 is refused.
    FlightData first = aircraft("KLM", "E190");
    EXPECT_EQ(matchLive(first), 2);
    EXPECT_EQ(first.liveryTitle, "KLM E190 b1");
    g_randomEnabled = true;
    std::set<std::string_view> seen, seenOutside;
    // A copy of the KLM E190 titles: same contents, but a different object from the one in the
    // table. lf_pickRandomTitle must filter it just as well.
    const TitleViews outside = g_paxAirlineModelTitles.find("KLM")->second.find("E190")->second;
    for (int draw = 0; draw < 400; ++draw) {
        FlightData a = aircraft("KLM", "E190");
        // Step 2 at each draw shows that missed picks do not push the match on to a later step
        // while a usable title exists.
        EXPECT_EQ(matchLive(a), 2);
        seen.insert(a.liveryTitle);
        FlightData b = aircraft("KLM", "E190");
        lf_pickRandomTitle(b, outside);
        seenOutside.insert(b.liveryTitle);
    }
    EXPECT_EQ(seen, (std::set<std::string_view>{"KLM E190 b1", "KLM E190 b2"}));
    EXPECT_EQ(seenOutside, seen);
    // The last two usable titles go. Random picking is still on, but the generic list has one
    // title, so the result is fixed.
    g_failedLiveries.push_back("KLM E190 b1");
    g_failedLiveries.push_back("KLM E190 b2");
    g_MATCHING_DEPTH.current = 4;
    FlightData none = aircraft("KLM", "E190");
    EXPECT_EQ(matchLive(none), 4);
    EXPECT_EQ(none.liveryTitle, "Generic E190");
}

TEST_F(LiveryMatchingTest, RandomPicksNeverRefusedWhenNoSpecialLiveryExists) {
    // The tables again without the AIG list: "KLM B738 special" is an ordinary livery now.
    gf_emptyLiveryTables();
    // nullopt stands for no AIG list at all, the source of the special mark in this fixture.
    serveAig(std::nullopt);
    process(installed());
    // An assertion that stops the test: with a special livery present the expected set below would
    // be wrong.
    ASSERT_TRUE(g_specialLiveries.empty());
    EXPECT_EQ(randomKlmB738WithoutLivery3(), (std::set<std::string_view>{"KLM B738 1", "KLM B738 2", "KLM B738 special"}));
}

TEST_F(LiveryMatchingTest, SummaryText) {
    // The names come unsorted and with a duplicate; the summary must give them sorted and once
    // each.
    g_failedLiveryNames = {"B738 KLM", "A320 KLM", "B738 KLM"};
    g_failedLiveries = {"x", "y"};
    const auto counts = g_matchesPerStep;
    gf_writeMatchingSummary();
    // The title is 38 characters with its blanks, so 31 stars on either side give the 100 of the
    // closing line.
    std::vector<std::string> expected = {
        "",
        std::string(31, '*') + " live traffic livery matching summary " + std::string(31, '*'),
        "Matches at step: "};
    for (int step = 1; step <= 6; ++step) expected.push_back(fmt::format("  {}: {}", step, counts[step - 1]));
    expected.insert(expected.end(), {"", "Could not be created by MSFS:", "  A320 KLM", "  B738 KLM",
                                     std::string(100, '*'), ""});
    EXPECT_EQ(logLines(), expected);

    restartLog();
    // Only the refused titles are cleared; the names are still there. The part on refused liveries
    // must therefore depend on g_failedLiveries. Its heading, two names and blank line go, which
    // takes the 15 lines to 11.
    g_failedLiveries.clear();
    gf_writeMatchingSummary();
    EXPECT_EQ(logLines().size(), 11u);  // no part on refused liveries
}

TEST_F(LiveryMatchingTest, LiveAircraftGetsItsTitleThroughTheHook) {
    // gf_installProgramServices sets global links, so the four sets are saved first and put back
    // at the end for later tests. The check in between is an EXPECT, which lets the restoring run
    // even when the title is wrong.
    const TrafficLinks saved = gf_trafficLinks();
    const StartUpHooks savedHooks = gf_startUpHooks();
    const ControlLinks savedControls = gf_controlLinks();
    const auto savedServices = gf_runServices();
    gf_installProgramServices();
    LiveAircraft a;
    a.airline = "KLM";
    a.model = "B738";
    a.category = kCategoryLarge;
    a.id = 30001;
    // Goes through the traffic side's own entry, not gf_matchLiveAircraft, and so tests that the
    // installed links lead to the matcher.
    lf_matchLiveAircraft(a);
    EXPECT_EQ(a.liveryTitle, "KLM B738 2");
    gf_setTrafficLinks(saved);
    gf_setStartUpHooks(savedHooks);
    gf_setControlLinks(savedControls);
    gf_setRunServices(savedServices);
}

TEST_F(LiveryMatchingTest, ReservationOnceKeepsTheContents) {
    // The tables are already filled here, so the call must add room without dropping entries.
    // Capacities are lower bounds, as a vector may hold more than was asked for.
    const auto size = g_lightModels.size();
    gf_reserveMatchTables();
    EXPECT_GE(g_specialLiveries.capacity(), 4096u);
    EXPECT_GE(g_buzjetModels.capacity(), 128u);
    EXPECT_GE(g_rotorcraftModels.capacity(), 32u);
    EXPECT_GE(g_lightModels.capacity(), 64u);
    EXPECT_EQ(g_lightModels.size(), size);
    EXPECT_TRUE(g_matchTablesReserved);
}

}  // namespace
}  // namespace skt::test
