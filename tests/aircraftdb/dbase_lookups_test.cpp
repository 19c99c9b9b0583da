// Categories, half spans, registration candidates and records, private
// registrations in titles and the stand count of thirdparty airport items.
#include "aircraftdb/dbase_lookups.h"
#include "support/dbase_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace skt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kNmPerMetre = 0.0005399568034557236;
// Takes the full span from tip to tip: 35.8 m is halved to 17.9 m, about 0.00967 nautical miles.
double halfSpan(double metres) { return metres * 0.5 * kNmPerMetre; }

class LookupsTest : public AircraftDbaseTest {
protected:
    // A failed ASSERT here leaves only this helper, not the test that called it, which then goes
    // on with whatever the tables hold.
    void read(std::vector<FixtureSection> sections) {
        placeDbase(sections);
        ASSERT_TRUE(gf_readDbase());
    }
    void readWithRecords(std::vector<FixtureItem> records) {
        auto sections = standardDbase();
        auto& items = section(sections, "dbase", "db").items;
        items.insert(items.end(), records.begin(), records.end());
        read(sections);
    }
};

TEST_F(LookupsTest, ModelCategories) {
    auto sections = standardDbase();
    section(sections, "heavy", "hvy").items.push_back({{"types", "B738"}});  // large wins
    read(sections);
    // Category 0 is the answer for C172 and also for a model that is unknown, empty or in lower
    // case, so 0 alone does not prove that a model is listed.
    const std::pair<const char*, int> cases[] = {{"B738", 2}, {"A319", 2}, {"B744", 3}, {"C25A", 1}, {"H60", 5},
                                                 {"F16", 4},  {"C172", 0}, {"", 0},     {"XXXX", 0}, {"b738", 0}};
    for (const auto& [model, category] : cases) EXPECT_EQ(gf_modelCategory(model), category) << model;
}

TEST_F(LookupsTest, HalfSpansFromTheTableElseTheCategoryAverage) {
    auto sections = standardDbase();
    auto& spans = section(sections, "wingspans", "wingspan").items;
    // Without this span no buzjet has one, which leaves that category nothing to average; the
    // expected result is then 0.0.
    std::erase_if(spans, [](const FixtureItem& item) { return item[0].second == "C25A"; });
    read(sections);
    // A model without a span of its own takes its category's average. ZZZZ is in no list, so it
    // falls to category 0, where C172 with 11.0 m is the only span.
    const std::pair<const char*, double> cases[] = {
            {"B738", halfSpan(35.8)},                // its own
            {"CRJ7", halfSpan(35.8)},                // Large: B738 and A320
            {"B744", halfSpan(64.4)},                // its own
            {"ZZZZ", halfSpan(11.0)},                // Light: C172 only
            {"C25A", 0.0},                           // Buzjets without spans
            {"H60", halfSpan(16.4)},
    };
    for (const auto& [model, expected] : cases) EXPECT_DOUBLE_EQ(gf_halfWingSpanNm(model), expected) << model;
    // B744 has its own span, so the lookups above never show the average of category 3: (64.4 +
    // 64.8) / 2 = 64.6 m.
    EXPECT_DOUBLE_EQ(g_defaultHalfSpans[3], halfSpan((64.4 + 64.8) / 2));
}

TEST_F(LookupsTest, RegistrationCandidates) {
    // A dash is tried after the second letter, then after the first, and the text as given comes
    // last. The four-letter PHBX, the six-character N12345 and codes that already have a dash
    // yield only themselves.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
            {"DAIRA", {"DA-IRA", "D-AIRA", "DAIRA"}},
            {"EIDLX", {"EI-DLX", "E-IDLX", "EIDLX"}},
            {"N12345", {"N12345"}},
            {"PH-BXA", {"PH-BXA"}},
            {"G-EUUA", {"G-EUUA"}},
            {"PHBX", {"PHBX"}},
            {"daira", {"da-ira", "d-aira", "daira"}},
            {"", {""}},
    };
    for (const auto& [registration, expected] : cases) {
        EXPECT_THAT(gf_registrationCandidates(registration), ElementsAreArray(expected)) << registration;
    }
}

