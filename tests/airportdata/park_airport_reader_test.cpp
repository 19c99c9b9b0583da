/*
 * Tests the reading of a park airport file from start to end: finding or downloading it, filling
 * the record and the stands, merging a learned file, linking overlapping stands and working out
 * the quality factor. gf_readApf returns an empty text on success and a message for most failures,
 * but throws UserErrorException when the content of a file is wrong. Its results land partly in
 * the record and quality passed in and partly in globals, so the fixture presets those that a test
 * could otherwise find right by chance. The linking, the scoring and the search for the closest
 * stand are also tested by direct calls.
 */
#include "airport_fixture.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <random>

namespace skt::test {
namespace {

// Stands lie 0.001 degrees of latitude apart, about 0.06 nm, with radii of about 0.011 nm, so none
// of them overlap. Altitude has to stay the third parameter, because the Failures test removes it
// by position.
ParkFileText parkFile(int stands = 3) {
    ParkFileText file;
    file.parameters = {{"airport_name", "London Heathrow"}, {"publisher", "stock"}, {"altitude", "83"},
                       {"RT_traffic_week", "12"}};
    for (int i = 0; i < stands; ++i) {
        file.stands.push_back(standXml(fmt::format("A{}", i + 1), 51.47 + i * 0.001, -0.45, 20, "ramp=\"true\""));
    }
    return file;
}

class ParkAirportReaderTest : public AirportDataTest {
protected:
    void SetUp() override {
        AirportDataTest::SetUp();
        // gf_readApf refuses to work without a park airport, so one is set for each test. The
        // elevation is emptied so that a value found later must come from the file just read.
        g_parkAirportIcao.set("EGLL");
        g_trafficReader.setParkElevation(std::nullopt);
        // Differs from the 30 that a read without parking_percentage gives, so the tests can tell
        // that the setting was written.
        g_parking_percentage.current = 55;
    }
    std::string read(const std::string& source) { return gf_readApf(source, record, quality); }

    ParkAirportRecord record;
    QualityResult quality = 0;
};

TEST_F(ParkAirportReaderTest, LocalFileWithoutLearnedFile) {
    auto file = parkFile();
    file.parameters.emplace_back("Qf_real", "44");
    file.parameters.emplace_back("Qf_soft", "10");
    write("airports/my_thirdparty/EGLL.xml", file.text());
    EXPECT_EQ(read("airports\\my_thirdparty\\EGLL.xml"), "");
    EXPECT_TRUE(downloads.empty());
    EXPECT_EQ(record.airportName, "London Heathrow");
    EXPECT_EQ(record.publisher, "stock");
    EXPECT_EQ(record.altitude, 83);
    // These stands have no options to score, so 44 and 10 can only come from the Qf_real and
    // Qf_soft parameters of the file.
    EXPECT_EQ(gf_realQuality(quality), 44);
    EXPECT_EQ(gf_softQuality(quality), 10);
    EXPECT_EQ(g_parking_percentage.current, 30);
    ASSERT_EQ(g_stands.size(), 3u);
    EXPECT_EQ(g_stands[2].number, 3);
    EXPECT_EQ(g_stands[0].neighbours, std::vector<int>{});
    EXPECT_EQ(g_standCount.load(), 3);
    EXPECT_EQ(g_parkFileTrafficWeek.load(), 12);
    EXPECT_EQ(g_parkFileSource.get(), "stock");
    EXPECT_EQ(g_qualityFactorText.get(), "44/10");
    EXPECT_FALSE(g_parkFileHandmade.load());
    EXPECT_TRUE(g_airportFileLoaded.load());
    EXPECT_DOUBLE_EQ(g_parkAirportPosition.elevationFt, 83.0);
    EXPECT_EQ(g_trafficReader.parkElevation(), std::optional<double>(83.0));  // the reader's on-ground rule
    EXPECT_TRUE(logHas("Airport file read from \"airports\\my_thirdparty\\EGLL.xml\" for London Heathrow"));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 30%", "parking_percentage")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 83 ft", "altitude")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 3", "num_parkpos")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 44/10", "quality factor")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 12", "RT traffic week")));
}

