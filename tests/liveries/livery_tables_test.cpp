// The tables built from a scan list: the index and its derived tables, the
// category reports, the registration codes from their three sources, the
// similar models, and the emptying before a rebuild.
#include "matching_fixture.h"

#include "common/display.h"
#include "common/utf.h"
#include "liveries/scan_reports.h"
#include "platform/controls.h"
#include "support/data_files.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Copies the views into strings the matchers can compare and print, independent of the index that
// owns the text.
std::vector<std::string> viewsText(const TitleViews& views) { return {views.begin(), views.end()}; }

// process() takes a scan list through g_liveries into g_liveryIndex, which owns the titles; the
// other tables hold views of them. The tests check contents, log and report files, and compare
// addresses where a view must point into the index. Since the tables are global, a second build
// within a test needs gf_emptyLiveryTables first.
class LiveryTablesTest : public MatchingTest {
protected:
    void TearDown() override {
        // host_ is set only in tests that called createBoxes. The parameters are global and
        // outlive the host, so their handles are reset, or later tests would use windows that no
        // longer exist.
        if (host_) {
            platform::destroyControlHost(host_);
            for (CheckBoxParameter* p : boxes()) p->hwnd = nullptr;
        }
        MatchingTest::TearDown();
    }
    static std::vector<CheckBoxParameter*> boxes() { return {&g_LIGHT_AIRCRAFT, &g_HELICOPTERS, &g_HIGH_PERF_AIRCRAFT}; }
    // Real boxes under wine, the recorder natively.
    void createBoxes() {
        host_ = platform::createControlHost();
        for (CheckBoxParameter* p : boxes()) p->createControl(host_, nullptr, 5);
    }
    platform::WindowHandle host_ = nullptr;
};

TEST_F(LiveryTablesTest, IndexAndEveryTableFromTheScanList) {
    process(installed());
    EXPECT_TRUE(g_liveriesProcessed.load());
    // Building consumes the scan list; from here on the index is the one place that holds the
    // titles.
    EXPECT_THAT(g_liveries, IsEmpty());
    EXPECT_EQ(g_liveryCount.load(), 11);
    EXPECT_EQ(g_liveryIndex.size(), 4u);  // KLM DLH DHK ZZZ
    ASSERT_EQ(g_liveryIndex.at("KLM").size(), 2u);
    // Within an airline and model: by registration code, then title.
    EXPECT_THAT(viewsText(g_paxAirlineModelTitles.at("KLM").at("B738")),
                ElementsAre("KLM B738 2", "KLM B738 3", "KLM B738 special", "KLM B738 1"));
    // Passenger and cargo titles are kept in separate tables. DLH has its B744 as cargo only, so
    // the model is missing from the passenger side, and an airline without cargo liveries has no
    // entry at all on the cargo side.
    EXPECT_THAT(viewsText(g_cargoAirlineModelTitles.at("DLH").at("B744")), ElementsAre("DLH B744 cargo"));
    EXPECT_EQ(g_paxAirlineModelTitles.at("DLH").count("B744"), 0u);
    EXPECT_EQ(g_cargoAirlineModelTitles.count("KLM"), 0u);
    // The index is the cargo flag: 1 cargo, 0 passenger. The order across airlines is left open
    // here.
    EXPECT_THAT(viewsText(g_modelTitles[1].at("B744")), UnorderedElementsAre("DLH B744 cargo", "DHK B744 cargo"));
    // Four B738 of KLM and the generic one.
    EXPECT_THAT(viewsText(g_modelTitles[0].at("B738")).size(), 5u);
    EXPECT_THAT(g_lightModels, ElementsAre("C172"));
    EXPECT_THAT(g_buzjetModels, ElementsAre("C25A"));
    EXPECT_THAT(g_rotorcraftModels, IsEmpty());
    EXPECT_EQ(g_regcodeTitles.at("PH-BXA"), "KLM B738 1");

    // Lookup by title is exact, case included, and a miss gives an empty view.
    EXPECT_EQ(lf_findLiveryByTitle("KLM A320"), "KLM A320");
    EXPECT_TRUE(lf_findLiveryByTitle("klm a320").empty());
    EXPECT_TRUE(lf_hasAirlineModel("KLM", "A320"));
    EXPECT_FALSE(lf_hasAirlineModel("KLM", "A321"));
    EXPECT_TRUE(lf_hasModel("B744"));
    EXPECT_FALSE(lf_hasModel("H60"));
    // Every view points into the index.
    for (const auto& [airline, models] : g_paxAirlineModelTitles) {
        for (const auto& [model, titles] : models) {
            // Compares addresses, not text: a view of some other copy would read the same but
            // could dangle once that copy is gone.
            for (const std::string_view title : titles) EXPECT_EQ(lf_findLiveryByTitle(title).data(), title.data());
        }
    }
    // The passenger models are A320, A321, B738, C172 and C25A, the cargo model B744. ZZZ, the
    // airline of the generic liveries, counts as the fourth airline.
    EXPECT_THAT(logWith("airlines,"), ElementsAre("4 airlines, 5 pax aircraft models and 1 cargo aircraft models"));
    EXPECT_THAT(logWith("registration codes"), ElementsAre("1 registration codes"));
}

