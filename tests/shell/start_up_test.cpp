// The start-up sequence with its neighbours faked: the order of the calls
// into the liveries, airports and parking sides, the version check, the
// folders, the installation path, RealTraffic's marker, the controls, and the
// early ends (wrong folder, no installation path, a stop during the scans).
// The run it hands over to ends at its first wait for the simulator.
#include "common/display.h"
#include "common/message_lines.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "settings/settings_fixture.h"
#include "shell/final_exit.h"
#include "shell/program_services.h"
#include "shell/start_up.h"
#include "shell/startup_hooks.h"
#include "simlink/sim_connection.h"
#include "tests/shell/run_services_fake.h"
#include "traffic/injection_radius.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;

// Each test runs the real lf_startUpSKTD in a throwaway program folder. SetUp redirects the known
// folders, creates the controls and installs hooks that record calls. A test then writes a
// settings file if it needs one, starts up, and compares the recorded calls, the values saved on
// disk, the log, the window lines and the requested stops.
class StartUpTest : public test::RunFixture {
protected:
    void SetUp() override {
        // Settings are global objects that outlive a test, so they are reset here and again at the
        // end of TearDown; a value left by one test would otherwise steer the next.
        test::resetAllSettings();
        RunFixture::SetUp();
        gf_installWindowLines();
        gf_installStopDoor();
        // A requested exit is recorded as its reason and delay instead of being carried out, so a
        // test can check for it. An empty stops means that no exit was asked for.
        gf_setExitStarter([this](ExitReason reason, int delay) {
            std::lock_guard lock(mutex_);
            stops.emplace_back(reason, delay);
        });
        // The flag is global and decides whether gf_readDbase is called. Cleared here, it gives
        // every test a first start unless the test sets it itself.
        g_dbaseLoaded = false;
        g_rtOnThisPc = false;
        // The working directory belongs to the whole process, so it is saved before the change and
        // put back in TearDown.
        savedFolder_ = fs::current_path();
        program = folder.path() / "program";
        // The start-up accepts a folder as its own only when docs is there; without it, it ends
        // with error 41 before it writes anything.
        fs::create_directories(program / "docs");
        fs::create_directories(program / "input");
        // The start-up works relative to the current directory: output, airports and input are
        // expected below it, and it is saved as PROGRAM_INSTALL_PATH.
        fs::current_path(program);
        roaming = folder.path() / "Roaming";
        local = folder.path() / "Local";
        fs::create_directories(roaming);
        fs::create_directories(local);
        // Both known folders point into the test's own tree, so the user's real profile is neither
        // searched nor changed. The simulator's packages and RealTraffic's jar are looked for
        // below Roaming.
        gf_setKnownFolderForTesting(platform::kCsidlAppData, roaming);
        gf_setKnownFolderForTesting(platform::kCsidlLocalAppData, local);
        packages2020 = roaming / "Microsoft Flight Simulator" / "Packages";
        // This is the installation the start-up detects when no path is stored. The detected path
        // is the Packages folder itself, not its Community subfolder.
        fs::create_directories(packages2020 / "Community");
        fs::create_directories(packages2020 / "Official");
        // The controls must exist before the start-up runs, because it enables and disables them
        // and the tests read that state back through their handles.
        createControls();
#if !defined(_WIN32)
        // Outside Windows a headless window takes the place of the real one; it remembers the
        // topmost state that ControlGroupsAndWindowLayer reads back.
        platform::openHeadlessWindow();
#endif
        installHooks();
        // The run the start-up hands over to ends at its first wait.
        services->running = false;
        // This runs after each simulated sleep. With no simulator running, the close it sets on
        // the first sleep is what ends the wait; a test that starts up twice must clear
        // g_userClosed in between.
        afterSleep = [] { g_userClosed = true; };
    }
    void TearDown() override {
#if !defined(_WIN32)
        platform::closeHeadlessWindow();
#endif
        // A local object is enough to end the SimConnect thread, since the link's state lives
        // outside it. The order matters: stop, join, then reset, so that the reset never runs
        // beside a live thread.
        ProgramServices link;
        link.stopSimConnectThread();
        EXPECT_TRUE(link.joinSimConnectThread(std::chrono::seconds(10)));
        gf_resetSimConnectLink();
        // The hooks capture this fixture, so they are dropped before it is destroyed; a later call
        // would otherwise reach a dead object.
        gf_setStartUpHooks({});
        destroyControls();
        gf_setKnownFolderForTesting(platform::kCsidlAppData, {});
        gf_setKnownFolderForTesting(platform::kCsidlLocalAppData, {});
        // The process leaves the test's folder before the base class tears down, because Windows
        // does not delete a directory that is still a current directory.
        fs::current_path(savedFolder_);
        g_rtOnThisPc = false;
        g_dbaseLoaded = false;
        RunFixture::TearDown();
        gf_setErrorReportHooks({});
        test::resetAllSettings();
    }

