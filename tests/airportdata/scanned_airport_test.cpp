// Scanned airports: links, generated files, repeated ids, unrecognised 2024
// records, and the scan log they write.
#include "scan_fixture.h"

#include "airportdata/park_airport_state.h"
#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <thread>

namespace skt {
namespace {

using test::AirportScanTest;
using namespace skt::test;

// Runs the scan task on small BGL files below the program folder and checks what it leaves behind:
// pointer files (.txt), generated airport files (.xml), TBLO entries, scan log lines, the success
// flag and the count of busy tasks. Most tests use the fixture's runTask, which writes the file,
// raises g_busyScanTasks and calls lf_toParkingPositions. A test that calls the task directly has
// to raise the count itself, because the task lowers it when it ends, also on an error. The
// fixture's publisher and archive lists decide whether an airport is linked or generated. Two
// tests work without the task: the one on concurrent log appends and the one on renaming repeated
// ids.
class ScannedAirportTest : public AirportScanTest {};

TEST_F(ScannedAirportTest, ScanLogAppendsAreWhole) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value, since the loop goes on changing t while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i) lf_appendScanLog(fmt::format("task {} line {}", t, i));
        });
    }
    for (auto& thread : threads) thread.join();
    auto log = scanLog();
    ASSERT_EQ(log.size(), 8000U);
    // The threads interleave in no fixed order, and std::unique finds only neighbouring
    // duplicates, so the log is sorted first. With 8 x 1000 different lines, a lost append shows
    // in the size and a doubled one here.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(std::unique(log.begin(), log.end()), log.end());
    EXPECT_TRUE(scanLogHas("task 7 line 999"));
}

