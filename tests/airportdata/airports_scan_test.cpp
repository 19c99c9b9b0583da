// The add-on airports scan driver and the TBLO pass on fixture trees.
#include "scan_fixture.h"

#include "airportdata/airports_scan.h"
#include "airportdata/tblo_pass.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "support/directory_links.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::AirportScanTest;
using namespace skt::test;

// Runs scans inside the fixture's folder, with its "sim" subfolder in the role of the simulator's
// package folder. Tests change the task limit and the stop flag, which are globals, so TearDown
// puts both back before the base class cleans up.
class AirportsScanTest : public AirportScanTest {
protected:
    void SetUp() override {
        AirportScanTest::SetUp();
        savedMaxTasks_ = g_maxScanTasks;
        // The lambda holds this, so it may be called only while the fixture object lives.
        g_airportLinks.simPackagePath = [this](std::string_view relative) { return at("sim") / relative; };
    }
    void TearDown() override {
        g_maxScanTasks = savedMaxTasks_;
        // A stop request left set would keep the scans of later tests from starting tasks.
        g_stopRequested = false;
        AirportScanTest::TearDown();
    }
    std::vector<std::string> scanLogFile() const { return readLines(at("output/info/AirportsScanLog.txt")); }

private:
    int savedMaxTasks_ = 1;
};

// A park file with parameters but no stands, enough for the TBLO pass tests, which vary nothing
// but the parameters.
std::string parkFile(const std::string& parameters) {
    return "<?xml version=\"1.0\"?>\n<meta/>\n<parameters>" + parameters + "</parameters>\n<parkpositions/>\n";
}
std::string parameter(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

TEST_F(AirportsScanTest, FiltersAndPreTest) {
    // "-aircraft" is skipped but "Aircraft-" is not, so the hyphen in front matters. The length
    // limit is met from both sides: 3 + 246 = 249 characters pass, 250 do not.
    const std::vector<std::pair<std::string, bool>> paths = {
        {"C:\\MSFS\\Community\\pkg\\scenery\\x.bgl", false},
        {"C:\\MSFS\\Community\\pkg-aircraft\\x.bgl", true},
        {"C:\\MSFS\\Community\\Aircraft-pkg\\x.bgl", false},
        {"C:\\MSFS\\Official\\OneStore\\fs-base-nav\\x.bgl", true},
        {"C:\\MSFS\\Community\\fsltl-traffic-base\\x.bgl", true},
        {"C:\\MSFS\\Community\\x-landingchallenge-y", true},
        {"C:\\" + std::string(246, 'a'), false},  // 249 characters
        {"C:\\" + std::string(247, 'a'), true},   // 250
    };
    for (const auto& [path, skipped] : paths) EXPECT_EQ(lf_isSkippedScanPath(path), skipped) << path.substr(0, 50);
    // The extension counts in all upper or all lower case and with its dot; the mixed ".Bgl" does
    // not.
    EXPECT_TRUE(lf_isBglExtension(".BGL"));
    EXPECT_TRUE(lf_isBglExtension(".bgl"));
    EXPECT_FALSE(lf_isBglExtension(".Bgl"));
    EXPECT_FALSE(lf_isBglExtension("bgl"));

    auto badHeader = airportFile("EGLL", 1);
    // Offset 4 holds the header size. This pre-test lets 60 pass, whereas the record walk gives no
    // airports for such a file.
    putU32(badHeader, 4, 60);
    BglSection other;
    other.type = 0x25;
    other.subsections = {{airportFile("EGLL", 1), 0, 0, -1}};
    std::string manySections = airportFile("EGLL", 1);
    putU32(manySections, 20, 0x10000000);  // the table would reach far beyond the file
    // The header takes 56 bytes and one section entry 20, so the table ends at byte 76. A file of
    // exactly 76 bytes fails and one of 77 passes: there must be at least one byte after the
    // table.
    const std::vector<std::tuple<const char*, std::string, bool>> files = {
        {"airport", airportFile("EGLL", 1), true},
        {"14 bytes", airportFile("EGLL", 1).substr(0, 14), false},
        {"table reaching the end", airportFile("EGLL", 1).substr(0, 76), false},
        {"table just inside", airportFile("EGLL", 1).substr(0, 77), true},
        {"no sections", bglFile({}, std::string(40, '\0')), false},
        {"other sections only", bglFile({other}), false},
        {"huge section count", manySections, false},
        {"header size other than 56 passes", badHeader, true},
    };
    for (const auto& [name, bytes, expected] : files) {
        write("f.bgl", bytes);
        EXPECT_EQ(lf_hasAirportSection(at("f.bgl")), expected) << name;
    }
    // A file that cannot be opened gives false, not an exception.
    EXPECT_FALSE(lf_hasAirportSection(at("missing.bgl")));
    // A big table is read past the first block.
    std::vector<BglSection> sections(300, other);
    // With 300 entries of 20 bytes ahead of it, the airport entry starts at 56 + 6000 = 6056.
    sections.push_back(BglSection{3, 0, {{bglAirport("EGLL", 0, {}), 0, 0, -1}}});
    write("f.bgl", bglFile(sections));
    EXPECT_TRUE(lf_hasAirportSection(at("f.bgl")));
}

// Only files directly in the folder go. Subfolders stay, empty or not, with what the user keeps in
// them, and a missing folder is no error.
TEST_F(AirportsScanTest, RemovingFilesKeepsSubFolders) {
    write("airports/my_thirdparty/EDDF.xml", "x");
    write("airports/my_thirdparty/EDDF.txt", "x");
    write("airports/my_thirdparty/EGKK/stands.txt", "park airport of the user");
    std::filesystem::create_directories(at("airports/my_thirdparty/LOWW"));
    EXPECT_NO_THROW(gf_removeFilesInFolder(at("airports/my_thirdparty")));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(at("airports/my_thirdparty"))) {
        left.push_back(gf_pathToUtf8(e.path().filename()));
    }
    // directory_iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"EGKK", "LOWW"}));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EGKK/stands.txt")));
    EXPECT_NO_THROW(gf_removeFilesInFolder(at("no such folder")));
}