    // The parameters are the program's own global objects, and here they get real controls in
    // three groups: check boxes, edit fields and buttons. No test looks at the positions and
    // sizes.
    void createControls() {
        host = platform::createControlHost();
        for (auto* p : gf_loadLists().checkBoxes) p->createControl(host, nullptr, 5);
        for (ParameterControl* p : edits()) p->createEditControl(host, nullptr, 217, 34, 0);
        for (ButtonParameter* b : {&g_Re_read, &g_Flush_static, &g_Unblock}) b->createControl(host, nullptr, 758, 90);
    }
    // Creation and clean-up share this list, so a field added here gets a handle in createControls
    // and loses it again in destroyControls.
    static std::vector<ParameterControl*> edits() {
        return {&g_LATERAL_RANGE, &g_AUTO_RANGE_ABOVE_HEIGHT, &g_MAX_LIVE,         &g_parking_percentage,
                &g_MAX_FIT_FL,    &g_ALL_INSTALL_PATH,        &g_DESTINATION,      &g_CALLSIGN_2_OBJECTID,
                &g_BLOCK_CALLSIGN, &g_AI_PACKAGE_ORDER,       &g_CUSTOM_MAX_PARK,  &g_MATCHING_DEPTH};
    }
    // Destroying the host leaves the handles in the global parameters pointing at controls that
    // are gone, so each one is set to null for the next test.
    void destroyControls() {
        platform::destroyControlHost(host);
        for (auto* p : gf_loadLists().checkBoxes) p->hwnd = nullptr;
        for (ParameterControl* p : edits()) p->hwnd = nullptr;
        for (ButtonParameter* b : {&g_Re_read, &g_Flush_static, &g_Unblock}) b->hwnd = nullptr;
    }

