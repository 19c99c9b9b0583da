// The plain text form of the data-archives tool, read back through the
// database reader.
#include "aircraftdb/dbase_lookups.h"
#include "support/dbase_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace skt::test {
namespace {

using ::testing::ElementsAre;
using DataFilesTest = AircraftDbaseTest;

TEST_F(DataFilesTest, PlainTextSectionsReachTheTables) {
    // The sample mixes "\r\n" and "\n" line ends, a comment line and a blank line; the count of
    // two below holds only if none of these starts a section.
    auto sections = parseSectionsText(
            "# comment\n"
            "[aircrafts/aircraft]\r\n"
            "types=B738, A320\n"
            "\n"
            "[dbase/db]\n"
            "reg=PH-BXA|airl=KLM|type=B738|cargo=true\n"
            "reg==UYJMAE|airl=KLM\n");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[1].item, "db");
    // Only the first '=' splits a field, so "reg==UYJMAE" gives the name reg and the value
    // "=UYJMAE".
    EXPECT_THAT(sections[1].items[1], ElementsAre(std::pair<std::string, std::string>{"reg", "=UYJMAE"},
                                                  std::pair<std::string, std::string>{"airl", "KLM"}));
    for (const auto& name : {"high_performance", "heavy", "large", "buzjet", "rotorcraft", "cargo_types",
                             "ICAO_airlines", "cargo_operators", "simaddons20"}) {
        // The text holds just two sections, so the others are taken from the standard database.
        auto standard = standardDbase();
        sections.push_back(section(standard, name, ""));
    }
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_TRUE(gf_isKnownModel("A320"));
    EXPECT_EQ(g_dbaseRegcodes.at("PH-BXA"), (RegcodeEntry{"KLM", "B738", "", true}));
    EXPECT_EQ(g_dbaseRegcodes.at("PH-BXB").airline, "KLM");  // given in its stored form

    // Each text breaks one rule: a field before any header, a header without '/', and a field
    // without '='.
    EXPECT_THROW(parseSectionsText("types=B738\n"), std::invalid_argument);
    EXPECT_THROW(parseSectionsText("[aircrafts]\n"), std::invalid_argument);
    EXPECT_THROW(parseSectionsText("[a/b]\ntypes\n"), std::invalid_argument);
}

}  // namespace
}  // namespace skt::test
