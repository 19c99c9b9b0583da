// The whole road of live traffic: RealTraffic lines reach the traffic reader,
// the traffic tick takes the queued records, and in the SimConnect stand-in
// every admitted aircraft is created with its callsign as tail, matched,
// lit, started and moved, and removed with the run's aircraft.
//
// Run by tests/realtraffic_peer/run_loopback.py --e2e, the RealTraffic peer
// sends its scenario over UDP to the port printed here. In a plain run the
// test hands the same kind of lines to the reader itself.
#include "aircraftdb/aircraft_database.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "simlink/user_aircraft.h"
#include "support/dbase_tables.h"
#include "support/temp_folder.h"
#include "tests/simlink/standin_driver.h"
#include "tests/simlink/standin_run.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/incoming_traffic.h"
#include "traffic/sim_events.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_operations.h"
#include "traffic/traffic_tick.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

namespace skt {
namespace {

using namespace std::chrono_literals;
using test::lf_words;

class TrafficEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetForStandinRun(folder_.path());
        g_GUID_CHANGES.current = false;
        test::admitLiveTraffic();
        g_callsignReportPath = folder_.path() / "Callsign2ObjectId.txt";
        g_flightPlanFolder = folder_.path() / "orig_dest";
        std::filesystem::create_directories(g_flightPlanFolder);
        // The models the test flies, all of them Large.
        test::fillDbase({{"A20N", 2}, {"A320", 2}, {"A321", 2}, {"B77W", 2}});
        TrafficLinks links;
        links.matchLiveAircraft = [](LiveAircraft& a) { a.liveryTitle = "Stand-in Airliner"; };
        gf_setTrafficLinks(std::move(links));
        gf_initTrafficContainers();
        gf_resetTraffic();
        {
            std::lock_guard lock(g_incomingMutex);
            g_incomingTraffic.clear();
        }
        gf_setAcceptTraffic(true);
        g_trafficReader.setUserPosition({51.45, -0.05});
        g_trafficReader.setParkElevation(std::nullopt);
        g_trafficReader.previousDatagram.clear();
        g_trafficReader.acceptedSender.reset();
        g_rtOnThisPc = true;
        test::startSimClient(client_, "reset\nclock real\nframerate 60 60\nuser position 51.45 -0.05\nuser altitude 3000");
    }
    void TearDown() override {
        gf_setAcceptTraffic(false);
        test::stopSimClient(client_);
        gf_resetTraffic();
        gf_resetSimConnectLink();
        gf_setTrafficLinks({});
        lf_clearDbaseTables();
        g_flightPlanFolder.clear();
        lf_closeLogFile();
    }

    test::TempFolder folder_;
    std::jthread client_;
};

// One traffic line of the peer's kind. Without reported values its true
// airspeed, roll and true heading are "null", as RealTraffic sends them for
// sources that have none.
std::string lf_line(int id, const char* callsign, const char* type, double lat, double lon, double alt, double track,
                    double gs, double dataTime, bool reported = true) {
    const std::string heading = reported ? fmt::format("{:.1f}", track) : "null";
    return fmt::format("rt,{},{:.5f},{:.5f},{:.0f},0,1000,{:.1f},{:.0f},{},{},G-TEST,EGLL,LFPG,{:.2f},X,,adsb_icao,,,{},,,"
                       "{},,{},,,A3",
                       id, lat, lon, alt, track, gs, callsign, type, dataTime, reported ? "-1" : "null",
                       reported ? "0.0" : "null", heading);
}

