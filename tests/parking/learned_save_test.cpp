// The learned airport file save: what is written, where, the message line,
// and the read back through the learned merge.
#include "parking_fixture.h"

#include "parking/learned_save.h"
#include "parking/static_calculation.h"
#include "support/full_disk.h"
#include "support/park_file_writer.h"

#include <gtest/gtest.h>

namespace skt::test {
namespace {

// Most tests take the same path: place a park file, load it, learn some options, save, then load
// again and compare. What ties the steps together is global: the stands, the airport record, the
// count of learned updates and the flag for changed parameters. The save reads them all to choose
// the folder, the content and the message.
class LearnedSaveTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        // The messages begin with the PC time. A fixed clock makes them comparable as whole
        // strings, all starting with 10:11:12.
        gf_setPcClockForTesting([] { return kTenElevenTwelve; });
    }
    // Three stands 0.001 degree of latitude apart, about 111 m. Only A1 comes with an option, an
    // archived one, so whatever A2 and A3 hold later was learned in the test. The publisher is a
    // parameter because it names the folder of a third party airport's learned file.
    static std::string parkFile(const std::string& publisher) {
        ParkFileText file;
        file.parameters = {{"airport_name", "Frankfurt"}, {"publisher", publisher}, {"altitude", "364"}};
        const std::vector<std::string> archived{optionXml("reg=\"DAIRA\" airl=\"DLH\" type=\"A320\" day=\"3\" hh=\"10\"")};
        file.stands.push_back(standXml("A1", 50.0333, 8.5706, 30, "", archived));
        file.stands.push_back(standXml("A2", 50.0343, 8.5706, 30));
        file.stands.push_back(standXml("A3", 50.0353, 8.5706, 30, "ramp=\"true\""));
        return file.text();
    }
    // Loads the park airport as the static parking step does.
    void load(const std::string& source) {
        {
            std::lock_guard lock(g_standsMutex);
            g_stands.clear();
        }
        // A fresh record, so that nothing of an earlier load in the same test can reach the next
        // save.
        g_parkAirportRecord = ParkAirportRecord{};
        QualityResult quality = 0;
        // gf_readApf returns an error text; empty means the airport was read. The learned file, if
        // there is one, is merged in the same call, which is why a second load shows what a save
        // has kept.
        ASSERT_EQ(gf_readApf(source, g_parkAirportRecord, quality), "");
    }
    // Two real updates at A2 and one soft at A3.
    void learn() {
        // Stands are numbered from 1 here: 2 is A2 and 3 is A3, at index 1 and 2 of g_stands. The
        // three calls are the "3 updates" of the messages.
        const LiveAircraft a = aircraft("DLH4AB", "DAIRB", 17);
        ASSERT_TRUE(gf_addRealOption(2, a, false, gf_makeWeekSlot(3, 20), false));
        ASSERT_TRUE(gf_addRealOption(2, a, true, gf_makeWeekSlot(3, 21), true));
        ASSERT_TRUE(lf_addSoftOption(3, aircraft("", "", 17, kCategoryLarge, "EZY", "A319", 10002), false,
                                     gf_makeWeekSlot(5, 30)));
    }
    // Archived is 0 for what was learned and 1 for what came with the airport's own file. The
    // options are copied in stand order, so the result outlives the next load and can be compared
    // by position.
    static std::vector<StandOption> learnedOptions() {
        std::vector<StandOption> out;
        for (const auto& s : g_stands)
            for (const auto& o : s.options)
                if (o.archived == 0) out.push_back(o);
        return out;
    }
    // The sizes are compared first because the loop indexes both lists. The refused mark isn't
    // compared: it belongs to a calculation, not to what was learned.
    static void expectSameOptions(const std::vector<StandOption>& a, const std::vector<StandOption>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].airline, b[i].airline);
            EXPECT_EQ(a[i].model, b[i].model);
            EXPECT_EQ(a[i].registration, b[i].registration);
            EXPECT_EQ(a[i].callsign, b[i].callsign);
            EXPECT_EQ(a[i].halfHours, b[i].halfHours);
            EXPECT_EQ(a[i].day, b[i].day);
            EXPECT_EQ(a[i].kind, b[i].kind);
        }
    }
    // Reads the file directly with the XML library, not through the load, so the content of the
    // learned file is checked apart from the merge.
    static std::vector<std::string> savedStandIds(const std::string& relative, const std::filesystem::path& program) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file((program / relative).c_str()));
        std::vector<std::string> ids;
        for (auto p : document.child("parkpositions").children("parkpos")) ids.push_back(p.attribute("id").value());
        return ids;
    }
};