    // Appends one entry under the lock, so the order of calls is the order in which the hooks were
    // entered, whichever thread they ran on.
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        calls.push_back(std::move(what));
    }
    // Each fake notes its name, with its arguments where they matter, and those with a result
    // report success. The tests compare these texts exactly, so a changed wording here must be
    // changed there too.
    void installHooks() {
        StartUpHooks hooks;
        hooks.gf_readDbase = [this] { note("gf_readDbase"); return true; };
        hooks.gf_scanLiveries = [this](bool scan) {
            // The flag becomes part of the text: true is noted as "scan", false as "cache". The
            // note comes before onScanLiveries, so the call is listed even when that callback
            // requests a stop.
            note(scan ? "gf_scanLiveries scan" : "gf_scanLiveries cache");
            if (onScanLiveries) onScanLiveries();
        };
        hooks.gf_reserveMatchTables = [this] { note("gf_reserveMatchTables"); };
        hooks.gf_readAirportsDatabase = [this] { note("gf_readAirportsDatabase"); return true; };
        hooks.gf_scanAddonAirports = [this] { note("gf_scanAddonAirports"); };
        // Only LSZH is known. For any other code the empty result tells the start-up that there is
        // no such airport, and lf_setDestination must then not be called.
        hooks.gf_findAirport = [this](const std::string& code) -> std::optional<LatLon> {
            note("gf_findAirport " + code);
            if (code == "LSZH") return LatLon{47.4647, 8.5492};
            return std::nullopt;
        };
        hooks.lf_readMyParkAirports = [this] { note("lf_readMyParkAirports"); return true; };
        hooks.lf_setDestination = [this](const std::string& code, double lat, double lon) {
            // The coordinates are written in their shortest exact form, so 47.4647 and 8.5492
            // appear in the expected text just as gf_findAirport returned them.
            note(fmt::format("lf_setDestination {} {} {}", code, lat, lon));
        };
        gf_setStartUpHooks(std::move(hooks));
    }
    // Replaces the whole settings file. It has to be called before lf_startUpSKTD, which reads the
    // file; a test that skips it starts with the defaults.
    void writeParameters(const std::string& body) {
        test::writeBytes(g_parametersPath, "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }
    // Nothing is escaped, so name and value must not contain quotes, ampersands or angle brackets.
    // Backslashes in Windows paths are fine.
    static std::string element(const std::string& name, const std::string& value) {
        return "\t<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
    }
    // A settings file of this version with the liveries cache in place.
    void writeCurrentParameters(const std::string& more = {}) {
        // 10.9.3 is the program's own version, so the start-up sees no update and both scans stay
        // off. An older version here would switch them on again.
        writeParameters(element("PROGRAM_VERSION", "10.9.3") + element("SCAN_LIVERIES", "0") +
                        element("SCAN_AIRPORTS", "0") + more);
        fs::create_directories(program / "output");
        // SCAN_LIVERIES 0 holds only while this file exists; when it is missing, the start-up
        // turns the scan back on.
        test::writeBytes(program / "output" / "LiveriesScanned.xml", "<liveries/>");
    }
    // Reads the value from the file on disk, not from the parameter in memory, so it proves that
    // the value was saved. A file that does not load and a missing element both give "-".
    std::string stored(const std::string& key) {
        pugi::xml_document document;
        if (!gf_loadXmlFile(g_parametersPath, document)) return "-";
        const auto e = gf_findParameterElement(document, key);
        return e ? gf_attributeAsString(e, kValueAttribute) : "-";
    }
    bool logHas(const std::string& part) { return countLines(logLines(), part) > 0; }
    // Returns a copy and does not empty the list, so after a second start in the same test the
    // calls of both starts are in it.
    std::vector<std::string> takeCalls() {
        std::lock_guard lock(mutex_);
        return calls;
    }

    fs::path program, roaming, local, packages2020;
    platform::WindowHandle host = nullptr;
    std::vector<std::string> calls;
    std::vector<std::pair<ExitReason, int>> stops;
    // Optional, and tested before use, since calling an empty std::function throws. A test sets it
    // to make something happen in the middle of the liveries scan.
    std::function<void()> onScanLiveries;

private:
    // Guards both calls and stops, which the hooks and the exit starter may fill from another
    // thread.
    std::mutex mutex_;
    fs::path savedFolder_;
};

using Calls = std::vector<std::string>;

TEST_F(StartUpTest, NotRunFromItsFolderShowsOnlyError41) {
    // fs::remove deletes only an empty directory, which docs is here; a filled one would need
    // remove_all.
    fs::remove(program / "docs");
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error, "41: Skytender must be run from the Skytender folder!");
    // The folder check has to come before any writing: no settings file, no output folder and no
    // hook call may result from a start in the wrong place.
    EXPECT_FALSE(fs::exists(g_parametersPath));
    EXPECT_FALSE(fs::exists(program / "output"));
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(stops.empty());
}

