// One aircraft.cfg read by the ordinary task: the numbering rule, the model
// rule, the cut into sections, the encodings, and the real files of
// third-party packages.
#include "common/utf.h"
#include "liveries/cfg_reader.h"
#include "scan_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Small aircraft.cfg files are written through the scan fixture, read by the search task, and
// checked on two sides: the liveries that come back and the lines filed in the report collections
// or the log. Those collections are shared by the whole scan, so a test that reads several files
// in a loop clears them before each one. Two tests call the folder walk instead, which gathers its
// liveries in g_liveries. The last of these runs on real package files and needs a larger
// database, read before the walk starts.
class CfgReaderTest : public ScanTest {
protected:
    // The first folder is the package name, which matters to the model rules: some packages are
    // passed over by name.
    fs::path cfg(const std::string& package = "pkg") { return fs::path(package) / "X" / "aircraft.cfg"; }
    // The 3 comes back as the fifth field of each livery, which is why the expected values below
    // carry it.
    std::vector<LiveryData> read(const fs::path& path) { return runTask(lf_searchLiveriesinFile, path, 3); }
    std::vector<LiveryData> readLines(const std::vector<std::string>& lines) {
        writeCfgLines(cfg(), lines);
        return read(cfg());
    }
};

TEST_F(CfgReaderTest, SectionsBecomeLiveriesInFileOrder) {
    CfgSpec spec{"B738", std::nullopt,
                 {{"AIG B738 KLM", "KLM", "PH-BXA", "GATE", {}, {}},
                  {"AIG B738 DLH cargo", "DLH", std::nullopt, "cargo", {}, {}},
                  {"AIG B738 generic", "", "N12345", std::nullopt, {}, {}}}};
    writeCfg(cfg(), spec);
    // The third section has an empty airline, which makes it generic: it becomes ZZZ and its
    // registration N12345 is dropped. The parking type "cargo" in lower case still sets the cargo
    // flag of the second.
    EXPECT_THAT(read(cfg()), ElementsAre(LiveryData{"KLM", "B738", "AIG B738 KLM", "PH-BXA", 3, false},
                                         LiveryData{"DLH", "B738", "AIG B738 DLH cargo", "", 3, true},
                                         LiveryData{"ZZZ", "B738", "AIG B738 generic", "", 3, false}));
    EXPECT_THAT(allReports(), IsEmpty());
}

TEST_F(CfgReaderTest, EveryEncodingReadsAlike) {
    CfgSpec spec{"b738", std::nullopt, {{"Encoded \xC3\xA9 KLM", "KLM", std::nullopt, std::nullopt, {}, {}}}};
    for (const auto encoding : {FixtureEncoding::utf8, FixtureEncoding::utf8WithMark,
                                FixtureEncoding::utf16LittleEndian, FixtureEncoding::utf16BigEndian}) {
        // Each round writes the same path and title again, so nothing gathered for one encoding
        // may be left for the next.
        lf_clearScanCollections();
        writeCfg(cfg(), spec, encoding);
        EXPECT_THAT(read(cfg()), ElementsAre(LiveryData{"KLM", "B738", "Encoded \xC3\xA9 KLM", "", 3, false}))
                << static_cast<int>(encoding);
    }
}

