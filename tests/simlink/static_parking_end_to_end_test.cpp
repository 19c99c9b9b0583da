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
#include "parking/parking_renewal.h"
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
#include "tests/simlink/standin_run.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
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
        test::resetSimLinkForRun();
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

        test::startSimClient(client_, "reset\nclock real\nframerate 60 60\nuser position 50.0333 8.5706\nuser onground 1");
    }
    void TearDown() override {
        test::stopSimClient(client_);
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
        g_WEEK.current = g_WEEK.defaultValue;
        g_CUSTOM_PARKING_PERCENTAGE.current = g_CUSTOM_PARKING_PERCENTAGE.defaultValue;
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
        StaticCandidate c = candidateAt(standNumber, fitOffset, callsign, airline, model);
        c.stays = true;
        return c;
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
    ASSERT_TRUE(test::gf_tickUntil(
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

// The 20-minute renewal falls while a static is still waiting for the
// simulator's confirmation: its stand, booked for another aircraft now, must
// not get a second static. The simulator ends with one object on the stand.
TEST_F(StaticParkingEndToEnd, ARenewalWhileAStaticIsBeingCreatedLeavesOneAircraftOnItsStand) {
    loadEddf();
    g_WEEK.current = true;
    g_CUSTOM_PARKING_PERCENTAGE.current = 30;  // 3 stands: one static wanted
    StandOption booked;
    booked.airline = "KLM";
    booked.model = "B738";
    booked.callsign = "KLM1605";
    booked.registration = "PH-BXA";
    booked.id = 1;
    booked.day = 1;
    booked.halfHours = (std::uint64_t{1} << 48) - 1;
    g_stands[0].options = {booked};
    g_staticCandidates = {candidate(1, 0, "DLH402", "DLH", "A320")};
    ASSERT_TRUE(test::gf_tickUntil([] { return !g_staticAircraft.empty(); }, 20s));
    ASSERT_EQ(g_staticAircraft[0].simState, kCreating);

    gf_adjustParking();
    ASSERT_TRUE(test::gf_tickUntil(
        [] {
            if (!g_staticCandidates.empty()) return false;
            return std::all_of(g_staticAircraft.begin(), g_staticAircraft.end(),
                               [](const AircraftObject& s) { return s.simState == kPresent; });
        },
        60s));
    std::this_thread::sleep_for(200ms);  // a creation sent late would show now
    for (int i = 0; i < 20; ++i) gf_trafficTick();

    const ParkPosition& stand = g_stands[0];
    int atStand = 0;
    for (const auto& object : report("objects", "object")) {
        std::istringstream in(object);
        std::string word;
        std::uint32_t id = 0;
        in >> word >> id;
        const auto position = report(fmt::format("position {}", id), fmt::format("position {}", id));
        ASSERT_EQ(position.size(), 1U);
        std::istringstream at(position[0]);
        double lat = 0.0, lon = 0.0;
        at >> word >> id >> lat >> lon;
        if (std::abs(lat - stand.latitude) < 1e-5 && std::abs(lon - stand.longitude) < 1e-5) ++atStand;
    }
    EXPECT_EQ(atStand, 1);
    EXPECT_EQ(g_staticAircraft.size(), 1U);
}

}  // namespace
}  // namespace skt
#endif