TEST_F(TrafficEndToEnd, PeerTrafficIsCreatedMatchedLitStartedMovedAndRemoved) {
    const bool peer = std::getenv("SKT_PEER_E2E") != nullptr;
    // SAS1520 and EIN154 send "null" for the airspeed, roll or heading they do not report.
    std::map<std::string, bool> expected{
        {"BAW117", false}, {"DLH4AB", false}, {"SAS1520", false}, {"EIN154", false}};
    std::thread reader;
    std::function<void()> feed;
    if (peer) {
        reader = std::thread(gf_trafficReaderThread, std::uint16_t{0});
        ASSERT_TRUE(test::gf_waitUntil([] { return g_trafficReader.boundPort.load() != 0; }, 30s));
        std::printf("PEER_PORT %u\n", static_cast<unsigned>(g_trafficReader.boundPort.load()));
        std::fflush(stdout);
    } else {
        // Ten lines per aircraft, one every 150 ticks, four seconds of data time apart.
        const double start = static_cast<double>(std::time(nullptr));
        feed = [start, sent = 0, ticks = 0]() mutable {
            if (ticks++ % 150 != 0 || sent >= 10) return;
            const double t = start + 4.0 * sent;
            const double step = 0.01 * sent;
            for (const std::string& text :
                 {lf_line(4000001, "BAW117", "B77W", 51.52, -0.30 - step, 6000 + 400 * sent, 270, 280, t),
                  lf_line(4000002, "DLH4AB", "A320", 51.40, -0.20 - step, 4000, 280, 190, t + 0.5),
                  lf_line(4000004, "SAS1520", "A20N", 51.55, 0.10 - step, 8000, 250, 260, t + 1.0, false),
                  lf_line(4000005, "EIN154", "A321", 51.35, -0.35 - step, 5000, 300, 240, t + 1.5, false)}) {
                std::memcpy(g_trafficReader.buffer.data(), text.data(), text.size());
                g_trafficReader.buffer[text.size()] = '\0';
                g_trafficReader.datagram = std::string_view(g_trafficReader.buffer.data(), text.size());
                g_trafficReader.processDatagram();
            }
            ++sent;
        };
    }

    auto present = [&] {
        for (auto& [callsign, seen] : expected) {
            seen = false;
            for (const auto& a : g_liveAircraft) {
                if (a.callsign == callsign && a.simState == kPresent && a.objectId != 0) seen = true;
            }
        }
        for (const auto& [callsign, seen] : expected) {
            if (!seen) return false;
        }
        return true;
    };
    const bool allPresent = test::gf_tickUntil(present, 120s, feed);
    if (peer) {
        g_trafficReader.stop();
        reader.join();
        g_trafficReader.stopFlag = false;
    }
    ASSERT_TRUE(allPresent) << "live aircraft: " << g_liveAircraft.size();

    // A few more ticks move them; the frames send the positions.
    std::map<std::string, std::uint32_t> objects;
    for (const auto& a : g_liveAircraft) {
        if (expected.count(a.callsign) != 0 && a.simState == kPresent) objects[a.callsign] = a.objectId;
    }
    test::gf_tickUntil([] { return false; }, 1s);
    // The aircraft move every tick; a few frames without ticks send the last positions.
    std::this_thread::sleep_for(300ms);
    // Where each was created (latitude and longitude follow the quoted tail).
    std::map<std::string, std::pair<double, double>> createdAt;
    for (const auto& line : test::gf_standinTrace()) {
        if (line.rfind("AICreateNonATCAircraft", 0) != 0) continue;
        for (const auto& [callsign, objectId] : objects) {
            const std::string tail = "\"" + callsign + "\" ";
            const auto at = line.find(tail);
            if (at == std::string::npos) continue;
            std::istringstream in(line.substr(at + tail.size()));
            double lat = 0.0, lon = 0.0;
            in >> lat >> lon;
            createdAt[callsign] = {lat, lon};
        }
    }
    test::gf_markStandinTrace();
    for (const auto& [callsign, objectId] : objects) test::gf_standin(fmt::format("report events {}\nreport position {}", objectId, objectId));
    std::map<std::uint32_t, std::vector<std::string>> events;
    std::map<std::uint32_t, std::vector<std::string>> positions;
    for (const auto& line : test::gf_standinTrace()) {
        const auto w = lf_words(line);
        if (w.size() >= 2 && w[0] == "events") events[static_cast<std::uint32_t>(std::stoul(w[1]))] = w;
        if (w.size() >= 5 && w[0] == "position") positions[static_cast<std::uint32_t>(std::stoul(w[1]))] = w;
    }
    for (const auto& [callsign, objectId] : objects) {
        const LiveAircraft* a = gf_liveByObjectId(objectId);
        ASSERT_NE(a, nullptr) << callsign;
        const auto& e = events[objectId];
        EXPECT_EQ(std::count(e.begin(), e.end(), "213:0"), 2) << callsign << ": two light toggles";
        EXPECT_EQ(std::count(e.begin(), e.end(), "220:0"), 1) << callsign << ": engines started";
        ASSERT_EQ(positions[objectId].size(), 5u) << callsign;
        EXPECT_NEAR(std::stod(positions[objectId][2]), a->simPosition.latitude, 1e-5) << callsign << ": moved";
        EXPECT_NEAR(std::stod(positions[objectId][3]), a->simPosition.longitude, 1e-5) << callsign;
        ASSERT_EQ(createdAt.count(callsign), 1u) << callsign;
        EXPECT_GT(std::abs(std::stod(positions[objectId][3]) - createdAt[callsign].second), 1e-4)
            << callsign << ": not moved from where it was created";
    }
    // Each was created with its callsign as tail.
    for (const auto& [callsign, objectId] : objects) {
        test::gf_markStandinTrace();
        test::gf_standin("report objects");
        bool found = false;
        for (const auto& line : test::gf_standinTrace()) {
            const auto w = lf_words(line);
            if (w.size() >= 3 && w[0] == "object" && w[1] == std::to_string(objectId)) {
                found = line.find("\"" + callsign + "\"") != std::string::npos;
            }
        }
        EXPECT_TRUE(found) << callsign;
    }

    // The end of the run removes them.
    gf_setAcceptTraffic(false);
    {
        std::lock_guard lock(g_incomingMutex);
        g_incomingTraffic.clear();
    }
    gf_removeAllLiveAircraft();
    gf_moveRemoveQueueToSimConnect();
    EXPECT_TRUE(test::gf_tickUntil([&] {
        for (const auto& [callsign, objectId] : objects) {
            if (gf_liveByObjectId(objectId) != nullptr) return false;
        }
        return true;
    }, 30s));
}

