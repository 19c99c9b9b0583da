// IVAO model-matching packages: the model from the path, the airline from the
// title after the model (with the "W" folders), the registration fallback,
// the texture folder rule, and the IVAO way of cutting sections.
#include "common/utf.h"
#include "liveries/ivao_packages.h"
#include "scan_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the IVAO reader directly on one file, without a walk. Tests write a cfg and its texture
// folders, then check the liveries returned and the reports left in the global collections.
class IvaoTest : public ScanTest {
protected:
    fs::path aircraftFolder(const std::string& name, const std::string& package = "IVAO_MTL") {
        // Builds the path without creating it. The leading "Community" is needed because the path
        // pattern wants something before the package folder.
        return fs::path("Community") / package / "SimObjects" / "Airplanes" / name;
    }
    // The priority passed here is the 4 that reappears in the expected liveries.
    std::vector<LiveryData> read(const fs::path& path) { return runTask(lf_searchIvaoLiveriesInFile, path, 4); }
};

TEST(IvaoPathTest, FolderWordOfThePath) {
    struct Case {
        const char* path;
        const char* word;  // nullptr: no match
    };
    // The word is what follows IVAO_ in the aircraft folder's name, with either kind of separator.
    // Extra letters such as WLfa stay in it, whereas a hyphen, an empty word or a line break
    // earlier in the path prevents the match.
    const Case cases[] = {
            {"C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738WLfa\\aircraft.cfg", "B738WLfa"},
            {"C:/Community/ivao_x-csl/SimObjects/Airplanes/IVAO_A320/aircraft.cfg", "A320"},
            {"x\\ivao_mtl\\simobjects\\airplanes\\ivao_b738\\AIRCRAFT.CFG", "b738"},  // the pattern ignores case
            {"x/IVAO_MTL/SimObjects/Airplanes/IVAO_B738/aircraftXcfg", "B738"},        // its '.' is any character
            {"IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738\\aircraft.cfg", nullptr},    // nothing before the package
            {"x\\IVAO_MTL\\SimObjects\\Airplanes\\aircraft.cfg", nullptr},
            {"x\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738-8\\aircraft.cfg", nullptr},
            {"x\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_\\aircraft.cfg", nullptr},
            {"x\\IVAO_MTL\\SimObjects\\Airplanes\\XIVAO_B738\\aircraft.cfg", nullptr},
            {"x\\IVAO_MTLX\\SimObjects\\Airplanes\\IVAO_B738\\aircraft.cfg", nullptr},
            {"x\\IVAO_MTL\\Sim\\Airplanes\\IVAO_B738\\aircraft.cfg", nullptr},
            {"x\nx\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738\\aircraft.cfg", nullptr},
    };
    for (const auto& c : cases) {
        const auto word = lf_ivaoFolderWord(c.path);
        if (c.word) {
            EXPECT_EQ(word, std::optional<std::string>(c.word)) << c.path;
        } else {
            EXPECT_EQ(word, std::nullopt) << c.path;
        }
    }
}

TEST(IvaoPathTest, AirlineAfterTheModelInTheTitle) {
    // With true, a W directly after the model is passed over and DLH follows. With false, two
    // lines below, the same W stands in the way and there is no airline.
    EXPECT_EQ(lf_airlineInIvaoTitle("B738W DLH Lufthansa", "B738", true), "DLH");
    // The model is compared without regard to case and blanks before the code are optional.
    EXPECT_EQ(lf_airlineInIvaoTitle("b738wdlh", "B738", true), "dlh");  // as written
    EXPECT_EQ(lf_airlineInIvaoTitle("B738W DLH Lufthansa", "B738", false), std::nullopt);
    // A run of blanks and tabs counts as one gap.
    EXPECT_EQ(lf_airlineInIvaoTitle("B738 \tKLM", "B738", false), "KLM");
    // Three code characters must follow without a break: the hyphen interrupts here, and "KL"
    // below is one short.
    EXPECT_EQ(lf_airlineInIvaoTitle("B738 K-LM", "B738", false), std::nullopt);
    EXPECT_EQ(lf_airlineInIvaoTitle("B738 KL", "B738", false), std::nullopt);
    EXPECT_EQ(lf_airlineInIvaoTitle("A320 KLM", "B738", false), std::nullopt);
    // The model is a literal prefix, never a pattern.
    EXPECT_EQ(lf_airlineInIvaoTitle("B7.8 KLM", "B7.8", false), "KLM");
    EXPECT_EQ(lf_airlineInIvaoTitle("B738 KLM", "B7.8", false), std::nullopt);
    // The code itself is complete, yet a carriage return left at the end of the title spoils the
    // match.
    EXPECT_EQ(lf_airlineInIvaoTitle("B738 KLM\r", "B738", false), std::nullopt);
}