TEST_F(CfgReaderTest, NumberingRejectsTheWholeFile) {
    struct Case {
        std::vector<std::string> headers;
        std::string fault;  // empty: accepted
    };
    // The numbers, put in ascending order, must be 0, 1, 2 and so on, and the first one out of
    // place is named. For 0, 1, 3 the third place should hold 2, so 3 is reported; for 0, 0 the
    // second place holds 0 again, so 0 is reported. One bad header costs the file all its
    // liveries.
    const Case cases[] = {
            {{"[fltsim.0]", "[fltsim.1]", "[fltsim.3]"}, "non-consecutive [fltsim.x] numbers at .x=3"},
            {{"[fltsim.1]", "[fltsim.2]"}, "non-consecutive [fltsim.x] numbers at .x=1"},
            {{"[fltsim.0]", "[fltsim.0]"}, "non-consecutive [fltsim.x] numbers at .x=0"},
            {{"[fltsim.0]", "[fltsim.x]"}, "a [fltsim.] section without a number"},
            {{"[fltsim.0] ; first"}, "a [fltsim.] section without a number"},
            {{"[fltsim.1]", "[FltSim.0]"}, ""},  // order in the file does not matter, case does not either
            {{"[fltsim.0]", "//[fltsim.1]"}, ""},
    };
    for (const auto& c : cases) {
        lf_clearScanCollections();
        // A known model stands ahead of the sections, so that only the headers can decide whether
        // the file is accepted.
        std::vector<std::string> lines{"[GENERAL]", "icao_type_designator = \"B738\""};
        int n = 0;
        for (const auto& header : c.headers) {
            lines.push_back(header);
            // Each section gets its own title, because a title used twice in one file would drop
            // the later section for another reason.
            lines.push_back("title = \"T" + std::to_string(n++) + "\"");
            lines.push_back("icao_airline = \"KLM\"");
        }
        const auto liveries = readLines(lines);
        if (c.fault.empty()) {
            // The number of liveries differs between the accepted rows. In the row with
            // //[fltsim.1] the commented header still ends section 0, its bracket being the third
            // character, so T1 belongs to no section and only T0 comes out.
            EXPECT_FALSE(liveries.empty()) << c.headers.front();
            EXPECT_THAT(g_invalidCfgFiles.snapshot(), IsEmpty());
        } else {
            EXPECT_THAT(liveries, IsEmpty()) << c.fault;
            EXPECT_THAT(g_invalidCfgFiles.snapshot(), ElementsAre(text(cfg()) + " contains " + c.fault));
        }
    }
}

TEST_F(CfgReaderTest, TooLargeHeaderNumberIsLoggedNotReported) {
    // 12345678901 is above 2147483647, the largest 32-bit int. The header matcher passes such
    // digits on, so the reader has to cope when it converts them.
    EXPECT_THAT(readLines({"[fltsim.12345678901]", "title=x", "[GENERAL]", "icao_type_designator=B738"}), IsEmpty());
    EXPECT_THAT(logWith("fltsim num"), ElementsAre("===> fltsim num [fltsim.12345678901] incorrect"));
    EXPECT_THAT(allReports(), IsEmpty());
}

TEST_F(CfgReaderTest, FileWithoutSectionsIsFiledAndItsModelStillSettled) {
    EXPECT_THAT(readLines({"[GENERAL]", "icao_type_designator = \"XXXX\""}), IsEmpty());
    EXPECT_THAT(g_noFltsimFiles.snapshot(), ElementsAre(text(cfg())));
    // The code is padded to a fixed width in the report line, so the blanks are part of the
    // expected text.
    EXPECT_THAT(g_invalidModels.snapshot(), ElementsAre("XXXX             in " + text(cfg())));
}

TEST_F(CfgReaderTest, ModelRules) {
    struct Case {
        std::vector<std::string> lines;
        std::string package;
        std::string model;  // of the liveries; empty: none
        std::vector<std::string> reports;
    };
    const auto path = [this](const std::string& package) { return text(cfg(package)); };
    // A model is looked for in steps: the first designator, then a base container that names a
    // default aircraft. B38M has a replacement and goes on as B738 with a fix line, while Q400 has
    // none and is reported. A20N comes out of the table correctly but is reported because this
    // test's database does not list it. The container "x" is too short to match, so the next one
    // is used. The last two packages are passed over by name, without any report for their missing
    // model.
    const Case cases[] = {
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[GENERAL]", "icao_type_designator=B738"}, "pkg", "B738", {}},
            // The first designator anywhere counts, inside a section too.
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "icao_type_designator=\"a320\"", "[GENERAL]", "icao_type_designator=B738"},
             "pkg", "A320", {}},
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[GENERAL]", "icao_type_designator=B38M"}, "pkg", "B738",
             {"Model fix: B38M found in " + path("pkg") + " changed into B738"}},
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[GENERAL]", "icao_type_designator=Q400"}, "pkg", "",
             {"Q400             in " + path("pkg")}},
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[VARIATION]", "base_container=\"..\\Asobo_A320_NEO\""}, "pkg", "",
             {"A20N             in " + path("pkg")}},
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[VARIATION]", "base_container=\"..\\asobo_a320_neo\""}, "pkg", "",
             {"Line icao_type_designator= is missing in [General] section of " + path("pkg")}},
            {{"[fltsim.0]", "title=T", "icao_airline=KLM", "[VARIATION]", "base_container=\"x\"", "base_container=\"..\\Asobo_C172sp_classic\""},
             "pkg", "C172", {}},
            {{"[fltsim.0]", "title=T"}, "pmdg-aircraft-77", "", {}},
            {{"[fltsim.0]", "title=T"}, "fnx-aircraft-320", "", {}},
    };
    for (const auto& c : cases) {
        lf_clearScanCollections();
        writeCfgLines(cfg(c.package), c.lines);
        const auto liveries = read(cfg(c.package));
        if (c.model.empty()) {
            EXPECT_THAT(liveries, IsEmpty()) << c.lines.back();
        } else {
            ASSERT_EQ(liveries.size(), 1u) << c.lines.back();
            EXPECT_EQ(liveries[0].model, c.model);
        }
        auto reports = allReports();
        // The whole list is compared, so a report that a row does not expect fails it as well.
        EXPECT_EQ(reports, c.reports) << c.lines.back();
    }
}