// The object the stand-in made for the tail, 0 while none.
std::uint32_t lf_createdFor(const char* callsign) {
    for (const auto& line : test::gf_standinTrace()) {
        const auto w = lf_words(line);
        if (w.size() >= 3 && w[0] == "created" && w[2] == fmt::format("\"{}\"", callsign)) {
            return static_cast<std::uint32_t>(std::stoul(w[1]));
        }
    }
    return 0;
}

// The trace grows with every frame: it is read every 100th tick only.
std::function<bool()> lf_every100(std::function<bool()> condition) {
    return [condition = std::move(condition), n = 0]() mutable { return ++n % 100 == 0 && condition(); };
}

bool lf_removalSent(std::uint32_t objectId) {
    const std::string removal = fmt::format("AIRemoveObject {} ", objectId);
    for (const auto& line : test::gf_standinTrace()) {
        if (line.rfind(removal, 0) == 0) return true;
    }
    return false;
}

// Hands the reader ten lines of a flight heading west, one every 150 ticks.
std::function<void()> lf_feeder(int id, const char* callsign, const char* type) {
    const double start = static_cast<double>(std::time(nullptr));
    return [=, sent = 0, ticks = 0]() mutable {
        if (ticks++ % 150 != 0 || sent >= 10) return;
        const std::string text =
            lf_line(id, callsign, type, 51.52, -0.30 - 0.01 * sent, 6000, 270, 280, start + 4.0 * sent);
        std::memcpy(g_trafficReader.buffer.data(), text.data(), text.size());
        g_trafficReader.buffer[text.size()] = '\0';
        g_trafficReader.datagram = std::string_view(g_trafficReader.buffer.data(), text.size());
        g_trafficReader.processDatagram();
        ++sent;
    };
}

