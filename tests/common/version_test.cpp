#include "common/version.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace skt {
namespace {

TEST(VersionTest, ParseTextAndJson) {
    struct Case {
        std::string text;
        Version expected;
    };
    const Case cases[] = {
        {"10.9.3", {10, 9, 3}},
        {"10-9-3", {10, 9, 3}},  // any one character between the numbers
        {"0.0.1", {0, 0, 1}},
        {R"({"major": 10, "minor": 9, "patch": 4})", {10, 9, 4}},
        {R"({"patch": 4, "minor": 9, "major": 10, "notes": "x"})", {10, 9, 4}},
        {R"({"major": 10, "minor": 9})", {10, 9, 0}},       // a missing key ends the parse
        {R"({"minor": 9, "patch": 4})", {0, 0, 0}},
        {R"({"major": 10.7, "minor": 9.2, "patch": 4})", {10, 9, 4}},  // floats truncated
        {R"({"major": 10, "minor": "9", "patch": 4})", {10, 0, 0}},  // not a number
        {R"({"major": 10, "minor": 9, "patch": 4294967296})", {10, 9, 0}},
        {R"({"major": 10, "minor": 18446744073709551615, "patch": 1})", {10, 0, 0}},
        {R"({"major": -2, "minor": 1e300, "patch": 1})", {-2, 0, 0}},
        {"version 10.9.3", {0, 0, 0}},  // neither a whole match nor JSON
        {"10.9.3 ", {0, 0, 0}},
        {"10.9", {0, 0, 0}},
        {"99999999999.1.2", {0, 0, 0}},  // out of the int range
        {"10.99999999999.2", {10, 0, 0}},
        {"[10, 9, 3]", {0, 0, 0}},
        {"{", {0, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_parseVersion(c.text), c.expected) << c.text;
}

// A long version text (parameters.xml, a server's file) is read without
// recursing per character: on a thread with a small stack, as under wine.
TEST(VersionTest, LongTextsAreReadOnAThreadWithoutOverflow) {
    struct Case {
        std::string text;
        Version expected;
    };
    const std::string digits(300000, '7');
    const Case cases[] = {
        {"10.9." + digits, {10, 9, 0}},              // the third number is out of the int range
        {digits, {0, 0, 0}},                         // split 299996.1.1: the first is out of range
        {"1.2.3" + std::string(300000, ' '), {0, 0, 0}},
        {std::string(300000, '.'), {0, 0, 0}},
        {"10.9.3", {10, 9, 3}},
    };
    for (const auto& c : cases) {
        Version got;
        std::thread([&] { got = gf_parseVersion(c.text); }).join();
        EXPECT_EQ(got, c.expected) << c.text.substr(0, 20);
    }
    // Short all-digit texts split as the pattern does: the first number longest.
    EXPECT_EQ(gf_parseVersion("12345"), (Version{1, 3, 5}));
    EXPECT_EQ(gf_parseVersion("1234567"), (Version{123, 5, 7}));
    EXPECT_EQ(gf_parseVersion("1.23456"), (Version{1, 234, 6}));
    EXPECT_EQ(gf_parseVersion("12345.6"), (Version{123, 5, 6}));
    EXPECT_EQ(gf_parseVersion("1\n2.3"), (Version{0, 0, 0}));
}

TEST(VersionTest, OrderIsMajorMinorPatch) {
    EXPECT_GT(gf_parseVersion("10.10.0"), gf_parseVersion("10.9.3"));
    EXPECT_GT(gf_parseVersion("11.0.0"), gf_parseVersion("10.99.99"));
    EXPECT_GT(gf_parseVersion("10.9.4"), gf_parseVersion("10.9.3"));
    EXPECT_EQ(gf_parseVersion("10.9.3"), g_programVersion);
    EXPECT_FALSE(gf_parseVersion("10.9.3") > g_programVersion);
    EXPECT_LT(Version{}, gf_parseVersion("0.0.1"));
}

TEST(VersionTest, TextAndProgramVersion) {
    EXPECT_EQ(g_programVersion.toText(), "10.9.3");
    EXPECT_EQ((Version{10, 10, 0}).toText(), "10.10.0");
    EXPECT_EQ(Version{}.toText(), "0.0.0");
}

}  // namespace
}  // namespace skt