// The park file gives the stands and the learned file gives them their options and the parking
// percentage. No Qf_ parameters are present, so the quality is computed, and it has to be computed
// after the merge: before it no stand has an option.
TEST_F(ParkAirportReaderTest, ArchivedFileIsDownloadedAndItsLearnedFileMerged) {
    auto file = parkFile(2);
    serve("MSFS/archive/stock/EGLL.xml", file.text());
    ParkFileText learned;
    learned.parameters = {{"airport_name", "London Heathrow"}, {"parking_percentage", "45"}};
    for (const char* id : {"A1", "A2"}) {
        learned.stands.push_back(fmt::format("<parkpos id=\"{}\">{}</parkpos>", id,
                                             optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"1,2,3,4\"")));
    }
    write("airports/learned/stock/EGLL.xml", learned.text());
    EXPECT_EQ(read("archive/stock/EGLL.xml"), "");
    EXPECT_EQ(downloads, std::vector<std::string>{"fixture://MSFS/archive/stock/EGLL.xml"});
    EXPECT_TRUE(std::filesystem::exists(at("airports/park_airport.xml")));
    EXPECT_EQ(g_parking_percentage.current, 45);
    // Each stand scores 10000 + 20 + 100 + 8; x 0.00625 gives 63.3.
    EXPECT_EQ(gf_realQuality(quality), 63);
    EXPECT_EQ(gf_softQuality(quality), 0);
    EXPECT_EQ(g_qualityFactorText.get(), "63");
    EXPECT_TRUE(logHas("Airport file read from \"archive/stock/EGLL.xml\" for London Heathrow"));
}

// The learned file is found by the source folder, my_simaddon leading to learned/simaddon,
// although the park file itself names stock as its publisher. Its single stand replaces all three,
// numbering starts again at 1, and the log names the learned file as the source.
TEST_F(ParkAirportReaderTest, HandMadeLearnedFileOverrules) {
    write("airports/my_simaddon/EGLL.xml", parkFile().text());
    ParkFileText learned;
    learned.parameters = {{"airport_name", "London Heathrow"}, {"handmade", "true"}};
    learned.stands = {standXml("H1", 51.5, -0.4, 20)};
    write("airports/learned/simaddon/EGLL.xml", learned.text());
    EXPECT_EQ(read("airports\\my_simaddon\\EGLL.xml"), "");
    EXPECT_TRUE(g_handmadeAirportFile.load());
    EXPECT_TRUE(g_parkFileHandmade.load());
    ASSERT_EQ(g_stands.size(), 1u);
    EXPECT_EQ(g_stands[0].number, 1);
    EXPECT_EQ(g_qualityFactorText.get(), "  ");  // no options at all
    EXPECT_TRUE(logHas("A handmade airport file overruled the archived file!"));
    EXPECT_TRUE(logHas("Airport file read from \"airports\\learned\\simaddon\\EGLL.xml\" for London Heathrow"));
}

// The order of the reads matters, as they share the globals. The loaded flag is checked as false
// after the files that could not be read, and turns true with NONE.xml, which is read properly but
// still returns a message because it has no stands.
TEST_F(ParkAirportReaderTest, Failures) {
    auto noAltitude = parkFile();
    noAltitude.parameters.erase(noAltitude.parameters.begin() + 2);
    auto refused = parkFile();
    refused.withMeta = false;
    auto empty = parkFile(0);
    write("airports/my_thirdparty/BAD1.xml", "<meta><info");
    write("airports/my_thirdparty/BAD2.xml", refused.text());
    write("airports/my_thirdparty/NONE.xml", empty.text());
    write("airports/my_thirdparty/NOALT.xml", noAltitude.text());
    auto duplicate = parkFile();
    duplicate.stands.push_back(duplicate.stands.front());
    write("airports/my_thirdparty/DUP.xml", duplicate.text());

    EXPECT_EQ(read("archive/stock/KJFK.xml"), "failed to download: \"fixture://MSFS/archive/stock/KJFK.xml\"");
    EXPECT_TRUE(read("airports\\my_thirdparty\\BAD1.xml").starts_with("airports\\my_thirdparty\\BAD1.xml could not be loaded: "));
    EXPECT_EQ(read("airports\\my_thirdparty\\BAD2.xml"), "airports\\my_thirdparty\\BAD2.xml but refused to load, copyright problem");
    EXPECT_FALSE(g_airportFileLoaded.load());
    EXPECT_EQ(read("airports\\my_thirdparty\\NONE.xml"), "no stands found");
    EXPECT_TRUE(g_airportFileLoaded.load());
    // Caught inside to compare the text, then thrown on so that EXPECT_THROW can also check the
    // type.
    EXPECT_THROW(
        {
            try {
                read("airports\\my_thirdparty\\NOALT.xml");
            } catch (const UserErrorException& e) {
                EXPECT_STREQ(e.what(), "65: Parameter altitude not found");
                throw;
            }
        },
        UserErrorException);
    // Cleared so that the three stands counted below must come from DUP.xml. The fourth entry
    // repeats A1 and throws, and the stands read before it remain in g_stands.
    g_stands.clear();
    EXPECT_THROW(read("airports\\my_thirdparty\\DUP.xml"), UserErrorException);
    EXPECT_EQ(g_stands.size(), 3u);
    // Comes last, since without a park airport every further read would stop at this message.
    g_parkAirportIcao.clear();
    EXPECT_EQ(read("airports\\my_thirdparty\\NONE.xml"), "gf_readApf, no park airport set");
}