TEST_F(LiveryTablesTest, CategoryLinesSwitchOffWhatIsNotInstalled) {
    // The boxes must exist before processing, since switching a category off also disables its
    // box.
    createBoxes();
    g_HIGH_PERF_AIRCRAFT.current = false;  // already off: only the category line
    process(installed());
    const auto lines = logLines();
    const auto from = std::find(lines.begin(), lines.end(), "2 models have a generic livery");
    // Stops the test if the line is missing, as the range below would be empty and say little.
    ASSERT_NE(from, lines.end());
    // Large counts five B738, one A320 and one A321, which makes 7. With one light, one business
    // jet and two heavy cargo liveries that is the 11 of the whole list. Both high performance and
    // rotorcraft are missing, but only the helicopters get the lines about switching off, because
    // the other setting was off before.
    EXPECT_EQ(std::vector<std::string>(from, lines.end()),
              (std::vector<std::string>{"2 models have a generic livery", "  B738,C172",
                                        "Category Light: 1 pax liverie", "  C172",
                                        "Category Buzjets: 1 pax liverie", "  C25A",
                                        "Category Large: 7 pax liveries", "  A320,A321,B738",
                                        "Category Heavy: 0 pax liveries and 2 cargo liveries", "  B744",
                                        "Category HighPerf: No livery found", "Category Rotorcraft: No livery found", "HELICOPTERS=false",
                                        "HELICOPTERS temporary switched off because you do not have Helicopters installed"}));
    EXPECT_FALSE(g_HELICOPTERS.current.load());
    // Checks that the file names the setting; the value stored there is not looked at.
    EXPECT_NE(readBytes("parameters.xml").find("HELICOPTERS"), std::string::npos);
    EXPECT_FALSE(platform::isControlEnabled(g_HELICOPTERS.hwnd));
    // The box is disabled even though its setting was off already. Light aircraft are installed,
    // so that box and setting stay as they were.
    EXPECT_FALSE(platform::isControlEnabled(g_HIGH_PERF_AIRCRAFT.hwnd));
    EXPECT_TRUE(platform::isControlEnabled(g_LIGHT_AIRCRAFT.hwnd));
    EXPECT_TRUE(g_LIGHT_AIRCRAFT.current.load());
}

TEST_F(LiveryTablesTest, ModelLinesHoldTwentyModelsAndPaxCargoWording) {
    std::vector<LiveryData> liveries;
    std::vector<FixtureSection> sections = standardDbase();
    std::string light;
    // 21 models, L00 to L20, are one more than a log line holds. They go into the database as one
    // comma-separated entry, which has to be read before process() can put them into a category.
    for (int n = 0; n < 21; ++n) {
        const std::string model = fmt::format("L{:02}", n);
        light += (n ? "," : "") + model;
        liveries.push_back(livery("ZZZ", model, "Light " + model));
    }
    section(sections, "aircrafts", "aircraft").items.push_back({{"types", light}});
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    serveAig(std::nullopt);
    // Two B77W and one B744 give 3 passenger liveries, next to 1 cargo livery. The log writes
    // "liverie" for a count of one and "liveries" otherwise, 0 included, so both forms appear in
    // one line.
    liveries.push_back(livery("KLM", "B744", "KLM B744 1"));
    liveries.push_back(livery("KLM", "B77W", "KLM B77W 1"));
    liveries.push_back(livery("KLM", "B77W", "KLM B77W 2"));
    liveries.push_back(livery("KLM", "B744", "KLM B744 cargo", {}, true));
    restartLog();
    process(liveries);
    std::string first = "  ";
    for (int n = 0; n < 20; ++n) first += fmt::format("{}L{:02}", n ? "," : "", n);
    const auto lines = logLines();
    const auto light21 = std::find(lines.begin(), lines.end(), "Category Light: 21 pax liveries");
    // The two lines after this one are read through the iterator, so it must be valid.
    ASSERT_NE(light21, lines.end());
    EXPECT_EQ(*(light21 + 1), first);
    // The 21st model goes on a line of its own, with no comma at the end of the line before.
    EXPECT_EQ(*(light21 + 2), "  L20");
    EXPECT_THAT(logWith("Category Heavy"), ElementsAre("Category Heavy: 3 pax liveries and 1 cargo liverie"));
    EXPECT_THAT(logWith("generic"), ElementsAre("21 models have a generic livery"));
}

