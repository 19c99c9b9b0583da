// LiveriesScanned.xml: a write followed by a read gives the same list (but
// the priorities), XML escapes included; every error with its text; corrupt
// files of any kind end in one of the three errors.
#include "common/exceptions.h"
#include "common/utf.h"
#include "liveries/liveries_cache.h"
#include "scan_fixture.h"
#include "settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests put a document at g_liveriesScannedPath, by hand or through lf_writeLiveriesScanned,
// read it with lf_readLiveriesScanned, and check the global g_liveries and the log. A successful
// read replaces the list, so several documents can be tried in a row within one test.
class LiveriesCacheTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        std::filesystem::create_directories("output");
    }
    // The error text of reading the file, or "read".
    std::string readError(std::string_view bytes) {
        // Only UserErrorException becomes text; another exception type escapes and fails the test.
        // After "read" the caller can inspect g_liveries.
        writeBytes(g_liveriesScannedPath, bytes);
        try {
            lf_readLiveriesScanned();
        } catch (const UserErrorException& error) {
            return error.what();
        }
        return "read";
    }
    std::string path() const { return gf_pathToUtf8(g_liveriesScannedPath); }
};

TEST_F(LiveriesCacheTest, RoundTripKeepsEverythingButThePriority) {
    // The three entries bring in characters that need escaping, UTF-8 bytes with the cargo flag,
    // and empty fields. Their priorities are not 0, so the loss of that field in the file shows.
    g_liveries = {{"KLM", "B738", "AIG B738 KLM & \"Friends\" <special> 'quoted'", "PH-BXA", 3, false},
                  {"DHK", "B744", "FSLTL B744 DHK \xC3\xA9t\xC3\xA9", "", 1, true},
                  {"", "", "No airline, no model", "", 2, false}};
    lf_writeLiveriesScanned();
    EXPECT_THAT(logWith("liveries in"), ElementsAre("3 liveries in " + path()));
    const std::string text = readBytes(g_liveriesScannedPath);
    // The searched text stops before the accented letters, so it does not pin how those bytes are
    // written.
    EXPECT_NE(text.find("<liv airl=\"DHK\" type=\"B744\" cargo=\"true\" title=\"FSLTL B744 DHK"), std::string::npos);
    // A false cargo flag writes no attribute: title follows type directly. The closing '>' may
    // stay unescaped, and the search ends there, before the single quotes.
    EXPECT_NE(text.find("<liv airl=\"KLM\" type=\"B738\" title=\"AIG B738 KLM &amp; &quot;Friends&quot; &lt;special>"),
              std::string::npos);
    // Two of the entries have no registration code, and that must leave the attribute out, not
    // write it empty.
    EXPECT_EQ(text.find("atcid=\"\""), std::string::npos);
    // The copy is taken before the list is cleared. Priorities are set to 0 because that is what
    // the reader leaves in a field the file does not hold.
    auto written = g_liveries;
    for (auto& livery : written) livery.priority = 0;
    g_liveries.clear();
    lf_readLiveriesScanned();
    EXPECT_EQ(g_liveries, written);
    EXPECT_THAT(logWith("No scan done"), ElementsAre("No scan done, 3 liveries read from " + path()));
    // The writer's own meta data must satisfy the reader; a document without it is read too, but
    // with a warning in the log.
    EXPECT_THAT(logWith("meta data"), IsEmpty());
}

TEST_F(LiveriesCacheTest, EmptyListWritesNothing) {
    // No file is better than an empty section here, which the reader would refuse with error 533.
    lf_writeLiveriesScanned();
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
}

TEST_F(LiveriesCacheTest, AttributesAsTheyAreRead) {
    // Cargo values 1, yes and True count as true; false, 0 and an empty value do not. H repeats
    // both attributes: title "H" wins over "I", and the first, empty cargo wins over the later
    // "1". Other elements and the processing instruction are passed over.
    EXPECT_EQ(readError("<liveries><liv title=\"A\" cargo=\"1\"/><liv title=\"B\" cargo=\"yes\"/>"
                        "<liv title=\"C\" cargo=\"True\"/><liv title=\"D\" cargo=\"false\"/><liv title=\"E\" cargo=\"0\"/>"
                        "<other title=\"F\"/><?liv title=\"G\"?><liv title=\"H\" title=\"I\" cargo=\"\" cargo=\"1\"/></liveries>"),
              "read");
    std::vector<bool> cargo;
    for (const auto& livery : g_liveries) cargo.push_back(livery.cargo);
    EXPECT_THAT(titlesOf(g_liveries), ElementsAre("A", "B", "C", "D", "E", "H"));  // the first of a name counts
    EXPECT_THAT(cargo, ElementsAre(true, true, true, false, false, false));
    EXPECT_THAT(logWith("meta data incorrect?"), ElementsAre("===> meta data incorrect?"));
}