TEST_F(CfgReaderTest, BaseContainerChainIsNeverFollowed) {
    // A livery package based on another livery package, itself based on a
    // default aircraft: only the one that names the default aircraft has a model.
    const fs::path airplanes = fs::path("Community") / "livery-pkg" / "SimObjects" / "Airplanes";
    // Cutting three characters from "..\Livery_B" leaves Livery_B, which is not in the table of
    // default aircraft. The file therefore counts as one without a designator, although the folder
    // it points to does have a model.
    writeCfg(airplanes / "Livery_A" / "aircraft.cfg",
             {std::nullopt, "..\\Livery_B", {{"Livery A", "DLH", {}, {}, {}, {}}}, false, true});
    writeCfg(airplanes / "Livery_B" / "aircraft.cfg",
             {std::nullopt, "..\\Asobo_C172sp_classic", {{"Livery B", "DLH", {}, {}, {}, {}}}, false, true});
    // The walk puts its liveries in g_liveries itself, and the 1 passed here is the fifth field of
    // the expected livery.
    lf_walkLiveryFolder(1, airplanes);
    EXPECT_THAT(g_liveries, ElementsAre(LiveryData{"DLH", "C172", "Livery B", "", 1, false}));
    EXPECT_THAT(g_invalidCfgFiles.snapshot(),
                ElementsAre("Line icao_type_designator= is missing in [General] section of " +
                            text(airplanes / "Livery_A" / "aircraft.cfg")));
}

TEST_F(CfgReaderTest, ModelFixIsReportedOncePerFile) {
    CfgSpec spec{"B38M", std::nullopt,
                 {{"A", "KLM", {}, {}, {}, {}}, {"B", "KLM", {}, {}, {}, {}}, {"C", "KLM", {}, {}, {}, {}}}};
    writeCfg(cfg(), spec);
    EXPECT_EQ(read(cfg()).size(), 3u);
    // The model is settled once for the file and then used for its three sections; a fix made per
    // section would give three lines.
    EXPECT_EQ(g_fixLines.snapshot().size(), 1u);
}

TEST_F(CfgReaderTest, SectionEndsAtABracketAmongTheFirstSixCharacters) {
    // The bracket of "  [VARIATION]" is the third character, so section 0 ends there. Without
    // that, "Variation title" would be a second title key and the section would be rejected. In
    // the "Second" title the bracket is the fifteenth character and ends nothing.
    const auto liveries = readLines({"[fltsim.0]", "title=\"First\"", "icao_airline=KLM",  //
                                "  [VARIATION]", "title=\"Variation title\"",         // ends the section, dropped
                                "[fltsim.1]", "title=\"Second [with bracket]\"", "icao_airline=DLH",
                                "[GENERAL]", "icao_type_designator=B738", "title=\"General title\""});
    EXPECT_THAT(titlesOf(liveries), ElementsAre("First", "Second [with bracket]"));
}

TEST_F(CfgReaderTest, MissingFileOrFolderGivesNothing) {
    EXPECT_THAT(read(fs::path("missing") / "aircraft.cfg"), IsEmpty());
    fs::create_directories(cfg());  // a directory where the file should be
    EXPECT_THAT(read(cfg()), IsEmpty());
}

