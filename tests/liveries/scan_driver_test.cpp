// The liveries scan at start-up: the package order of the automatic mode,
// the manual folders and their errors, the priority rule, the sort, a stop
// in the middle, and the cache read that a later start takes.
#include "matching_fixture.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/scan_slots.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "liveries/cfg_reader.h"
#include "liveries/folder_walk.h"
#include "liveries/scan_reports.h"
#include "shell/control_links.h"
#include "shell/program_services.h"
#include "shell/run_services.h"
#include "shell/startup_hooks.h"
#include "support/livery_files.h"
#include "traffic/traffic_links.h"

#include <gmock/gmock.h>

#include <atomic>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Fixture for whole scans: it writes a small community tree below a simulator folder, points the
// install path to it and leaves the mode at its default, which is automatic. Manual tests switch
// that off and set the lfolder parameters instead.
class ScanDriverTest : public MatchingTest {
protected:
    void SetUp() override {
        MatchingTest::SetUp();
        gf_setMaxScanTasks(4);
        g_busyScanTasks = 0;
        fs::create_directories("output");
        tree = writeCommunityTree(folder() / "sim");
        g_MSFS_2020.current = true;
        g_MSFS_INSTALL_PATH.set(gf_pathToUtf8(folder() / "sim"));
        // Lines logged while the tree and the settings are prepared would otherwise be counted by
        // the tests that expect an exact list.
        restartLog();
    }
    // Puts back what resetState does not cover: the task bodies, the stop flag, the simulator
    // settings and the four folder parameters that these tests set. A stop flag left on would end
    // the next test's scan early.
    void TearDown() override {
        gf_setScanTaskBodiesForTesting({});
        g_stopRequested = false;
        g_MSFS_2020.current = g_MSFS_2020.defaultValue;
        g_MSFS_INSTALL_PATH.set(g_MSFS_INSTALL_PATH.defaultValue);
        for (StringParameter* p : {&g_lfolder0, &g_lfolder1, &g_lfolder2, &g_lfolder5}) p->set({});
        MatchingTest::TearDown();
    }
    // Reduces full paths to their last part, so that expected lists do not depend on where the
    // test folder lies.
    static std::vector<std::string> namesOf(const std::vector<std::string>& folders) {
        std::vector<std::string> names;
        for (const auto& folder : folders) names.push_back(gf_pathToUtf8(gf_pathFromUtf8(folder).filename()));
        return names;
    }
    static std::string utf8(const fs::path& path) { return gf_pathToUtf8(path); }
    CommunityTree tree;
};

TEST_F(ScanDriverTest, PackageOrderDecidesTheFolderOrder) {
    const std::string aig = "aig-aitraffic-oci-beta", fsltl = "fsltl-traffic-base",
                      jf = "justflight-aircraft-traffic-fleet", user = "user-aitraffic";
    const std::vector<std::vector<std::string>> expected = {
        {aig, fsltl, jf, user}, {aig, jf, fsltl, user}, {fsltl, aig, jf, user},
        {fsltl, jf, aig, user}, {jf, aig, fsltl, user}, {jf, fsltl, aig, user}};
    // Values 1 to 6 stand for the six orders of the three known packages, and the user's own
    // package comes last in each. For example, 4 gives fsltl, jf, aig, user. A value outside the
    // range, such as 7, leaves just the user's package, and an empty community path gives no
    // folders.
    for (int order = 1; order <= 6; ++order) {
        SCOPED_TRACE(order);
        EXPECT_EQ(namesOf(lf_automaticFolders(tree.community, order)), expected[static_cast<std::size_t>(order - 1)]);
    }
    EXPECT_EQ(namesOf(lf_automaticFolders(tree.community, 7)), std::vector<std::string>{user});
    EXPECT_THAT(logWith("Automatic AIG"), Contains("Automatic AIG scan found folder: \"" + utf8(tree.aig) + "\""));
    EXPECT_THAT(lf_automaticFolders({}, 1), IsEmpty());
}