TEST_F(LiveryTablesTest, GenericLiveryLineWithOneModelAndWithNone) {
    process({livery("ZZZ", "C172", "Generic C172"), livery("KLM", "B738", "KLM B738")});
    EXPECT_THAT(logWith("generic"), ElementsAre("1 model have a generic livery"));
    // Both calls are needed: with the tables still filled the second list would be skipped, and
    // with the old log the first line on generic liveries would be found again.
    gf_emptyLiveryTables();
    restartLog();
    process({livery("KLM", "B738", "KLM B738")});
    EXPECT_THAT(logWith("generic"), ElementsAre("No generic liveries"));
}

TEST_F(LiveryTablesTest, SecondProcessingIsSkippedAndFreesTheList) {
    process(installed());
    // The address of the KLM entry is kept, because a rebuild from the same data could give equal
    // contents in a new place.
    const auto* before = &g_liveryIndex.at("KLM");
    g_liveries = {livery("XXX", "B738", "Other")};
    restartLog();
    // Called directly, with the tables still built. XXX must not get into the index, and the list
    // must be freed all the same.
    lf_processScannedLiveries();
    EXPECT_THAT(logLines(), ElementsAre("Processing scanned liveries skipped; already done in previous start-up"));
    EXPECT_THAT(g_liveries, IsEmpty());
    EXPECT_EQ(&g_liveryIndex.at("KLM"), before);
    EXPECT_EQ(g_liveryIndex.count("XXX"), 0u);
}

TEST_F(LiveryTablesTest, RunThatComesBackIsNotAdded) {
    // The list goes to the index unsorted. Building works on runs of equal airline and model: the
    // second KLM B738 run finds its model present and is dropped, and KLM after DLH finds its
    // airline present, so even the new model E190 is lost. The list must therefore be sorted
    // before lf_buildLiveryIndex, or liveries vanish.
    g_liveries = {livery("KLM", "B738", "first"), livery("KLM", "A320", "between"), livery("KLM", "B738", "again"),
                  livery("DLH", "A321", "dlh"), livery("KLM", "E190", "late airline")};
    lf_buildLiveryIndex();
    ASSERT_EQ(g_liveryIndex.at("KLM").at("B738").size(), 1u);
    EXPECT_EQ(g_liveryIndex.at("KLM").at("B738")[0].title, "first");
    EXPECT_EQ(g_liveryIndex.at("KLM").count("E190"), 0u);
    EXPECT_TRUE(lf_findLiveryByTitle("again").empty());
}

