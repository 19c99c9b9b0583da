// Registration-code definitions from the user's text files (every encoding)
// and from the update server's list, and the titles never to be used.
#include "common/message_lines.h"
#include "common/utf.h"
#include "common/zip_archive.h"
#include "liveries_fixture.h"
#include "settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Definitions = std::vector<RegcodeDefinition>;

// Fixture for the tests that feed title and code definitions to the readers. TearDown resets the
// window lines before the base class cleans up, and AigRegcodesTest inherits this, so neither
// group hands such lines on to the next test.
class RegcodeFilesTest : public LiveriesTest {
protected:
    void TearDown() override {
        gf_resetWindowLines();
        LiveriesTest::TearDown();
    }
};

// Table test of a single line: a title, codes separated by commas, and a mark, with semicolons
// between the three. The parser answers in three ways: the definition it adds, the lines it logs,
// and ok, which starts as true so that a false can come only from the line under test.
TEST_F(RegcodeFilesTest, LinesOfATextFile) {
    const fs::path path = g_myRegcodesFolder / "mine.txt";
    const std::string file = text(path);
    struct Case {
        std::string line;
        Definitions definitions;
        std::vector<std::string> logged;
        bool ok;
    };
    // The last value of a definition is the flag that the AIG list fills from its special
    // attribute. One distinct code sets it without a mark, and # sets it for several codes; x or
    // an empty third field does not. In the PH-BXA,,ABCDEFGHIJKLM case one code survives out of
    // three and the flag is still false, so refused codes count as well. For the length, 5 and 11
    // characters pass while 2 and 13 are refused. Codes come out sorted.
    const Case cases[] = {
            {"", {}, {}, true},
            {"   ", {}, {}, true},
            {"AIG B738 KLM", {{"AIG B738 KLM", {}, false}}, {}, true},
            {" T ;ABC123", {{"T", {"ABC123"}, true}}, {}, true},
            {"T;PH-BX,PH-BX", {{"T", {"PH-BX"}, true}}, {}, true},
            // One code left, but the field is measured as written.
            {"T;PH-BXA,PH-BXA", {}, {"===> wrong regcode length \"PH-BXA,PH-BXA\" in " + file}, false},
            {"T; PH-BXB , PH-BXA", {{"T", {"PH-BXA", "PH-BXB"}, false}}, {}, true},
            {"T;PH-BXB,PH-BXA;#", {{"T", {"PH-BXA", "PH-BXB"}, true}}, {}, true},
            {"T;PH-BXB,PH-BXA;x", {{"T", {"PH-BXA", "PH-BXB"}, false}}, {}, true},
            {"T;PH-BXB,PH-BXA;", {{"T", {"PH-BXA", "PH-BXB"}, false}}, {}, true},
            {"T;ABCDEFGHIJKLM", {}, {"===> wrong regcode length \"ABCDEFGHIJKLM\" in " + file}, false},
            {"T;AB,PH-BXA;#", {{"T", {"PH-BXA"}, true}}, {"===> wrong regcode length \"AB\" in " + file}, false},
            {"T;PH-BXA,,ABCDEFGHIJKLM",
             {{"T", {"PH-BXA"}, false}},
             {"===> wrong regcode length \"\" in " + file, "===> wrong regcode length \"ABCDEFGHIJKLM\" in " + file},
             false},
            {"T;AB,CD",
             {},
             {"===> wrong regcode length \"AB\" in " + file, "===> wrong regcode length \"CD\" in " + file,
              "===> " + file + " ; regs empty? "},
             false},
            {"T;;#", {}, {}, true},
            {"T;", {}, {}, true},
            {"a;b;c;d", {}, {"===> " + file + ": wrong format \"a;b;c;d\""}, false},
    };
    for (const auto& c : cases) {
        // Log, definitions and ok are renewed for each case. The parser writes to the two locals
        // through the context it is given, so values left from one line would be compared with the
        // expectation of the next.
        restartLog();
        Definitions definitions;
        bool ok = true;
        lf_parseRegcodeLine({path, definitions, ok}, c.line);
        EXPECT_EQ(definitions, c.definitions) << c.line;
        EXPECT_EQ(logLines(), c.logged) << c.line;
        EXPECT_EQ(ok, c.ok) << c.line;
    }
}

