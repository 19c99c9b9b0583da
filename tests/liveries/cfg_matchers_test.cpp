// The aircraft.cfg line matchers: whole-line key lines with any case of the
// key and blanks around, quotes, each key's own rule, and the header matcher.
#include "liveries/cfg_matchers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace skt {
namespace {

// Single lines of text go through the line matchers and what comes back is compared, with no file,
// database or scan state involved. Most per-key matchers return whether the line was theirs and
// write into a value passed in, so one variable is carried through a test and set to "kept" where
// an untouched value has to show. The two model matchers return the code itself, with empty text
// for no match. The header matcher returns text too, and the reader's numbering rule builds on it.
TEST(CfgMatchersTest, KeyLineMustFillTheWholeLine) {
    struct Case {
        const char* line;
        std::optional<std::string> value;
    };
    // In the second row the blanks before the key, around the equals sign and at the end all go,
    // the \r of a Windows line end included, while the blank inside "AIG B738" stays. Quotes and
    // comments are not touched at this level; the per-key matchers deal with them.
    const Case cases[] = {
            {"title=AIG B738", "AIG B738"},
            {"  TiTLe \t =\t AIG B738 \r", "AIG B738"},
            {"\v\ftitle=x y\f", "x y"},
            {"title = \"quoted\" ; comment", "\"quoted\" ; comment"},
            {"title=", std::nullopt},           // (.*\S) needs one character
            {"title=   ", std::nullopt},
            {"titles=x", std::nullopt},         // another key
            {"x title=x", std::nullopt},        // something before the key
            {"//title=x", std::nullopt},
            {"title x=y", std::nullopt},
            {"title=a\rb", std::nullopt},       // a line break inside the value
            {"title=a\nb", std::nullopt},
            {"title==x", "=x"},
            {"title=\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
            {"title=a\xA0", "a\xA0"},           // only ASCII blanks are blanks
    };
    for (const auto& c : cases) {
        const auto value = lf_matchKeyValue(c.line, "title");
        EXPECT_EQ(value ? std::optional<std::string>(std::string(*value)) : std::nullopt, c.value) << c.line;
    }
}

TEST(CfgMatchersTest, LongLineTakesOnePass) {
    const std::string line = "title=" + std::string(1 << 20, 'a') + " ";
    const auto value = lf_matchKeyValue(line, "title");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), std::size_t{1} << 20);
    // A million blanks with no key after them is the costly case for a matcher that backtracks, as
    // each blank could be tried again as a start.
    EXPECT_FALSE(lf_matchKeyValue(std::string(1 << 20, ' ') + "x", "title"));
}

