/*
 * Checks how flight plan files are written, reported and deleted. gf_createFlightPlanFolder points
 * g_flightPlanFolder at orig_dest below the application data folder, lf_writeFlightPlan puts one
 * small XML file per aircraft there, and gf_removeFlightPlanFolder deletes the folder with its
 * contents. The fixture redirects the application data folder into the test's own folder, because
 * the paths are globals that would otherwise carry over from test to test. The remaining tests
 * cover the log text for unmatched aircraft and the indenting of failed livery names.
 */
#include "settings/settings.h"
#include "traffic/flight_plans.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace skt {
namespace {

class FlightPlanTest : public test::TrafficTest {
protected:
    // The old path is saved before the redirect, because TearDown needs it to restore the global.
    void SetUp() override {
        TrafficTest::SetUp();
        savedAppData_ = g_appDataFolder;
        gf_setAppDataFolder(folder.path() / "Skytender");
    }
    // g_noMatchFound and the log setting are globals that NoMatchReport changes, so they are put
    // back here for whichever test runs next. The base class comes last, mirroring SetUp.
    void TearDown() override {
        gf_setAppDataFolder(savedAppData_);
        g_noMatchFound.clear();
        g_LOG.current = g_LOG.defaultValue;
        TrafficTest::TearDown();
    }
    // Sets just the fields the plan writer is tested on: the category chooses IFR or VFR, the two
    // codes go into the XML. The other fields keep their defaults.
    static FlightData aircraft(int category, std::string origin, std::string destination) {
        FlightData a;
        a.category = category;
        a.origin = std::move(origin);
        a.destination = std::move(destination);
        return a;
    }
    std::filesystem::path savedAppData_;
};

// The whole file as it must be on disk, with CRLF line ends. The test compares bytes, so a change
// of line ending or spacing in the writer shows up here.
std::string lf_expectedPlan(const char* type) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\"\r\n"
                       "<FlightPlan.FlightPlan>\r\n"
                       "<FPType>") +
           type +
           "</FPType>\r\n"
           "<DepartureID>EGLL</DepartureID>\r\n"
           "<DestinationID>KJFK</DestinationID>\r\n"
           "</FlightPlan.FlightPlan>\r\n"
           "</SimBase.Document>\r\n";
}

// Each category writes to the same path, so the comparison also shows that a new plan replaces the
// old text instead of being appended to it.
TEST_F(FlightPlanTest, PlanBytesForIfrAndVfr) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    EXPECT_EQ(g_flightPlanFolder, folder.path() / "Skytender" / "orig_dest");
    for (const int category : {kCategoryBuzjets, kCategoryLarge, kCategoryHeavy, kCategoryLight, kCategoryHighPerf,
                               kCategoryRotorcraft}) {
        // The id 4000000123 is above 2147483647, the largest signed 32-bit value, so a file name
        // built through a signed int would come out negative.
        const auto path = g_flightPlanFolder / lf_flightPlanPath(4000000123u);
        ASSERT_TRUE(lf_writeFlightPlan(path, aircraft(category, "EGLL", "KJFK")));
        // The range test works because Buzjets, Large and Heavy have the adjacent numbers 1, 2 and
        // 3. Light (0), HighPerf (4) and Rotorcraft (5) fall outside it and give VFR.
        const bool ifr = category >= kCategoryBuzjets && category <= kCategoryHeavy;
        EXPECT_EQ(test::readBytes(path), lf_expectedPlan(ifr ? "IFR" : "VFR")) << category;
    }
    EXPECT_EQ(lf_flightPlanPath(4000000123u), std::filesystem::path("4000000123.pln"));
}

TEST_F(FlightPlanTest, NoPlanForCodesThatCouldBreakTheXml) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    const auto path = g_flightPlanFolder / lf_flightPlanPath(7);
    // One case each for markup in a code, an ampersand, an empty code and a line break. Either end
    // of the route can cause the refusal.
    for (const auto& [origin, destination] : std::vector<std::pair<std::string, std::string>>{
             {"EGLL", "</DestinationID><x>"}, {"EG&L", "KJFK"}, {"", "KJFK"}, {"EGLL", "K\r\nJFK"}}) {
        EXPECT_FALSE(lf_writeFlightPlan(path, aircraft(kCategoryHeavy, origin, destination))) << origin << destination;
    }
    // The refusal has to come before the file is opened, otherwise an empty plan would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(logText().find("no flight plan for route EGLL->K??JFK"), std::string::npos);
}