// Runs the two ways to fill the tables one after the other: true scans the folders and writes the
// cache, false reads that cache. Both must lead to the same livery count and the same title for
// PH-BXA.
TEST_F(ScanDriverTest, AutomaticScanBuildsTheTablesAndTheCacheThenACacheReadDoesToo) {
    g_SCAN_LIVERIES.current = true;
    gf_scanLiveries(true);
    // The scan request is used up and the change is saved to parameters.xml, so that a later start
    // does not scan again because of it.
    EXPECT_FALSE(g_SCAN_LIVERIES.current.load());
    EXPECT_NE(readBytes("parameters.xml").find("SCAN_LIVERIES"), std::string::npos);
    EXPECT_TRUE(fs::exists(g_liveriesScannedPath));
    EXPECT_TRUE(g_liveriesProcessed.load());
    // Processing moves the result into the lookup tables and leaves the raw list empty, so titles
    // have to be looked up there.
    EXPECT_THAT(g_liveries, IsEmpty());
    EXPECT_EQ(lf_findLiveryByTitle("AIG B738 KLM"), "AIG B738 KLM");
    EXPECT_EQ(lf_findLiveryByTitle("FSLTL B744 DHK"), "FSLTL B744 DHK");
    EXPECT_TRUE(lf_findLiveryByTitle("Decoy B738 KLM").empty());
    EXPECT_EQ(g_regcodeTitles.at("PH-BXA"), "AIG B738 KLM");
    const auto lines = logLines();
    EXPECT_THAT(lines, Contains("++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"));
    EXPECT_THAT(lines, Contains("-------------------------- liveries scan ends   --------------------------------"));
    EXPECT_THAT(logWith("in total"), testing::SizeIs(1));
    EXPECT_THAT(lines, Contains("Processing scanned liveries"));
    const auto count = g_liveryCount.load();

    // Without emptying the tables the following checks would pass on what the scan had left, even
    // if the cache read delivered nothing.
    gf_emptyLiveryTables();
    restartLog();
    gf_scanLiveries(false);
    EXPECT_THAT(logLines(), Contains("++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++"));
    // Neither a folder result nor a message about titles never to be used may appear: the cache
    // was written after those titles were taken out.
    EXPECT_THAT(logWith("found in"), IsEmpty());
    EXPECT_THAT(logWith("don't use"), IsEmpty());
    EXPECT_EQ(g_liveryCount.load(), count);
    EXPECT_EQ(g_regcodeTitles.at("PH-BXA"), "AIG B738 KLM");
    FlightData a = aircraft("KLM", "B738", "PH-BXA");
    gf_matchLiveAircraft(a);
    EXPECT_EQ(a.liveryTitle, "AIG B738 KLM");
}

// Folders are taken in the order of their keys 0, 1, 2 and 5, and the unset keys between them
// cause no message. A missing folder and a path that leads to a file are each logged and passed
// over, without ending the scan, so 1 and 1 make 2 in total.
TEST_F(ScanDriverTest, ManualModeScansTheFoldersInKeyOrder) {
    g_LIG_AUTOMATIC.current = false;
    g_lfolder0.set(utf8(tree.fsltl));
    g_lfolder1.set(utf8(folder() / "missing"));
    g_lfolder2.set(utf8(tree.community / "fsltl-traffic-base" / "SimObjects" / "Airplanes" / "FSLTL_B744" / "aircraft.cfg"));
    g_lfolder5.set(utf8(tree.jf));
    gf_scanLiveries(true);
    EXPECT_THAT(logWith("skipped!"), ElementsAre(utf8(folder() / "missing") + " does not exist, skipped!",
                                                g_lfolder2.value() + " is not a folder name, skipped!"));
    EXPECT_THAT(logWith("found in"), ElementsAre("1 liverie found in " + utf8(tree.fsltl),
                                                "1 liverie found in " + utf8(tree.jf)));
    EXPECT_THAT(logWith("in total"), ElementsAre("2 in total"));
    EXPECT_THAT(logLines(), Contains("++++++++++++++++++++++++ liveries scan manual starts ++++++++++++++++++++++++++++++++"));
}

