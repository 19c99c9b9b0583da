#include "shell/edit_boxes.h"

#include "common/report.h"
#include "tests/shell/controls_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace skt {
namespace {

using test::ControlsTest;

class EditBoxTest : public ControlsTest {};

struct Commit {
    const char* name;
    ParameterControl* box;
    std::function<void()> before;  // state before the typing
    std::string typed;
    std::string message;                // the message line afterwards
    std::function<std::string()> value; // the setting's value afterwards
    std::string expected;               // ... which is this
    std::string key;                    // parameters.xml element checked
    std::optional<std::string> saved;   // its value afterwards; none: no element
    std::string box_text;               // the box's text afterwards
    std::vector<std::atomic<bool>*> raised;
    int paramsChanged = 0;
    std::string logLine;                // a line Log.txt must hold, when not empty
};

std::string lf_int(const IntParameter& p) { return std::to_string(p.current.load()); }

// Every edge case of the commits: the message, the value in memory and in
// parameters.xml, the box's text and the requests raised.
TEST_F(EditBoxTest, CommitsOverTheirEdgeCases) {
    const auto loaded = [] { g_airportFileLoaded = true; };
    const std::vector<Commit> commits = {
        {"range clamped to its maximum", &g_LATERAL_RANGE, nullptr, "150", "The new LATERAL_RANGE is 100",
         [] { return lf_int(g_LATERAL_RANGE); }, "100", "LATERAL_RANGE", "100", "100", {}, 1},
        {"range unchanged", &g_LATERAL_RANGE, [] { g_LATERAL_RANGE.set(100); }, "100",
         "Same LATERAL_RANGE value 100, no changes made", [] { return lf_int(g_LATERAL_RANGE); }, "100", "LATERAL_RANGE",
         "40", "100", {}, 0, "Same LATERAL_RANGE value 100, no changes made"},
        {"digits then letters", &g_AIRPORT_RANGE, nullptr, "12abc", "The new AIRPORT_RANGE is 12",
         [] { return lf_int(g_AIRPORT_RANGE); }, "12", "AIRPORT_RANGE", "12", "12"},
        {"white space, sign, clamped to the minimum", &g_AIRPORT_RANGE, nullptr, "  -5",
         "The new AIRPORT_RANGE is 8", [] { return lf_int(g_AIRPORT_RANGE); }, "8", "AIRPORT_RANGE", "8", "8"},
        {"no digits", &g_AIRPORT_RANGE, nullptr, "abc", "invalid input: abc", [] { return lf_int(g_AIRPORT_RANGE); }, "20",
         "AIRPORT_RANGE", "20", "20", {}, 0, "invalid input: abc"},
        {"out of the 32-bit range", &g_AIRPORT_RANGE, nullptr, "99999999999", "",
         [] { return lf_int(g_AIRPORT_RANGE); }, "20", "AIRPORT_RANGE", "20", "20", {}, 0,
         "===> procesTbInt exception stoi argument out of range, h=99999999999 "},
        {"empty MAX_LIVE is no limit again", &g_MAX_LIVE, [] { g_MAX_LIVE.set(25); }, "", "The new MAX_LIVE is -1",
         [] { return lf_int(g_MAX_LIVE); }, "-1", "MAX_LIVE", "-1", "-1", {&g_enforceMaxLiveRequested}},
        {"MAX_LIVE at a park airport", &g_MAX_LIVE, loaded, "25", "The new MAX_LIVE is 25",
         [] { return lf_int(g_MAX_LIVE); }, "25", "MAX_LIVE", "25", "25", {&g_enforceMaxLiveRequested}, 1},
        {"empty parking_percentage is 0, not saved", &g_parking_percentage, nullptr, "",
         "The new parking_percentage is 0", [] { return lf_int(g_parking_percentage); }, "0", "parking_percentage",
         std::nullopt, "0"},
        {"parking_percentage announces the renewal", &g_parking_percentage,
         [&] {
             loaded();
             g_secondsCounter = 29;
         },
         "45", "Skytender will respond in 1 second ...", [] { return lf_int(g_parking_percentage); }, "45",
         "parking_percentage", std::nullopt, "45", {&g_parkingRenewalRequested}, 1},
        {"max park with initial load only", &g_CUSTOM_MAX_PARK,
         [&] {
             loaded();
             g_INITIAL_LOAD_ONLY.current = true;
         },
         "100", "", [] { return lf_int(g_CUSTOM_MAX_PARK); }, "100", "CUSTOM_MAX_PARK", "100", "100", {}, 1},
        {"matching depth lowered", &g_MATCHING_DEPTH, nullptr, "2", "The new MATCHING_DEPTH is 2",
         [] { return lf_int(g_MATCHING_DEPTH); }, "2", "MATCHING_DEPTH", "2", "2"},
        {"matching depth raised", &g_MATCHING_DEPTH, [] { g_MATCHING_DEPTH.set(2); }, "3",
         "The new MATCHING_DEPTH is 3", [] { return lf_int(g_MATCHING_DEPTH); }, "3", "MATCHING_DEPTH", "3", "3",
         {&g_noMatchResetRequested}},
        {"max fit to half-hour slots", &g_MAX_FIT_FL, loaded, "3.3", "Skytender will respond in 15 seconds ...",
         [] { return lf_int(g_MAX_FIT); }, "6", "MAX_FIT", "6", "3.5", {&g_parkingRenewalRequested}, 1},
        {"max fit below its minimum", &g_MAX_FIT_FL, loaded, "0.2", "Skytender will respond in 15 seconds ...",
         [] { return lf_int(g_MAX_FIT); }, "0", "MAX_FIT", "0", "0.5", {&g_parkingRenewalRequested}, 1},
        {"max fit without a park-airport file", &g_MAX_FIT_FL, nullptr, "3.3", "", [] { return lf_int(g_MAX_FIT); }, "47",
         "MAX_FIT", "47", "3.3"},
        {"max fit not a number", &g_MAX_FIT_FL, loaded, "nan", "", [] { return lf_int(g_MAX_FIT); }, "47", "MAX_FIT", "47",
         "24", {}, 0, "procesTbFloat exception stof argument not finite, h=nan "},
        {"max fit no digits", &g_MAX_FIT_FL, loaded, "abc", "", [] { return lf_int(g_MAX_FIT); }, "47", "MAX_FIT", "47", "24",
         {}, 0, "procesTbFloat exception invalid stof argument, h=abc "},
        {"callsign too short", &g_BLOCK_CALLSIGN, nullptr, "ab1", "callsign \"ab1\" is not valid",
         [] { return g_BLOCK_CALLSIGN.value(); }, "", "BLOCK_CALLSIGN", "", "", {}, 0, "callsign \"ab1\" is not valid"},
        {"callsign blocked", &g_BLOCK_CALLSIGN, nullptr, "dlh4ab",
         "live aircraft with callsign \"DLH4AB\" will be blocked", [] { return g_BLOCK_CALLSIGN.value(); }, "DLH4AB",
         "BLOCK_CALLSIGN", "DLH4AB", "DLH4AB", {&g_blockRequested}},
        {"callsign already blocked", &g_BLOCK_CALLSIGN, [] { g_BLOCK_CALLSIGN.set("DLH4AB"); }, "dlh4ab",
         "callsign \"DLH4AB\" was already set ...", [] { return g_BLOCK_CALLSIGN.value(); }, "DLH4AB", "BLOCK_CALLSIGN", "",
         "DLH4AB"},
        {"empty callsign box unblocks", &g_BLOCK_CALLSIGN,
         [] {
             g_BLOCK_CALLSIGN.set("DLH4AB");
             g_BLOCK_CALLSIGN.save();
         },
         "", "no more blocking of live aircraft \"DLH4AB\"", [] { return g_BLOCK_CALLSIGN.value(); }, "",
         "BLOCK_CALLSIGN", "", "", {&g_blockRequested}},
        {"destination known", &g_DESTINATION, nullptr, "eddf", "New destination: EDDF",
         [] { return g_DESTINATION.value(); }, "EDDF", "DESTINATION", "EDDF", "EDDF", {&g_destinationRequested}, 0,
         "New destination: EDDF"},
        {"destination too short", &g_DESTINATION, nullptr, "EDD", "destination \"EDD\" is not valid",
         [] { return g_DESTINATION.value(); }, "", "DESTINATION", "", ""},
        {"destination unknown", &g_DESTINATION, [] { g_DESTINATION.set("EDDF"); }, "zzzz",
         "destination \"ZZZZ\" is unknown ...", [] { return g_DESTINATION.value(); }, "EDDF", "DESTINATION", "", "EDDF"},
        {"destination emptied, not saved", &g_DESTINATION,
         [] {
             g_DESTINATION.set("EDDF");
             g_DESTINATION.save();
         },
         "", "destination set to empty", [] { return g_DESTINATION.value(); }, "", "DESTINATION", "EDDF", ""},
        {"callsign lookup", &g_CALLSIGN_2_OBJECTID, nullptr, "baw12", "", [] { return g_CALLSIGN_2_OBJECTID.value(); }, "BAW12",
         "CALLSIGN_2_OBJECTID", std::nullopt, "BAW12", {&g_lookupRequested}},
    };
    for (const Commit& c : commits) {
        SCOPED_TRACE(c.name);
        test::resetAllSettings();
        std::filesystem::remove(g_parametersPath);
        std::filesystem::remove(gf_parametersBackupPath());
        lf_loadAllParameters();
        resetFlags();
        record = {};
        if (c.before) c.before();
        EXPECT_EQ(type(*c.box, c.typed), 0);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_EQ(saved(c.key), c.saved);
        EXPECT_EQ(shown(*c.box), c.box_text);
        EXPECT_EQ(raisedFlags(), c.raised);
        EXPECT_EQ(g_parkingParamsChanged.load(), c.paramsChanged != 0);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logHas(c.logLine)) << c.logLine;
        }
    }
}