// The parent folder doesn't exist and opening a file doesn't create it, so the writer has to
// report the failure through its result.
TEST_F(FlightPlanTest, UnopenableFileGivesFalse) {
    g_flightPlanFolder = folder.path() / "missing";
    EXPECT_FALSE(lf_writeFlightPlan(g_flightPlanFolder / "1.pln", aircraft(kCategoryHeavy, "EGLL", "KJFK")));
}

// The recursive delete touches only a folder inside the application data.
TEST_F(FlightPlanTest, FolderOutsideTheAppDataIsNotRemoved) {
    namespace fs = std::filesystem;
    // Plants a file in the folder under test. Its survival is the proof that nothing was deleted,
    // which the return value alone would not give.
    const auto keep = [&](const fs::path& where) {
        fs::create_directories(where);
        std::ofstream(where / "keep.txt") << "x";
        return where / "keep.txt";
    };
    const auto saved = fs::current_path();
    // The relative cases resolve against the current folder, so it is moved into the test's folder
    // first. It belongs to the whole process and is restored at the end; the loop uses EXPECT
    // because a failing ASSERT would return before that.
    fs::current_path(folder.path());
    struct Case {
        const char* name;
        fs::path appData, planFolder;
    };
    // A plan folder counts as inside only if it lies strictly below an absolute application data
    // folder. AppDataItself is equal, not below. UpAndOut begins with the right path but its ".."
    // leads to a sibling, so comparing the start of the text would not be enough.
    const Case cases[] = {
        {"NoAppDataFolder", {}, "orig_dest"},  // relative: the current folder's
        {"RelativeAppData", "Skytender", fs::path("Skytender") / "orig_dest"},
        {"Outside", folder.path() / "Skytender", folder.path() / "other"},
        {"AppDataItself", folder.path() / "Skytender", folder.path() / "Skytender"},
        {"UpAndOut", folder.path() / "Skytender", folder.path() / "Skytender" / ".." / "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gf_setAppDataFolder(c.appData);
        g_flightPlanFolder = c.planFolder;
        const auto file = keep(fs::absolute(c.planFolder));
        EXPECT_FALSE(gf_removeFlightPlanFolder());
        EXPECT_TRUE(fs::exists(file));
        EXPECT_NE(logText().find("gf_removeFlightPlanFolder: "), std::string::npos);
    }
    fs::current_path(saved);
}

// Covers the full cycle. The delete takes the plan folder and both files but leaves its parent, a
// second delete of the now absent folder still counts as success, and the folder can then be made
// again.
TEST_F(FlightPlanTest, FolderIsRemovedWithItsFilesAndCreatedAgain) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    ASSERT_TRUE(lf_writeFlightPlan(g_flightPlanFolder / "1.pln", aircraft(kCategoryHeavy, "EGLL", "KJFK")));
    ASSERT_TRUE(lf_writeFlightPlan(g_flightPlanFolder / "2.pln", aircraft(kCategoryLight, "EGLL", "KJFK")));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder));
    EXPECT_TRUE(std::filesystem::exists(g_appDataFolder));
    EXPECT_TRUE(gf_removeFlightPlanFolder());  // nothing to remove
    EXPECT_TRUE(gf_createFlightPlanFolder());
}

// The report depends on the log setting: with it off nothing is written. With it on the entries
// come out in alphabetical order, BAW before DLH, although they are listed here the other way
// round.
TEST_F(FlightPlanTest, NoMatchReport) {
    g_noMatchFound = {"DLH A320 D-AIZA", "BAW B744 G-CIVA"};
    g_LOG.current = false;
    gf_logNoMatchFound();
    EXPECT_EQ(logText().find("No match found"), std::string::npos);
    g_LOG.current = true;
    gf_logNoMatchFound();
    EXPECT_NE(logText().find("\r\n\r\nNo match found for: \r\nBAW B744 G-CIVA\r\nDLH A320 D-AIZA\r\n\r\n"),
              std::string::npos)
        << logText();
    // Reporting leaves the collected entries in place; emptying them is up to the caller.
    EXPECT_EQ(g_noMatchFound.size(), 2u);
}

TEST(FailedLiveryLinesTest, EachLineIndentedByTwo) {
    EXPECT_EQ(lf_failedLiveryLines({"A", "B c"}), (std::vector<std::string>{"  A", "  B c"}));
}

}  // namespace
}  // namespace skt