// Takes the radius in nautical miles and converts it, as the constructor expects metres. The
// number must be set by hand, because neighbour lists hold stand numbers and not indexes.
ParkPosition stand(double lat, double lon, double radiusNm, int number) {
    ParkPosition s("S", {}, {lat, lon, 0}, radiusNm * kNmToMetres, true, true, true);
    s.number = number;
    return s;
}

TEST(OverlappingStands, NeighboursByDistance) {
    // 0.02 + 0.02 > 1.1 x 0.03, but not 1.1 x 0.04 (one degree of latitude is 60 nm).
    std::vector<ParkPosition> stands = {stand(0.0, 10.0, 0.02, 1), stand(0.03 / 60, 10.0, 0.02, 2),
                                        stand(0.07 / 60, 10.0, 0.02, 3)};
    lf_linkOverlappingStands(stands);
    EXPECT_EQ(stands[0].neighbours, std::vector<int>{2});
    EXPECT_EQ(stands[1].neighbours, std::vector<int>{1});
    EXPECT_EQ(stands[2].neighbours, std::vector<int>{});
}

// Compares the sweep with a plain check of every pair. The lists are compared as vectors, so
// neighbours must also come in ascending number order, the order in which the inner loop meets
// them.
TEST(OverlappingStands, SweepFindsWhatEveryPairFinds) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> offset(0.0, 0.01), radius(0.005, 0.05);
    std::vector<ParkPosition> stands;
    for (int i = 0; i < 400; ++i) stands.push_back(stand(51.47 + offset(engine), -0.45 + offset(engine), radius(engine), i + 1));
    stands[17].radiusNm = 0.4;  // one large stand widens every search
    // This stand has to end with the same neighbours as in the pair loop, and its NaN must not
    // upset what the sweep finds for the other 399.
    stands[30].latitude = std::nan("");
    auto swept = stands;
    lf_linkOverlappingStands(swept);
    for (std::size_t a = 0; a < stands.size(); ++a) {
        std::vector<int> expected;
        for (std::size_t b = 0; b < stands.size(); ++b) {
            const auto &x = stands[a], &y = stands[b];
            if (x.number != y.number &&
                x.radiusNm + y.radiusNm > 1.1 * gf_distanceNm({x.latitude, x.longitude}, {y.latitude, y.longitude})) {
                expected.push_back(y.number);
            }
        }
        ASSERT_EQ(swept[a].neighbours, expected) << a;
    }
}

