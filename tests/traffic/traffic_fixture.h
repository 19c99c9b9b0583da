#pragma once
// Shared set-up of the traffic tests: a small aircraft database, a fake
// park airport, the simulator link's user aircraft, a clean reader and
// queue, and a log file in a private folder.
#include "aircraftdb/aircraft_database.h"
#include "common/clock.h"
#include "common/log.h"
#include "settings/settings.h"
#include "simlink/user_aircraft.h"
#include "support/dbase_tables.h"
#include "support/temp_folder.h"
#include "traffic/incoming_traffic.h"
#include "traffic/injection_radius.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt::test {

// The fakes' state, read by the installed hooks.
struct FakeNeighbours {
    std::optional<ParkAirportFix> park = ParkAirportFix{{51.4706, -0.4619}, 83.0};  // EGLL
    bool airportFileLoaded = false;
    std::optional<LatLon> nearestPark;
};

inline FakeNeighbours g_fakes;

// The aircraft database of the traffic tests: the models they fly, in their
// categories, each with the half span that spans gives it, else otherSpan (a
// model the database does not know is Light and gets C172's).
inline void fillTrafficDbase(const std::map<std::string, double>& spans = {}, double otherSpan = 0.0097) {
    std::vector<DbaseModel> models{{"A320", 2}, {"B744", 3}, {"C172", 0}, {"EC35", 5}, {"F16", 4}};
    for (auto& m : models) {
        const auto given = spans.find(m.model);
        m.halfSpanNm = given == spans.end() ? otherSpan : given->second;
    }
    fillDbase(models);
}

inline void installFakeNeighbours() {
    g_fakes = FakeNeighbours{};
    fillTrafficDbase();
    TrafficLinks links;
    links.parkAirport = [] { return g_fakes.park; };
    links.airportFileLoaded = [] { return g_fakes.airportFileLoaded; };
    links.nearestParkAirport = [] { return g_fakes.nearestPark; };
    gf_setTrafficLinks(std::move(links));
}

// The user aircraft as the simulator link last reported it.
inline void setUserAircraft(const UserAircraftFix& user) {
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition = UserAircraftData{};
        g_userPosition.latitude = user.position.lat;
        g_userPosition.longitude = user.position.lon;
        g_userPosition.altitude = user.altitudeFt;
    }
    g_userOnGround = user.onGround;
}

inline void resetTrafficState() {
    gf_resetRealTrafficState();
    {
        std::lock_guard lock(g_incomingMutex);
        g_incomingTraffic.clear();
        g_acceptTraffic = true;
    }
    g_tickCount = 500;
    g_rtOnThisPc = false;
    g_autoRangeNear = false;
    g_injectionRadiusNm = 40.0;
    g_trafficReader.collectCallsigns = false;
    g_trafficReader.setUserPosition({51.45, -0.05});
    g_trafficReader.setParkElevation(std::nullopt);
    g_trafficReader.previousDatagram.clear();
    g_trafficReader.acceptedSender.reset();
    g_trafficReader.resetSender = false;
    g_trafficReader.foreignSenderLogged = false;
    g_trafficReader.datagramCount = 0;
    g_qnhReader.previousDatagram.clear();
    g_qnhReader.acceptedSender.reset();
    g_qnhReader.resetSender = false;
    g_qnhReader.foreignSenderLogged = false;
    g_qnh = 1013;
    g_qnhReader.lastQnh = 1013;
    // Each test counts its own limited lines.
    for (LimitedLogLine* line : {&g_trafficReader.overrunLine, &g_trafficReader.invalidLine, &g_qnhReader.overrunLine,
                                 &g_qnhReader.invalidLine, &g_qnhReader.noQnhLine, &g_qnhReader.qnhTextLine,
                                 &g_qnhReader.strangeQnhLine}) {
        line->reset();
    }
}

// One traffic line: the 29 fields of a valid airborne ADS-B line near the
// user, each replaceable.
struct Line {
    std::vector<std::string> fields{
        "rt",           // 0 not read
        "4000123",      // 1 id
        "51.5",         // 2 latitude
        "-0.1",         // 3 longitude
        "5000",         // 4 altitude
        "640",          // 5 vertical speed
        "x",            // 6
        "270.5",        // 7 track
        "250",          // 8 ground speed
        "BAW123",       // 9 callsign
        "A320",         // 10 type
        "G-EUYA",       // 11 registration
        "EGLL",         // 12 origin
        "LFPG",         // 13 destination
        "1764569340.5", // 14 data time
        "X",            // 15 source
        "",             // 16
        "adsb_icao",    // 17 message type
        "",             // 18
        "",             // 19
        "260",          // 20 true airspeed
        "",             // 21
        "",             // 22
        "5",            // 23 roll
        "",             // 24
        "271",          // 25 true heading
        "",             // 26
        "",             // 27
        "A3",           // 28 emitter category
    };
    Line& set(std::size_t index, std::string value) {
        if (fields.size() <= index) fields.resize(index + 1);
        fields[index] = std::move(value);
        return *this;
    }
    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += fields[i];
        }
        return out;
    }
};

// Test names of parameter tables: each case carries its name.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return p.param.name;
}

// Hands the bytes to the reader as one received datagram.
inline void putDatagram(UdpReader& reader, std::string_view bytes) {
    std::memcpy(reader.buffer.data(), bytes.data(), bytes.size());
    reader.buffer[bytes.size()] = '\0';
    reader.datagram = std::string_view(reader.buffer.data(), bytes.size());
}

inline bool feedLine(const std::string& text) {
    putDatagram(g_trafficReader, text);
    return g_trafficReader.processDatagram();
}

inline std::vector<TrafficRecord> queuedRecords() {
    std::lock_guard lock(g_incomingMutex);
    return {g_incomingTraffic.begin(), g_incomingTraffic.end()};
}

// The PC clock of the traffic tests: the data time of Line{}, whole seconds.
inline constexpr std::int64_t kLineClock = 1764569340;

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Data times count only near the PC clock.
        gf_setPcClockForTesting([] { return kLineClock; });
        installFakeNeighbours();
        resetTrafficState();
        lf_openLogFile(folder.path() / "Log.txt");
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        setUserAircraft({});
        gf_setTrafficLinks({});
        lf_clearDbaseTables();
        gf_setPcClockForTesting({});
    }
    std::string logText() const { return readBytes(folder.path() / "Log.txt"); }
    // How often the log holds the text.
    int logCount(std::string_view text) const {
        const std::string log = logText();
        int count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
        return count;
    }
    // The line each lost RealTraffic link shows.
    static constexpr std::string_view kRealTrafficGone = "RealTraffic gone? Wait for RealTraffic to re-connect ...";

    TempFolder folder;
};

}  // namespace skt::test
