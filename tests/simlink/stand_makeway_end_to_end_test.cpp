// Static parked aircraft make way for a live aircraft that takes their stand,
// through the SimConnect stand-in: a present one is removed from the
// simulator, one still queued for creation is never created.
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "stands/park_position.h"
#include "support/temp_folder.h"
#include "tests/simlink/standin_driver.h"
#include "tests/simlink/standin_run.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/stand_conflicts.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skt {
namespace {

using namespace std::chrono_literals;

class StandMakeWayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetForStandinRun(folder_.path());
        g_callsignReportPath = folder_.path() / "Callsign2ObjectId.txt";
        g_flightPlanFolder = folder_.path() / "orig_dest";
        gf_setTrafficLinks({});
        gf_initTrafficContainers();
        gf_resetTraffic();
        g_stands.assign(2, ParkPosition{});
        for (int i = 0; i < 2; ++i) {
            ParkPosition& p = g_stands[static_cast<std::size_t>(i)];
            p.number = i + 1;
            p.id = i == 0 ? "B5" : "B6";
            p.latitude = 51.4700;
            p.longitude = -0.4600 + 0.001 * i;
            p.heading = 1.0;
        }
        test::startSimClient(client_, "reset\nclock real\nframerate 60 60\nuser position 51.45 -0.05\nuser altitude 3000");
    }
    void TearDown() override {
        test::stopSimClient(client_);
        gf_resetTraffic();
        gf_resetSimConnectLink();
        g_stands.clear();
        g_flightPlanFolder.clear();
        lf_closeLogFile();
    }
    // A static aircraft at the stand, queued for creation.
    static void queueStatic(int id, const std::string& tail, int standNumber) {
        const ParkPosition& p = g_stands[static_cast<std::size_t>(standNumber - 1)];
        FlightData data;
        data.id = id;
        data.callsign = tail;
        data.model = "A320";
        AircraftObject s = initStaticAircraft(std::move(data), standNumber, p.latitude, p.longitude, p.heading, false);
        gf_setSimState(s, kCreating);
        g_staticAircraft.push_back(std::move(s));
        CreateRequest request;
        request.initPosition = {p.latitude, p.longitude, 80.0, 0.0, 0.0, 57.3, 1, 0};
        request.tailNumber = tail;
        request.liveryTitle = "Stand-in Airliner";
        request.requestId = id;
        g_staticCreateQueue.push_back(std::move(request));
    }
    static bool traced(std::string_view call, std::string_view text) {
        for (const auto& line : test::gf_standinTrace()) {
            if (line.rfind(call, 0) == 0 && line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    test::TempFolder folder_;
    std::jthread client_;
};

TEST_F(StandMakeWayEndToEnd, APresentStaticIsRemovedAndAQueuedOneNeverCreated) {
    queueStatic(1, "PARKED1", 1);
    ASSERT_TRUE(test::gf_tickUntil(
        [] { return gf_staticById(1) != nullptr && gf_staticById(1)->simState == kPresent; }, 60s));
    const std::uint32_t objectId = gf_staticById(1)->objectId;
    ASSERT_GT(objectId, 2u);
    queueStatic(2, "QUEUED2", 2);

    LiveAircraft first;
    first.callsign = "BAW12";
    first.registration = "G-EUYA";
    LiveAircraft second;
    second.callsign = "DLH4";
    ASSERT_TRUE(lf_staticsMakeWay(g_stands[0], first));
    ASSERT_TRUE(lf_staticsMakeWay(g_stands[1], second));
    ASSERT_NE(gf_staticById(2), nullptr);
    EXPECT_TRUE(gf_staticById(2)->dropNow) << "withdrawn";

    ASSERT_TRUE(test::gf_tickUntil([] { return gf_staticById(1) == nullptr; }, 30s)) << "the simulator removed it";
    EXPECT_EQ(gf_staticById(2), nullptr) << "out of the list at the tick's compaction";
    test::gf_tickUntil([] { return false; }, 1s);  // a second more: no creation of the withdrawn one
    EXPECT_TRUE(traced("AIRemoveObject", std::to_string(objectId)));
    EXPECT_FALSE(traced("AICreate", "QUEUED2"));
    EXPECT_TRUE(traced("AICreate", "PARKED1"));
}

}  // namespace
}  // namespace skt