// Codes in the liveries, then the AIG list, then the user's files.
TEST_F(LiveryTablesTest, RegistrationCodesFollowTheirPrecedence) {
    // PH-BXA moves from "KLM B738 1" to 2, one replacement; PH-BXZ is new and special; the title
    // that is not installed adds no code.
    serveAig(std::vector<FixtureItem>{{{"title", "KLM B738 2"}, {"reg", "PH-BXA"}},
                                      {{"title", "KLM B738 special"}, {"reg", "PH-BXZ"}, {"special", "true"}},
                                      {{"title", "Not installed"}, {"reg", "PH-BXQ"}}});
    // PH-BXA moves on to "KLM B738 3", the one replacement. PH-BXY is new, and PH-BXZ, which
    // already leads to this same title, also counts as new, not as replaced.
    writeBytes(g_myRegcodesFolder / "mine.txt",
               encodedText({"KLM B738 3;PH-BXA,PH-BXY", "KLM B738 special;PH-BXZ"}, FixtureEncoding::utf8));
    auto liveries = installed();
    // Two liveries of the scan carry PH-BXA. The first, "KLM B738 1", keeps it, and the other goes
    // into the clash report.
    liveries.push_back(livery("KLM", "B738", "KLM B738 4", "PH-BXA"));
    process(liveries);
    // Set by the liveries to 1, by the AIG list to 2 and by the user's file to 3: the last source
    // wins.
    EXPECT_EQ(g_regcodeTitles.at("PH-BXA"), "KLM B738 3");
    EXPECT_EQ(g_regcodeTitles.at("PH-BXY"), "KLM B738 3");
    EXPECT_EQ(g_regcodeTitles.at("PH-BXZ"), "KLM B738 special");
    EXPECT_EQ(g_regcodeTitles.count("PH-BXQ"), 0u);
    // The title is marked special by both sources and is listed twice, so the log counts 2 special
    // liveries although one title is meant.
    EXPECT_THAT(viewsText(g_specialLiveries), ElementsAre("KLM B738 special", "KLM B738 special"));
    EXPECT_THAT(readLines(g_inlineRegcodesPath),
                ElementsAre("PH-BXA \"KLM B738 4\" => already in use by \"KLM B738 1\""));
    EXPECT_THAT(
        readLines(g_offlineRegcodesPath),
        ElementsAre("Processing file " + gf_pathToUtf8(g_aigRegcodesPath),
                    "   regcode PH-BXA for \"KLM B738 2\", instead of the same for \"KLM B738 1\"",
                    "1 new regcode added, 1 regcode replaced, 1 regcode defined as special",
                    "Processing files in " + gf_pathToUtf8(g_myRegcodesFolder),
                    "   regcode PH-BXA for \"KLM B738 3\", instead of the same for \"KLM B738 2\"",
                    "2 new regcodes added, 1 regcode replaced, 1 regcode defined as special"));
    EXPECT_THAT(logWith("in-line"), ElementsAre("1 in-line regcode clashes, see \"" +
                                                gf_pathToUtf8(g_inlineRegcodesPath) + "\""));
    EXPECT_THAT(logWith("special liveries"), ElementsAre("2 special liveries"));
    EXPECT_THAT(logWith("registration codes"), ElementsAre("3 registration codes"));
    // The AIG list is not kept in the folder once it has been processed.
    EXPECT_FALSE(fs::exists(g_aigRegcodesPath));
}

TEST_F(LiveryTablesTest, NoSourcesRemoveTheOldOfflineReport) {
    // A report of an earlier run; with no source to report on it must not stay and look current.
    writeBytes(g_offlineRegcodesPath, "old\r\n");
    auto liveries = installed();
    liveries.push_back(livery("KLM", "B738", "Not in index either", "PH-BXA"));
    liveries.push_back(livery("KLM", "A320", "KLM A320 x", "PH-AAA"));
    g_liveries = liveries;
    // The steps of the processing are called one by one, to slip in a livery after the index is
    // built. Sorting comes before the index, and both reports need the index to look titles up.
    lf_sortAndRemoveDuplicates(g_liveries);
    lf_buildLiveryIndex();
    g_liveries.push_back(livery("KLM", "B77W", "Missing", "PH-MIS"));  // a title the index does not hold
    lf_writeInlineRegcodeClashes();
    lf_processRegcodeFiles();
    EXPECT_FALSE(fs::exists(g_offlineRegcodesPath));
    // No AIG list was served. The failed reading is logged and does not stop the processing.
    EXPECT_THAT(logWith("AIG-regcodes"), ElementsAre("===> reading AIG-regcodes failed?"));
    // Contains, since the clash report has other lines too. A title the index does not hold is
    // reported with its airline and model.
    EXPECT_THAT(readLines(g_inlineRegcodesPath),
                Contains("==> [KLM B77W] PH-MIS \"Missing\" not available?"));
}

TEST_F(LiveryTablesTest, SimilarModelsOfTheGroup) {
    process(installed());  // A320 by KLM, A321 by DLH; group {A319, A320, A321}
    // A319 is not installed but still gets the installed members of its group. An installed model
    // is left out of its own list.
    EXPECT_THAT(g_similarModels.at("A319"), ElementsAre("A320", "A321"));
    EXPECT_THAT(g_similarModels.at("A320"), ElementsAre("A321"));
    EXPECT_THAT(g_similarModels.at("A321"), ElementsAre("A320"));
    EXPECT_EQ(g_similarModels.count("B738"), 0u);  // alone in its group
    // The same per airline: KLM has only A320 of the group, so A319 and A321 lead to it, and A320
    // itself has no entry. DLH, with A321, is the mirror image.
    EXPECT_THAT(g_airlineSimilarModels.at("KLM").at("A319"), ElementsAre("A320"));
    EXPECT_THAT(g_airlineSimilarModels.at("KLM").at("A321"), ElementsAre("A320"));
    EXPECT_EQ(g_airlineSimilarModels.at("KLM").count("A320"), 0u);
    EXPECT_THAT(g_airlineSimilarModels.at("DLH").at("A320"), ElementsAre("A321"));
    EXPECT_EQ(g_airlineSimilarModels.count("DHK"), 0u);
    // One definition each for A319, A320 and A321.
    EXPECT_THAT(logWith("similar"), ElementsAre("3 similar model definitions"));

    // Lookups: the similar models, a category pick, nothing.
    EXPECT_THAT(lf_similarModelsOrCategoryPick("A319"), ElementsAre("A320", "A321"));
    // PA28 has no similar model installed, so the pick falls back to its category, where C172 is
    // the one light model.
    EXPECT_THAT(lf_similarModelsOrCategoryPick("PA28"), ElementsAre("C172"));   // Light, RANDOM off
    EXPECT_THAT(lf_similarModelsOrCategoryPick("B77W"), IsEmpty());             // Heavy
    EXPECT_THAT(lf_similarModelsOrCategoryPick("H60"), IsEmpty());              // no rotorcraft
    EXPECT_THAT(lf_airlineSimilarModels("DLH", "A319"), ElementsAre("A321"));
    // An unknown airline gives an empty list, not an error.
    EXPECT_THAT(lf_airlineSimilarModels("XXX", "A319"), IsEmpty());
}

