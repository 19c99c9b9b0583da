// Traffic lines: one datagram of comma-separated fields is one aircraft
// position. Every test here decides which real aircraft can ever appear in
// the simulator; a line that fails one is dropped without a log line.
#include "common/clock.h"
#include "common/exceptions.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/time.h"
#include "settings/settings.h"
#include "traffic/incoming_traffic.h"
#include "traffic/injection_radius.h"
#include "traffic/safe_text.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace skt {
namespace {

// The field numbers of a traffic line.
enum Field : std::size_t {
    kId = 1,
    kLatitude = 2,
    kLongitude = 3,
    kAltitude = 4,
    kVerticalSpeed = 5,
    kTrack = 7,
    kGroundSpeed = 8,
    kCallsign = 9,
    kModel = 10,
    kRegistration = 11,
    kOrigin = 12,
    kDestination = 13,
    kDataTime = 14,
    kSource = 15,
    kMessageType = 17,
    kTrueAirspeed = 20,
    kRoll = 23,
    kTrueHeading = 25,
    kEmitterCategory = 28,
    kFieldCount = 29,
};

[[noreturn]] void lf_invalid(int code, const std::string& message) { throw SysErrorException(code, message); }

// The strict decimal reader: no blank or '+' in front, a number first,
// anything after it ignored. Only finite values count: "nan" and "inf" would
// pass every range test written with '<' and '>'.
bool lf_readNumber(std::string_view field, double& value) {
    if (field.empty()) return false;
    const char* first = field.data();
    const auto [end, error] = std::from_chars(first, first + field.size(), value);
    return error == std::errc() && end != first && std::isfinite(value);
}

double lf_number(std::string_view field, int code, const char* name) {
    double value = 0.0;
    if (!lf_readNumber(field, value)) lf_invalid(code, fmt::format("{}:{}", name, gf_safeText(field)));
    return value;
}

// The id must be digits only: reading "40621D" as 40621 would merge two aircraft.
bool lf_readId(std::string_view field, std::uint32_t& id) {
    if (field.empty()) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), id);
    return error == std::errc() && end == field.data() + field.size();
}

// Copies a field into a record's text: control characters replaced, cut to
// a bounded length, so the text is safe in the log and in reports.
void lf_assignText(std::string& out, std::string_view field) { gf_assignSafeText(out, field, kSafeFieldLength); }

void lf_assignNullable(std::string& out, std::string_view field) {
    if (field == "null") {
        out.clear();
    } else {
        lf_assignText(out, field);
    }
}

// Plausible values of what the motion code flies: a line outside them is
// invalid, so that no wild number reaches the legs, pitches and sample times.
constexpr double kDataTimeWindowSeconds = 86400.0;  // a day either way of the PC clock
constexpr double kMaxSpeedKnots = 1500.0;           // ground speed and true airspeed
constexpr double kMaxVerticalSpeedFpm = 20000.0;

// A value in [low, high], else the line is invalid with the code.
void lf_requireRange(double value, double low, double high, int code, const char* name) {
    if (!(value >= low && value <= high)) lf_invalid(code, fmt::format("{}:{}", name, value));
}

// RealTraffic sends "null" in the true airspeed, the roll and the true heading
// when its source did not report them (multilateration and others): such a
// field is read as that field's own not-reported number, not as a broken line.
bool lf_isNotReported(std::string_view field) { return field == "null"; }

double lf_airspeedByAltitude(double altitude) {
    if (altitude <= 2000.0) return 180.0;
    if (altitude <= 5000.0) return 220.0;
    if (altitude <= 10000.0) return 250.0;
    if (altitude <= 20000.0) return 350.0;
    return 430.0;
}

}  // namespace

bool TrafficReader::processDatagram() {
    if (datagram.find(" VEH") != std::string_view::npos) return false;
    fields.clear();
    std::size_t start = 0;
    while (start < datagram.size()) {
        const auto comma = datagram.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(datagram.substr(start));
            break;
        }
        fields.push_back(datagram.substr(start, comma - start));
        start = comma + 1;
    }
    return processLine();
}

namespace {

bool lf_readRegistration(const std::vector<std::string_view>& f, FlightIdent& ident) {
    const auto field = f[kRegistration];
    if (field == "null" || field.size() > 12) {
        ident.registration.clear();
    } else {
        lf_assignText(ident.registration, field);
    }
    return !(ident.registration.empty() && f[kSource] == "F");
}

bool lf_readCallsign(const std::vector<std::string_view>& f, FlightIdent& ident) {
    const auto field = f[kCallsign];
    if (field.starts_with("TOW ")) return false;
    if (field == "ERARMTR0") return false;
    if (field == "null" || field.find('@') != std::string_view::npos) {
        ident.callsign.clear();
    } else {
        lf_assignText(ident.callsign, field);
    }
    return true;
}

bool lf_isWantedCategory(const std::vector<std::string_view>& f, const FlightIdent& ident) {
    const auto emitter = f[kEmitterCategory];
    if (emitter.empty() || emitter == "B1" || emitter == "B2" || emitter == "B4" || emitter == "C1" ||
        emitter == "C2") {
        return false;
    }
    const std::string_view m = ident.model;
    if (m.empty() || m.size() > 4) return false;
    return !(m == "GRND" || m == "GLID" || m == "SERV" || m == "BALL" || m == "PARA" || m == "SHIP" ||
             m == "EMER");
}

}  // namespace

