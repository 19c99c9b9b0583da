// Reading the aircraft database: every table from a generated file, the
// sections' edge cases, each error with its text and the state it leaves,
// and the mends (a bad stored code costs one item; a retry starts empty).
#include "aircraftdb/dbase_lookups.h"
#include "common/exceptions.h"
#include "common/utf.h"
#include "common/zip_archive.h"
#include "support/dbase_fixture.h"
#include "support/zip_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <string>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNmPerMetre = 0.0005399568034557236;

class DbaseTest : public AircraftDbaseTest {
protected:
    // The text of the exception that reading the sections raises.
    template <typename Exception>
    std::string errorOf(const std::vector<FixtureSection>& sections) {
        placeDbase(sections);
        try {
            gf_readDbase();
        } catch (const Exception& error) {
            return error.what();
        }
        return "no exception";
    }
};

CodeSet codes(std::initializer_list<const char*> list) {
    CodeSet set;
    for (const char* code : list) set.insert(code);
    return set;
}

// The fetch unpacks the server's archive into input/temp2.xml, as the
// download does: the text of every entry that is not a folder.
bool unpackArchive(const fs::path& archive, const fs::path& target) {
    ZipArchive zip(archive);
    if (!zip.open()) return false;
    for (const auto& entry : zip.getEntries()) {
        if (!entry.isDirectory()) writeBytes(target, zip.readAsText(entry));
    }
    return true;
}

TEST_F(DbaseTest, GeneratedArchiveFillsEveryTable) {
    const fs::path archive = folder() / "dbase.zip";
    writeDataZip(archive, standardDbase(), "dbase.xml");
    fs::path fetchedInto;
    gf_setDataFetchersForTesting({[&](const fs::path& target) {
                                      fetchedInto = target;
                                      return unpackArchive(archive, target);
                                  },
                                  {}});
    ASSERT_TRUE(gf_readDbase());
    EXPECT_EQ(fetchedInto, fs::path("input") / "temp2.xml");
    EXPECT_FALSE(fs::exists(fetchedInto));

    EXPECT_EQ(g_dbaseAircraftModels,
              codes({"A319", "A320", "A321", "B738", "B744", "B77W", "C172", "C25A", "CRJ7", "E190", "F16", "H60"}));
    EXPECT_EQ(g_dbaseHighPerformanceModels, codes({"F16"}));
    EXPECT_EQ(g_dbaseHeavyModels, codes({"B744", "B77W"}));
    EXPECT_EQ(g_dbaseLargeModels, codes({"A319", "A320", "A321", "B738", "CRJ7", "E190"}));
    EXPECT_EQ(g_dbaseBuzjetModels, codes({"C25A"}));
    EXPECT_EQ(g_dbaseRotorcraftModels, codes({"H60"}));
    EXPECT_EQ(g_dbaseCargoTypes, codes({"B744"}));
    EXPECT_THAT(g_similarTypeGroups, ElementsAre(ElementsAre("A319", "A320", "A321"), ElementsAre("B738")));
    EXPECT_EQ(g_icaoAirlines, codes({"DHK", "DLH", "KLM", "PVT", "ZZZ"}));
    EXPECT_EQ(g_cargoOperators, codes({"DHK"}));
    EXPECT_THAT(g_publishers, ElementsAre(ElementsAre("Aerosoft", "aerosoft-*"), ElementsAre("FlyTampa", "flytampa*")));
    EXPECT_EQ(g_wingspans.size(), 8u);
    EXPECT_DOUBLE_EQ(g_wingspans.at("B738"), 35.8 * 0.5 * kNmPerMetre);
    EXPECT_DOUBLE_EQ(g_maxHalfSpan, 64.8 * 0.5 * kNmPerMetre);
    EXPECT_DOUBLE_EQ(g_defaultHalfSpans[3], (64.4 + 64.8) / 2 * 0.5 * kNmPerMetre);
    EXPECT_EQ(g_modelFixes.at("B38M"), "B738");
    EXPECT_EQ(g_simaddon20Airports, codes({"EDDF", "EHAM"}));
    ASSERT_EQ(g_thirdparties20.size(), 1u);
    EXPECT_EQ(g_thirdparties20[0].publisher, "FlyTampa");
    EXPECT_THAT(g_thirdparties20[0].airports, ElementsAre("EHAM123", "EDDF45"));
    ASSERT_EQ(g_thirdparties24.size(), 1u);
    EXPECT_THAT(g_thirdparties24[0].airports, ElementsAre("EHAM99"));
    ASSERT_EQ(g_dbaseRegcodes.size(), 5u);
    EXPECT_EQ(g_dbaseRegcodes.at("PH-BXA"), (RegcodeEntry{"KLM", "B738", "KLM", false}));
    EXPECT_EQ(g_dbaseRegcodes.at("D-ALCA"), (RegcodeEntry{"DLH", "B744", "DHK", true}));
    EXPECT_EQ(g_dbaseRegcodes.at("N12345"), (RegcodeEntry{"", "C172", "", false}));
    EXPECT_THAT(logWith("fixes"), ElementsAre("   1 fixes"));
    EXPECT_THAT(logWith("dbase records"), ElementsAre("5 dbase records read"));
}

