#include "common/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace skt {
namespace {

using Strings = std::vector<std::string>;

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { g_randomEnabled = true; }
};

TEST_F(RandomTest, IndexIsTheNextDrawModuloN) {
    gf_seedRandomEngineForTesting(42);
    std::mt19937 reference(42);
    for (const std::int64_t n : {std::int64_t{2}, std::int64_t{7}, std::int64_t{1000}, std::int64_t{5000000000}}) {
        EXPECT_EQ(gf_randomIndex(n), static_cast<std::int64_t>(reference() % static_cast<std::uint64_t>(n)));
    }
}

TEST_F(RandomTest, IndexBelowTwoDrawsNothing) {
    gf_seedRandomEngineForTesting(7);
    for (const int n : {1, 0, -5}) EXPECT_EQ(gf_randomIndex(n), 0);
    std::mt19937 reference(7);
    EXPECT_EQ(gf_randomIndex(1000), static_cast<std::int64_t>(reference() % 1000));  // still the first draw
}

TEST_F(RandomTest, RandomOffKeepsOrderButStillVariesMotion) {
    g_randomEnabled = false;
    gf_seedRandomEngineForTesting(1);
    EXPECT_EQ(gf_randomIndex(10), 0);
    Strings names{"a", "b", "c", "d", "e", "f"};
    gf_shuffleStrings(names);
    EXPECT_EQ(names, (Strings{"a", "b", "c", "d", "e", "f"}));
    // Neither call above drew: the next draw is the seed's first.
    std::mt19937 reference(1);
    const auto r = reference();
    EXPECT_EQ(gf_randomizeByPercent(100, 5), r % 2 == 0 ? 105.0 : 95.0);
    std::set<double> seen;
    for (int i = 0; i < 64; ++i) seen.insert(gf_randomizeByPercent(100, 5));
    EXPECT_EQ(seen, (std::set<double>{95.0, 105.0}));
}

TEST_F(RandomTest, RandomizeWithoutPositivePercentKeepsTheValue) {
    gf_seedRandomEngineForTesting(3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gf_randomizeByPercent(100, 0), 100.0);
        EXPECT_EQ(gf_randomizeByPercent(100, -3), 100.0);
    }
    // Both calls drew: the sixteenth draw decides the next sign.
    std::mt19937 reference(3);
    reference.discard(16);
    EXPECT_EQ(gf_randomizeByPercent(-40, 50), reference() % 2 == 0 ? -60.0 : -20.0);
}

TEST_F(RandomTest, ShuffleIsAPermutationDrivenByTheEngine) {
    const Strings original{"a", "b", "c", "d", "e", "f", "g", "h"};
    gf_seedRandomEngineForTesting(11);
    Strings shuffled = original;
    gf_shuffleStrings(shuffled);
    Strings expected = original;
    std::mt19937 reference(11);
    std::shuffle(expected.begin(), expected.end(), reference);
    EXPECT_EQ(shuffled, expected);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, original);

    Strings one{"x"};
    gf_shuffleStrings(one);
    EXPECT_EQ(one, Strings{"x"});
}

TEST_F(RandomTest, EachThreadHasItsOwnEngine) {
    gf_seedRandomEngineForTesting(5);
    std::int64_t other = -1;
    std::thread([&] {
        gf_seedRandomEngineForTesting(5);
        other = gf_randomIndex(1 << 30);
    }).join();
    // The other thread's draw did not advance this thread's engine.
    EXPECT_EQ(gf_randomIndex(1 << 30), other);
}