// First start: defaults, the version without a version-update line, the
// folders, the detected path saved, the order of the neighbours' calls, and
// the run handed over.
TEST_F(StartUpTest, FirstStartRunsEveryStepInOrder) {
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error, "");
    EXPECT_EQ(stored("PROGRAM_VERSION"), "10.9.3");
    EXPECT_FALSE(logHas("This is a version update"));
    for (const char* f : {"output/info", "output/errors", "airports/learned/stock", "airports/learned/simaddon",
                          "airports/learned/thirdparty", "airports/my_simaddon", "airports/my_thirdparty",
                          "input/my_regcodes"}) {
        EXPECT_TRUE(fs::is_directory(program / f)) << f;
    }
    // Comparing as paths and not as text makes the result independent of which of the two Windows
    // separators was saved.
    EXPECT_EQ(gf_pathFromUtf8(stored("MSFS_INSTALL_PATH")), packages2020);
    EXPECT_EQ(gf_pathFromUtf8(g_ALL_INSTALL_PATH.value()), packages2020);
    EXPECT_EQ(gf_pathFromUtf8(stored("PROGRAM_INSTALL_PATH")), fs::current_path());
    EXPECT_TRUE(logHas("Steam packages:"));
    EXPECT_TRUE(logHas("RealTraffic not detected at this PC"));
    EXPECT_FALSE(g_rtOnThisPc);
    EXPECT_TRUE(fs::is_directory(g_appDataFolder / "orig_dest"));
    // The default file scans both.
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase", "gf_readAirportsDatabase", "gf_scanLiveries scan",
                                  "gf_scanAddonAirports", "lf_readMyParkAirports", "gf_reserveMatchTables"}));
    EXPECT_TRUE(g_dbaseLoaded);
    EXPECT_TRUE(stops.empty());  // the run ended at its wait for the simulator
}

TEST_F(StartUpTest, ControlGroupsAndWindowLayer) {
    writeCurrentParameters(element("AUTO_RANGE", "0") + element("ALWAYS_ON_TOP", "1") + element("MAX_FIT", "9") +
                           element("LATERAL_RANGE", "55") + element("BLOCK_CALLSIGN", "BAW1"));
    lf_startUpSKTD();
    // Asks the platform for the state of the control itself, so the test sees what the user would
    // see and not what a setting says.
    const auto enabled = [](const ParameterControl& p) { return platform::isControlEnabled(p.hwnd); };
    // The two range fields exclude each other: with AUTO_RANGE at 0 the lateral range can be
    // edited and the height for the automatic range cannot.
    EXPECT_TRUE(enabled(g_LATERAL_RANGE));          // AUTO_RANGE off
    EXPECT_FALSE(enabled(g_AUTO_RANGE_ABOVE_HEIGHT));
    EXPECT_TRUE(enabled(g_Unblock));                // a blocked callsign
    EXPECT_FALSE(enabled(g_CALLSIGN_2_OBJECTID));
    EXPECT_FALSE(enabled(g_LEARN_SOFT));
    EXPECT_FALSE(enabled(g_parking_percentage));
    EXPECT_EQ(g_parking_percentage.current.load(), 30);
    EXPECT_FALSE(enabled(g_MAX_FIT_FL));
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current.load(), 5.0F);  // 9 half hours
    EXPECT_FALSE(enabled(g_DESTINATION));
    EXPECT_FALSE(enabled(g_Flush_static));
    EXPECT_TRUE(enabled(g_Re_read));
    EXPECT_TRUE(enabled(g_ALL_INSTALL_PATH));
    EXPECT_TRUE(enabled(g_CALLSIGN_OBJECTIDS));  // MSFS 2020
    EXPECT_EQ(g_manualRange.load(), 55);
#if !defined(_WIN32)
    EXPECT_EQ(platform::headlessTopmost(), 1);
#endif
    // The two scan settings act differently at 0: gf_scanAddonAirports is not called at all, while
    // gf_scanLiveries is still called, but with false, to use its cache.
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase", "gf_readAirportsDatabase", "gf_scanLiveries cache",
                                  "lf_readMyParkAirports", "gf_reserveMatchTables"}));
}

TEST_F(StartUpTest, UpgradeTicksBothScansBeforeTheyRun) {
    // Both scans are stored as 0 and the version is older than 10.9.3. Since gf_scanAddonAirports
    // is skipped at 0, its call further down shows that the update changed the setting before the
    // scan was due.
    writeParameters(element("PROGRAM_VERSION", "10.8.0") + element("SCAN_LIVERIES", "0") +
                    element("SCAN_AIRPORTS", "0"));
    lf_startUpSKTD();
    EXPECT_TRUE(logHas("This is a version update from 10.8.0 -> 10.9.3"));
    EXPECT_EQ(stored("PROGRAM_VERSION"), "10.9.3");
    const auto c = takeCalls();
    EXPECT_NE(std::find(c.begin(), c.end(), "gf_scanLiveries scan"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "gf_scanAddonAirports"), c.end());
}