// The same four lines in four encodings must give equal definitions. The ö takes two bytes in
// UTF-8 but one 16-bit unit in UTF-16, so a wrong decoding shows in the first title. The empty
// line is no livery, hence 3 read from 4 lines.
TEST_F(RegcodeFilesTest, FilesInEveryEncoding) {
    const std::vector<std::string> lines{"Jörg's Cessna", "", "AIG A320 DLH;D-AIZA,D-AIZB;#", "AIG B738 KLM;PH-BXA"};
    const Definitions expected{{"Jörg's Cessna", {}, false},
                               {"AIG A320 DLH", {"D-AIZA", "D-AIZB"}, true},
                               {"AIG B738 KLM", {"PH-BXA"}, true}};
    for (const auto encoding : {FixtureEncoding::utf8, FixtureEncoding::utf8WithMark,
                                FixtureEncoding::utf16LittleEndian, FixtureEncoding::utf16BigEndian}) {
        restartLog();
        const fs::path folder = fs::path("input") / ("codes" + std::to_string(static_cast<int>(encoding)));
        fs::create_directories(folder);
        writeBytes(folder / "regcodes.txt", encodedText(lines, encoding));
        Definitions definitions;
        EXPECT_TRUE(lf_readRegcodeFolder(folder, definitions));
        EXPECT_EQ(definitions, expected) << static_cast<int>(encoding);
        EXPECT_THAT(logLines(), ElementsAre("Processing regcodes file \"" + text(folder / "regcodes.txt") + "\"",
                                            "3 liveries read"));
    }
}

// The extension is compared without regard to case: .txt and .TXT are read, .csv is not. The
// directory sub.txt has a matching name, but it must be neither opened as a file nor searched, or
// Deeper would turn up among the titles.
TEST_F(RegcodeFilesTest, OnlyTextFilesDirectlyInTheFolder) {
    const fs::path folder = g_myRegcodesFolder;
    writeBytes(folder / "lower.txt", "Lower\r\n");
    writeBytes(folder / "upper.TXT", "Upper\n");
    writeBytes(folder / "other.csv", "Other\n");
    fs::create_directories(folder / "sub.txt");
    writeBytes(folder / "sub.txt" / "deeper.txt", "Deeper\n");
    Definitions definitions;
    EXPECT_TRUE(lf_readRegcodeFolder(folder, definitions));
    std::vector<std::string> titles;
    for (const auto& d : definitions) titles.push_back(d.title);
    // The standard library does not fix the order in which a directory is listed, so the titles
    // are sorted before the comparison.
    std::sort(titles.begin(), titles.end());
    EXPECT_THAT(titles, ElementsAre("Lower", "Upper"));
    EXPECT_THAT(logWith("read"), ElementsAre("2 liveries read"));

    restartLog();
    definitions.clear();
    // With one file gone the count drops from 2 to 1, which selects the singular form of the
    // message.
    fs::remove(folder / "upper.TXT");
    EXPECT_TRUE(lf_readRegcodeFolder(folder, definitions));
    EXPECT_THAT(logWith("read"), ElementsAre("1 liverie read"));
}

// Three failures that make the folder read return false: a missing folder, a line in the wrong
// format and a file that cannot be decoded. False does not mean an empty result: Good is still
// delivered although the line after it has four fields.
TEST_F(RegcodeFilesTest, ErrorsClearTheFolderResult) {
    Definitions definitions;
    EXPECT_FALSE(lf_readRegcodeFolder(fs::path("input") / "missing", definitions));
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // What follows "what: " is the text of the error itself, which can differ between systems, so
    // just the beginning is compared.
    EXPECT_THAT(lines[0], ::testing::StartsWith("===> Error in reading regcode file " +
                                                text(fs::path("input") / "missing") + ", what: "));

    // A bad line costs itself; the other lines of the file count.
    writeBytes(g_myRegcodesFolder / "a.txt", "Good\r\nBad;x;y;z\r\n");
    definitions.clear();
    EXPECT_FALSE(lf_readRegcodeFolder(g_myRegcodesFolder, definitions));
    EXPECT_EQ(definitions, (Definitions{{"Good", {}, false}}));

    // A UTF-16 file that cannot be converted.
    fs::remove(g_myRegcodesFolder / "a.txt");
    // The length 8 is needed because the literal contains zero bytes, at which a plain C string
    // would end. The bytes are the little-endian mark, the letter A, the unit D800 and a line
    // feed. D800 is the first half of a surrogate pair, and a line feed cannot be its second half.
    // Splitting the literal keeps the A from being read as a further hex digit of \xFE.
    writeBytes(g_myRegcodesFolder / "b.txt", std::string("\xFF\xFE" "A\0\x00\xD8\n\0", 8));
    definitions.clear();
    EXPECT_FALSE(lf_readRegcodeFolder(g_myRegcodesFolder, definitions));
}

