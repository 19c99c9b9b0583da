/*
 * Tests the airport table that gf_readAirportsDatabase fills from input/airports_msfs.xml, and the
 * lookups built on it. The tests write XML into the fixture's folder, read it, and check return
 * values, the globals g_airports and g_airportNames and the log. A successful read is kept for the
 * rest of the run, so a test has to write its file before the first read. The closest-airport
 * tests build on the same table and add stand files and download probes.
 */
#include "airport_fixture.h"

#include "common/exceptions.h"
#include "common/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skt {
namespace {

using test::AirportDataTest;

// Nine decimals keep a latitude such as 5 / 60 = 0.083333333 well within a millionth of a nautical
// mile. The altitude is the same in each element.
std::string airportXml(const std::string& code, double lat, double lon, const std::string& iata = "") {
    return fmt::format("<airport code=\"{}\" iata=\"{}\" lat=\"{:.9f}\" lon=\"{:.9f}\" alt=\"83\"/>", code, iata, lat,
                       lon);
}

class AirportsDatabaseTest : public AirportDataTest {
protected:
    void database(const std::string& body) const {
        write("input/airports_msfs.xml", "<?xml version=\"1.0\"?>\n<airports>" + body + "</airports>\n");
    }
    // Only UserErrorException becomes a text; another exception type leaves the helper and fails
    // the test. A read that succeeds gives "no error", which matches none of the expected
    // messages.
    std::string failure() {
        try {
            gf_readAirportsDatabase();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(AirportsDatabaseTest, ReadSortedOnceAndFoundByCode) {
    database(airportXml("EGLL", 51.4775, -0.461389, "LHR") + "<other code=\"AAAA\"/>" + airportXml("EDDF", 50.03, 8.57) +
             "<airport code=\"KJFK\" iata=\"JFK\" lat=\" 40.6x\" lon=\"-73.8\" alt=\"13.5\"/>" +
             airportXml("EGLL", 1, 1, "second"));
    EXPECT_TRUE(gf_readAirportsDatabase());
    // Four rows, because a repeated code is kept and <other> is passed over. In code order they
    // are EDDF, EGLL, EGLL, KJFK, so KJFK has index 3.
    ASSERT_EQ(g_airports.size(), 4u);
    EXPECT_EQ(g_airports[0].code, "EDDF");
    EXPECT_EQ(g_airports[3].code, "KJFK");
    // The text was " 40.6x": a leading blank and trailing characters are tolerated, as std::stod
    // does.
    EXPECT_DOUBLE_EQ(g_airports[3].latitude, 40.6);
    EXPECT_FLOAT_EQ(g_airports[3].altitude, 13.5F);
    EXPECT_EQ(gf_findAirport("EGLL")->iata, "LHR");  // the first of a repeated code
    EXPECT_EQ(gf_findAirport("egll"), std::nullopt);
    EXPECT_EQ(gf_findAirport("ZZZZ"), std::nullopt);
    EXPECT_EQ(gf_findAirport(""), std::nullopt);
    EXPECT_TRUE(logHas("4 airports read from \"input\\airports_msfs.xml\""));
    database("");
    EXPECT_TRUE(gf_readAirportsDatabase());  // read once per process
    EXPECT_EQ(g_airports.size(), 4u);
}

// Of the seven elements EGLL and K3N remain. CON and lpt1 are Windows device names, refused in
// either case, and a code with a path separator or without characters cannot name a file.
TEST_F(AirportsDatabaseTest, CodesThatCannotBeFileNamesAreSkipped) {
    database(airportXml("EGLL", 1, 1) + airportXml("CON", 2, 2) + airportXml("../x", 3, 3) + airportXml("EG\\L", 4, 4) +
             airportXml("", 5, 5) + airportXml("lpt1", 6, 6) + airportXml("K3N", 7, 7));
    EXPECT_TRUE(gf_readAirportsDatabase());
    ASSERT_EQ(g_airports.size(), 2u);
    EXPECT_EQ(g_airports[0].code, "EGLL");
    EXPECT_EQ(g_airports[1].code, "K3N");
    EXPECT_TRUE(logHas("===> airport code \"CON\" in input\\airports_msfs.xml is no usable file name, skipped"));
    EXPECT_TRUE(logHas("===> airport code \"../x\" in input\\airports_msfs.xml is no usable file name, skipped"));
}

// Two cases put a good EGLL ahead of a bad EDDF: a row that was fine before the error must not
// stay in the table. A missing alt fails in stof, a bad lat in stod.
TEST_F(AirportsDatabaseTest, FailuresAreError88AndLeaveTheTableEmpty) {
    struct Case {
        std::string file;  // "" = no file
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "88: input\\airports_msfs.xml not loaded cannot be opened"},
        {"<other/>", "88: input\\airports_msfs.xml not found"},
        {"<airports>" + airportXml("EGLL", 1, 1) + "<airport code=\"EDDF\" lat=\"1\" lon=\"2\"/></airports>",
         "88: invalid stof argument"},
        {"<airports>" + airportXml("EGLL", 1, 1) + "<airport code=\"EDDF\" lat=\"x\" lon=\"2\" alt=\"1\"/></airports>",
         "88: invalid stod argument"},
        {"<airports><airport code=\"EDDF\" lat=\"1e999\" lon=\"2\" alt=\"1\"/></airports>",
         "88: stod argument out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Drops the file of the case before, so that the case without a file really has none.
        std::filesystem::remove(at("input/airports_msfs.xml"));
        if (!c.file.empty()) write("input/airports_msfs.xml", c.file);
        EXPECT_EQ(failure(), c.error);
        EXPECT_TRUE(g_airports.empty());
        // Were the flag set by a failed read, the read after the loop would return without loading
        // EGLL.
        EXPECT_FALSE(g_airportsLoaded);
    }
    database(airportXml("EGLL", 1, 1));
    EXPECT_TRUE(gf_readAirportsDatabase());
    EXPECT_EQ(g_airports.size(), 1u);  // the failed reads left nothing behind
}

// A missing names file gives false and a log line with 0 names, not an exception. An element
// without an ICAO attribute is kept as well.
TEST_F(AirportsDatabaseTest, NamesFirstWins) {
    EXPECT_FALSE(lf_readAirportNames());
    EXPECT_TRUE(logHas("0 airport names read from \"input\\airports_msfs_names.xml\""));
    write("input/airports_msfs_names.xml",
          "<AirportNames><airport ICAO=\"EGLL\" name=\"Heathrow\"/><airport ICAO=\"EGLL\" name=\"second\"/>"
          "<airport name=\"no code\"/></AirportNames>");
    EXPECT_TRUE(lf_readAirportNames());
    EXPECT_EQ(g_airportNames.at("EGLL"), "Heathrow");
    EXPECT_EQ(g_airportNames.at(""), "no code");
}

TEST(AirportTexts, DisplayNameAndTag) {
    EXPECT_EQ(gf_airportDisplayName({"EGLL", "LHR"}), "EGLL (LHR)");
    EXPECT_EQ(gf_airportDisplayName({"EGLL", ""}), "EGLL");
    EXPECT_EQ(gf_airportDisplayName({"", "LHR"}), "? (LHR)");
    EXPECT_EQ(gf_airportDisplayName({}), "?");
    const Airport eham{"EHAM", "AMS"};
    // The tag is the code between two hyphens, all upper or all lower case. "-Eham-" fails for its
    // mixed case, and a folder named EHAM fails for lack of hyphens.
    EXPECT_TRUE(lf_pathHasIcaoTag("Community\\x-EHAM-scenery\\a.bgl", eham));
    EXPECT_TRUE(lf_pathHasIcaoTag("Community\\x-eham-scenery\\a.bgl", eham));
    EXPECT_FALSE(lf_pathHasIcaoTag("Community\\x-Eham-scenery\\a.bgl", eham));
    EXPECT_FALSE(lf_pathHasIcaoTag("Community\\EHAM\\a.bgl", eham));
}

class ClosestAirportTest : public AirportsDatabaseTest {
protected:
    // Airports north of the position by nm (one degree of latitude is 60 nm).
    void airports(const std::vector<std::pair<std::string, double>>& list) {
        std::string body;
        // The airports share the meridian of the position at latitude 0, longitude 10, so only
        // latitude makes the distance: 3 nm would be latitude 0.05.
        for (const auto& [code, nm] : list) body += airportXml(code, nm / 60.0, 10.0);
        database(body);
        // ASSERT_TRUE returns from this helper only; the calling test goes on.
        ASSERT_TRUE(gf_readAirportsDatabase());
    }
    std::string closest() {
        const auto airport = gf_closestAirport(0.0, 10.0);
        return airport ? airport->code : "none";
    }
};

TEST_F(ClosestAirportTest, WithinFiveNm) {
    airports({{"AAAA", 5.0}, {"BBBB", 5.01}});
    // The latitude at which the distance comes out as exactly 5 nm.
    double& latitude = g_airports[0].latitude;
    const auto distance = [&] { return gf_distanceNm(LatLon{0.0, 10.0}, LatLon{latitude, 10.0}); };
    double below = 0.0, above = 1.0;  // distance <= 5 at below, > 5 at above
    // Bisects until no double lies between the two bounds. below then is the last latitude that
    // still counts as within 5 nm, which makes the check at the limit exact.
    while (std::nextafter(below, above) < above) {
        latitude = below + (above - below) / 2;
        (distance() <= 5.0 ? below : above) = latitude;
    }
    latitude = below;
    ASSERT_EQ(distance(), 5.0);
    EXPECT_EQ(closest(), "AAAA");
    // The erase invalidates the latitude reference, so distance() must not be called from here on.
    // BBBB at 5.01 nm is left and is too far.
    g_airports.erase(g_airports.begin());
    EXPECT_EQ(closest(), "none");
}

// AAAA comes first in code order and is also nearer, so BBBB does not displace it: no neighbour is
// named and no stand file is asked for.
TEST_F(ClosestAirportTest, NearerFirstInCodeOrderHasNoNeighbour) {
    airports({{"AAAA", 1.0}, {"BBBB", 2.0}});
    EXPECT_EQ(closest(), "AAAA");
    EXPECT_FALSE(logContains("neighbour"));
    EXPECT_TRUE(downloads.empty());
}

TEST_F(ClosestAirportTest, NeighbourWithTheNearerStandWins) {
    airports({{"AAAA", 2.0}, {"BBBB", 1.0}});
    EXPECT_EQ(closest(), "BBBB");  // neither has a file: 100 is not less than 100
    EXPECT_TRUE(logHas("Airport BBBB is closest, neighbour is AAAA"));

    // The nearer airport is probed first, then its neighbour.
    const std::vector<std::string> probes = {"fixture://MSFS/archive/stock/BBBB.xml",
                                             "fixture://MSFS/archive/stock/AAAA.xml"};
    EXPECT_EQ(downloads, probes);
    test::ParkFileText file;
    // The stand is 0.0001 nm north of the position, about 0.19 m, which the log shows as 0 meters.
    file.stands = {test::standXml("G7", 0.0001 / 60, 10.0, 20)};
    // The local file is found although the earlier probe for AAAA brought nothing, so a kept
    // answer does not hide a file that appears later.
    write("airports/my_thirdparty/AAAA.xml", file.text());
    EXPECT_EQ(closest(), "AAAA");
    EXPECT_TRUE(logHas("Airport BBBB is closest, but stand G7 at neighbouring airport AAAA is closest at 0 meters ..."));
    // A probe's answer is kept for the run: no new download every step.
    EXPECT_EQ(closest(), "AAAA");
    EXPECT_EQ(downloads, probes);
}

}  // namespace
}  // namespace skt