TEST_F(IvaoTest, PackageFolderGivesItsLiveries) {
    // The folder word is B738WLfa, from which the reader takes model B738 and accepts titles that
    // begin with B738W.
    const auto folder = aircraftFolder("IVAO_B738WLfa");
    // The sections are numbered from 0 in this order, and the reports below refer to those
    // numbers. Nearly every section has its own reason to be accepted or rejected.
    writeCfg(folder / "aircraft.cfg",
             {std::nullopt, std::nullopt,
              {{"B738W DLH Lufthansa", {}, {}, {}, "DLH", {}},
               {" B738W KLM Royal Dutch", {}, "PH-BXA", "GATE, CARGO", "KLM", {}},
               {"B738W ZZZ generic", {}, "PH-BXB", {}, "ZZZ", {}},
               {"B738W QQQ unknown", {}, {}, {}, "DLH", {}},
               {"B738 DLH no W", {}, "D-AIRA", {}, "DLH", {}},
               {"Plain title", {}, {}, {}, "DLH", {}},
               {"Plain title again", {}, "G-BAFM", {}, "DLH", {}},
               {"Another plain title", {}, "X-UNKNOWN", {}, "DLH", {}},
               {"B738W KLM missing texture", {}, {}, {}, "MISSING", {}}}});
    // texture.MISSING is left out on purpose, so the last section fails on its texture although
    // its title is in order.
    for (const char* texture : {"texture.DLH", "texture.KLM", "texture.ZZZ"}) fs::create_directories(folder / texture);
    const auto liveries = read(folder / "aircraft.cfg");
    // Four of nine sections survive, in file order. ZZZ loses its registration PH-BXB, and "GATE,
    // CARGO" in the KLM section leaves the last value false.
    EXPECT_THAT(liveries, ElementsAre(LiveryData{"DLH", "B738", "B738W DLH Lufthansa", "", 4, false},
                                      LiveryData{"KLM", "B738", "B738W KLM Royal Dutch", "PH-BXA", 4, false},
                                      LiveryData{"ZZZ", "B738", "B738W ZZZ generic", "", 4, false},
                                      LiveryData{"DLH", "B738", "B738 DLH no W", "D-AIRA", 4, false}));
    const std::string f = text(folder);
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // An unknown airline is reported with the whole file path, while the incomplete sections below
    // are reported with the folder.
    EXPECT_THAT(g_invalidAirlines.snapshot(), ElementsAre("QQQ          in " + text(folder / "aircraft.cfg") +
                                                          " [FLTSIM.3]"));
    // The three title reports name the aircraft folder; the texture report names the very folder
    // that was looked for.
    EXPECT_THAT(g_incompleteSections.snapshot(),
                ElementsAre(f + " [FLTSIM.5] misses airlinecode in title: Plain title, and no regcode",
                            f + " [FLTSIM.6] misses airlinecode in title: Plain title again, and no regcode",
                            f + " [FLTSIM.7] misses airlinecode in title: Another plain title, and regcode unknownX-UNKNOWN",
                            f + sep + "texture.MISSING [FLTSIM.8] does not exist"));
    // Only section 1 has a title with a leading blank. It is trimmed before the model is compared,
    // otherwise that livery would be lost.
    EXPECT_THAT(logWith("removed spaces"),
                ElementsAre("removed spaces around title \" B738W KLM Royal Dutch\" --> \"B738W KLM Royal Dutch\""));
}

