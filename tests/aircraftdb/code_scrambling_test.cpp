// The stored forms of registrations, airline and model codes: fixed values
// that pin the tables, round trips, and the stored forms that are refused.
#include "aircraftdb/code_scrambling.h"
#include "aircraftdb/code_tables.h"
#include "support/dbase_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace skt::test {
namespace {

using ScramblingTest = AircraftDbaseTest;

// Every database file ever written depends on these values.
TEST_F(ScramblingTest, KnownStoredFormsStayTheSame) {
    struct Case {
        const char* plain;
        const char* stored;
    };
    for (const Case& c : {Case{"PH-BXA", "UYJMAD"}, Case{"D-AIRA", "I>0T;D"}, Case{"N12345", "SBO>K8"},
                          Case{"PH+BXA", "UY+MAD"}}) {
        EXPECT_EQ(gf_scrambleRegcode(c.plain), c.stored) << c.plain;
        EXPECT_EQ(lf_descrambleRegcode(c.stored), c.plain) << c.stored;
    }
    for (const Case& c : {Case{"KLM", "QYU79M"}, Case{"DLH", "QRP79M"}, Case{"ZZZ", "Q:47GM"}, Case{"DHK", "QRS75M"}}) {
        EXPECT_EQ(scrambleAirline(c.plain), c.stored) << c.plain;
        EXPECT_EQ(lf_descrambleAirline(c.stored), c.plain) << c.stored;
    }
    for (const Case& c : {Case{"B738", "7Q0K"}, Case{"A320", "6MVJ"}, Case{"B744", "8QZK"}, Case{"C172", ";KXL"},
                          Case{"H60", "KRN"}, Case{"A5", "SM"}}) {
        EXPECT_EQ(scrambleModel(c.plain), c.stored) << c.plain;
        EXPECT_EQ(lf_descrambleModel(c.stored), c.plain) << c.stored;
    }
}

TEST_F(ScramblingTest, ShiftWrapsAroundInsideTheAlphabet) {
    EXPECT_EQ(lf_shiftCodeChar('Z', 0), 'Z');
    EXPECT_EQ(lf_shiftCodeChar('-', 1), 'Z');
    EXPECT_EQ(lf_shiftCodeChar('A', 3), '>');
    EXPECT_EQ(lf_shiftCodeChar('.', codes::kSize - 1), '/');
}

// Registrations of 1 to 24 characters of digits, letters, '-' and '+' come
// back as they were; the stored form holds only alphabet characters and the
// '+' at its own places, so lists split at ',' and trimmed keep it whole.
TEST_F(ScramblingTest, RegistrationsRoundTrip) {
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+";
    std::mt19937 engine(15);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = 1 + round % codes::kRegcodePositions;
        std::string plain;
        for (std::size_t i = 0; i < length; ++i) plain += characters[engine() % characters.size()];
        const std::string stored = gf_scrambleRegcode(plain);
        ASSERT_EQ(stored.size(), plain.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (plain[i] == '+') {
                ASSERT_EQ(stored[i], '+') << plain;
            } else {
                ASSERT_TRUE(stored[i] >= codes::kFirst && stored[i] <= codes::kLast) << plain;
            }
        }
        ASSERT_EQ(lf_descrambleRegcode(stored), plain);
    }
    EXPECT_EQ(gf_scrambleRegcode(""), "");
    EXPECT_EQ(lf_descrambleRegcode(""), "");
}

// A '+' keeps its place and the characters after it their own amounts.
TEST_F(ScramblingTest, PlusKeepsItsPositionAndCountsAsOne) {
    const std::string plain = gf_scrambleRegcode("PH-BXA");
    const std::string plus = gf_scrambleRegcode("PH+BXA");
    EXPECT_EQ(plus[2], '+');
    EXPECT_EQ(plus.substr(3), plain.substr(3));
    EXPECT_EQ(lf_descrambleRegcode("+++"), "+++");
}

TEST_F(ScramblingTest, AirlineAndModelCodesRoundTrip) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 engine(3);
    for (int round = 0; round < 500; ++round) {
        std::string airline, model;
        for (int i = 0; i < 3; ++i) airline += letters[engine() % 26];
        for (int i = 0; i < 2 + round % 3; ++i) model += letters[engine() % letters.size()];
        ASSERT_EQ(lf_descrambleAirline(scrambleAirline(airline)), airline);
        ASSERT_EQ(lf_descrambleModel(scrambleModel(model)), model);
    }
    EXPECT_EQ(lf_descrambleAirline(""), "");
    EXPECT_EQ(lf_descrambleModel(""), "");
    // Five characters and more: the first two make a two-character code.
    EXPECT_EQ(lf_descrambleModel(scrambleModel("A5") + "XYZ"), "A5");
}

TEST_F(ScramblingTest, PlainAirlineIsTakenWithAWarning) {
    EXPECT_EQ(lf_descrambleAirline("KLM"), "KLM");
    EXPECT_EQ(logLines(), std::vector<std::string>{"===> Unencrypted airline KLM in decrypt airl?"});
}

// The stored forms the descramblers refuse, with their exact texts.
TEST_F(ScramblingTest, RefusedStoredForms) {
    const std::string twentyFour = gf_scrambleRegcode("ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(lf_descrambleRegcode(twentyFour + "+"), "ABCDEFGHIJKLMNOPQRSTUVWX+");
    struct Case {
        std::string stored;
        std::string (*descramble)(std::string_view);
        bool outOfRange;
        std::string text;
    };
    const Case cases[] = {
            {twentyFour + "A", lf_descrambleRegcode, true, "invalid array<T, N> subscript"},
            {twentyFour + "+A", lf_descrambleRegcode, true, "invalid array<T, N> subscript"},
            {"QYU7", lf_descrambleAirline, false, "decrypt airl \"QYU7\" error"},
            {"QYU79", lf_descrambleAirline, false, "decrypt airl \"QYU79\" error"},
            {"QYU79MM", lf_descrambleAirline, false, "decrypt airl \"QYU79MM\" error"},
            {"K", lf_descrambleModel, false, "decrypt model \"K\" error"},
    };
    for (const auto& c : cases) {
        try {
            c.descramble(c.stored);
            ADD_FAILURE() << c.stored << " was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(c.outOfRange) << c.stored;
            EXPECT_STREQ(error.what(), c.text.c_str());
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.outOfRange) << c.stored;
            EXPECT_STREQ(error.what(), c.text.c_str());
        }
    }
}

TEST_F(ScramblingTest, ScramblingRefusesLowerCaseAndLogsOddLengths) {
    try {
        gf_scrambleRegcode("D-aira");
        ADD_FAILURE() << "lower case was scrambled";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "regcode encrypt error");
    }
    EXPECT_THROW(gf_scrambleRegcode(std::string(25, 'A')), std::out_of_range);
    EXPECT_EQ(gf_scrambleRegcode("X").size(), 1u);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"lower case in regcode encryp D-aira",
                                                    "===> " + std::string(25, 'A'), "===> X"}));
}

}  // namespace
}  // namespace skt::test