TEST_F(DbaseTest, FailedFetchRaises23AndLeavesTheTables) {
    g_icaoAirlines.insert("KLM");
    try {
        gf_readDbase();
        ADD_FAILURE() << "read without a file";
    } catch (const SysErrorException& error) {
        EXPECT_STREQ(error.what(), "sys error 23: data base could not be read from on-line?");
    }
    EXPECT_EQ(g_icaoAirlines, codes({"KLM"}));
}

TEST_F(DbaseTest, FileThatIsNoXmlRaises60AndIsKept) {
    g_icaoAirlines.insert("KLM");
    const std::string bytes = "<aircrafts><aircraft types=\"7Q0K\"></aircrafts>";
    writeBytes(gf_dbaseFilePath(), bytes);
    gf_setDataFetchersForTesting({[](const fs::path&) { return true; }, {}});
    pugi::xml_document probe;
    const std::string reason = probe.load_string(bytes.c_str()).description();
    try {
        gf_readDbase();
        ADD_FAILURE() << "read a broken file";
    } catch (const UserErrorException& error) {
        EXPECT_EQ(error.what(),
                  "60: \"" + gf_pathToUtf8(gf_dbaseFilePath()) + "\" not read because of " + reason);
    }
    EXPECT_TRUE(fs::exists(gf_dbaseFilePath()));
    EXPECT_EQ(g_icaoAirlines, codes({"KLM"}));

    fs::remove(gf_dbaseFilePath());
    gf_setDataFetchersForTesting({[](const fs::path&) { return true; }, {}});
    EXPECT_THROW(gf_readDbase(), UserErrorException);  // fetched, but no file there
}

// Each required section, missing, without items or without values.
TEST_F(DbaseTest, RequiredSectionWithoutValueRaises61) {
    struct Required {
        const char* section;
        const char* item;
        const char* attribute;
    };
    const Required rows[] = {{"aircrafts", "aircraft", "types"},     {"high_performance", "hpf", "types"},
                             {"heavy", "hvy", "types"},              {"large", "lar", "types"},
                             {"buzjet", "bzj", "types"},             {"rotorcraft", "rot", "types"},
                             {"cargo_types", "cargo_type", "types"}, {"ICAO_airlines", "ICAO", "codes"},
                             {"cargo_operators", "ICAO", "codes"},   {"simaddons20", "simaddon20", "arpts"}};
    for (const auto& row : rows) {
        const std::string expected =
                fmt::format("61: In an xml file section {} {} {} is empty ", row.section, row.item, row.attribute);
        auto missing = standardDbase();
        removeSection(missing, row.section);
        EXPECT_EQ(errorOf<UserErrorException>(missing), expected) << "missing";
        auto noItems = standardDbase();
        section(noItems, row.section, row.item).items.clear();
        EXPECT_EQ(errorOf<UserErrorException>(noItems), expected) << "no items";
        auto noValues = standardDbase();
        section(noValues, row.section, row.item).items = {{{row.attribute, ""}}, {{"other", "X"}}};
        EXPECT_EQ(errorOf<UserErrorException>(noValues), expected) << "no values";
        EXPECT_TRUE(fs::exists(gf_dbaseFilePath())) << row.section;
    }
}