TEST_F(IvaoTest, ModelFromThePath) {
    auto spec = CfgSpec{std::nullopt, std::nullopt, {{"B38M KLM", {}, {}, {}, "KLM", {}}}};
    const auto fixed = aircraftFolder("IVAO_B38M", "ivao_x-csl");
    writeCfg(fixed / "aircraft.cfg", spec);
    // The texture folder exists, so the empty result below can only come from the title: it begins
    // with B38M while the model is now B738.
    fs::create_directories(fixed / "texture.KLM");
    // The fixed model is what the title must begin with.
    EXPECT_THAT(read(fixed / "aircraft.cfg"), IsEmpty());
    EXPECT_THAT(g_fixLines.snapshot(),
                ElementsAre("Model fix: B38M found in " + text(fixed / "aircraft.cfg") + " changed into B738"));

    // Reports pile up across reads, so they are cleared before each part to let the exact
    // comparisons see one file.
    lf_clearScanCollections();
    // The hyphen keeps the path from giving a folder word, so the file is rejected before its
    // title matters.
    const auto bad = aircraftFolder("IVAO_B738-8");
    writeCfg(bad / "aircraft.cfg", spec);
    EXPECT_THAT(read(bad / "aircraft.cfg"), IsEmpty());
    // The model is padded to 16 characters; without a folder word the column is blank.
    EXPECT_THAT(g_invalidModels.snapshot(), ElementsAre(std::string(16, ' ') + " in " + text(bad / "aircraft.cfg")));

    lf_clearScanCollections();
    // Here the path does give a word, but it is no known model. The report therefore shows Q400,
    // followed by 12 blanks of padding.
    const auto unknown = aircraftFolder("IVAO_Q400");
    writeCfg(unknown / "aircraft.cfg", spec);
    EXPECT_THAT(read(unknown / "aircraft.cfg"), IsEmpty());
    EXPECT_THAT(g_invalidModels.snapshot(), ElementsAre("Q400             in " + text(unknown / "aircraft.cfg")));
}

TEST_F(IvaoTest, TextureValueThatLeavesTheFolderIsNeverLookedFor) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder.parent_path() / "texture.KLM");  // what "..\\texture.KLM" would reach
    // This folder really exists, so "a/b" would be found if it were looked for. The report of a
    // missing texture shows that the value was refused beforehand.
    fs::create_directories(folder / "texture.a" / "b");
    std::vector<FltsimSpec> sections;
    // Covers separators of both kinds, a drive colon, two dots, wild cards and other special
    // characters. The value x..y stays inside the folder, yet its two dots are enough to refuse
    // it.
    for (const char* value : {"..\\..\\texture.KLM", "../KLM", "a/b", "a\\b", "C:KLM", "..", "x..y", "K*", "K?", "K<M>", "K|M"}) {
        // Putting the value into the title keeps the titles distinct, so no section is rejected as
        // a duplicate instead.
        sections.push_back({std::string("A320 KLM ") + value, {}, {}, {}, value, {}});
    }
    // A section without a texture key is treated like one whose folder is missing.
    sections.push_back({"A320 KLM no texture key", {}, {}, {}, std::nullopt, {}});
    writeCfg(folder / "aircraft.cfg", {std::nullopt, std::nullopt, sections});
    EXPECT_THAT(read(folder / "aircraft.cfg"), IsEmpty());
    const auto reports = g_incompleteSections.snapshot();
    // Twelve sections, eleven with a bad value and one without the key, must give twelve reports.
    ASSERT_EQ(reports.size(), sections.size());
    for (const auto& line : reports) EXPECT_TRUE(line.ends_with(" does not exist")) << line;
}

TEST_F(IvaoTest, TextureNameTooLongCostsOnlyItsSection) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder / "texture.KLM");
    const std::string tooLong(300, 'K');  // longer than any file system's name
    writeCfg(folder / "aircraft.cfg", {std::nullopt, std::nullopt,
                                       {{"A320 KLM first", {}, {}, {}, "KLM", {}},
                                        {"A320 KLM long", {}, {}, {}, tooLong, {}},
                                        {"A320 KLM last", {}, {}, {}, "KLM", {}}}});
    std::vector<LiveryData> liveries;
    // Asking the system about such a name can raise a file system error. If it left the reader,
    // the good sections before and after would be lost as well.
    ASSERT_NO_THROW(liveries = read(folder / "aircraft.cfg"));
    EXPECT_THAT(titlesOf(liveries), ElementsAre("A320 KLM first", "A320 KLM last"));
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // The oversized name is reported in the same words as an ordinary missing folder.
    EXPECT_THAT(g_incompleteSections.snapshot(),
                ElementsAre(text(folder) + sep + "texture." + tooLong + " [FLTSIM.1] does not exist"));
}