TEST(TextTest, Trim) {
    const std::pair<std::string, std::string> cases[] = {
        {" \tA B\r\n", "A B"}, {"A", "A"}, {" \t\r\n", ""}, {"", ""}, {"\vA\f", "\vA\f"}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(gf_trim(text), expected) << text;
}

TEST(TextTest, SplitFamilyReadsUpToEachSeparator) {
    const std::pair<std::string, Strings> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {" a , b ,,", {"a", "b", ""}},
        {"a, ", {"a", ""}},
        {"  ", {""}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(gf_splitByComma(text), expected) << text;
        const auto list = gf_splitByCommaToList(text);
        EXPECT_EQ(Strings(list.begin(), list.end()), expected) << text;
        std::string semicolons = text;
        std::replace(semicolons.begin(), semicolons.end(), ',', ';');
        EXPECT_EQ(gf_splitBySemicolon(semicolons), expected) << semicolons;
    }
    EXPECT_EQ(gf_splitBySemicolon("a,b;c"), (Strings{"a,b", "c"}));
}

TEST(TextTest, TidyCommaList) {
    const std::pair<std::string, std::string> cases[] = {
        {"A1, B2 ,C3", "A1,B2,C3"}, {"A1,B2", "A1,B2"}, {"A1,B2,", "A1,B2,"},  // no blank: unchanged
        {"A1, B2,", "A1,B2"},       {"   ", ""},         {"A1,\tB2\r\n", "A1,B2"},
    };
    for (const auto& [text, expected] : cases) {
        std::string value = text;
        gf_tidyCommaList(value);
        EXPECT_EQ(value, expected) << text;
    }
}

TEST(TextTest, TextBetweenQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(title="A320" x)", "A320"}, {"no quotes", "no quotes"}, {R"(one " quote)", ""},
        {R"(ends")", ""},              {R"(a""b)", ""},             {R"("x" "y")", "x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(gf_textBetweenQuotes(text), expected) << text;
}

TEST(TextTest, SplitAtColon) {
    struct Case {
        std::string text, first, second;
    };
    const Case cases[] = {
        {"BAW12:SHT4", "BAW12", "SHT4"},
        {"BAW12", "BAW12", ""},
        {"BAW12:", "BAW12", ""},
        {":SHT4", "", "SHT4"},
        {"A:B:C", "A", "as passed"},  // a further colon leaves the second part alone
    };
    for (const auto& c : cases) {
        std::string second = "as passed";
        EXPECT_EQ(gf_splitAtColon(c.text, second), c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

TEST(TextTest, NameComparisons) {
    EXPECT_TRUE(gf_equalsUpperCase("BAW12", "baw12"));
    EXPECT_TRUE(gf_equalsUpperCase("BAW12", "BaW12"));
    EXPECT_FALSE(gf_equalsUpperCase("baw12", "baw12"));  // the first text is not upper-cased
    EXPECT_FALSE(gf_equalsUpperCase("BAW1", "baw12"));
    EXPECT_TRUE(gf_equalsUpperCase("\xC3\xA9", "\xC3\xA9"));  // only a-z change

    EXPECT_TRUE(gf_isStarredName("BAW12", "BAW12*"));
    EXPECT_FALSE(gf_isStarredName("BAW12", "BAW12"));
    EXPECT_FALSE(gf_isStarredName("BAW12", "BAW13*"));
    EXPECT_FALSE(gf_isStarredName("BAW12", "BAW12**"));
    EXPECT_TRUE(gf_isStarredName("", "*"));
}

TEST(TextTest, FormatOneDecimal) {
    const std::pair<float, std::string> cases[] = {
        {24.0f, "24"}, {23.5f, "23.5"}, {0.0f, "0"}, {-1.24f, "-1.2"}, {1.96f, "2.0"}, {NAN, "NAN"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(gf_formatOneDecimal(value), expected) << value;
}

TEST(TextTest, WinsockErrorText) {
    const std::pair<int, std::string> cases[] = {
        {10053, "10053 Software caused connection abort"},
        {10061, "10061 Connection refused"},
        {10004, "10004 Interrupted system call"},
        {10040, "10040 Messenger too long"},
        {10058, "10058 Can't send numLines socket shutdown"},
        {11004, "11004 No host data of that type was found"},
        {0, "0 Unknown errror code"},
        {10005, "10005 Unknown errror code"},
        {-1, "-1 Unknown errror code"},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(gf_winsockErrorText(code), expected);
}

}  // namespace
}  // namespace skt