TEST_F(EditBoxTest, NewValuesReachTheirUsers) {
    type(g_LATERAL_RANGE, "25");
    EXPECT_EQ(g_injectionRadiusNm.load(), 25.0);
    EXPECT_EQ(g_injectionRadiusM.load(), 25.0 * 1852);

    type(g_MAX_LIVE, "30");  // no park-airport file: the user's own limit
    EXPECT_EQ(g_userMaxLive.load(), 30);
    EXPECT_EQ(record.maxLiveEnforced, 0);  // not on this thread

    type(g_MAX_FIT_FL, "3.3");
    g_airportFileLoaded = true;
    type(g_MAX_FIT_FL, "3.3");
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current.load(), 3.5F);

    type(g_DESTINATION, "eddf");
    EXPECT_FALSE(platform::isControlEnabled(g_Re_read.hwnd));
    EXPECT_TRUE(record.destinations.empty());  // the park airport list belongs to the service thread

    // The service thread's next second serves both, once.
    lf_everySecond();
    EXPECT_EQ(record.maxLiveEnforced, 1);
    ASSERT_EQ(record.destinations.size(), 1u);
    EXPECT_EQ(record.destinations[0].first, "EDDF");
    EXPECT_DOUBLE_EQ(record.destinations[0].second.lat, 50.0333);
    lf_everySecond();
    EXPECT_EQ(record.maxLiveEnforced, 1);
    EXPECT_EQ(record.destinations.size(), 1u);
    EXPECT_FALSE(g_enforceMaxLiveRequested || g_destinationRequested);

    // A destination emptied before the service thread took it is withdrawn.
    g_DESTINATION.set(std::string());
    type(g_DESTINATION, "eddf");
    type(g_DESTINATION, "");
    EXPECT_TRUE(g_destinationRequested);
    lf_everySecond();
    EXPECT_EQ(record.destinations.size(), 1u);
    EXPECT_TRUE(platform::isControlEnabled(g_Re_read.hwnd));
}