TEST_F(ScannedAirportTest, LinkAndGenerateDecisions) {
    struct Case {
        const char* name;
        std::string bgl;  // below the program folder
        std::string icao;
        int stands;
        bool msfs2020;
        std::vector<std::pair<std::string, std::string>> files;  // file and its content ("" = any)
        std::vector<std::string> absent;
        std::vector<std::string> lines;
        bool succeeded;
    };
    const std::string sim = "Official/asobo-airport-egll/scenery/egll.bgl";
    // The digits after a listed code are the archived stand count: "EDDF120" means 120. A file is
    // generated beside the pointer only when the BGL has more, so 130 gives both and 120 the
    // pointer alone; in 2024 mode even 300 stands give no file. An airport that is not linked
    // counts as 0 archived stands. That is why EDDM, listed with 5 under the unusable folder name
    // CON, is still generated with 3, while LFPG with no stands produces nothing and leaves the
    // success flag false.
    const std::vector<Case> cases = {
        {"listed sim add-on: pointer only, whatever its stands",
         sim, "EGLL", 300, true,
         {{"airports/my_simaddon/EGLL.txt", "archive/simaddon/EGLL.xml\r\n"}},
         {"airports/my_simaddon/EGLL.xml"},
         {"from filename => publisher simaddon", "simaddon airport EGLL linked to archive/simaddon/EGLL.xml"},
         true},
        {"sim add-on not listed: generated in my_simaddon",
         "Official/Microsoft-Airport-LFPG/lfpg.bgl", "LFPG", 1, true,
         {{"airports/my_simaddon/LFPG.xml", ""}},
         {"airports/my_simaddon/LFPG.txt"},
         {"LFPG does not exist as simaddon", "Generated LFPG.xml: 1 position"},
         true},
        {"archived third party with more stands: pointer and file",
         "Community/flyco-eddf/scenery/eddf.bgl", "EDDF", 130, true,
         {{"airports/my_thirdparty/EDDF.txt", "archive/thirdparty/Fly%20%20Co/EDDF.xml\r\n"},
          {"airports/my_thirdparty/EDDF.xml", ""}},
         {},
         {"publisher \"Fly  Co\" found", "thirdparty airport EDDF linked to archive/thirdparty/Fly%20%20Co/EDDF.xml",
          "===> EDDF has 130 parkpos while archived one has 120", "Generated EDDF.xml: 130 positions"},
         true},
        {"archived third party with as many stands: pointer only",
         "Community/flyco-eddf/scenery/eddf.bgl", "EDDF", 120, true,
         {{"airports/my_thirdparty/EDDF.txt", ""}},
         {"airports/my_thirdparty/EDDF.xml"},
         {"thirdparty airport EDDF linked to archive/thirdparty/Fly%20%20Co/EDDF.xml"},
         true},
        {"third party not archived: generated",
         "Community/flyco-lfpg/lfpg.bgl", "LFPG", 2, true,
         {{"airports/my_thirdparty/LFPG.xml", ""}},
         {"airports/my_thirdparty/LFPG.txt"},
         {"thirdparty Fly  Co LFPG does not exist", "===> LFPG has 2 parkpos while archived one has 0",
          "Generated LFPG.xml: 2 positions"},
         true},
        {"unknown publisher: generated with its whole path",
         "Community/someone-lfpg/lfpg.bgl", "LFPG", 40, true,
         {{"airports/my_thirdparty/LFPG.xml", ""}},
         {},
         {"===> No publisher found", "===> LFPG has 40 parkpos while archived one has 0"},
         true},
        {"2024 mode: a linked airport gives its pointer only",
         "Community/flyco-eddf/eddf.bgl", "EDDF", 300, false,
         {{"airports/my_thirdparty/EDDF.txt", ""}},
         {"airports/my_thirdparty/EDDF.xml"},
         {"thirdparty airport EDDF linked to archive/thirdparty/Fly%20%20Co/EDDF.xml"},
         true},
        {"no stands: nothing generated", "Community/someone-lfpg/lfpg.bgl", "LFPG", 0, true,
         {}, {"airports/my_thirdparty/LFPG.xml"}, {"===> No publisher found"}, false},
        {"a publisher that cannot name a folder is not linked", "Community/conair-eddm/eddm.bgl", "EDDM", 3, true,
         {{"airports/my_thirdparty/EDDM.xml", ""}}, {"airports/my_thirdparty/EDDM.txt"},
         {"===> publisher \"CON\" cannot name a folder, EDDM not linked",
          "===> EDDM has 3 parkpos while archived one has 0"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScanState();
        // Both folders start empty, or an EDDF.xml from the row with 130 stands would break the
        // check for its absence in the row with 120.
        for (const char* output : {"airports/my_thirdparty", "airports/my_simaddon"}) {
            std::filesystem::remove_all(at(output));
            std::filesystem::create_directories(at(output));
        }
        // Selects the simulator mode for this row and so has to be set before the task runs.
        g_MSFS_2020.current = c.msfs2020;
        runTask(c.bgl, airportFile(c.icao, c.stands));
        for (const auto& [file, content] : c.files) {
            // A missing file ends the whole test, so the rows after it are not run.
            ASSERT_TRUE(std::filesystem::exists(at(file))) << file;
            if (!content.empty()) {
                EXPECT_EQ(readBytes(at(file)), content);
            }
        }
        for (const auto& file : c.absent) EXPECT_FALSE(std::filesystem::exists(at(file))) << file;
        for (const auto& line : c.lines) EXPECT_TRUE(scanLogHas(line)) << line;
        EXPECT_TRUE(scanLogHas("\nTry find publisher in: " + pathText(c.bgl)));
        EXPECT_EQ(g_airportScanSucceeded.load(), c.succeeded);
        // Looks for any generation line, not just the one for the expected folder.
        if (c.stands == 0) {
            EXPECT_FALSE(scanLogContains("Generated"));
        }
    }
}

TEST_F(ScannedAirportTest, PublisherSegmentIsEscapedAndDecodedAlikeForTheLearnedPath) {
    // The name has to be the same in both lists, as the archive entry is found by the publisher
    // that the path gave.
    g_publishers = {{"Fly  Co #1/ä", "flyco"}};
    g_thirdparties20 = {{"Fly  Co #1/ä", {"EDDF"}}};
    runTask("Community/flyco-eddf/eddf.bgl", airportFile("EDDF", 1));
    std::string pointer;
    ASSERT_TRUE(lf_readPointerFile(at("airports/my_thirdparty/EDDF.txt"), pointer));
    // Each blank becomes %20, # becomes %23 and / becomes %2F, while ä is escaped as its two UTF-8
    // bytes C3 A4.
    EXPECT_EQ(pointer, "archive/thirdparty/Fly%20%20Co%20%231%2F%C3%A4/EDDF.xml");
    // The learned file of the pointer is the one the learned save builds from
    // the publisher's name.
    const auto fromPointer = lf_learnedFilePath(pointer, "");
    // Decoding restores the name except for its slash, which becomes an underscore; left as it is,
    // it would split the publisher into two folders.
    EXPECT_EQ(fromPointer, "airports\\learned\\thirdparty\\Fly  Co #1_ä\\EDDF.xml");
    EXPECT_EQ(fromPointer, lf_learnedFilePath("airports\\my_thirdparty\\EDDF.xml", "Fly  Co #1/ä"));
    // A percent sign has to be escaped too, or decoding would take it for the start of an escape;
    // the ampersand stays as it is.
    EXPECT_EQ(lf_urlPathSegment("A b%c?d&e"), "A%20b%25c%3Fd&e");
}

TEST_F(ScannedAirportTest, PointerThatCannotBeWrittenIsNotLinkedAndTheAirportIsGenerated) {
    std::filesystem::create_directories(at("airports/my_thirdparty/EDDF.txt"));  // a folder in its way
    // Two stands are fewer than the 120 archived, so normally only the pointer would appear. The
    // file is generated here because the failed link makes the archived count 0.
    runTask("Community/flyco-eddf/eddf.bgl", airportFile("EDDF", 2));
    EXPECT_TRUE(scanLogContains("could not be written, EDDF not linked"));
    EXPECT_FALSE(scanLogContains("thirdparty airport EDDF linked"));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EDDF.xml")));
}

TEST_F(ScannedAirportTest, GeneratedFileReadsBackThroughTheParkAirportReader) {
    g_airportNames["LFPG"] = "Paris Charles de Gaulle";
    // Three stands share the number 12 and differ in radius (20, 40 and 30 m), so the reader can
    // show which of them got which id.
    const auto record = bglAirport("LFPG", 119000,
                                   {bglHelipad(49.01, 2.55, 30.0F),
                                    bglParkingRecord({{10, 1, 12, 20.0F, 0.0F, 49.001},
                                                      {10, 5, 12, 40.0F, 90.0F, 49.002},
                                                      {10, 8, 12, 30.0F, 180.0F, 49.003},
                                                      {10, 1, 100, 25.0F, 45.0F, 49.004}})});
    runTask("Community/someone-lfpg/lfpg.bgl", bglFileOf({record}));
    // Four parking entries and one helipad make five positions.
    EXPECT_TRUE(scanLogHas("Generated LFPG.xml: 5 positions, of which 1 helipad"));
    g_parkAirportIcao.set("LFPG");
    ParkAirportRecord park;
    QualityResult quality{};
    EXPECT_EQ(gf_readApf("airports\\my_thirdparty\\LFPG.xml", park, quality), "");
    EXPECT_EQ(park.airportName, "Paris Charles de Gaulle");
    EXPECT_EQ(park.publisher, "unknown");
    // The record holds 119000 thousandths of a metre; 119 m are 390.4 feet, read back as 390.
    EXPECT_EQ(park.altitude, 390);
    std::vector<std::string> ids;
    for (const auto& stand : g_stands) ids.push_back(stand.id);
    // Byte order of the ids; the repeated g12 renamed by radius.
    EXPECT_EQ(ids, (std::vector<std::string>{"g100", "g12", "g12a", "g12b", "helipad1"}));
    // The widest stand keeps the plain id: 40 m is g12, 30 m is g12a and 20 m is g12b. The indexes
    // follow the id order checked above.
    EXPECT_NEAR(g_stands[1].radiusNm * kNmToMetres, 40.0, 0.1);
    EXPECT_TRUE(g_stands[1].cargo);
    EXPECT_NEAR(g_stands[2].radiusNm * kNmToMetres, 30.0, 0.1);
    // This is the 20 m stand, written with heading 0; it reads back as a full turn of 2π radians,
    // not as 0.
    EXPECT_NEAR(g_stands[3].heading, 6.283185307179586, 1e-3);
    EXPECT_TRUE(g_stands[4].helipad);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(at("airports/my_thirdparty/LFPG.xml").c_str()));
    EXPECT_EQ(lf_readStringParameter(document, "BGLpath"), pathText("Community/someone-lfpg/lfpg.bgl"));
}

#if !defined(_WIN32)
// A full disk while the scan generates a park-airport file: the file that was
// there stays whole, and the scan log says the generation failed.
TEST_F(ScannedAirportTest, AGeneratedFileOnAFullDiskLeavesTheOldOneWhole) {
    runTask("Community/someone-lfpg/lfpg.bgl", airportFile("LFPG", 1));
    const std::string before = test::readBytes(at("airports/my_thirdparty/LFPG.xml"));
    ASSERT_FALSE(before.empty());
    // Written before the limit below takes effect, so that only the task's own output meets the
    // full disk; runTask would write the BGL under the limit as well.
    write("Community/someone-lfpg/lfpg.bgl", airportFile("LFPG", 40));
    {
        // The room is 64 bytes more than the file with one stand took, too little for one with
        // forty. The block ends the limit before the results are read.
        const test::FullDisk full(before.size() + 64);
        ASSERT_TRUE(full.active());
        ++g_busyScanTasks;
        lf_toParkingPositions(native("Community/someone-lfpg/lfpg.bgl"));
    }
    EXPECT_TRUE(scanLogContains("Generating "));
    EXPECT_TRUE(scanLogContains("LFPG.xml did not succeed"));
    EXPECT_EQ(test::readBytes(at("airports/my_thirdparty/LFPG.xml")), before);
}
#endif

TEST_F(ScannedAirportTest, RepeatedIdsAreRenamedByRadius) {
    struct Case {
        std::vector<std::pair<std::string, double>> stands;  // id (with the duplicate mark as '*'), metres
        std::vector<std::string> ids;
    };
    // Within a repeated id the widest stand gets the plain name and the others a, b and so on by
    // falling radius, while the stands keep their places in the file. In the first row 20, 40 and
    // 30 m therefore become g12b, g12 and g12a. Equal radii keep their order, as g7 shows, and the
    // third row mixes two groups that are ranked separately.
    const std::vector<Case> cases = {
        {{{"g12", 20}, {"g12a*", 40}, {"g12b*", 30}}, {"g12b", "g12", "g12a"}},
        {{{"g7", 25}, {"g7a*", 25}}, {"g7", "g7a"}},
        {{{"A1", 10}, {"B2", 50}, {"A1a*", 30}, {"B2a*", 10}, {"A1b*", 20}}, {"A1b", "B2", "A1", "B2a", "A1a"}},
    };
    for (const auto& c : cases) {
        AirportFile file;
        for (const auto& [id, metres] : c.stands) {
            // The star exists only in this table: it is cut from the id and turned into the
            // duplicateId flag.
            const bool mark = id.back() == '*';
            auto& stand = file.stands.emplace_back(mark ? id.substr(0, id.size() - 1) : id, std::vector<StandOption>{},
                                                   StandPlace{}, metres, true, true, true);
            stand.duplicateId = mark;
        }
        lf_resolveDuplicateStandIds(file);
        std::vector<std::string> ids;
        for (const auto& stand : file.stands) {
            ids.push_back(stand.id);
            // The flag has to be cleared once the name is settled.
            EXPECT_FALSE(stand.duplicateId);
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(ScannedAirportTest, UnrecognisedAirportsIn2024Mode) {
    g_MSFS_2020.current = false;
    // The same record serves all the files below, so the differing codes have to come from the
    // file stem, the manifest title or the path.
    const auto r113 = bglRecord(0x113, std::string(10, '\0'));
    // The stem names a known airport; the airport record after 0x113 is not read.
    runTask("Community/someone-kmci/scenery/kmci.bgl", bglFileOf({r113, bglAirport("LFPG", 0, {parkingOf(3)})}));
    EXPECT_TRUE(scanLogHas("\n==> Not recognised airport " + pathText("Community/someone-kmci/scenery/kmci.bgl")));
    EXPECT_TRUE(scanLogHas("Not recognised airport has ICAO code \"KMCI\" as BGL stem"));
    EXPECT_TRUE(scanLogHas("==> TBLO entry KMCI.xml created "));
    // The first line is the path of the BGL; the second has empty title, creator and manufacturer,
    // as this package has no manifest.
    EXPECT_EQ(readLines(at("TBLO/KMCI.xml")),
              (std::vector<std::string>{pathText("Community/someone-kmci/scenery/kmci.bgl"),
                                        "KMCI by unknown, title:  crea:  manu: "}));
    EXPECT_FALSE(std::filesystem::exists(at("airports/my_thirdparty/LFPG.xml")));
    EXPECT_EQ(g_tbloAirportCount.load(), 1);

    // The code from the manifest's title; its line breaks become blanks.
    write("Community/pkg-paris/manifest.json",
          R"({"title": "LFPG Paris\r\nDeluxe", "creator": "Some\nOne", "manufacturer": null})");
    // The stem "x" is no airport code, so the title is used instead.
    runTask("Community/pkg-paris/scenery/x.bgl", bglFileOf({r113}));
    EXPECT_TRUE(scanLogHas("Not recognised airport has ICAO \"LFPG\" in title \"LFPG Paris\r\nDeluxe\" of manifest"));
    // The carriage return and the line feed each become a blank, hence two between Paris and
    // Deluxe, whereas the log line above keeps them unchanged. The null manufacturer comes out
    // empty.
    EXPECT_EQ(readLines(at("TBLO/LFPG.xml"))[1], "LFPG by unknown, title: LFPG Paris  Deluxe crea: Some One manu: ");

    // The code from a tag in the path.
    write("Community/pkg-sydney/manifest.json", R"({"title": "Sydney"})");
    // Neither the stem nor the title "Sydney" gives a code; the lower-case yssy between hyphens in
    // the folder name does, and is reported in upper case.
    runTask("Community/pkg-sydney/x-yssy-y/x.bgl", bglFileOf({r113}));
    EXPECT_TRUE(scanLogContains("Not recognised airport has ICAO \"YSSY\" in BGL path"));
    // A linked airport gets no TBLO entry.
    runTask("Community/flyco-x/eddf.bgl", bglFileOf({r113}));
    EXPECT_FALSE(std::filesystem::exists(at("TBLO/EDDF.xml")));
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_thirdparty/EDDF.txt")));
    // Four files were scanned, but the linked EDDF is not counted.
    EXPECT_EQ(g_tbloAirportCount.load(), 3);

    // No manifest and no known stem: only the first line.
    clearScanState();
    // "abcd" is not among the airports the fixture sets up, so the stem is not taken as a code.
    runTask("Community/nothing/abcd.bgl", bglFileOf({r113}));
    EXPECT_EQ(scanLog(), (std::vector<std::string>{"\n==> Not recognised airport " + pathText("Community/nothing/abcd.bgl")}));
}

TEST_F(ScannedAirportTest, TaskErrorIsLoggedAndPassedOnWithItsSlotReleased) {
    auto bytes = airportFile("LFPG", 3);
    bytes.resize(bytes.size() - 60);  // the last parking entry cut short
    write("Community/x/lfpg.bgl", bytes);
    // Taken before the count is raised, so that the checks below show the task gave back exactly
    // its own slot.
    const int busy = g_busyScanTasks;
    ++g_busyScanTasks;
    // A plain try block rather than EXPECT_THROW, so that the message can be compared as well.
    try {
        lf_toParkingPositions(native("Community/x/lfpg.bgl"));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid vector subscript");
    }
    EXPECT_EQ(g_busyScanTasks.load(), busy);
    EXPECT_TRUE(logHas("===> Exception in lf_toParkingPositions: " + pathText("Community/x/lfpg.bgl")));
    // One incomplete entry stops the whole airport: the stands before it are not written either.
    EXPECT_FALSE(std::filesystem::exists(at("airports/my_thirdparty/LFPG.xml")));
    // A file that cannot be opened ends the task quietly.
    ++g_busyScanTasks;
    EXPECT_NO_THROW(lf_toParkingPositions(native("Community/x/missing.bgl")));
    EXPECT_EQ(g_busyScanTasks.load(), busy);
}

}  // namespace
}  // namespace skt