TEST_F(StartUpTest, GoneLiveriesCacheIsScannedAgain) {
    writeCurrentParameters();
    // Removing the cache is the only difference from an ordinary start, so the rescan can have no
    // other cause.
    fs::remove(program / "output" / "LiveriesScanned.xml");
    lf_startUpSKTD();
    EXPECT_EQ(countLines(logLines(), "is gone, rescan liveries"), 1);
    // The file held 0 before, so "true" shows that the rescan was also saved and not just applied
    // to this run.
    EXPECT_EQ(stored("SCAN_LIVERIES"), "true");
    const auto c = takeCalls();
    EXPECT_NE(std::find(c.begin(), c.end(), "gf_scanLiveries scan"), c.end());
}

TEST_F(StartUpTest, CommunitySuffixIsCutOnceAndSaved) {
    const std::string stripped = gf_pathToUtf8(packages2020);
    // The suffix is joined with a backslash on every platform, because the cut works on the text
    // of the setting and not on a parsed path.
    writeCurrentParameters(element("MSFS_INSTALL_PATH", stripped + "\\Community"));
    lf_startUpSKTD();
    EXPECT_EQ(stored("MSFS_INSTALL_PATH"), stripped);
    EXPECT_EQ(g_ALL_INSTALL_PATH.value(), stripped);
    EXPECT_FALSE(logHas("Steam packages:"));  // a stored path is not searched for

    // From here stripCommunitySuffix is called directly, without a start-up, to try the edges of
    // the comparison.
    StringParameter& path = g_MSFS_INSTALL_PATH;
    for (const auto& [value, after] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\MSFS", "C:\\MSFS"},
             {"D:\\Community", "D:"},
             {"D:\\community", "D:\\community"},  // exact case only
             {"D:\\Community\\", "D:\\Community\\"}}) {
        path.set(value);
        // The cut takes the backslash along: "D:\Community" has 12 characters, loses the last 10
        // and leaves "D:". With a trailing backslash the text no longer ends in the suffix and
        // stays whole.
        stripCommunitySuffix(path);
        EXPECT_EQ(path.value(), after) << value;
    }
}

// A restart neither reads the database again nor asks for a program update;
// RealTraffic's marker is looked for anew at every start.
TEST_F(StartUpTest, RestartReadsTheDatabaseOnceAndSeesRealTraffic) {
    writeCurrentParameters();
    fs::create_directories(roaming / "InsideSystems");
    // Three bytes that are no real archive are enough: the detection goes by the file being there,
    // not by what it contains.
    test::writeBytes(roaming / "InsideSystems" / "RealTraffic.jar", "jar");
    // The two flags are set by hand to the state a finished first start and a requested restart
    // would leave, so one call of lf_startUpSKTD is enough for this test.
    g_dbaseLoaded = true;
    g_restartPending = true;
    lf_startUpSKTD();
    EXPECT_TRUE(g_rtOnThisPc);
    EXPECT_TRUE(logHas("RealTraffic detected at this PC"));
    const auto c = takeCalls();
    EXPECT_EQ(std::find(c.begin(), c.end(), "gf_readDbase"), c.end());
}

TEST_F(StartUpTest, KnownDestinationIsAppliedAndAnUnknownOneIgnored) {
    writeCurrentParameters(element("DESTINATION", "LSZH"));
    lf_startUpSKTD();
    // The destination is looked up after the airports and parking data are read, and applied
    // before the match tables are reserved.
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase", "gf_readAirportsDatabase", "gf_scanLiveries cache",
                                  "lf_readMyParkAirports", "gf_findAirport LSZH",
                                  "lf_setDestination LSZH 47.4647 8.5492", "gf_reserveMatchTables"}));
}