TEST_F(EditBoxTest, TheStartUpsDestinationGoesToParkingAtOnce) {
    lf_setDestination("EDDF", 50.0, 8.5);
    EXPECT_EQ(g_DESTINATION.value(), "EDDF");
    EXPECT_EQ(saved("DESTINATION"), "EDDF");
    ASSERT_EQ(record.destinations.size(), 1u);
    EXPECT_FALSE(g_destinationRequested);
    EXPECT_TRUE(logHas("New destination: EDDF"));
}

TEST_F(EditBoxTest, OtherMessagesReachTheBoxAndEnterNever) {
    platform::enableControl(g_LATERAL_RANGE.hwnd, true);
    for (const char c : {'1', '2', '3'}) platform::sendControlMessage(g_LATERAL_RANGE.hwnd, platform::kCharMessage, c, 0);
    platform::sendControlMessage(g_LATERAL_RANGE.hwnd, platform::kCharMessage, platform::kBackspaceCharacter, 0);
    platform::sendControlMessage(g_LATERAL_RANGE.hwnd, platform::kCharMessage, '4', 0);
    EXPECT_EQ(shown(g_LATERAL_RANGE), "124");
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 40);  // nothing committed before Enter
    platform::sendControlMessage(g_LATERAL_RANGE.hwnd, platform::kCharMessage, platform::kEnterCharacter, 0);
    EXPECT_EQ(shown(g_LATERAL_RANGE), "100");  // Enter committed and never typed
}