TEST_F(LearnedSaveTest, StockAirportSavesItsLearningAndReadsItBack) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    load("archive/stock/EDDF.xml");
    learn();
    const auto learned = learnedOptions();
    // With no changed parameters the message ends right after "updates", with a space behind it.
    // That space is part of the expected text.
    g_parkingParamsChanged = false;
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 \"airports\\learned\\stock\\EDDF.xml\" saved with 3 updates ");
    EXPECT_TRUE(logHas("10:11:12 \"airports\\learned\\stock\\EDDF.xml\" saved with 3 updates "));
    // A save that worked starts the count anew, so the next message counts only what is learned
    // after it.
    EXPECT_EQ(g_learnedUpdates.load(), 0);
    // Only the stands that learned something; A1 had its own file's options only.
    EXPECT_EQ(savedStandIds("airports/learned/stock/EDDF.xml", program), (std::vector<std::string>{"A2", "A3"}));

    load("archive/stock/EDDF.xml");
    ASSERT_EQ(g_stands.size(), 3u);
    expectSameOptions(learnedOptions(), learned);
    // A1 isn't in the learned file, so its single archived option shows that the merge neither
    // removed nor doubled what the airport's own file gives.
    ASSERT_EQ(g_stands[0].options.size(), 1u);
    EXPECT_EQ(g_stands[0].options[0].archived, 1);
}

// Refusing an option is a state of the moment. If the save skipped refused options, a learned
// aircraft that happened to be live nearby would be lost for good.
TEST_F(LearnedSaveTest, AnOptionRefusedByTheCalculationIsStillSaved) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    load("archive/stock/EDDF.xml");
    learn();
    const auto learned = learnedOptions();
    // The learned aircraft is live around the user: static parking refuses its option.
    g_liveNames = {"DLH4AB"};
    std::vector<StaticCandidate> sweep;
    // The search runs at Wednesday's slot 20, which learn() filled, so the learned option is a
    // candidate and is turned down only for its live callsign.
    lf_searchStands(gf_makeWeekSlot(3, 20), kRealOption, 0, sweep);
    g_liveNames.clear();
    EXPECT_TRUE(sweep.empty());
    int refused = 0;
    for (const auto& s : g_stands)
        for (const auto& o : s.options) refused += o.refused ? 1 : 0;
    // Makes sure an option really carries the mark, otherwise the save below would prove nothing.
    ASSERT_EQ(refused, 1);
    lf_saveLearnedAirportFile();
    load("archive/stock/EDDF.xml");
    expectSameOptions(learnedOptions(), learned);
}

// For an archive stock airport the folder follows from where the file was loaded, not from its
// publisher. Saved under "Fly Co", the options would never be found by the next load.
TEST_F(LearnedSaveTest, TheLearnedFileGoesWhereTheLoadLooksForIt) {
    // A stock file whose publisher is no "stock": read from learned\stock, so saved there.
    serve("MSFS/archive/stock/EDDF.xml", parkFile("Fly Co"));
    load("archive/stock/EDDF.xml");
    learn();
    const auto learned = learnedOptions();
    lf_saveLearnedAirportFile();
    EXPECT_TRUE(std::filesystem::exists(at("airports/learned/stock/EDDF.xml")));
    EXPECT_FALSE(std::filesystem::exists(at("airports/learned/thirdparty/Fly Co")));
    load("archive/stock/EDDF.xml");
    expectSameOptions(learnedOptions(), learned);
}

TEST_F(LearnedSaveTest, ThirdPartyPublisherFolderIsMadeOnTheFirstSave) {
    write("airports/my_thirdparty/EDDF.xml", parkFile("Fly Co"));
    load("airports\\my_thirdparty\\EDDF.xml");
    // A single update instead of learn(), to get the singular "1 update" in the message.
    ASSERT_TRUE(gf_addRealOption(2, aircraft("DLH4AB", "DAIRB", 17), false, gf_makeWeekSlot(3, 20), false));
    g_parkingParamsChanged = true;
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 \"airports\\learned\\thirdparty\\Fly Co\\EDDF.xml\" saved with 1 update and one "
                         "or more parameter changes");
    // The save clears the flag as well as the count, so the second part of the test has to set it
    // again.
    EXPECT_FALSE(g_parkingParamsChanged.load());
    EXPECT_TRUE(std::filesystem::exists(at("airports/learned/thirdparty/Fly Co/EDDF.xml")));

    // Parameters alone: "0 updates".
    g_parkingParamsChanged = true;
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 \"airports\\learned\\thirdparty\\Fly Co\\EDDF.xml\" saved with 0 updates and one "
                         "or more parameter changes");
}