TEST_F(CfgReaderTest, FileGoneSinceTheWalkIsPassedOverSilently) {
    // Only a file that is there and cannot be opened is logged.
    EXPECT_THAT(read(fs::path("gone") / "aircraft.cfg"), IsEmpty());
    EXPECT_THAT(logWith("cannot open file"), IsEmpty());
    EXPECT_THAT(allReports(), IsEmpty());
}

TEST_F(CfgReaderTest, LineListIsReservedFromAnEstimate) {
    EXPECT_EQ(lf_estimatedLineCount(0), 16u);
    // At this size the estimate must stay under 2,500,000 lines, that is, it must reckon with more
    // than 20 bytes a line, so a huge file does not reserve a huge list.
    EXPECT_LT(lf_estimatedLineCount(50'000'000), 50'000'000u / 20);
    std::vector<std::string> lines;
    writeCfgLines(cfg(), {"[fltsim.0]", "title=x"});
    ASSERT_TRUE(lf_readCfgLines(cfg(), lines));
    // Capacity is checked and not size, as the reserve is what the estimate decides.
    EXPECT_LT(lines.capacity(), 100u);
}

// The real files of public packages, read in place by a walk: nothing
// crashes, and what each gives follows the rules above.
fs::path sampleFolder() {
    // The environment variable wins and is returned as it is, without a look at whether the folder
    // exists.
    if (const char* env = std::getenv("SKT_AIRCRAFT_CFG_SAMPLES")) return env;
    // The worktree's source root: tests/liveries/<this file>.
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
    // The samples may lie beside the source root or one level higher, as for a worktree kept in a
    // folder of its own.
    for (const fs::path& candidate : {root.parent_path() / "shared" / "data" / "aircraft-cfg",
                                      root.parent_path().parent_path() / "shared" / "data" / "aircraft-cfg"}) {
#ifdef _WIN32
        const fs::path found = "Z:" + candidate.generic_string();  // wine's drive for the host's root
#else
        const fs::path& found = candidate;
#endif
        if (fs::is_directory(found)) return found;
    }
    return {};
}

TEST_F(CfgReaderTest, RealPackageFiles) {
    const fs::path folder = sampleFolder();
    if (folder.empty()) GTEST_SKIP() << "the aircraft.cfg samples are not on this machine";
    // The standard database lacks some models of the samples. A20N goes into two lists: the known
    // aircraft, so that its sections get past the model check, and the large category, so that one
    // without an airline meets the end rule for large aircraft.
    auto sections = standardDbase();
    section(sections, "aircrafts", "aircraft").items.push_back({{"types", "A20N,C700,B350,BE58,C208,B77W"}});
    section(sections, "large", "lar").items.push_back({{"types", "A20N"}});
    placeDbase(sections);
    // This must come before the walk, as models, airlines and registrations are checked against
    // what has been read.
    ASSERT_TRUE(gf_readDbase());
    lf_walkLiveryFolder(1, folder);

    const auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto liveries = g_liveries;
    EXPECT_THAT(liveries, ::testing::Contains(LiveryData{"PVT", "C700", "Cessna Longitude Asobo", "DC300", 1, false}));
    EXPECT_TRUE(has(g_invalidCfgFiles.snapshot(), "contains a [fltsim.] section without a number"));  // [FLTSIM.%]
    EXPECT_TRUE(has(g_invalidCfgFiles.snapshot(), "Line icao_type_designator= is missing"));          // FSX forms
    // The blank after 142 closes the code, so a longer code that starts with 142 does not count.
    EXPECT_TRUE(has(g_invalidModels.snapshot(), "142 "));                                              // not ICAO
    EXPECT_TRUE(has(g_incompleteSections.snapshot(), "its regcode is not in my dbase"));               // A20N, no airline
    // Whatever the samples hold, a livery that is kept has a title, an airline and a model the
    // database knows.
    for (const auto& livery : liveries) {
        EXPECT_FALSE(livery.title.empty());
        EXPECT_FALSE(livery.airline.empty());
        EXPECT_TRUE(gf_isKnownModel(livery.model)) << livery.model;
    }
    EXPECT_THAT(logWith("exception"), IsEmpty());
}

}  // namespace
}  // namespace skt::test
