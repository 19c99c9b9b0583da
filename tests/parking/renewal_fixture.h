#pragma once
// The parking fixture with what the renewal tests add: static aircraft present
// at stands, live aircraft parked for a number of minutes, candidates of a
// calculation, known half wing spans, and the renewal's state emptied before
// and after each test.
#include "parking_fixture.h"

#include "aircraftdb/aircraft_database.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <chrono>
#include <string>

namespace skt::test {

class RenewalTest : public ParkingTest {
protected:
    void SetUp() override {
        ParkingTest::SetUp();
        clearRenewalState();
        g_wingspans = {{"A320", metres(17.9)}, {"B744", metres(32.3)}};
    }
    void TearDown() override {
        clearRenewalState();
        g_wingspans.clear();
        ParkingTest::TearDown();
    }
    static void clearRenewalState() {
        clearTraffic();
        g_realFitReached = 0;
        g_softFitReached = -1;
        g_INITIAL_LOAD_ONLY.current = false;
    }

    // Stands in a row 100 m apart (no neighbours unless linked).
    static void standsInARow(int count) {
        for (int i = 0; i < count; ++i) addStand(fmt::format("S{}", i + 1), from(kEddf, 90, 100.0 * i), 25);
    }
    static void neighbours(int a, int b) {
        g_stands[a - 1].neighbours.push_back(b);
        g_stands[b - 1].neighbours.push_back(a);
    }

    // A static aircraft present at the stand, placed as name for the since
    // slot, made from the candidate callsigns callsign and coupled.
    static AircraftObject& addStatic(int stand, const std::string& name, const std::string& callsign,
                                     const std::string& coupled, WeekSlot since, const std::string& airline = "DLH",
                                     const std::string& model = "A320", int state = kPresent) {
        AircraftObject s;
        s.id = static_cast<int>(g_staticAircraft.size()) + 1;
        s.objectId = static_cast<std::uint32_t>(500 + s.id);
        s.airline = airline;
        s.model = model;
        s.callsign = name;
        s.coupledCallsign1 = callsign;
        s.coupledCallsign2 = coupled;
        s.parkedSince = since;
        s.standNumber = stand;
        s.standLatitude = g_stands[stand - 1].latitude;
        s.standLongitude = g_stands[stand - 1].longitude;
        s.simState = state;
        g_staticAircraft.push_back(s);
        return g_staticAircraft.back();
    }
    static StaticCandidate& addCandidate(int stand, int fit, const std::string& callsign = "",
                                         const std::string& airline = "DLH", const std::string& model = "A320",
                                         const std::string& coupled = "") {
        StaticCandidate c = candidateAt(stand, fit, callsign, airline, model);
        c.coupledCallsign = coupled;
        g_staticCandidates.push_back(c);
        return g_staticCandidates.back();
    }
    // A live aircraft present and parked at the stand, its last report there
    // that many minutes ago.
    static LiveAircraft& addParkedLive(const std::string& callsign, int stand, int minutes,
                                       int category = kCategoryLarge, bool reported = false) {
        LiveAircraft a = aircraft(callsign, "", 17.9, category, "DLH", "A320",
                                  10001 + static_cast<int>(g_liveAircraft.size()));
        a.objectId = static_cast<std::uint32_t>(700 + g_liveAircraft.size());
        a.simState = kPresent;
        a.motionPhase = kPhaseParked;
        a.standNumber = stand;
        a.reportedWhileParked = reported;
        a.lastSeenAtStand = std::chrono::system_clock::now() - std::chrono::minutes(minutes) - std::chrono::seconds(20);
        LiveAircraft& added = gf_appendLive(std::move(a));
        gf_recountLive();
        return added;
    }
    static WeekSlot at(int day, int slot) { return gf_makeWeekSlot(day, slot); }
    static WeekSlot now() { return g_nowWeekSlot.load(); }
    static bool removed(const std::string& name) {
        for (const auto& r : g_staticRemovals) {
            if (r.name == name) return true;
        }
        return false;
    }
    static bool kept(const std::string& name) {
        for (const auto& k : g_keptStatics) {
            if (k.name == name) return true;
        }
        return false;
    }
};

}  // namespace skt::test