class AigRegcodesTest : public RegcodeFilesTest {
protected:
    // Five entries, each with its own twist: two codes with a true flag, no codes at all, no
    // title, a flag of 0, and an empty reg with the flag written as Yes. The entry without a title
    // yields no definition, so readers deliver four.
    static std::vector<FixtureItem> liveries() {
        return {{{"title", "AIG B738 KLM"}, {"reg", "PH-BXA, PH-BXB"}, {"special", "true"}},
                {{"title", "AIG B738 old"}},
                {{"reg", "PH-BXC"}},
                {{"title", "AIG B744 DHK"}, {"reg", "D-ALCA"}, {"special", "0"}},
                {{"title", "AIG A320 DLH"}, {"reg", ""}, {"special", "Yes"}}};
    }
    static void writeList(const std::vector<FixtureItem>& items) {
        auto sections = aigRegcodes(items);
        sections.push_back({"livery", "x", {}});  // not below the root: ignored
        writeBytes(g_aigRegcodesPath, sectionsXml(sections));
    }
};

// Here the flag follows the special attribute and not the number of codes, unlike in a text file:
// D-ALCA stands alone, yet its special is 0 and the flag is false. An empty reg gives the same
// empty code list as a missing one.
TEST_F(AigRegcodesTest, LiveriesOfTheList) {
    writeList(liveries());
    Definitions definitions;
    EXPECT_TRUE(lf_readAigRegcodes(g_aigRegcodesPath, definitions));
    EXPECT_EQ(definitions, (Definitions{{"AIG B738 KLM", {"PH-BXA", "PH-BXB"}, true},
                                        {"AIG B738 old", {}, false},
                                        {"AIG B744 DHK", {"D-ALCA"}, false},
                                        {"AIG A320 DLH", {}, true}}));
    EXPECT_THAT(logLines(), ElementsAre("Reading " + text(g_aigRegcodesPath), "4 liveries read"));
}

// Each successful read saves the list as AIG-regcodes0.xml after moving the former one on to
// AIG-regcodes00.xml. After generations 0, 1 and 2 the two files therefore hold 2 and 1, and
// generation 0 is gone.
TEST_F(AigRegcodesTest, TwoEarlierGenerationsAreKept) {
    const fs::path first = fs::path("input") / "AIG-regcodes0.xml";
    const fs::path second = fs::path("input") / "AIG-regcodes00.xml";
    std::vector<std::string> generations;
    for (int generation = 0; generation < 3; ++generation) {
        writeList({{{"title", "Generation " + std::to_string(generation)}}});
        generations.push_back(readBytes(g_aigRegcodesPath));
        Definitions definitions;
        ASSERT_TRUE(lf_readAigRegcodes(g_aigRegcodesPath, definitions));
    }
    EXPECT_EQ(readBytes(first), generations[2]);
    EXPECT_EQ(readBytes(second), generations[1]);
}

// The livery element is not closed, so the document is malformed. No AIG-regcodes0.xml may appear,
// because a failed read must not push a good saved list out of its place.
TEST_F(AigRegcodesTest, ListThatIsNoXml) {
    writeBytes(g_aigRegcodesPath, "<AIG-regcodes><livery title=\"x\"></AIG-regcodes>");
    Definitions definitions;
    EXPECT_FALSE(lf_readAigRegcodes(g_aigRegcodesPath, definitions));
    EXPECT_THAT(definitions, IsEmpty());
    EXPECT_THAT(logLines(), ElementsAre("Reading " + text(g_aigRegcodesPath),
                                        "===> Failed to load " + text(g_aigRegcodesPath)));
    EXPECT_FALSE(fs::exists(fs::path("input") / "AIG-regcodes0.xml"));
}