TEST(QualityFactor, ScoresAndFormat) {
    auto option = [](int kind, int day, std::uint64_t hours, int id = 1) {
        StandOption o;
        o.kind = kind;
        o.day = day;
        o.halfHours = hours;
        o.id = id;
        return o;
    };
    std::vector<ParkPosition> stands = {stand(1, 1, 0.01, 1), stand(1, 1, 0.01, 2)};
    // Without any option the result has all bits set, a value of its own that is shown as two
    // blanks and not as a quality of 0.
    EXPECT_EQ(lf_QualityFactor(stands), ~QualityResult{0});
    EXPECT_EQ(lf_formatQualityFactor(lf_QualityFactor(stands)), "  ");
    // Kind 1 counts as real and kind 0 as soft. The last option has id 0 and is left out: its
    // eight half hours would otherwise lift this stand above 10128. Real is (10128 + 10128) / 2 x
    // 0.00625 = 63.3; soft is 10246 / 2 x 0.00625 = 32.02, as the second stand adds nothing but
    // still counts in the divisor.
    stands[0].options = {option(1, 1, 0xF), option(0, 2, 0x1), option(0, 3, 0x3), option(1, 1, 0xFF, 0)};
    stands[1].options = {option(1, 1, 0xF)};
    // real: both stands 10128; soft: stand 1 only, 10000 + 40 + 200 + 6 over two weights.
    const auto q = lf_QualityFactor(stands);
    EXPECT_EQ(gf_realQuality(q), 63);
    EXPECT_EQ(gf_softQuality(q), 32);
    EXPECT_EQ(lf_formatQualityFactor(gf_makeQuality(44, 10)), "44/10");
    // At 44 the soft part is still shown, at 45 it is dropped. Single digits are padded to two
    // places.
    EXPECT_EQ(lf_formatQualityFactor(gf_makeQuality(45, 10)), "45");
    EXPECT_EQ(lf_formatQualityFactor(gf_makeQuality(5, 0)), " 5/ 0");
    EXPECT_EQ(lf_formatQualityFactor(gf_makeQuality(-1, -1)), "  ");
}

// The position lies 0.0002 degrees north of A2, and 0.0002 x 60 = 0.012 nm. EDDF is served the
// same stand list, so the same positions and distances serve for both airports. When no file is
// found the answer is 100.0 and the id is not written, which is why it is set to a marker before
// such calls.
TEST_F(ParkAirportReaderTest, ClosestStandOfAnAirportsFile) {
    Airport egll{"EGLL", "LHR", 51.47, -0.45, 83};
    Airport eddf{"EDDF", "FRA", 50.03, 8.57, 364};
    Airport kjfk{"KJFK", "JFK", 40.6, -73.8, 13};
    write("airports/my_thirdparty/EGLL.xml", parkFile().text());
    serve("MSFS/archive/stock/EDDF.xml", parkFile().text());
    std::string id = "unchanged";
    EXPECT_NEAR(gf_readDestApfForClosestStand(egll, {51.4712, -0.45}, id), 0.012, 1e-6);
    EXPECT_EQ(id, "A2");
    id = "unchanged";
    EXPECT_NEAR(gf_readDestApfForClosestStand(eddf, {51.47, -0.45}, id), 0.0, 1e-9);
    EXPECT_EQ(id, "A1");
    id = "unchanged";
    EXPECT_EQ(gf_readDestApfForClosestStand(kjfk, {51.47, -0.45}, id), 100.0);
    EXPECT_EQ(id, "unchanged");
    // The downloaded stands are kept for the run: one download for the file.
    const auto count = downloads.size();
    // A different position on the same airport gives A2 where A1 was found before, so it is the
    // stands that are kept and not the earlier answer.
    EXPECT_NEAR(gf_readDestApfForClosestStand(eddf, {51.4712, -0.45}, id), 0.012, 1e-6);
    EXPECT_EQ(id, "A2");
    EXPECT_EQ(downloads.size(), count);

    serve("MSFS/archive/stock/EDDF.xml", "<nothing/>");
    // Both stores have to be emptied first, or the query would be answered from what was kept and
    // the new content never fetched. That content is well-formed XML without stands and ends like
    // a missing file.
    lf_forgetStockProbes();
    lf_forgetDownloadedStands();
    id = "unchanged";
    EXPECT_EQ(gf_readDestApfForClosestStand(eddf, {51.47, -0.45}, id), 100.0);
    EXPECT_EQ(id, "unchanged");
    // The downloaded file must not be left on disk, even when it gave no stands.
    EXPECT_FALSE(std::filesystem::exists(at("airport.xml")));
}

}  // namespace
}  // namespace skt::test