// The one kind of failure that leaves the save as an exception. The update count stays at 1 and no
// message is set, unlike the failed saves below, which set a message and bring the count to 0.
TEST_F(LearnedSaveTest, APublisherFolderThatCannotBeMadeStopsTheSaveBeforeAnythingIsWritten) {
    write("airports/my_thirdparty/EDDF.xml", parkFile("Fly Co"));
    load("airports\\my_thirdparty\\EDDF.xml");
    gf_addLearnedUpdate();
    std::filesystem::remove_all(at("airports/learned/thirdparty"));
    // A plain file at the path of the parent folder: no publisher folder can be made below it,
    // whatever rights the test has.
    write("airports/learned/thirdparty", "a file in the way");
    try {
        lf_saveLearnedAirportFile();
        ADD_FAILURE() << "no error";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("create_directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g_learnedUpdates.load(), 1);
    EXPECT_EQ(message(), "");
}

// CON is a reserved device name on Windows and can't be a folder there. The name is refused on
// every platform, with a log line giving the reason and the message reporting the failure.
TEST_F(LearnedSaveTest, APublisherThatIsNoFolderNameSavesNothing) {
    write("airports/my_thirdparty/EDDF.xml", parkFile("CON"));
    load("airports\\my_thirdparty\\EDDF.xml");
    gf_addLearnedUpdate();
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 saving \"airports\\learned\\thirdparty\\CON\\EDDF.xml\" did not succeed");
    EXPECT_TRUE(logHas("===> publisher \"CON\" is no usable folder name, the learned file is not saved"));
    EXPECT_TRUE(std::filesystem::is_empty(at("airports/learned/thirdparty")));
    EXPECT_EQ(g_learnedUpdates.load(), 0);
}

TEST_F(LearnedSaveTest, AFailedSaveIsReportedAndKeepsWhatWasThere) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    load("archive/stock/EDDF.xml");
    learn();
    // A folder stands where the file should go, and the folder inside it keeps it from being
    // empty, so it can't simply be replaced by the new file.
    std::filesystem::create_directories(at("airports/learned/stock/EDDF.xml/inside"));
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 saving \"airports\\learned\\stock\\EDDF.xml\" did not succeed");
    EXPECT_TRUE(std::filesystem::is_directory(at("airports/learned/stock/EDDF.xml/inside")));
    // The count is cleared though nothing was saved; the options themselves are not touched by
    // that.
    EXPECT_EQ(g_learnedUpdates.load(), 0);
}

// A learned file that loaded but did not merge (its meta refused, or a
// hand-made file that fails) keeps every option it holds: the save after a
// visit that learned something leaves it as it was, and says so.
TEST_F(LearnedSaveTest, ALearnedFileThatDidNotMergeIsNeverReplaced) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    const std::vector<std::string> many{optionXml("reg=\"DAIRC\" airl=\"DLH\" type=\"A320\" day=\"1\" hh=\"4\""),
                                        optionXml("reg=\"DAIRD\" airl=\"DLH\" type=\"A320\" day=\"2\" hh=\"5\"")};
    ParkFileText refused;
    // The first file is readable but lacks its meta part, so the merge turns it down.
    refused.withMeta = false;
    refused.parameters = {{"airport_name", "Frankfurt"}, {"publisher", "stock"}};
    refused.stands = {standXml("A2", 0, 0, 0, "", many)};
    ParkFileText failing;
    failing.parameters = {{"airport_name", "Frankfurt"}, {"publisher", "stock"}, {"handmade", "true"}};
    // The second file is marked as handmade and has the stand H1 twice.
    failing.stands = {standXml("H1", 50.0, 8.5, 25, "", many), standXml("H1", 50.0, 8.5, 25)};
    for (const auto& file : {refused, failing}) {
        write("airports/learned/stock/EDDF.xml", file.text());
        load("archive/stock/EDDF.xml");
        // Learning still works on A2 and A3, because the stands of the airport's own file are in
        // place although the learned file was not merged.
        learn();
        lf_saveLearnedAirportFile();
        // Compared byte by byte: even writing the same options anew in another layout would fail
        // here.
        EXPECT_EQ(test::readBytes(at("airports/learned/stock/EDDF.xml")), file.text());
        EXPECT_EQ(message(), "10:11:12 saving \"airports\\learned\\stock\\EDDF.xml\" did not succeed");
        EXPECT_TRUE(logHas("===> \"airports\\learned\\stock\\EDDF.xml\" was not merged when the airport was "
                           "loaded, it is not replaced"));
        EXPECT_EQ(g_learnedUpdates.load(), 0);
    }
    // Once it merges again, saves go on as before.
    std::filesystem::remove(at("airports/learned/stock/EDDF.xml"));
    // The block lasts only until the next load. With no learned file in the way, this load lets
    // the save write one again.
    load("archive/stock/EDDF.xml");
    learn();
    lf_saveLearnedAirportFile();
    EXPECT_EQ(message(), "10:11:12 \"airports\\learned\\stock\\EDDF.xml\" saved with 3 updates ");
}

