// Static parking through the SimConnect stand-in: a park airport loaded from
// its file, candidates waiting for its stands, and the traffic tick with the
// program's own hooks places them; the simulator then holds each static under
// its "*" name at its stand in the matched livery.
//
// Native only: the park airport is read from a program folder that becomes
// the current folder, and in the Windows build the stand-in is driven through
// files in the current folder; the whole-program run under wine covers it.
#include "liveries/livery_data.h"
#include "liveries/livery_processing.h"
#include "liveries/scan_driver.h"
#include "parking/park_airport_step.h"
#include "parking/parked_fit.h"
#include "parking/parking_fixture.h"
#include "parking/static_parking.h"
#include "shell/control_links.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "shell/run_services.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "support/park_file_writer.h"
#include "tests/simlink/standin_driver.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#if !defined(_WIN32)
namespace skt {
namespace {

using namespace std::chrono_literals;
using test::kEddf;

class StaticParkingEndToEnd : public test::ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        gf_resetWindowLines();
        gf_resetSimConnectLink();
        g_simConnectFailed = false;
        g_deadDispatchLimit = 10000;
        g_MSFS_2020.current = false;
        g_LOG.current = true;
        g_MATCHING_DEPTH.current = 2;
        g_callsignReportPath = folder.path() / "Callsign2ObjectId.txt";
        g_flightPlanFolder = folder.path() / "orig_dest";
        gf_setTrafficLinks({});
        gf_installProgramServices();
        gf_initTrafficContainers();
        gf_resetTraffic();
        lf_clearStaticParkingState();
        g_staticSerial = 0;

        g_liveries = {{"DLH", "A320", "DLH A320 Stand-in", {}, 1, false},
                      {"KLM", "B738", "KLM B738 Stand-in", {}, 1, false}};
        lf_sortAndRemoveDuplicates(g_liveries);
        lf_processScannedLiveries();

        test::gf_standin("reset\nclock real\nframerate 60 60\nuser position 50.0333 8.5706\nuser onground 1");
        test::gf_markStandinTrace();
        gf_reserveSimConnectQueues();
        client_ = std::jthread([](std::stop_token token) { SimClient(token); });
        ASSERT_TRUE(test::gf_waitUntil([] { return g_simRunning.load(); }, 20s));
    }
    void TearDown() override {
        if (client_.joinable()) {
            client_.request_stop();
            client_.join();
        }
        gf_resetTraffic();
        gf_resetSimConnectLink();
        lf_clearStaticParkingState();
        gf_emptyLiveryTables();
        g_liveries.clear();
        gf_setTrafficLinks({});
        gf_setControlLinks({});
        gf_setCountSources({});
        gf_setParkingStepHooks({});
        gf_setUserAircraftServices({});
        gf_setRunServices(nullptr);
        g_flightPlanFolder.clear();
        ParkingTest::TearDown();
    }
    // EDDF with three stands north of the airport point.
    void loadEddf() {
        test::ParkFileText file;
        file.parameters = {{"airport_name", "Frankfurt Main"}, {"publisher", "stock"}, {"altitude", "364"}};
        for (int i = 0; i < 3; ++i) {
            file.stands.push_back(test::standXml(fmt::format("V{}", i + 1), kEddf.lat + 0.002 * (i + 1), kEddf.lon, 20));
        }
        write("airports/my_thirdparty/EDDF.xml", file.text());
        ASSERT_TRUE(lf_setParkAirport("EDDF"));
        ASSERT_EQ(lf_loadParkAirport(), "");
        ASSERT_EQ(g_stands.size(), 3U);
    }
    static StaticCandidate candidate(int standNumber, int fitOffset, const std::string& callsign,
                                     const std::string& airline, const std::string& model) {
        StaticCandidate c;
        c.standNumber = standNumber;
        c.fitOffset = fitOffset;
        c.airline = airline;
        c.model = model;
        c.callsign = callsign;
        c.stays = true;
        return c;
    }
    bool tickUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            gf_trafficTick();
            if (condition()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // The stand-in's answer to one report command: its lines that start with
    // the word (the client thread's calls are traced in between).
    static std::vector<std::string> report(const std::string& what, const std::string& word) {
        test::gf_markStandinTrace();
        test::gf_standin("report " + what);
        std::vector<std::string> lines;
        for (auto& line : test::gf_standinTrace()) {
            if (line.rfind(word + " ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    std::jthread client_;
};

TEST_F(StaticParkingEndToEnd, CandidatesBecomeStaticsAtTheirStandsInMatchedLiveries) {
    loadEddf();
    g_staticCandidates = {candidate(3, 2, "KLM1605", "KLM", "B738"), candidate(1, 0, "DLH402_", "DLH", "A320"),
                          candidate(2, 1, "", "DLH", "A320")};
    ASSERT_TRUE(tickUntil(
        [] {
            if (!g_staticCandidates.empty() || g_staticAircraft.size() != 3) return false;
            for (const auto& s : g_staticAircraft) {
                if (s.simState != kPresent) return false;
            }
            return true;
        },
        60s));

    const struct {
        const char* name;
        const char* title;
        int stand;
    } expected[] = {{"DLH1*", "DLH A320 Stand-in", 2}, {"DLH402*", "DLH A320 Stand-in", 1},
                    {"KLM1605*", "KLM B738 Stand-in", 3}};
    const auto objects = report("objects", "object");
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const AircraftObject* s = nullptr;
        for (const auto& a : g_staticAircraft) {
            if (a.callsign == e.name) s = &a;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->standNumber, e.stand);
        const std::string line = fmt::format("object {} \"{}\" \"{}\"", s->objectId, e.name, e.title);
        bool found = false;
        for (const auto& o : objects) found = found || o.rfind(line, 0) == 0;
        EXPECT_TRUE(found) << line;
        const auto position = report(fmt::format("position {}", s->objectId), fmt::format("position {}", s->objectId));
        ASSERT_EQ(position.size(), 1U);
        std::istringstream in(position[0]);
        std::string word;
        std::uint32_t id = 0;
        double lat = 0.0, lon = 0.0;
        in >> word >> id >> lat >> lon;
        const ParkPosition& stand = g_stands[static_cast<std::size_t>(e.stand - 1)];
        EXPECT_NEAR(lat, stand.latitude, 1e-5);
        EXPECT_NEAR(lon, stand.longitude, 1e-5);
    }
    EXPECT_EQ(gf_countStaticParkedFit(false), 3);
}

}  // namespace
}  // namespace skt
#endif