TEST_F(DbaseTest, MissingAircraftsStopsBeforeAnythingIsRead) {
    auto sections = standardDbase();
    removeSection(sections, "aircrafts");
    EXPECT_THAT(errorOf<UserErrorException>(sections), ::testing::HasSubstr("aircrafts aircraft types"));
    EXPECT_THAT(g_dbaseLargeModels, IsEmpty());
    EXPECT_THAT(g_dbaseRegcodes, IsEmpty());
}

TEST_F(DbaseTest, MissingCargoOperatorsKeepsTheRowsBefore) {
    auto sections = standardDbase();
    removeSection(sections, "cargo_operators");
    errorOf<UserErrorException>(sections);
    EXPECT_EQ(g_icaoAirlines.size(), 5u);
    EXPECT_EQ(g_similarTypeGroups.size(), 2u);
    EXPECT_THAT(g_publishers, IsEmpty());
}

TEST_F(DbaseTest, OnlyTheFirstSectionOfANameAndItsItemsCount) {
    auto sections = standardDbase();
    sections.push_back({"aircrafts", "aircraft", {{{"types", "A388"}}}});
    section(sections, "large", "lar").items.push_back({{"types", "A388"}});
    sections.push_back({"heavy", "other", {{{"types", "B738"}}}});
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_FALSE(gf_isKnownModel("A388"));
    EXPECT_EQ(g_dbaseLargeModels.count("A388"), 1u);  // listed, but not a valid model
    EXPECT_EQ(g_dbaseHeavyModels, codes({"B744", "B77W"}));
}

TEST_F(DbaseTest, SimilarGroupsAndPublishers) {
    auto sections = standardDbase();
    section(sections, "similar_types", "similar").items = {{{"types", "B744"}}, {}, {{"types", "E190 , B738"}}};
    section(sections, "publishers", "pub").items = {{{"names", "Orbx,orbx-*"}},
                                                     {{"names", "Orbx,orbx-*"}},
                                                     {{"names", "Orbx,orbxlibs"}},
                                                     {{"names", "Aerosoft"}}};
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_THAT(g_similarTypeGroups, ElementsAre(ElementsAre("B744"), IsEmpty(), ElementsAre("B738", "E190")));
    EXPECT_THAT(g_publishers, ElementsAre(ElementsAre("Aerosoft"), ElementsAre("Orbx", "orbx-*"),
                                          ElementsAre("Orbx", "orbxlibs")));
    EXPECT_EQ(g_publishers.capacity(), g_publishers.size());
}

TEST_F(DbaseTest, WingspansFixesAndTheirLogLines) {
    auto sections = standardDbase();
    section(sections, "wingspans", "wingspan").items = {{{"type", "B738"}, {"meters", "60"}},
                                                       {{"type", "B738"}, {"meters", "70"}},
                                                       {{"type", "A320"}},
                                                       {{"type", "A388"}, {"meters", "80"}}};
    section(sections, "fixes", "fx").items = {{{"wro", "B38M"}, {"cor", "B738"}},
                                             {{"wro", "B38M"}, {"cor", "A320"}},
                                             {{"wro", "A20N"}, {"cor", "A20N"}}};
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_NEAR(g_wingspans.at("B738"), 0.0161987, 1e-7);  // 60 m: the first item wins
    EXPECT_DOUBLE_EQ(g_maxHalfSpan, 35.0 * kNmPerMetre);    // but the larger counts for the maximum
    EXPECT_EQ(g_wingspans.at("A320"), 0.0);                // no meters
    EXPECT_EQ(g_wingspans.count("A388"), 0u);
    EXPECT_EQ(g_modelFixes.size(), 1u);
    EXPECT_EQ(g_modelFixes.at("B38M"), "B738");
    EXPECT_THAT(logWith("===> w"), ElementsAre("===> wingspan model A388 is no valid model, skipped",
                                               "===> wrong part of fix: \"B38M\", already exists, skipped",
                                               "===> wrong fix A20N->A20N, the latter is not a valid model"));
}