TEST_F(StartUpTest, UnknownDestinationIsIgnored) {
    writeCurrentParameters(element("DESTINATION", "ZZZZ"));
    lf_startUpSKTD();
    // The lookup is still made, but nothing is set and the start-up goes on to its last step, so a
    // mistyped code does not block the program.
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase", "gf_readAirportsDatabase", "gf_scanLiveries cache",
                                  "lf_readMyParkAirports", "gf_findAirport ZZZZ", "gf_reserveMatchTables"}));
}

TEST_F(StartUpTest, NoInstallationPathEndsWithError150) {
    // The folder still holds Community and Official, so remove_all is needed. With no stored path
    // either, the detection has nothing to find.
    fs::remove_all(packages2020);
    writeCurrentParameters();
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error,
              "150: No install path detected, type full path to your Community folder above, and press Enter");
    // The path field has to stay enabled, because typing a path there is the user's only way on
    // from this error.
    EXPECT_TRUE(platform::isControlEnabled(g_ALL_INSTALL_PATH.hwnd));
    // The start-up ends after the database and before the airports, so nothing that depends on the
    // installation path has run.
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase"}));
    EXPECT_TRUE(stops.empty());  // the window waits for the user
}

// The user closes the window while the liveries are scanned: the start-up
// ends there, before the airports; closed before the counts: a stop follows.
TEST_F(StartUpTest, StopDuringTheScansEndsTheStartUp) {
    writeCurrentParameters();
    // The request comes from inside the scan hook. The start-up notices it once the hook returns,
    // so neither lf_readMyParkAirports nor gf_reserveMatchTables is called.
    onScanLiveries = [] { g_stopRequested = true; };
    lf_startUpSKTD();
    EXPECT_EQ(takeCalls(), (Calls{"gf_readDbase", "gf_readAirportsDatabase", "gf_scanLiveries cache"}));
    EXPECT_TRUE(stops.empty());
}

// A fresh program folder holds only docs (and the program): every folder
// the start-up needs is made with its parents, and the run is handed over.
TEST_F(StartUpTest, FreshProgramFolderGetsEveryFolderWithItsParents) {
    fs::remove(program / "input");
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error, "");
    for (const char* f : {"input/my_regcodes", "output/info", "airports/learned/stock", "airports/my_thirdparty"}) {
        EXPECT_TRUE(fs::is_directory(program / f)) << f;
    }
    const auto c = takeCalls();
    EXPECT_NE(std::find(c.begin(), c.end(), "gf_reserveMatchTables"), c.end());  // the runner started
    EXPECT_TRUE(stops.empty());
}

TEST_F(StartUpTest, FailedFolderCreationIsASystemError) {
    fs::remove(program / "input");
    // A plain file with the folder's name makes the creation of input/my_regcodes fail on every
    // platform, with no need to play with access rights.
    test::writeBytes(program / "input", "a file where a folder must be");
    writeCurrentParameters();
    lf_startUpSKTD();
    // The error line must name the function that failed and the failed operation. The two parts
    // are searched for separately, so the system's own wording around them may differ.
    EXPECT_NE(gf_windowLines().error.find("lf_startUpSKTD: "), std::string::npos) << gf_windowLines().error;
    EXPECT_NE(gf_windowLines().error.find("create_directory"), std::string::npos) << gf_windowLines().error;
    // An ASSERT, because the next line reads stops[0], which does not exist when no stop was
    // requested.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].first, ExitReason::SYSTEM_ERROR);
}