TEST_F(ScanDriverTest, ManualModeWithoutFoldersIsError48AndAnEmptyScan53) {
    g_LIG_AUTOMATIC.current = false;
    // Placeholder content shows how far each error gets. Error 48 comes before the old cache is
    // touched, whereas the empty scan that ends in error 53 has already removed it.
    writeBytes(g_liveriesScannedPath, "kept");
    try {
        gf_scanLiveries(true);
        FAIL() << "no error";
    } catch (const UserErrorException& error) {
        EXPECT_STREQ(error.what(),
                     "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
    }
    EXPECT_EQ(readBytes(g_liveriesScannedPath), "kept");  // nothing touched

    fs::create_directories(folder() / "empty");
    g_lfolder0.set(utf8(folder() / "empty"));
    // A stale count, so that the 0 expected after error 53 proves that the scan resets it.
    g_liveryCount = 5;
    try {
        gf_scanLiveries(true);
        FAIL() << "no error";
    } catch (const UserErrorException& error) {
        EXPECT_STREQ(error.what(), "53: no liveries found");
    }
    EXPECT_EQ(g_liveryCount.load(), 0);
    EXPECT_THAT(logWith("No liveries"), ElementsAre("No liveries found in " + utf8(folder() / "empty")));
    EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
    EXPECT_FALSE(g_liveriesProcessed.load());
}

TEST_F(ScanDriverTest, StopDuringTheFirstFolderEndsTheScanWithoutResults) {
    g_LIG_AUTOMATIC.current = false;
    g_lfolder0.set(utf8(tree.aig));
    g_lfolder1.set(utf8(tree.fsltl));
    g_lfolder2.set(utf8(tree.jf));
    // The replaced body raises the stop flag from inside the first file's task and then does the
    // normal search. The scan thus notices the stop while a folder is in progress, with two more
    // still waiting.
    gf_setScanTaskBodiesForTesting({[](const fs::path& path, int priority) {
                                        g_stopRequested = true;
                                        return lf_searchLiveriesinFile(path, priority);
                                    },
                                    {}});
    g_SCAN_LIVERIES.current = true;
    gf_scanLiveries(true);
    // The folder in progress is still reported, but fsltl and jf are not begun. The number in
    // front is left open, since it depends on how far the parallel tasks had come when the flag
    // was raised.
    EXPECT_THAT(logWith("found in"), ElementsAre(testing::EndsWith("found in " + utf8(tree.aig))));
    EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
    EXPECT_FALSE(g_liveriesProcessed.load());
    EXPECT_THAT(g_liveryIndex, IsEmpty());
    // The request is cleared after a stopped scan as well, not just after a complete one.
    EXPECT_FALSE(g_SCAN_LIVERIES.current.load());
}

// A stopped scan leaves through another path than a finished one, and its partial collections must
// not reach the next scan. Left-over sections or titles would show as "already exists" lines, as a
// count other than 1, or as entries missing from the cache.
TEST_F(ScanDriverTest, ScanAfterAStoppedScanStartsFromNothing) {
    // A don't-use title of the user's, read before each scan.
    writeBytes(g_myRegcodesFolder / "never.txt", "AIG A320 DLH\r\n");
    g_LIG_AUTOMATIC.current = false;
    g_lfolder0.set(utf8(tree.aig));
    g_lfolder1.set(utf8(tree.fsltl));
    gf_setScanTaskBodiesForTesting({[](const fs::path& path, int priority) {
                                        g_stopRequested = true;
                                        return lf_searchLiveriesinFile(path, priority);
                                    },
                                    {}});
    gf_scanLiveries(true);
    ASSERT_FALSE(fs::exists(g_liveriesScannedPath));

    // The restart scans again.
    gf_setScanTaskBodiesForTesting({});
    g_stopRequested = false;
    restartLog();
    gf_scanLiveries(true);
    EXPECT_THAT(g_incompleteSections.snapshot(), IsEmpty());
    EXPECT_THAT(logWith("already exists"), IsEmpty());
    EXPECT_THAT(logWith("don't use title"), ElementsAre("1 don't use title read from files in " +
                                                        utf8(g_myRegcodesFolder)));
    EXPECT_THAT(g_dontUseTitles, IsEmpty());
    const std::string cache = readBytes(g_liveriesScannedPath);
    for (const char* title : {"AIG B738 KLM", "AIG B738 DLH", "AIG B738 generic", "FSLTL B744 DHK"}) {
        EXPECT_NE(cache.find(std::string("title=\"") + title + "\""), std::string::npos) << title;
        EXPECT_EQ(lf_findLiveryByTitle(title), title);
    }
    EXPECT_EQ(cache.find("AIG A320 DLH"), std::string::npos);  // never to be used
    EXPECT_TRUE(lf_findLiveryByTitle("AIG A320 DLH").empty());
}

// Each source blocks one title: the AIG entry has no codes and the user's line has none either.
// Both are absent from the cache, while AIG B738 KLM shows that the other liveries are kept.
TEST_F(ScanDriverTest, DontUseTitlesOfBothSourcesAreReadBeforeTheScan) {
    serveAig(std::vector<FixtureItem>{{{"title", "AIG B738 DLH"}}});  // no codes: never to be used
    writeBytes(g_myRegcodesFolder / "never.txt", "FSLTL B744 DHK\r\n");
    gf_scanLiveries(true);
    const std::string cache = readBytes(g_liveriesScannedPath);
    EXPECT_EQ(cache.find("AIG B738 DLH"), std::string::npos);
    EXPECT_EQ(cache.find("FSLTL B744 DHK"), std::string::npos);
    EXPECT_NE(cache.find("AIG B738 KLM"), std::string::npos);
    EXPECT_TRUE(lf_findLiveryByTitle("AIG B738 DLH").empty());
    EXPECT_THAT(g_dontUseTitles, IsEmpty());  // emptied with the other working collections
}

TEST_F(ScanDriverTest, DatabaseCorrectsTheScanBeforeThePriorityRule) {
    // PH-BXA is KLM's B738 in the database: the second folder's DLH E190
    // with that code is a KLM B738, which the first folder has already.
    const fs::path extra = folder() / "extra";
    // Two liveries in the same E190 folder: the one with PH-BXA is corrected to KLM and B738,
    // while the one without a registration gives the database nothing to look up and stays DLH
    // E190.
    writeCfg(extra / "SimObjects" / "Airplanes" / "X_E190" / "aircraft.cfg",
             {"E190", std::nullopt,
              {{"Extra corrected", "DLH", "PH-BXA", std::nullopt, {}, {}},
               {"Extra kept", "DLH", std::nullopt, std::nullopt, {}, {}}}});
    g_LIG_AUTOMATIC.current = false;
    g_lfolder0.set(utf8(tree.aig));
    g_lfolder1.set(utf8(extra));
    fs::create_directories(g_outputInfoFolder);  // as the start-up makes it
    gf_scanLiveries(true);
    std::string cache = readBytes(g_liveriesScannedPath);
    EXPECT_NE(cache.find("<liv airl=\"KLM\" type=\"B738\" title=\"Extra corrected\" atcid=\"PH-BXA\""),
              std::string::npos);
    EXPECT_NE(cache.find("<liv airl=\"DLH\" type=\"E190\" title=\"Extra kept\""), std::string::npos);
    const auto conversions = readLines(g_airlineModelConversionsPath);
    EXPECT_THAT(conversions, Contains(HasSubstr(" PH-BXA airl DLH => KLM")));
    EXPECT_THAT(conversions, Contains(HasSubstr(" PH-BXA model E190 => B738")));

    // With the rule on, the corrected livery is a KLM B738 of priority 2 and yields to AIG B738
    // KLM of priority 1. Were the rule applied before the correction, it would still count as DLH
    // E190 and survive, just as Extra kept does.
    g_LIG_PRIORITIZE.current = true;
    gf_scanLiveries(true);
    cache = readBytes(g_liveriesScannedPath);
    EXPECT_EQ(cache.find("Extra corrected"), std::string::npos);
    EXPECT_NE(cache.find("Extra kept"), std::string::npos);
    EXPECT_NE(cache.find("AIG B738 KLM"), std::string::npos);
}

TEST_F(ScanDriverTest, RebuildAfterTheTickDuringStartUpUsesTheNewScan) {
    const TrafficLinks savedTraffic = gf_trafficLinks();
    const StartUpHooks savedHooks = gf_startUpHooks();
    const ControlLinks savedControls = gf_controlLinks();
    const auto savedServices = gf_runServices();
    // This replaces links that are shared by the whole process, so the four sets saved above are
    // put back at the end of the test.
    gf_installProgramServices();
    g_LIG_AUTOMATIC.current = false;
    g_lfolder0.set(utf8(tree.fsltl));
    gf_scanLiveries(true);
    ASSERT_EQ(lf_findLiveryByTitle("FSLTL B744 DHK"), "FSLTL B744 DHK");

    // The user swaps the package's aircraft and ticks the box while the
    // program starts; the restart scans.
    fs::remove_all(tree.fsltl / "SimObjects");
    writeCfg(tree.fsltl / "SimObjects" / "Airplanes" / "FSLTL_E190" / "aircraft.cfg",
             {"E190", std::nullopt, {{"FSLTL E190 KLM", "KLM", std::nullopt, std::nullopt, {}, {}}}});
    // Clears the mark that the first scan's processing has set. With the mark still standing, the
    // new list could be skipped as already done and the tables would keep FSLTL B744 DHK, whose
    // files no longer exist.
    lf_clearLiveriesProcessed();
    restartLog();
    gf_scanLiveries(true);
    EXPECT_THAT(logWith("skipped; already done"), IsEmpty());
    EXPECT_EQ(lf_findLiveryByTitle("FSLTL E190 KLM"), "FSLTL E190 KLM");
    EXPECT_TRUE(lf_findLiveryByTitle("FSLTL B744 DHK").empty());
    // A count of 1 shows that the new scan replaces the old liveries and does not add to them.
    EXPECT_EQ(g_liveryCount.load(), 1);
    FlightData a = aircraft("KLM", "E190");
    gf_matchLiveAircraft(a);
    EXPECT_EQ(a.liveryTitle, "FSLTL E190 KLM");
    gf_setTrafficLinks(savedTraffic);
    gf_setStartUpHooks(savedHooks);
    gf_setControlLinks(savedControls);
    gf_setRunServices(savedServices);
}

// The rule works per pair of airline and model and keeps every livery of the lowest priority
// number found for it. KLM B738 has 1, so k1 and k1b stay and k3 goes; DLH B738 starts at 2, so d3
// goes; e3 stays because no earlier folder has a KLM E190. The order of the list is kept.
TEST_F(ScanDriverTest, PriorityRuleKeepsTheEarliestFolderOfEachAirlineAndModel) {
    std::vector<LiveryData> list = {livery("KLM", "B738", "k1", {}, false, 1), livery("KLM", "B738", "k1b", {}, false, 1),
                                    livery("KLM", "B738", "k3", {}, false, 3), livery("KLM", "E190", "e3", {}, false, 3),
                                    livery("DLH", "B738", "d2", {}, false, 2), livery("DLH", "B738", "d3", {}, false, 3)};
    lf_applyPriorityRule(list);
    std::vector<std::string> titles;
    for (const auto& l : list) titles.push_back(l.title);
    EXPECT_THAT(titles, ElementsAre("k1", "k1b", "e3", "d2"));
}

// Within KLM B738 the registration code decides before the title, so c without a code comes before
// a and b, and at equal titles the entry without cargo comes first. The two entries for a that
// differ just in priority, 1 and 4, become one, but a cargo entry is no duplicate of a passenger
// one.
TEST_F(ScanDriverTest, SortOrdersTiesAndDropsDuplicatesOfAnyPriority) {
    std::vector<LiveryData> list = {livery("KLM", "B738", "b", "PH-B"), livery("DLH", "A320", "x"),
                                    livery("KLM", "B738", "a", "PH-B", true), livery("KLM", "B738", "c"),
                                    livery("KLM", "B738", "a", "PH-B", false, 1), livery("KLM", "B738", "a", "PH-B", false, 4)};
    lf_sortAndRemoveDuplicates(list);
    std::vector<std::string> keys;
    for (const auto& l : list) keys.push_back(l.airline + l.title + l.regcode + (l.cargo ? "c" : ""));
    EXPECT_THAT(keys, ElementsAre("DLHx", "KLMc", "KLMaPH-B", "KLMaPH-Bc", "KLMbPH-B"));
}

TEST_F(ScanDriverTest, PrioritizedManualScanSaysSo) {
    g_LIG_AUTOMATIC.current = false;
    g_LIG_PRIORITIZE.current = true;
    g_lfolder0.set(utf8(tree.aig));
    g_lfolder1.set(utf8(tree.community));  // the same liveries again, at priority 2
    gf_scanLiveries(true);
    // Every livery of the second folder with an airline and model of the first is gone.
    EXPECT_EQ(g_liveryIndex.at("KLM").at("B738").size(), 1u);
    EXPECT_TRUE(lf_findLiveryByTitle("FSLTL B744 DHK").size() > 0);
}

}  // namespace
}  // namespace skt::test