bool TrafficReader::processLine() {
    try {
        const auto& f = fields;
        // A short line is dropped before any field is read.
        if (f.size() < kFieldCount) return false;
        TrafficRecord& record = record_;
        FlightIdent& ident = record.ident;
        PositionSample& sample = record.sample;
        sample = PositionSample{};
        ident.airline.clear();
        ident.coupledCallsign1.clear();
        ident.coupledCallsign2.clear();
        ident.coupledSearched = false;

        // The data time advances with every line that gets this far. It
        // becomes the program's clock, so only a time near the PC clock counts.
        const double dataTime = lf_number(f[kDataTime], 741, "timestamp");
        const auto pcClock = static_cast<double>(gf_pcClockSeconds());
        lf_requireRange(dataTime, pcClock - kDataTimeWindowSeconds, pcClock + kDataTimeWindowSeconds, 741,
                        "timestamp");
        g_lastTrafficTime = dataTime;
        record.timestamp = dataTime;

        // The registration; a line of source F without one is dropped.
        if (!lf_readRegistration(f, ident)) return false;

        // The position, which must be a valid one.
        const double latitude = lf_number(f[kLatitude], 742, "lat");
        if (latitude < -90.0 || latitude > 90.0) lf_invalid(742, fmt::format("lat:{}", latitude));
        const double longitude = lf_number(f[kLongitude], 743, "lon");
        if (longitude < -180.0 || longitude > 180.0) lf_invalid(743, fmt::format("lon:{}", longitude));
        const LatLon position{latitude, longitude};
        if (!gf_isValidPosition(position)) lf_invalid(744, fmt::format("lalo:{}", gf_formatLatLon(position)));
        sample.latitude = latitude;
        sample.longitude = longitude;

        // Only lines inside the injection radius go on. The user position and
        // the park elevation come from the service thread: both are read once
        // for the line, under one lock.
        LatLon user;
        std::optional<double> parkElevationFt;
        {
            std::lock_guard lock(positionMutex_);
            user = userPositionCopy_;
            parkElevationFt = parkElevation_;
        }
        if (gf_distanceNm(user, position) > g_injectionRadiusNm.load()) return false;

        // Inside the radius the callsign is collected, also when a later test drops the line.
        if (collectCallsigns.load()) {
            const auto field = f[kCallsign];
            if (field != "null" && !field.empty() && field.find('@') == std::string_view::npos) {
                std::string name;
                lf_assignText(name, field);
                std::lock_guard lock(g_incomingMutex);
                if (collectCallsigns.load()) liveCallsigns.insert(std::move(name));
            }
        }

        // The model; "null", "0" and "ZZZZ" mean none.
        const auto modelField = f[kModel];
        if (modelField == "null" || modelField == "0" || modelField == "ZZZZ") {
            ident.model.clear();
        } else {
            lf_assignText(ident.model, modelField);
        }

        // Ground vehicles, gliders, balloons and the like are dropped.
        if (!lf_isWantedCategory(f, ident)) return false;

        // The true heading, from ADS-B lines only.
        if (f[kMessageType] == "adsb_icao" && !lf_isNotReported(f[kTrueHeading])) {
            const double heading = lf_number(f[kTrueHeading], 745, "true heading");
            if (heading > 360.0) lf_invalid(746, fmt::format("true heading:{:.2F}", heading));
            if (heading == 0.0) {
                sample.trueHeading = kTwoPi;
            } else if (heading > 0.0) {
                sample.trueHeading = heading * kDegToRad;
            }
            sample.headingFromAdsb = sample.trueHeading.has_value();
        }

        // The id; ids up to 10000 are not live aircraft.
        std::uint32_t id = 0;
        if (!lf_readId(f[kId], id)) lf_invalid(640, fmt::format("hexid incorrect{}", gf_safeText(f[kId])));
        if (id <= 10000) return false;
        record.id = id;

        // The ground speed. A negative ground speed would give negative or zero leg speeds to
        // the motion code, which divides by them.
        const double groundSpeed = lf_number(f[kGroundSpeed], 747, "gs");
        lf_requireRange(groundSpeed, 0.0, kMaxSpeedKnots, 749, "gs out of range");
        sample.groundSpeed = groundSpeed;

        // The altitude, 0 on the ground: at or below zero, close above the park
        // elevation at low speed, or slow. With the near automatic radius an
        // airborne line high above the park airport is dropped.
        double altitude = 0.0;
        if (!lf_readNumber(f[kAltitude], altitude)) {
            lf_invalid(641, fmt::format("altitude {} incorrect, from: {}", gf_safeText(f[kAltitude]),
                                        gf_safeDatagramText(datagram)));
        }
        if (altitude <= 0.0) {
            altitude = 0.0;
        } else if (altitude < 14000.0) {
            const double d = altitude - parkElevationFt.value_or(-1000.0);
            if (d <= 0.0 || (d <= 45.0 && groundSpeed <= 120.0) || (d <= 90.0 && groundSpeed <= 80.0) ||
                (d <= 120.0 && groundSpeed <= 43.0)) {
                altitude = 0.0;
            }
        }
        if (altitude > 0.0 && groundSpeed <= 35.0) altitude = 0.0;
        sample.altitude = altitude;
        sample.airborne = altitude != 0.0;
        if (sample.airborne && g_autoRangeNear.load() && lf_airportFileLoaded()) {
            std::optional<double> elevation = parkElevationFt;
            if (!elevation) {
                if (const auto park = lf_parkAirport()) elevation = park->elevationFt;
            }
            if (elevation && altitude > *elevation + 3000.0) return false;
        }

        // The callsign (tows and a known test callsign are dropped); a line with
        // neither registration nor callsign is dropped.
        if (!lf_readCallsign(f, ident)) return false;
        if (ident.registration.empty() && ident.callsign.empty()) return false;

        // Ground lines count only at the park airport.
        if (!sample.airborne) {
            const auto park = lf_parkAirport();
            if (!park || gf_distanceNm(park->position, position) > 5.0) return false;
        }

        // The track, the heading when none is reported.
        double track = 0.0;
        if (!f[kTrack].empty() && !lf_readNumber(f[kTrack], track)) {
            lf_invalid(648, fmt::format("track incorrect {}", gf_safeText(f[kTrack])));
        }
        lf_requireRange(track, 0.0, 360.0, 649, "track out of range");
        if (track == 0.0 && sample.trueHeading) track = *sample.trueHeading * kRadToDeg;
        sample.track = track;

        // The vertical speed, origin and destination.
        sample.verticalSpeed = lf_number(f[kVerticalSpeed], 748, "vs");
        lf_requireRange(sample.verticalSpeed, -kMaxVerticalSpeedFpm, kMaxVerticalSpeedFpm, 751, "vs out of range");
        lf_assignNullable(ident.origin, f[kOrigin]);
        lf_assignNullable(ident.destination, f[kDestination]);

        // The bank, for airborne lines. A roll beyond +-90 degrees is no flight attitude.
        if (sample.airborne && !lf_isNotReported(f[kRoll])) {
            const double roll = lf_number(f[kRoll], 750, "roll");
            if (roll < -90.0 || roll > 90.0) lf_invalid(750, fmt::format("roll:{}", roll));
            if (roll != -1.0 && roll != 0.0) sample.bank = roll * -kDegToRad;
        }

        // The true airspeed, made up from the altitude when none is reported.
        double airspeed = -1.0;
        if (!lf_isNotReported(f[kTrueAirspeed]) && !lf_readNumber(f[kTrueAirspeed], airspeed)) {
            lf_invalid(691, fmt::format("TAS incorrect{}", gf_safeText(f[kTrueAirspeed])));
        }
        if (airspeed == -1.0) {
            airspeed = lf_airspeedByAltitude(altitude);
        } else {
            lf_requireRange(airspeed, 0.0, kMaxSpeedKnots, 692, "TAS out of range");
        }
        sample.trueAirspeed = airspeed;

        // The record is handed to the service thread.
        sample.stop = false;
        gf_queueIncomingRecord(record);
        return true;
    } catch (const SysErrorException&) {
        return false;
    } catch (const std::exception& e) {
        gf_logLimited(invalidLine, "exception in processLine: {}", gf_safeText(e.what(), kSafeDatagramLength));
        return false;
    }
}

// ---- Shared state of the reader --------------------------------------------------

void TrafficReader::setUserPosition(LatLon position) {
    std::lock_guard lock(positionMutex_);
    userPositionCopy_ = position;
}

LatLon TrafficReader::userPosition() const {
    std::lock_guard lock(positionMutex_);
    return userPositionCopy_;
}

void TrafficReader::setParkElevation(std::optional<double> feet) {
    std::lock_guard lock(positionMutex_);
    parkElevation_ = feet;
}

std::optional<double> TrafficReader::parkElevation() const {
    std::lock_guard lock(positionMutex_);
    return parkElevation_;
}

void TrafficReader::startCollectingCallsigns() {
    std::lock_guard lock(g_incomingMutex);
    liveCallsigns.clear();
    collectCallsigns = true;
}

std::set<std::string> TrafficReader::takeCollectedCallsigns() {
    std::lock_guard lock(g_incomingMutex);
    collectCallsigns = false;
    std::set<std::string> names = std::move(liveCallsigns);
    liveCallsigns.clear();
    return names;
}

}  // namespace skt
