#pragma once
// Each parking test runs in a program folder of its own (the airport-data
// fixture) with a small airports database, the park airport EDDF set, the
// user on the ground, RANDOM off, no learned state, and helpers that place
// stands around the airport by bearing and distance, make live aircraft and
// candidates of a calculation, set the week point of now and empty the
// traffic lists and queues.
#include "airportdata/airport_fixture.h"

#include "aircraftdb/aircraft_database.h"
#include "common/clock.h"
#include "common/display.h"
#include "common/message_lines.h"
#include "common/utilities.h"
#include "parking/park_airport_list.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "parking/stand_learning.h"
#include "parking/stand_options.h"
#include "parking/static_parking.h"
#include "simlink/command_queues.h"
#include "simlink/user_aircraft.h"
#include "traffic/aircraft_objects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skt::test {

inline constexpr LatLon kEddf{50.0333, 8.5706};
inline constexpr double kFeetPerMetre = 1.0 / 0.3048;

inline double metres(double m) { return m / kNmToMetres; }

inline constexpr std::int64_t kTenElevenTwelve = 1767262272;  // 2026-01-01 10:11:12 UTC

class ParkingTest : public AirportDataTest {
protected:
    void SetUp() override {
        AirportDataTest::SetUp();
        resetParkingState();
        g_stands.reserve(64);  // references to stands stay valid while a test adds more
        g_airports = {airport("EDDF", kEddf), airport("EGLL", {51.4775, -0.461389}), airport("KJFK", {40.6398, -73.7789}),
                      airport("LFPG", {49.0097, 2.5479})};
        g_airportsLoaded = true;
        g_parkAirportIcao.set("EDDF");
        g_parkAirportPosition = ParkAirportPosition{kEddf.lat, kEddf.lon, 364.0};
        setNow(3, 20);
    }
    void TearDown() override {
        resetParkingState();
        g_airports.clear();
        AirportDataTest::TearDown();
    }
    static void resetParkingState() {
        g_stands.clear();
        g_learnedUpdates = 0;
        g_standUpdateCount = 0;
        g_softLearnSlots.clear();
        lf_forgetNearestStand();
        g_myParkAirports.clear();
        g_reservedStand.clear();
        g_reservedStandValid = false;
        g_softLearningAllowed = false;
        g_staticParkingBusy = false;
        g_parkAirportRecord = ParkAirportRecord{};
        g_parkingParamsChanged = false;
        gf_setParkingHooks({});
        g_userOnGround = true;
        g_userDataValid = true;
        g_userStandText.clear();
        g_randomEnabled = false;
        g_dbaseRegcodes.clear();
        g_parkAirportPosition = ParkAirportPosition{};
        gf_setPcClockForTesting({});
        gf_clearWindowLines();
    }
    static Airport airport(const std::string& code, LatLon position) {
        Airport a;
        a.code = code;
        a.latitude = position.lat;
        a.longitude = position.lon;
        return a;
    }
    static void setNow(int day, int slot) { g_nowWeekSlot = gf_makeWeekSlot(day, slot); }

    // A point that far from EDDF on that bearing (degrees).
    static LatLon from(LatLon origin, double bearingDegrees, double distanceMetres) {
        return gf_destinationPoint(origin, bearingDegrees * kDegToRad, distanceMetres * kFeetPerMetre);
    }
    // Appends a stand and numbers it.
    static ParkPosition& addStand(const std::string& id, LatLon place, double radiusMetres, bool ramp = false,
                                  bool cargo = false, bool helipad = false) {
        ParkPosition stand;
        stand.id = id;
        stand.latitude = place.lat;
        stand.longitude = place.lon;
        stand.radiusNm = metres(radiusMetres);
        stand.ramp = ramp;
        stand.cargo = cargo;
        stand.helipad = helipad;
        stand.number = static_cast<int>(g_stands.size()) + 1;
        g_stands.push_back(std::move(stand));
        return g_stands.back();
    }
    static StandOption option(int id, int day, std::initializer_list<int> slots, const std::string& registration = "",
                              const std::string& callsign = "", int kind = kRealOption, int archived = 0) {
        StandOption o;
        o.airline = "DLH";
        o.model = "A320";
        o.registration = registration;
        o.callsign = callsign;
        o.id = id;
        o.day = day;
        o.kind = kind;
        o.archived = archived;
        for (int s : slots) o.halfHours |= std::uint64_t{1} << s;
        return o;
    }
    static LiveAircraft aircraft(const std::string& callsign, const std::string& registration, double halfSpanMetres,
                                 int category = kCategoryLarge, const std::string& airline = "DLH",
                                 const std::string& model = "A320", int id = 10001) {
        LiveAircraft a;
        a.airline = airline;
        a.model = model;
        a.callsign = callsign;
        a.registration = registration;
        a.halfSpanNm = metres(halfSpanMetres);
        a.category = category;
        a.id = id;
        return a;
    }
    // A candidate of the calculation: the airline's model for the stand at that fit.
    static StaticCandidate candidateAt(int stand, int fit, const std::string& callsign,
                                       const std::string& airline = "DLH", const std::string& model = "A320") {
        StaticCandidate c;
        c.standNumber = stand;
        c.fitOffset = fit;
        c.airline = airline;
        c.model = model;
        c.callsign = callsign;
        return c;
    }
    // No live or static aircraft, nothing queued for the simulator, no static
    // parking state.
    static void clearTraffic() {
        g_liveAircraft.clear();
        gf_reindexLive();
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_liveCreateQueue.clear();
        g_pendingCreateIds.clear();
        g_removeQueue.clear();
        g_staticDropPending = false;
        lf_clearStaticParkingState();
    }
    static std::string message() { return gf_windowLines().message; }
};

}  // namespace skt::test