TEST_F(LiveryTablesTest, SimilarModelsWithOneMemberInstalled) {
    // With A319 and A320 installed all three models of the group have an alternative: A319 and
    // A320 each other, A321 both.
    process({livery("KLM", "A320", "KLM A320"), livery("KLM", "A319", "KLM A319"), livery("DLH", "A320", "DLH A320")});
    EXPECT_EQ(g_similarModels.size(), 3u);
    gf_emptyLiveryTables();
    process({livery("KLM", "A320", "KLM A320")});
    // With A320 alone, the model has no partner left and so no entry, while the two models that
    // are not installed still lead to it.
    EXPECT_EQ(g_similarModels.count("A320"), 0u);
    EXPECT_THAT(g_similarModels.at("A319"), ElementsAre("A320"));
    EXPECT_THAT(g_similarModels.at("A321"), ElementsAre("A320"));
    EXPECT_EQ(g_airlineSimilarModels.count("KLM"), 1u);
}

// Under the sanitizer a view left behind by the emptying would be read here.
TEST_F(LiveryTablesTest, RebuildAfterEmptyingLeavesNoViewBehind) {
    serveAig(std::vector<FixtureItem>{{{"title", "KLM B738 special"}, {"reg", "PH-BXZ"}, {"special", "true"}}});
    process(installed());
    gf_emptyLiveryTables();
    // The flag must fall together with the tables, or the next process() would be skipped and
    // leave them empty.
    EXPECT_FALSE(g_liveriesProcessed.load());
    EXPECT_THAT(g_liveryIndex, IsEmpty());
    EXPECT_THAT(g_regcodeTitles, IsEmpty());
    EXPECT_THAT(g_specialLiveries, IsEmpty());
    EXPECT_THAT(g_similarModels, IsEmpty());
    EXPECT_THAT(g_modelTitles[0], IsEmpty());
    // The lookup by title must be emptied as well, not just the tables that are plain to see.
    EXPECT_TRUE(lf_findLiveryByTitle("KLM A320").empty());

    std::vector<LiveryData> second;
    // New titles make old text recognisable: "KLM B738 1" becomes "KLM B738 1 v2". The special
    // livery is added again under its plain name, because the AIG list refers to it by that title.
    for (const LiveryData& l : installed()) second.push_back(livery(l.airline, l.model, l.title + " v2", l.regcode, l.cargo));
    second.push_back(livery("KLM", "B738", "KLM B738 special"));
    process(second);
    EXPECT_EQ(g_regcodeTitles.at("PH-BXA"), "KLM B738 1 v2");
    // Text that merely reads right is not enough after a rebuild; the address must be that of the
    // title in the new index. The special liveries and the titles per model are held to the same
    // rule.
    for (const auto& [code, title] : g_regcodeTitles) EXPECT_EQ(lf_findLiveryByTitle(title).data(), title.data());
    for (const std::string_view title : g_specialLiveries) EXPECT_EQ(lf_findLiveryByTitle(title).data(), title.data());
    for (const auto& table : g_modelTitles) {
        for (const auto& [model, titles] : table) {
            for (const std::string_view title : titles) EXPECT_EQ(lf_findLiveryByTitle(title).data(), title.data());
        }
    }
    // A match by registration reads a rebuilt view from start to end. PH-BXZ comes from the AIG
    // list, so this also shows that the codes from it were applied to the second build.
    FlightData a = aircraft("KLM", "B738", "PH-BXZ");
    gf_matchLiveAircraft(a);
    EXPECT_EQ(a.liveryTitle, "KLM B738 special");
}

}  // namespace
}  // namespace skt::test