// A texture folder named in other than ASCII (the file's text is UTF-8, the
// Windows build asks the system in UTF-16) is found like any other.
TEST_F(IvaoTest, TextureFolderWithNonAsciiName) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder / gf_pathFromUtf8("texture.Z\xC3\xBCrich"));
    // The second section spells the name with a plain u and has no folder, which shows that the
    // two spellings are not treated as equal.
    writeCfg(folder / "aircraft.cfg", {std::nullopt, std::nullopt,
                                       {{"A320 KLM Z\xC3\xBCrich", {}, {}, {}, "Z\xC3\xBCrich", {}},
                                        {"A320 KLM Zurich", {}, {}, {}, "Zurich", {}}}});
    EXPECT_THAT(titlesOf(read(folder / "aircraft.cfg")), ElementsAre("A320 KLM Z\xC3\xBCrich"));
}

TEST_F(IvaoTest, BracketAnywhereEndsTheSection) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder / "texture.KLM");
    // Written line by line because the position of the brackets is what matters. The comment line
    // ends section 0 after its texture and before its title, so the title is reported as missing.
    writeCfgLines(folder / "aircraft.cfg", {"[fltsim.0]", "texture = KLM", "; see [notes]", "title = \"A320 KLM\"",
                                            "[fltsim.1]", "title = \"A320 KLM [2]\"", "texture = KLM"});
    EXPECT_THAT(read(folder / "aircraft.cfg"), IsEmpty());
    // The second section ends at its title line, before its texture line.
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // In section 1 the bracket sits in the title itself. That title still counts, but the texture
    // line is not reached, so the folder looked for is "texture." with nothing after the dot.
    EXPECT_THAT(g_incompleteSections.snapshot(),
                ElementsAre(text(folder) + " [fltsim.0] misses title",
                            text(folder) + sep + "texture. [fltsim.1] does not exist"));
}

TEST_F(IvaoTest, EmptyTitleValueLeavesTheTitleEmpty) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder / "texture.KLM");
    // The texture is valid and its quotes are removed, so the empty title is the sole reason for
    // the rejection. A title key with nothing between the quotes counts as no title.
    writeCfgLines(folder / "aircraft.cfg", {"[fltsim.0]", "texture = \"KLM\"", "title = \"\""});
    EXPECT_THAT(read(folder / "aircraft.cfg"), IsEmpty());
    EXPECT_THAT(g_incompleteSections.snapshot(), ElementsAre(text(folder) + " [fltsim.0] misses title"));
}

TEST_F(IvaoTest, RegistrationRulesAndTheSameTitleTwice) {
    const auto folder = aircraftFolder("IVAO_A320");
    fs::create_directories(folder / "texture.X");
    // Apart from the last section, what is tested is the registration: a list, 13 characters or a
    // wild card leave it empty without costing the livery.
    writeCfg(folder / "aircraft.cfg",
             {std::nullopt, std::nullopt,
              {{"A320 KLM one", {}, "PH-BXA ; x", {}, "X", {}},  // no cut at ';': one piece with blanks inside
               {"A320 KLM two", {}, "PH-BXA,PH-BXB", {}, "X", {}},
               {"A320 KLM three", {}, "PH-BXAAAAAAAA", {}, "X", {}},
               {"A320 KLM four", {}, "PH-B*A", {}, "X", {}},
               {"A320 KLM four", {}, {}, {}, "X", {}}}});
    // The first value is 10 characters with its blanks and is kept whole. The livery with the wild
    // card stays, and the later section of the same title is dropped.
    EXPECT_THAT(read(folder / "aircraft.cfg"),
                ElementsAre(LiveryData{"KLM", "A320", "A320 KLM one", "PH-BXA ; x", 4, false},
                            LiveryData{"KLM", "A320", "A320 KLM two", "", 4, false},
                            LiveryData{"KLM", "A320", "A320 KLM three", "", 4, false},
                            LiveryData{"KLM", "A320", "A320 KLM four", "", 4, false}));
    EXPECT_THAT(g_incompleteSections.snapshot(),
                ElementsAre(text(folder) + " [FLTSIM.4] title already exists: A320 KLM four"));
    // A length of 13 is one over the limit of 12. The comma list is dropped without a line of this
    // kind.
    EXPECT_THAT(logWith("regcode:"), ElementsAre("regcode: 13, has more than 12 chars in title: A320 KLM three"));
    EXPECT_THAT(logWith("wild cards"),
                ElementsAre("===> A320 KLM four PH-B*A wild cards no longer supported, atc_id skipped "));
}

}  // namespace
}  // namespace skt::test