TEST_F(LookupsTest, RegistrationRecordsByCandidates) {
    read(standardDbase());
    std::optional<RegcodeEntry> result = RegcodeEntry{"X", "Y", "Z", false};
    // This lookup takes the key as it stands: PHBXA misses although PH-BXA is in the table.
    EXPECT_FALSE(gf_findRegcodeEntry(result, "PHBXA"));
    EXPECT_EQ(result->airline, "X");  // left as it was
    EXPECT_TRUE(gf_findRegcodeEntry(result, "PH-BXA"));
    EXPECT_EQ(*result, (RegcodeEntry{"KLM", "B738", "KLM", false}));

    struct Case {
        const char* registration;
        const char* airline;
        const char* model;
        const char* operatorCode;
    };
    const Case cases[] = {{"PHBXA", "KLM", "B738", "KLM"}, {"DAIRA", "DLH", "A321", "DLH"},
                          {"D-ALCA", "DLH", "B744", "DHK"}, {"N12345", "", "C172", ""},
                          {"PH-XXX", "", "", ""},           {"", "", "", ""}};
    // These lookups go through the candidates, so PHBXA does find PH-BXA here. An unknown or empty
    // registration gives empty texts.
    for (const auto& c : cases) {
        EXPECT_EQ(lf_airlineOfRegistration(c.registration), c.airline) << c.registration;
        EXPECT_EQ(gf_modelOfRegistration(c.registration), c.model) << c.registration;
        EXPECT_EQ(lf_operatorOfRegistration(c.registration), c.operatorCode) << c.registration;
    }
    EXPECT_TRUE(lf_lookUpRegistration("PHBXA").has_value());
    EXPECT_FALSE(lf_lookUpRegistration("PH-XXX").has_value());
    EXPECT_FALSE(lf_lookUpRegistration("").has_value());
}

// The answer never is the empty key, and among several keys it is the same
// in every run: the longest, then the smallest.
TEST_F(LookupsTest, PrivateRegistrationInTitle) {
    readWithRecords({{{"reg", "="}, {"airl", "PVT"}},  // empty key
                     {{"reg", "EF"}, {"airl", "PVT"}},
                     {{"reg", "ABCE"}, {"airl", "PVT"}},
                     {{"reg", "ABCD"}, {"airl", "PVT"}},
                     {{"reg", "D-EFGH"}, {"airl", "PVT"}},
                     {{"reg", "XY"}, {"airl", "KLM"}}});
    // Every title contains the empty text, so the cases below test something only if the empty key
    // really is in the table.
    ASSERT_EQ(g_dbaseRegcodes.count(""), 1u);
    // Two of the titles hold both ABCD and ABCE, which are equally long, so the smaller key wins
    // wherever it stands. XY is in its title too, but its airline is not PVT.
    const std::pair<const char*, const char*> cases[] = {
            {"Cessna 172 D-EFGH", "D-EF"},  // inside a longer registration
            {"Cessna EF", "EF"},
            {"ABCDABCE", "ABCD"},
            {"ABCEABCD", "ABCD"},
            {"XY no private", ""},
            {"nothing here", ""},
            {"", ""},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(lf_privateRegcodeInTitle(title), expected) << title;
}

TEST_F(LookupsTest, StandCountAfterTheAirportCode) {
    struct Case {
        const char* item;
        bool matches;
        int count;
        const char* logged;
    };
    // The number is read as std::stoi reads it: a leading blank and a sign are taken, and text
    // after the digits is ignored. When that fails the item still matches, but the count keeps its
    // 7 and a line is logged.
    const Case cases[] = {
            {"EHAM123", true, 123, nullptr},
            {"EHAM 45x", true, 45, nullptr},
            {"EHAM-3", true, -3, nullptr},
            {"EHAM", true, 7, "===> FlyTampa EHAM EHAM invalid stoi argument"},
            {"EHAMX", true, 7, "===> FlyTampa EHAM EHAMX invalid stoi argument"},
            {"EHAM99999999999", true, 7, "===> FlyTampa EHAM EHAM99999999999 stoi argument out of range"},
            {"EHAB12", false, 7, nullptr},
            {"ehAM12", false, 7, nullptr},
    };
    for (const auto& c : cases) {
        restartLog();
        int count = 7;
        EXPECT_EQ(gf_numberAfterPrefix("FlyTampa", "EHAM", count)(c.item), c.matches) << c.item;
        EXPECT_EQ(count, c.count) << c.item;
        if (c.logged) {
            EXPECT_THAT(logLines(), ElementsAre(c.logged)) << c.item;
        } else {
            EXPECT_THAT(logLines(), ::testing::IsEmpty()) << c.item;
        }
    }
    // As the airport scan uses it: the first item that matches.
    const std::vector<std::string> airports{"EDDF45", "EHAM123", "EHAM9"};
    int count = 0;
    // The predicate writes through a reference to count, so the value outlives the copies
    // std::find_if makes. The search stops at EHAM123, so EHAM9 never overwrites it.
    const auto found = std::find_if(airports.begin(), airports.end(), gf_numberAfterPrefix("P", "EHAM", count));
    EXPECT_EQ(*found, "EHAM123");
    EXPECT_EQ(count, 123);
    // After the prefix EH only "A" is left, which is no number, so n keeps its 5.
    const int shortCount = [] {
        int n = 5;
        gf_numberAfterPrefix("P", "EH", n)("EHA");
        return n;
    }();
    EXPECT_EQ(shortCount, 5);
}

}  // namespace
}  // namespace skt::test