// One tree with a file for each outcome: a link text only, a generated park file, a path or
// extension filter, and a task that fails. Old results are planted too, to see which the scan
// clears.
TEST_F(AirportsScanTest, WholeScanOfATree) {
    g_maxScanTasks = 2;  // more files than handles: the oldest are waited for during the walk
    write("sim/Official/asobo-airport-egll/scenery/egll.bgl", airportFile("EGLL", 3));
    write("sim/Community/flyco-eddf/scenery/EDDF.BGL", airportFile("EDDF", 130));
    write("sim/Community/Ünïcode pkg/scenery/lfpg.bgl", airportFile("LFPG", 2));
    // Passes the path filter, since "Aircraft-" has no hyphen in front; KMCI below, in
    // "pkg-aircraft", does not.
    write("sim/Community/Aircraft-pkg/kjfk.bgl", airportFile("KJFK", 1));
    write("sim/Community/pkg-aircraft/kmci.bgl", airportFile("KMCI", 1));
    // Both YSSY files must be passed over, this one for its path and the next for its mixed-case
    // extension: if either were read, YSSY.xml would appear.
    write("sim/Community/pkg/scenery/statics/yssy.bgl", airportFile("YSSY", 1));
    write("sim/Community/pkg/scenery/yssy.Bgl", airportFile("YSSY", 1));
    auto corrupt = airportFile("LOWW", 3);
    // With its last 60 bytes gone the file still passes the pre-test, but reading its stands runs
    // past the end and throws inside the task.
    corrupt.resize(corrupt.size() - 60);
    write("sim/Community/pkg/scenery/corrupt.bgl", corrupt);
    write("airports/my_thirdparty/OLD1.xml", "old");
    write("airports/my_thirdparty/EGKK/stands.txt", "park airport of the user");
    write("airports/my_simaddon/OLD2.txt", "old");
    write("TBLO/OLD3.xml", "an earlier scan's entry");
    // A link back to Community, as add-on managers make links there.
    const DirectoryLink loop(at("sim/Community"), at("sim/Community/loop"));
    // Where the system does not allow the link, the rest of the scan is still tested and only the
    // loop check below is left out.
    const bool linked = loop.made();
    g_SCAN_AIRPORTS.current = true;

    gf_scanAddonAirports();

    // The airport from the Official folder gets a text file that names an archive entry, ended
    // with CR LF.
    EXPECT_EQ(readBytes(at("airports/my_simaddon/EGLL.txt")), "archive/simaddon/EGLL.xml\r\n");
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EDDF.txt")));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EDDF.xml")));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/LFPG.xml")));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/KJFK.xml")));
    // KMCI and YSSY were filtered out and LOWW failed in its task; the other three are results of
    // an earlier scan that the new one clears.
    for (const char* absent : {"airports/my_thirdparty/KMCI.xml", "airports/my_thirdparty/YSSY.xml",
                               "airports/my_thirdparty/LOWW.xml", "airports/my_thirdparty/OLD1.xml",
                               "airports/my_simaddon/OLD2.txt", "TBLO/OLD3.xml"}) {
        EXPECT_FALSE(std::filesystem::exists(at(absent))) << absent;
    }
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EGKK/stands.txt")));

    // The scan log file: CR LF, both roots, each airport once (the link loop
    // does not walk Community again), the corrupt file's task error.
    const auto bytes = readBytes(at("output/info/AirportsScanLog.txt"));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // The assertion stops at the first LF without a CR and prints its offset, instead of
            // one failure for each line.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
        }
    }
    const auto lines = scanLogFile();
    const auto has = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Scanning for addon airports in " + pathText("sim/Official")));
    EXPECT_TRUE(has("Scanning for addon airports in " + pathText("sim/Community")));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Generated LFPG.xml: 2 positions"), 1);
    // One of the two waits met the task's error ("futs inner" or "futs outer").
    const auto containing = [&lines](const char* part) {
        return std::count_if(lines.begin(), lines.end(),
                             [part](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // The error must be caught at exactly one wait. Which one depends on when the task finishes,
    // so the test accepts both and counts lines with the common part "futs".
    EXPECT_EQ(containing("futs"), 1);
    EXPECT_EQ(containing("invalid vector subscript"), 1);
    EXPECT_TRUE(logHas("===> Exception in lf_toParkingPositions: " + pathText("sim/Community/pkg/scenery/corrupt.bgl")));
    // kjfk.bgl lies below Community, so a second walk through the link would generate it again and
    // give a count of 2.
    if (linked) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Generated KJFK.xml: 1 position"), 1);
    }

    EXPECT_TRUE(logHas("++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++"));
    EXPECT_TRUE(logHas(gf_pathToUtf8(g_airportsScanLogPath) + " written"));
    EXPECT_TRUE(logHas("Airports scan successful"));
    EXPECT_TRUE(logHas("-------------------------- airports scan ends    ----------------------------"));
    // This and the next line come from the TBLO pass, which therefore runs as part of the scan.
    EXPECT_TRUE(logHas("===> LFPG Not suitable for offline learning"));
    EXPECT_TRUE(logHas("All your third party airports are done, no off line learning needed."));
    // The scan switches its own request off and saves that in the parameters file, so it is not
    // repeated at the next start.
    EXPECT_FALSE(g_SCAN_AIRPORTS.current);
    EXPECT_NE(parametersText().find("name=\"SCAN_AIRPORTS\" value=\"false\""), std::string::npos);
    // The names and the collected log lines are released once the log file is written.
    EXPECT_TRUE(g_airportNames.empty());
    EXPECT_TRUE(scanLog().empty());
    // EGLL, EDDF, LFPG, KJFK and the corrupt file; the three filtered files are not opened as
    // airports.
    EXPECT_EQ(g_scanFilesRead.load(), 5);
}

TEST_F(AirportsScanTest, LinksAreFollowedOnceAndTheirLoopsEnd) {
    write("sim/Community/a-pkg/scenery/lfpg.bgl", airportFile("LFPG", 2));
    write("library/outside-pkg/scenery/kjfk.bgl", airportFile("KJFK", 1));
    // Each loop alone: two loops that meet would double a guardless walk's
    // work at every level.
    const DirectoryLink links[] = {
        {at("sim/Community"), at("sim/Community/a-pkg/scenery/up")},             // back up to the root
        {at("library/outside-pkg"), at("sim/Community/outside")},                // a package kept elsewhere
        {at("library/outside-pkg"), at("library/outside-pkg/scenery/back")},     // and a loop in there
    };
    for (const auto& link : links) {
        // A system that refuses links cannot run this test, so it is skipped with the reason
        // rather than failed.
        if (!link.made()) GTEST_SKIP() << link.whyNot();
    }
    g_maxScanTasks = 2;
    // Only Community is a root. KJFK lies in "library" beside it and can be reached through the
    // link alone, so finding it shows that links are followed.
    lf_runAirportScan({pathText("sim/Community")});
    const auto lines = scanLogFile();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Generated LFPG.xml: 2 positions"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Generated KJFK.xml: 1 position"), 1);
    // Counts files read, not just airports written: a second read of either file would show here
    // even if its output were the same.
    EXPECT_EQ(g_scanFilesRead.load(), 2);
}