// A refused stored code costs that code; a livery whose codes are all
// refused is left out rather than turned into a title never to be used.
TEST_F(AigRegcodesTest, RefusedStoredCodeSkipsOnlyItself) {
    // An equals sign in front marks a code as stored; the log names the code without it. At 25
    // characters this one is refused, once for Kept and once for Left out, which gives two equal
    // log lines.
    const std::string tooLong = std::string(24, 'A') + "B";
    writeList({{{"title", "Kept"}, {"reg", "PH-BXA,=" + tooLong}},
               {{"title", "Left out"}, {"reg", "=" + tooLong}},
               {{"title", "Never"}}});
    lf_readDontUseTitlesAig(g_aigRegcodesPath);
    EXPECT_THAT(g_dontUseTitles, ElementsAre("Never"));
    EXPECT_THAT(logWith("skipped"),
                ElementsAre("===> stored code \"" + tooLong +
                                    "\" in section AIG-regcodes skipped: invalid array<T, N> subscript",
                            "===> stored code \"" + tooLong +
                                    "\" in section AIG-regcodes skipped: invalid array<T, N> subscript"));
    Definitions definitions;
    lf_readAigRegcodes(g_aigRegcodesPath, definitions);
    EXPECT_EQ(definitions, (Definitions{{"Kept", {"PH-BXA"}, false}, {"Never", {}, false}}));
}

TEST_F(AigRegcodesTest, DontUseTitlesOfBothSources) {
    const fs::path archive = folder() / "AIG-regcodes.zip";
    writeDataZip(archive, aigRegcodes(liveries()), "AIG-regcodes.xml");
    gf_setDataFetchersForTesting({{}, [&archive](const fs::path& target) {
                                      ZipArchive zip(archive);
                                      if (!zip.open()) return false;
                                      for (const auto& entry : zip.getEntries()) {
                                          writeBytes(target, zip.readAsText(entry));
                                      }
                                      return true;
                                  }});
    writeBytes(g_myRegcodesFolder / "mine.txt", encodedText({"Mine", "Mine too;PH-BXA"}, FixtureEncoding::utf16BigEndian));
    lf_readDontUseTitles();
    // A title is never to be used when its entry has no codes, whatever its flag says: AIG A320
    // DLH has special set to Yes and is still listed. Mine too has a code and stays out. The AIG
    // titles come before the user's.
    EXPECT_THAT(g_dontUseTitles, ElementsAre("AIG B738 old", "AIG A320 DLH", "Mine"));
    EXPECT_FALSE(fs::exists(g_aigRegcodesPath));
    EXPECT_TRUE(fs::exists(fs::path("input") / "AIG-regcodes0.xml"));
    EXPECT_THAT(logWith("don't use"),
                ElementsAre("2 don't use titles read",
                            "1 don't use title read from files in " + text(g_myRegcodesFolder)));
}

TEST_F(AigRegcodesTest, FailedFetchLeavesTheUsersFilesOnly) {
    lf_readDontUseTitles();  // nothing fetched, no files of the user
    EXPECT_THAT(g_dontUseTitles, IsEmpty());
    EXPECT_THAT(logLines(), ElementsAre("===> reading " + text(g_aigRegcodesPath) + " failed?"));

    restartLog();
    // A missing user folder must pass without a log line of its own, although lf_readRegcodeFolder
    // reports an error when it is given one.
    fs::remove_all(g_myRegcodesFolder);
    lf_readDontUseTitles();
    EXPECT_THAT(logLines(), ElementsAre("===> reading " + text(g_aigRegcodesPath) + " failed?"));

    restartLog();
    fs::create_directories(g_myRegcodesFolder);
    writeBytes(g_myRegcodesFolder / "mine.TXT", encodedText({"Mine"}, FixtureEncoding::utf8WithMark));
    lf_readDontUseTitles();
    EXPECT_THAT(g_dontUseTitles, ElementsAre("Mine"));
    EXPECT_THAT(logWith("don't use"), ElementsAre("1 don't use title read from files in " + text(g_myRegcodesFolder)));
}

}  // namespace
}  // namespace skt::test