// A kill during a whole-file write leaves "<target>.tmpN" beside its target:
// the next start removes those and nothing else.
TEST_F(StartUpTest, TemporaryFilesOfInterruptedWritesAreRemoved) {
    writeCurrentParameters();
    fs::create_directories(program / "airports" / "learned" / "stock");
    // A subfolder with a space in its name, one level below thirdparty, checks that the clean-up
    // also descends into the folders of single packages.
    fs::create_directories(program / "airports" / "learned" / "thirdparty" / "Fly Co");
    // Numbers this process's own writes do not reach (its first write is "parameters.xml.tmp0").
    const std::vector<fs::path> left{g_appDataFolder / "parameters.xml.tmp900",
                                     program / "output" / "LiveriesScanned.xml.tmp17",
                                     program / "airports" / "my_park_airports.txt.tmp3",
                                     program / "airports" / "learned" / "stock" / "EGLL.xml.tmp2",
                                     program / "airports" / "learned" / "thirdparty" / "Fly Co" / "LSZH.xml.tmp9",
                                     program / "Callsign2ObjectId.txt.tmp5",
                                     program / "input" / "temp2.xml.tmp4"};
    // my_regcodes is the user's: the program writes nothing below input.
    const std::vector<fs::path> kept{program / "output" / "notes.tmp", program / "output" / "a.tmpx",
                                     program / "output" / ".tmp4", program / "output" / "LiveriesScanned.xml",
                                     program / "input" / "my_regcodes" / "my codes.txt.tmp1"};
    fs::create_directories(program / "input" / "my_regcodes");
    // A leftover is a target name followed by ".tmp" and digits. The kept files each miss one
    // condition: "notes.tmp" has no number, "a.tmpx" has a letter, ".tmp4" has no target name, one
    // is the finished cache, and one lies in the user's folder.
    for (const auto& path : left) test::writeBytes(path, "half a file");
    for (const auto& path : kept) test::writeBytes(path, "kept");
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error, "");
    for (const auto& path : left) {
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_TRUE(logHas(gf_pathToUtf8(path.filename()) + " removed, left by an interrupted write")) << path;
    }
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

// A kill between the two renames of the my_simaddon update: the next start
// puts the whole new package in place before the folders are made.
TEST_F(StartUpTest, AnInterruptedMySimaddonSwapIsFinishedFirst) {
    writeCurrentParameters();
    const fs::path airports = program / "airports";
    // With both .old and .new present and no my_simaddon, the first rename is done and the second
    // is not. That is the only state in which the new package is complete but not yet in place.
    fs::create_directories(airports / "my_simaddon.old");
    fs::create_directories(airports / "my_simaddon.new");
    test::writeBytes(airports / "my_simaddon.old" / "OLD.txt", "old");
    test::writeBytes(airports / "my_simaddon.new" / "NEW.txt", "new");
    lf_startUpSKTD();
    EXPECT_EQ(gf_windowLines().error, "");
    // Had the folders been made first, an empty my_simaddon would already stand where the new
    // package has to go.
    EXPECT_EQ(test::readBytes(airports / "my_simaddon" / "NEW.txt"), "new");
    EXPECT_FALSE(fs::exists(airports / "my_simaddon.old"));
    EXPECT_FALSE(fs::exists(airports / "my_simaddon.new"));
    EXPECT_EQ(g_mySimaddonCount.load(), 1);
}

// A restart asks the update server nothing about the program.
TEST_F(StartUpTest, ARestartSkipsTheProgramUpdate) {
    writeCurrentParameters();
    lf_startUpSKTD();
    EXPECT_EQ(countLines(logLines(), "program update skipped"), 1);  // asked at the first start

    // The first run's SimConnect thread is ended first: its late open answer
    // (the stand-in's 2024 name, the 2020 setting) would end the restart with 71.
    ProgramServices link;
    // Reset only after the join, as in TearDown, so the second start begins with a link that no
    // thread is using.
    link.stopSimConnectThread();
    ASSERT_TRUE(link.joinSimConnectThread(std::chrono::seconds(10)));
    gf_resetSimConnectLink();
    lf_closeLogFile();
    // Reopening starts the log afresh. Otherwise the line counted once above would still be found,
    // and the count of 0 at the end could not hold.
    lf_openLogFile(folder.path() / "Log.txt");
    gf_resetWindowLines();
    // The first run was ended by afterSleep setting this flag; left true, it would make the second
    // start look closed from the beginning.
    g_userClosed = false;
    g_restartPending = true;
    lf_startUpSKTD();
    // Without this check the count of 0 below would also pass if the second start had ended early
    // and logged nothing.
    EXPECT_TRUE(logHas("RealTraffic not detected at this PC"));  // the start-up ran
    EXPECT_EQ(countLines(logLines(), "program update skipped"), 0);
}

}  // namespace
}  // namespace skt