// A simulator slow to confirm: the tick gives the creation up, the SimConnect
// thread forgets its pending tail, and the object that comes after that is
// removed at once. At the close, a creation whose confirmation is still on
// its way is waited for and removed too: nothing the program made is left.
TEST_F(TrafficEndToEnd, AnObjectConfirmedLateIsRemovedAndTheCloseLeavesNoObjectBehind) {
    g_pendingCreationLimitMs = 2500;
    test::gf_standin("added after 6");
    std::uint32_t late = 0;
    ASSERT_TRUE(test::gf_tickUntil(lf_every100([&] { return (late = lf_createdFor("BAW117")) != 0; }), 60s,
                          lf_feeder(4000001, "BAW117", "B77W")));
    // Given up by both sides, then confirmed: removed, never present.
    bool present = false;
    EXPECT_TRUE(test::gf_tickUntil(lf_every100([&] { return lf_removalSent(late); }), 30s, [&] {
        if (const LiveAircraft* a = gf_liveByObjectId(late); a != nullptr) present = true;
    })) << "the late object " << late << " was never removed";
    EXPECT_FALSE(present);
    EXPECT_NE(test::readBytes(folder_.path() / "Log.txt").find("confirmed after its creation was given up: removed"),
              std::string::npos);

    // The close while a creation waits for its confirmation.
    test::gf_standin("added after 1.5");
    std::uint32_t closing = 0;
    ASSERT_TRUE(test::gf_tickUntil(lf_every100([&] { return (closing = lf_createdFor("DLH4AB")) != 0; }), 60s,
                          lf_feeder(4000002, "DLH4AB", "A320")));
    gf_setAcceptTraffic(false);
    gf_removeAllLiveAircraft();
    gf_moveRemoveQueueToSimConnect();
    test::stopSimClient(client_);
    EXPECT_TRUE(lf_removalSent(closing)) << "the object " << closing << " confirmed during the close was left behind";
    test::gf_markStandinTrace();
    test::gf_standin("report objects");
    for (const auto& line : test::gf_standinTrace()) {
        EXPECT_NE(line.rfind("object ", 0), 0u) << "left in the simulator: " << line;
    }
    g_pendingCreationLimitMs = 35000;
}


// A close that waits in vain for a creation the simulator never confirms
// still removes the objects it did confirm, which nobody else asked to
// remove (the traffic tick is not told of the close here).
TEST_F(TrafficEndToEnd, TheCloseRemovesItsObjectsAfterWaitingInVainForACreation) {
    g_closeSweepLimitMs = 1000;
    std::uint32_t kept = 0;
    ASSERT_TRUE(test::gf_tickUntil(lf_every100([&] {
                              kept = lf_createdFor("BAW117");
                              const LiveAircraft* a = kept != 0 ? gf_liveByObjectId(kept) : nullptr;
                              return a != nullptr && a->simState == kPresent;
                          }),
                          60s, lf_feeder(4000001, "BAW117", "B77W")));
    test::gf_standin("added drop");
    auto keepFed = lf_feeder(4000001, "BAW117", "B77W");
    auto newFed = lf_feeder(4000002, "DLH4AB", "A320");
    ASSERT_TRUE(test::gf_tickUntil(lf_every100([] { return lf_createdFor("DLH4AB") != 0; }), 60s, [&] {
        keepFed();
        newFed();
    }));
    ASSERT_NE(gf_liveByObjectId(kept), nullptr);
    test::stopSimClient(client_);
    EXPECT_TRUE(lf_removalSent(kept)) << "the object " << kept << " was left behind";
    g_closeSweepLimitMs = 3000;
}

}  // namespace
}  // namespace skt
