// The program's services reach the stand choice, learning and the park
// airport list through the hooks of the traffic manager, the user aircraft
// and the run services.
#include "parking_fixture.h"

#include "shell/program_services.h"
#include "shell/run_services.h"
#include "traffic/traffic_links.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::metres;
using test::kEddf;
using test::ParkingTest;

// Puts the program's services on top of the parking fixture for each test and takes them off
// again, so no test inherits links from another.
class ParkingServicesTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        // Must follow the base SetUp, whose reset clears the parking hooks and would wipe any set
        // earlier.
        gf_installProgramServices();
    }
    void TearDown() override {
        // The parking hooks need no line here, because the base TearDown resets them.
        gf_setTrafficLinks({});
        gf_setUserAircraftServices({});
        gf_setRunServices(nullptr);
        ParkingTest::TearDown();
    }
};

TEST_F(ParkingServicesTest, TrafficAndUserAircraftHooksReachTheStands) {
    addStand("V1", kEddf, 30);
    addStand("V2", from(kEddf, 90, 100), 30);
    const LiveAircraft a = aircraft("DLH4AB", "DAIRA", 17);
    // The point lies 10 m from V2 and 90 m from V1, so only V2 is within 55 m; at 300 m V2 is 200
    // m off and the result is 0, no stand.
    EXPECT_EQ(lf_closestFreeStand(from(kEddf, 90, 90), a, metres(55), false), 2);
    EXPECT_EQ(lf_closestFreeStand(from(kEddf, 90, 300), a, metres(55), false), 0);
    EXPECT_EQ(lf_nearestStandName(kEddf), "V1");
    EXPECT_EQ(gf_userAircraftServices().nearestStandName(from(kEddf, 90, 100)), "V2");
    EXPECT_TRUE(lf_addRealOption(2, a, false, g_nowWeekSlot.load(), false));
    // Stand numbers start at 1, so stand 2 is index 1.
    EXPECT_EQ(g_stands[1].options.size(), 1u);
    lf_recordSoftLearnSlot(a.id, 20);
    EXPECT_EQ(g_softLearnSlots, (std::vector<std::pair<int, int>>{{a.id, 20}}));
    lf_resetParking();
    EXPECT_TRUE(g_softLearnSlots.empty());
    g_reservedStand.set("V2");
    EXPECT_EQ(lf_reservedStand(), "V2");

    EXPECT_FALSE(lf_nearestParkAirport().has_value());
    // The file names V1 while V2 is still reserved, which produces the change text.
    write("airports/my_park_airports.txt", "EDDF,V1\r\n");
    std::string text;
    ASSERT_TRUE(gf_runServices()->recheckParkAirports(true, text));
    EXPECT_EQ(text, "reserved stand changed from \"V2\" to \"V1\"");
    ASSERT_TRUE(lf_nearestParkAirport().has_value());
    EXPECT_DOUBLE_EQ(lf_nearestParkAirport()->lat, kEddf.lat);
    gf_userAircraftServices().saveParkAirportStand("V2");
    EXPECT_EQ(test::readBytes(at("airports/my_park_airports.txt")), "EDDF,V2\r\n");
}

}  // namespace
}  // namespace skt
