#pragma once
// Placement and max park tests: the parking fixture with empty traffic
// containers and queues, no max park count, and helpers that make parked
// live aircraft (parked that many seconds ago) and placed static aircraft
// (parked for a week slot).
#include "parking_fixture.h"

#include "common/display.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "traffic/aircraft_objects.h"

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace skt::test {

class PlacementTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        clearTraffic();
        g_maxParkCount = 0;
        g_staticSerial = 0;
    }
    void TearDown() override {
        clearTraffic();
        g_maxParkCount = 0;
        g_staticSerial = 0;
        ParkingTest::TearDown();
    }
    static LiveAircraft& parkedLive(int id, const std::string& callsign, int standNumber, int secondsAgo) {
        LiveAircraft a;
        a.id = id;
        a.callsign = callsign;
        a.airline = "DLH";
        a.model = "A320";
        a.registration = fmt::format("D-A{}", id);
        a.standNumber = standNumber;
        a.motionPhase = kPhaseParked;
        a.simState = kPresent;
        a.objectId = static_cast<std::uint32_t>(id);
        a.onGround = true;
        a.lastSeenAtStand = std::chrono::system_clock::now() - std::chrono::seconds(secondsAgo);
        return gf_appendLive(std::move(a));
    }
    static AircraftObject& placedStatic(int id, int state, WeekSlot since) {
        AircraftObject s;
        s.id = id;
        s.callsign = fmt::format("S{}*", id);
        s.simState = state;
        s.objectId = state == kPresent ? static_cast<std::uint32_t>(500 + id) : 0;
        s.parkedSince = since;
        g_staticAircraft.push_back(s);
        return g_staticAircraft.back();
    }
    // Log lines that contain the text.
    std::vector<std::string> logWith(std::string_view text) const {
        std::vector<std::string> found;
        for (auto& line : logLines()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
};

}  // namespace skt::test