TEST_F(AirportsScanTest, RootsNothingFoundAndAStop) {
    // A file in the place of a root folder. Together with the missing Official folder it covers
    // both reasons to skip a root, and neither is an error.
    write("sim/Community", "a file, not a folder");
    g_MSFS_2020.current = true;
    gf_scanAddonAirports();
    EXPECT_TRUE(logHas(pathText("sim/Official") + " does not exist, skipped!"));
    EXPECT_TRUE(logHas(pathText("sim/Community") + " is not a folder name, skipped!"));
    EXPECT_TRUE(logHas("Warning: Scan has not found any add-on airports"));
    EXPECT_FALSE(g_SCAN_AIRPORTS.current);
    // With both roots skipped there is not even a "Scanning" line, yet the empty log file is
    // written.
    EXPECT_EQ(scanLogFile(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(at("output/info/AirportsScanLog.txt")));

    // A stop: no task starts, the scan log is written all the same.
    std::filesystem::remove(at("sim/Community"));
    write("sim/Community/pkg/lfpg.bgl", airportFile("LFPG", 2));
    g_stopRequested = true;
    // The root's heading is logged, but LFPG is neither read nor written, and the result is false.
    EXPECT_FALSE(lf_runAirportScan({pathText("sim/Community")}));
    EXPECT_EQ(scanLogFile(), (std::vector<std::string>{"Scanning for addon airports in " + pathText("sim/Community")}));
    EXPECT_FALSE(std::filesystem::exists(at("airports/my_thirdparty/LFPG.xml")));
}

// Sets up one park file for each decision of the pass and runs it once. What happens to a file
// depends on its publisher, on the Qf_real and WEEK values of the stock file, and on whether a
// .txt link stands beside it.
TEST_F(AirportsScanTest, TbloPass) {
    g_MSFS_2020.current = false;  // the stock archive is read from the 2020 folder all the same
    lf_runTbloPass();
    EXPECT_FALSE(logContains("third party airports are done"));  // nothing generated: nothing logged
    EXPECT_FALSE(std::filesystem::exists(at("TBLO")));

    // Makes a stock file available for download. Qf_soft is the same for all, so it does not
    // decide between them.
    const auto stock = [this](const std::string& icao, const std::string& qfReal, const std::string& week) {
        serve("MSFS/archive/stock/" + icao + ".xml",
              parkFile(parameter("Qf_real", qfReal) + parameter("Qf_soft", "30") + parameter("WEEK", week)));
    };
    // This publisher's file is deleted, without a copy and without asking for a stock file.
    write("airports/my_thirdparty/KMCI.xml", parkFile(parameter("publisher", "TropicalSim")));
    write("airports/my_thirdparty/EDDF.xml", parkFile(parameter("publisher", "Fly  Co")));
    // The link beside the park file is why EDDF.xml is removed after copying, while YSSY.xml,
    // without a link, stays.
    write("airports/my_thirdparty/EDDF.txt", "archive/thirdparty/Fly%20%20Co/EDDF.xml\r\n");
    stock("EDDF", "-1", "16");
    // LFPG and YSSY have the same stock values and differ in the details of an unknown publisher.
    // Three characters of manufacturer are too little to be copied, four of creator are enough.
    write("airports/my_thirdparty/LFPG.xml", parkFile(parameter("publisher", "unknown") + parameter("manufacturer", "abc")));
    stock("LFPG", "50", "30");
    write("airports/my_thirdparty/YSSY.xml", parkFile(parameter("publisher", "unknown") + parameter("creator", "abcd")));
    stock("YSSY", "50", "30");
    // WEEK 15 is not copied here, while EDDF with 16 is.
    write("airports/my_thirdparty/EGLL.xml", parkFile(parameter("publisher", "Orbx")));
    stock("EGLL", "50", "15");
    // LOWW has no stock file to compare with and ends as "Not suitable for offline learning".
    write("airports/my_thirdparty/LOWW.xml", parkFile(parameter("publisher", "Orbx")));
    // The extension is matched without regard to case here, unlike ".Bgl" in the scan. The WEEK of
    // its stock file is no number, and the airport is not copied.
    write("airports/my_thirdparty/KJFK.Xml", parkFile(parameter("publisher", "Orbx")));
    stock("KJFK", "50", "true");
    // Codes of three and five letters and a longer extension are not listed.
    for (const char* ignored : {"airports/my_thirdparty/ABC.xml", "airports/my_thirdparty/ABCDE.xml",
                                "airports/my_thirdparty/EDDM.xmlx"}) {
        write(ignored, parkFile(""));
    }
    auto list = lf_listThirdpartyAirportFiles();
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"EDDF", "EGLL", "KJFK", "KMCI", "LFPG", "LOWW", "YSSY"}));
    EXPECT_EQ(lf_unknownPublisherInfo(at("airports/my_thirdparty/LFPG.xml")), "manufacturer=abc, creator=");
    EXPECT_EQ(lf_unknownPublisherInfo(at("airports/my_thirdparty/EDDF.xml")), "");

    // The pass adds to the count and does not reset it: 1 from here, plus EDDF and YSSY, gives the
    // 3 below.
    g_tbloAirportCount = 1;  // an entry of the walk
    lf_runTbloPass();

    EXPECT_FALSE(std::filesystem::exists(at("airports/my_thirdparty/KMCI.xml")));
    EXPECT_TRUE(std::filesystem::exists(at("TBLO/EDDF.xml")));
    EXPECT_FALSE(std::filesystem::exists(at("airports/my_thirdparty/EDDF.xml")));  // linked: the copy is enough
    EXPECT_TRUE(std::filesystem::exists(at("TBLO/YSSY.xml")));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/YSSY.xml")));
    for (const char* absent : {"TBLO/LFPG.xml", "TBLO/EGLL.xml", "TBLO/LOWW.xml", "TBLO/KJFK.xml", "TBLO/KMCI.xml"}) {
        EXPECT_FALSE(std::filesystem::exists(at(absent))) << absent;
    }
    EXPECT_EQ(readBytes(at("TBLO/YSSY.xml")), readBytes(at("airports/my_thirdparty/YSSY.xml")));
    EXPECT_EQ(g_tbloAirportCount.load(), 3);
    EXPECT_TRUE(logContains("EDDF copied to "));
    EXPECT_TRUE(logHas("===> LOWW Not suitable for offline learning"));
    EXPECT_TRUE(logContains("Please zip the folder "));
    EXPECT_TRUE(logContains(std::string(kSupportMailAddress)));
    // Although 2020 mode is off, each download must come from the same stock folder.
    for (const auto& address : downloads) EXPECT_EQ(address.rfind("fixture://MSFS/archive/stock/", 0), 0U) << address;
    EXPECT_EQ(std::count(downloads.begin(), downloads.end(), "fixture://MSFS/archive/stock/KMCI.xml"), 0);
    EXPECT_FALSE(std::filesystem::exists(at("EDDF.xml")));  // the probe's scratch file is ours
}

}  // namespace
}  // namespace skt