TEST_F(LiveriesCacheTest, EntryWithoutTitleIsSkippedAndLogged) {
    // A missing title and an empty one are treated alike. The good entries stand behind the bad
    // ones, which shows that reading goes on after a skip.
    EXPECT_EQ(readError("<liveries><liv airl=\"KLM\" type=\"B738\" atcid=\"PH-BXA\"/><liv title=\"A\"/>"
                        "<liv airl=\"DLH\" type=\"A320\" title=\"\"/><liv title=\"B\"/></liveries>"),
              "read");
    EXPECT_THAT(titlesOf(g_liveries), ElementsAre("A", "B"));
    EXPECT_THAT(logWith("without title"),
                ElementsAre("===> " + path() + ": <liv airl=\"KLM\" type=\"B738\"> without title skipped",
                            "===> " + path() + ": <liv airl=\"DLH\" type=\"A320\"> without title skipped"));
    EXPECT_THAT(logWith("No scan done"), ElementsAre("No scan done, 2 liveries read from " + path()));
    // Nothing left: no liveries at all.
    EXPECT_EQ(readError("<liveries><liv airl=\"KLM\" type=\"B738\"/></liveries>"),
              "533: " + path() + " does not contain liveries");
}

TEST_F(LiveriesCacheTest, EachErrorWithItsText) {
    // Error 51 also stands for a file that is there but cannot be parsed, 52 for one that parses
    // without the section, 533 for a section that yields no livery.
    const std::string notFound = "51: File " + path() + " not found";
    const std::string noSection = "52: " + path() + " does not contain a <liveries> section";
    const std::string noLiveries = "533: " + path() + " does not contain liveries";
    // The livery before the break is complete, yet nothing is salvaged from a document that fails
    // to parse.
    EXPECT_EQ(readError("<meta/><liveries><liv title=\"A\"/>"), notFound);  // truncated
    EXPECT_EQ(readError(""), notFound);
    EXPECT_EQ(readError("\x00\x01\xFF garbage"), notFound);
    EXPECT_EQ(readError("<meta><info name=\"author\" value=\"x\"/></meta>"), noSection);
    // The section must be at the top level; one inside another element is not found.
    EXPECT_EQ(readError("<meta/><other><liveries><liv title=\"A\"/></liveries></other>"), noSection);
    EXPECT_EQ(readError("<meta/><liveries/>"), noLiveries);
    EXPECT_EQ(readError("<liveries><other/></liveries>"), noLiveries);
    EXPECT_THAT(g_liveries, IsEmpty());
    // readError writes the file first, so the case of a missing file needs its own try block.
    // ADD_FAILURE keeps a read without an exception from passing unnoticed.
    std::filesystem::remove(g_liveriesScannedPath);
    try {
        lf_readLiveriesScanned();
        ADD_FAILURE() << "no error";
    } catch (const UserErrorException& error) {
        EXPECT_EQ(error.what(), notFound);
    }
}

TEST_F(LiveriesCacheTest, HostileDocumentsEndInAnError) {
    // Deep nesting, a huge attribute, an entity bomb: pugixml reads without
    // recursion and expands no entities.
    std::string deep;
    // None of these tags is closed, so the parse must fail in an orderly way with 51 rather than
    // exhaust the stack.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    EXPECT_EQ(readError(deep).substr(0, 3), "51:");
    // The outer element and 99,999 inner ones match the 100,000 closing tags. The inner ones have
    // no title, so one livery is left.
    std::string nested = "<liveries><liv title=\"outer\">";
    for (int i = 1; i < 100000; ++i) nested += "<liv>";
    for (int i = 0; i < 100000; ++i) nested += "</liv>";
    EXPECT_EQ(readError(nested + "</liveries>"), "read");
    EXPECT_EQ(g_liveries.size(), 1u);
    // 1 << 22 is 4,194,304 characters; the title must come back uncut.
    EXPECT_EQ(readError("<liveries><liv title=\"" + std::string(1 << 22, 'x') + "\"/></liveries>"), "read");
    EXPECT_EQ(g_liveries.at(0).title.size(), std::size_t{1} << 22);
    EXPECT_EQ(readError("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                        "<liveries><liv title=\"&b;&b;&b;\"/></liveries>"),
              "read");
    // Expanded, b would be 10 times 10 characters and the title 3 times that, 300. A length below
    // 100 shows that the references were not expanded.
    EXPECT_LT(g_liveries.at(0).title.size(), 100u);
}

}  // namespace
}  // namespace skt::test