TEST_F(EditBoxTest, AnErrorInACommitDoesNotLeaveTheProcedure) {
    ControlLinks links = gf_controlLinks();
    links.findAirport = [](const std::string&) -> std::optional<LatLon> { throw std::runtime_error("boom"); };
    gf_setControlLinks(links);
    gf_installWindowLines();  // the error line as the program shows it
    EXPECT_EQ(type(g_DESTINATION, "EDDF"), 0);
    gf_setErrorReportHooks({});
    EXPECT_EQ(errorLine(), "stringEditProc: boom");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].first, ExitReason::SYSTEM_ERROR);
}

// ---- The install path ----------------------------------------------------------------

class InstallPathTest : public ControlsTest {
protected:
    std::string pathText(const std::filesystem::path& p) const { return gf_pathToUtf8(p); }
    std::filesystem::path sim() const { return folder.path() / "sim"; }
};

TEST_F(InstallPathTest, CommunityFolderStoresTheFolderAboveIt) {
    const auto packages = sim() / "Community" / "Packages";  // "Community" earlier in the path too
    std::filesystem::create_directories(packages / "Community");
    type(g_ALL_INSTALL_PATH, pathText(packages / "Community"));
    EXPECT_EQ(g_MSFS_INSTALL_PATH.value(), pathText(packages));
    EXPECT_EQ(saved("MSFS_INSTALL_PATH"), pathText(packages));
    EXPECT_EQ(message(), "Community path found, Skytender will restart ...");
    EXPECT_TRUE(logHas("Community path found, Skytender will restart ..."));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(ExitReason::RESTART_IPP, 3));
}

TEST_F(InstallPathTest, PathsAndTheirOutcomes) {
    std::filesystem::create_directories(sim() / "Packages" / "Community");
    std::filesystem::create_directories(sim() / "Empty");
    std::filesystem::create_directories(sim() / "Files");
    test::writeBytes(sim() / "Files" / "Community", "a file, not a folder");
    struct Case {
        std::string typed;
        bool msfs2020;
        std::string message;
        std::string error;
        std::string stored2020, stored2024;
        bool restart;
    };
    const std::string packages = pathText(sim() / "Packages");
    const std::string missing = pathText(sim() / "Missing");
    const Case cases[] = {
        {packages, true, "Community path found, Skytender will restart ...", "", packages, "", true},
        {packages, false, "Community path found, Skytender will restart ...", "", "old", packages, true},
        {pathText(sim() / "Packages" / "Community") + "/", true, "Community path found, Skytender will restart ...",
         "", packages, "", true},
        {pathText(sim() / "Empty"), true, "This path exists but is not a path to Community ...", "", "old", "", false},
        {missing, true, "This install path does not exist: " + missing, "", "old", "", false},
        {pathText(sim() / "Files" / "Community"), true, "", "lf_newSimPath", "old", "", false},
        {"", true, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + (c.msfs2020 ? " 2020" : " 2024"));
        g_MSFS_2020.current = c.msfs2020;
        g_MSFS_INSTALL_PATH.setAndSave("old");
        g_MSFS_2024_INSTALL_PATH.setAndSave("");
        g_stopRequested = false;
        stops.clear();
        gf_showError("150: No install path detected");  // the start-up's error line
        type(g_ALL_INSTALL_PATH, c.typed);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(errorLine(), c.error);  // the start-up's error went; a path error shows without a stop
        EXPECT_EQ(saved("MSFS_INSTALL_PATH"), c.stored2020);
        EXPECT_EQ(saved("MSFS_2024_INSTALL_PATH"), c.stored2024);
        EXPECT_EQ(stops.size(), c.restart ? 1u : 0u);
    }
}

}  // namespace
}  // namespace skt