TEST_F(DbaseTest, RegistrationRecords) {
    auto sections = standardDbase();
    auto& records = section(sections, "dbase", "db").items;
    records = {{{"reg", "PH-BXA"}, {"airl", "KLM"}, {"type", "B738"}, {"cargo", "yes"}},
               {{"reg", "PH-BXB"}, {"cargo", "True"}},
               {{"reg", "PH-BXC"}, {"cargo", "1"}},
               {{"reg", "PH-BXD"}, {"cargo", "no"}},
               {{"reg", "PH-BXE"}, {"cargo", ""}},
               {{"reg", "PH-BXF"}},
               {{"reg", "PH-BXA"}, {"airl", "DLH"}}};
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_EQ(g_dbaseRegcodes.at("PH-BXA"), (RegcodeEntry{"KLM", "B738", "", true}));
    for (const char* reg : {"PH-BXB", "PH-BXC"}) EXPECT_TRUE(g_dbaseRegcodes.at(reg).cargo) << reg;
    for (const char* reg : {"PH-BXD", "PH-BXE", "PH-BXF"}) {
        EXPECT_EQ(g_dbaseRegcodes.at(reg), RegcodeEntry{}) << reg;
    }
    EXPECT_THAT(logWith("already exists"), ElementsAre("===> regcode PH-BXA already exists"));
}

// A stored code the descramblers refuse costs its one item and is named in
// the log; every other item of every section is read.
TEST_F(DbaseTest, RefusedStoredCodeSkipsOnlyItsItem) {
    const std::string longReg = "=" + std::string(25, 'A');
    auto sections = standardDbase();
    section(sections, "aircrafts", "aircraft").items.push_back({{"types", "=K,A388"}});
    section(sections, "similar_types", "similar").items = {{{"types", "B738,=K"}}};
    section(sections, "ICAO_airlines", "ICAO").items.push_back({{"codes", "=QYU7"}});
    section(sections, "wingspans", "wingspan").items.push_back({{"type", "=K"}, {"meters", "99"}});
    auto& records = section(sections, "dbase", "db").items;
    records.push_back({{"reg", longReg}, {"airl", "KLM"}});
    records.push_back({{"reg", "PH-BXZ"}, {"airl", "=QYU79"}});
    records.push_back({{"reg", "PH-BXY"}, {"type", "=7"}});
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    EXPECT_TRUE(gf_isKnownModel("A388"));
    EXPECT_THAT(g_similarTypeGroups, ElementsAre(ElementsAre("B738")));
    EXPECT_EQ(g_icaoAirlines.size(), 5u);
    EXPECT_EQ(g_wingspans.size(), 8u);
    EXPECT_EQ(g_dbaseRegcodes.size(), 5u);
    EXPECT_FALSE(fs::exists(gf_dbaseFilePath()));
    EXPECT_THAT(logWith("skipped:"),
                ElementsAre("===> stored code \"K\" in section aircrafts skipped: decrypt model \"K\" error",
                            "===> stored code \"K\" in section similar_types skipped: decrypt model \"K\" error",
                            "===> stored code \"QYU7\" in section ICAO_airlines skipped: decrypt airl \"QYU7\" error",
                            "===> stored code \"K\" in section wingspans skipped: decrypt model \"K\" error",
                            "===> stored code \"" + longReg.substr(1) +
                                    "\" in section dbase skipped: invalid array<T, N> subscript",
                            "===> stored code \"" + scrambleRegcode("PH-BXZ") +
                                    "\" in section dbase skipped: decrypt airl \"QYU79\" error",
                            "===> stored code \"" + scrambleRegcode("PH-BXY") +
                                    "\" in section dbase skipped: decrypt model \"7\" error"));
}

// A retry after a failure, and a second read, hold nothing twice.
TEST_F(DbaseTest, EveryReadStartsFromEmptyTables) {
    auto broken = standardDbase();
    removeSection(broken, "simaddons20");  // fails after the publishers and wing spans
    errorOf<UserErrorException>(broken);
    ASSERT_EQ(g_publishers.size(), 2u);
    for (int read = 0; read < 2; ++read) {
        placeDbase(standardDbase());
        ASSERT_TRUE(gf_readDbase());
        EXPECT_EQ(g_similarTypeGroups.size(), 2u) << read;
        EXPECT_EQ(g_publishers.size(), 2u) << read;
        EXPECT_EQ(g_thirdparties20.size(), 1u) << read;
        EXPECT_EQ(g_thirdparties24.size(), 1u) << read;
    }
}

}  // namespace
}  // namespace skt::test