TEST(CfgMatchersTest, QuotesAndEachKeysRule) {
    std::string value = "kept";
    EXPECT_TRUE(lf_matchTitle("title = \"  A B \" ; c", value));
    EXPECT_EQ(value, "  A B ");
    value = "kept";
    // True with nothing stored means the line was a title line without a usable title, so a later
    // title key can still count as the first one.
    EXPECT_TRUE(lf_matchTitle("title = \"\"", value));  // taken, nothing stored
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(lf_matchTitle("title = \"open", value));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(lf_matchTitle("titel = x", value));

    EXPECT_FALSE(lf_matchTexture("texture = \"\"", value));
    EXPECT_TRUE(lf_matchTexture("texture=DLH", value));
    EXPECT_EQ(value, "DLH");

    // Quotes and comment go, the rest is put in upper case and cut to four characters: b738max
    // becomes B738.
    EXPECT_EQ(lf_matchIcaoTypeDesignator("icao_type_designator = \"b738max\" ; x"), "B738");
    EXPECT_EQ(lf_matchIcaoTypeDesignator("icao_type_designator=b738max"), "B738");
    EXPECT_EQ(lf_matchIcaoTypeDesignator("icao_type_designator=\"\""), "");
    EXPECT_EQ(lf_matchIcaoTypeDesignator("atc_type=B738"), "");

    // The first three characters are dropped unseen and the rest is looked up: "..\Asobo_A320_NEO"
    // leaves Asobo_A320_NEO, which the table maps to A20N.
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"..\\Asobo_A320_NEO\""), "A20N");
    EXPECT_EQ(lf_matchBaseContainer("base_container = ../FlyByWire_A320_NEO"), "A20N");
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"..\\asobo_a320_neo\""), "");  // keys are exact
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"Asobo_A320_NEO\""), "");      // three characters go all the same
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"..\""), "");                  // too short: no match, no exception
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"\""), "");
    EXPECT_EQ(lf_matchBaseContainer("base_container = \"..\\Asobo_Icon\""), "A5");

    EXPECT_TRUE(lf_matchIcaoAirline("icao_airline = \"\"", value));
    EXPECT_EQ(value, "ZZZ");
    EXPECT_TRUE(lf_matchIcaoAirline("icao_airline = ZZZZ", value));
    EXPECT_EQ(value, "ZZZ");
    // ZZZZ is compared before the value is put in upper case, so only the capital spelling turns
    // into the generic ZZZ.
    EXPECT_TRUE(lf_matchIcaoAirline("icao_airline = zzzz", value));
    EXPECT_EQ(value, "ZZZZ");
    EXPECT_TRUE(lf_matchIcaoAirline("ICAO_AIRLINE = \"klm\" ; KLM", value));
    EXPECT_EQ(value, "KLM");
    EXPECT_FALSE(lf_matchIcaoAirline("icao_airline =", value));

    value = "kept";
    EXPECT_FALSE(lf_matchAtcParkingTypes("atc_parking_types = \"\"", value));
    EXPECT_TRUE(lf_matchAtcParkingTypes("atc_parking_types = \"gate, cargo\"", value));
    EXPECT_EQ(value, "gate, cargo");

    value = "kept";
    EXPECT_FALSE(lf_matchAtcId("atc_id = \"NAVY\"", value));  // fewer than five characters
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(lf_matchAtcId("atc_id = \"PH-BXA\"", value));
    EXPECT_EQ(value, "PH-BXA");

    // The key must be followed directly by the equals sign, but may stand anywhere in the line,
    // even in a comment.
    EXPECT_TRUE(lf_hasAtcIdKey("// atc_id=x"));
    EXPECT_FALSE(lf_hasAtcIdKey("atc_id = x"));
    EXPECT_FALSE(lf_hasAtcIdKey("atc_id_x=1"));
    EXPECT_TRUE(lf_hasAtcParkingTypesKey("; atc_parking_types"));
    EXPECT_FALSE(lf_hasAtcParkingTypesKey("ATC_PARKING_TYPES=GATE"));
}

TEST(CfgMatchersTest, FltsimHeaders) {
    struct Case {
        const char* line;
        const char* result;
    };
    // There are three kinds of result: the digits as written (007 keeps its zeros), 10000 for a
    // header without a usable number, and empty text for a line that is no header. The digits stay
    // text, so a number too large for an int still gets through here.
    const Case cases[] = {
            {"[fltsim.0]", "0"},
            {"  [FltSim.12] \t", "12"},
            {"[FLTSIM.007]", "007"},
            {"[fltsim.x]", "10000"},
            {"[fltsim.]", "10000"},
            {"[fltsim.0] ; comment", "10000"},
            {"; see [fltsim.3]", "10000"},
            {"[FltSim.x]", ""},  // only the two spellings mark a header without number
            {"//[fltsim.5]", ""},
            {"[fltsim.99999999999]", "99999999999"},
            {"[GENERAL]", ""},
            {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lf_matchFltsimHeader(c.line), c.result) << c.line;
}

TEST(CfgMatchersTest, DefaultAircraftTable) {
    // The size is pinned, so a new table entry needs this number changed too.
    EXPECT_EQ(g_defaultAircraftTypes.size(), 30u);
    EXPECT_EQ(g_defaultAircraftTypes.at("Asobo_208B_GRAND_CARAVAN_EX"), "C208");
    EXPECT_EQ(g_defaultAircraftTypes.count("asobo_c152"), 0u);
    EXPECT_NE(Fnv1aHash{}("a"), Fnv1aHash{}("b"));
    EXPECT_EQ(Fnv1aHash{}(""), static_cast<std::size_t>(14695981039346656037ull));
}

}  // namespace
}  // namespace skt