#if !defined(_WIN32)
// A full disk while the learned file is saved: the file keeps what it held.
TEST_F(LearnedSaveTest, ASaveOnAFullDiskLeavesTheLearnedFileWhole) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    load("archive/stock/EDDF.xml");
    learn();
    lf_saveLearnedAirportFile();
    const std::string before = test::readBytes(at("airports/learned/stock/EDDF.xml"));
    ASSERT_FALSE(before.empty());
    load("archive/stock/EDDF.xml");
    // Forty options with different callsigns and registrations at A1, in slots 0 to 39 of one day,
    // make the new file clearly larger than the old one.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(gf_addRealOption(1, aircraft(fmt::format("DLH{}", i), fmt::format("DAX{}", i), 17), false,
                                     gf_makeWeekSlot(4, i), false));
    }
    {
        // The room is the old size and 64 bytes, so the write begins but can't end. The block
        // gives the space back before the message and the file are checked.
        const test::FullDisk full(before.size() + 64);
        ASSERT_TRUE(full.active());
        lf_saveLearnedAirportFile();
    }
    EXPECT_EQ(message(), "10:11:12 saving \"airports\\learned\\stock\\EDDF.xml\" did not succeed");
    EXPECT_EQ(test::readBytes(at("airports/learned/stock/EDDF.xml")), before);
}
#endif

// Checks the choice of stands without writing a file. A stand is taken if it has a learned option
// or if its radius, its cargo setting or its manual mark differs from the plain case; each flag is
// enough on its own.
TEST_F(LearnedSaveTest, StandSelection) {
    g_parkAirportIcao.set("EDDF");
    g_parkAirportRecord = ParkAirportRecord{"Frankfurt", "stock", 364, "airports\\learned\\stock\\EDDF.xml"};
    addStand("archivedOnly", kEddf, 20).options.push_back(option(1, 3, {10}, "R1", "", kRealOption, 1));
    addStand("enlarged", kEddf, 20).radiusChanged = true;
    addStand("cargoChanged", kEddf, 20).cargoChanged = true;
    addStand("manual", kEddf, 20).manual = true;
    addStand("plain", kEddf, 20);
    ParkPosition& mixed = addStand("mixed", kEddf, 20);
    mixed.options = {option(1, 3, {10}, "R1", "", kRealOption, 1), option(2, 3, {11}, "R2")};
    // This call changes the stands: archived options are removed from g_stands, not just left out
    // of the result. A caller can't count on them afterwards.
    AirportFile file = lf_learnedAirportFile();
    std::vector<std::string> ids;
    for (const auto& s : file.stands) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"enlarged", "cargoChanged", "manual", "mixed"}));
    // The enlarged stand has no options at all and is kept for its changed radius alone.
    EXPECT_TRUE(file.stands[0].options.empty());
    ASSERT_EQ(file.stands[3].options.size(), 1u);
    EXPECT_EQ(file.stands[3].options[0].registration, "R2");
    EXPECT_TRUE(g_stands[0].options.empty());  // taken out of the stands themselves
    EXPECT_EQ(file.icao, "EDDF");
    EXPECT_EQ(file.airportName, "Frankfurt");
    EXPECT_EQ(file.altitudeFt, 364);
    // Quality factors and traffic week stay 0 for an ordinary learned file; a handmade one gets
    // its factors, see the next test.
    EXPECT_EQ(file.qfReal, 0);
    EXPECT_EQ(file.trafficWeek, 0);
}

TEST_F(LearnedSaveTest, HandmadeFilesAreWrittenWholeWithTheirQualityFactors) {
    serve("MSFS/archive/stock/EDDF.xml", parkFile("stock"));
    load("archive/stock/EDDF.xml");
    learn();
    // This flag alone switches the selection off: all three stands are written, A1 with its
    // archived option, though the same airport gave only A2 and A3 in the first test.
    g_handmadeAirportFile = true;
    const AirportFile file = lf_learnedAirportFile();
    ASSERT_EQ(file.stands.size(), 3u);
    EXPECT_EQ(file.stands[0].options.size(), 1u);  // the archived option too
    const QualityResult quality = lf_QualityFactor();
    EXPECT_EQ(file.qfReal, gf_realQuality(quality));
    EXPECT_EQ(file.qfSoft, gf_softQuality(quality));
    // Without this the comparison above would also hold if both sides were 0.
    EXPECT_GT(file.qfReal, 0);
    lf_saveLearnedAirportFile();
    // Still 3 updates: building the file at the start of the test didn't touch the count, only the
    // save clears it.
    EXPECT_EQ(message(), "10:11:12 handmade \"airports\\learned\\stock\\EDDF.xml\" saved with 3 updates ");
    const std::string text = test::readBytes(at("airports/learned/stock/EDDF.xml"));
    EXPECT_NE(text.find("\"handmade\""), std::string::npos);
    EXPECT_NE(text.find("\"Qf_real\""), std::string::npos);
}

}  // namespace
}  // namespace skt::test
