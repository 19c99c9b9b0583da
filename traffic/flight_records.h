#pragma once
// The records every aircraft carries: its identity strings, the positions
// received from RealTraffic, one parsed traffic line, and the head of every
// aircraft object with the per-category motion values.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

// Identity of one aircraft; UTF-8 strings, any may be empty.
struct FlightIdent {
    std::string airline;           // ICAO airline ("PVT" private, "ZZZ" generic liveries)
    std::string model;             // ICAO type, 1 to 4 characters
    std::string origin;            // as received
    std::string destination;       // as received
    std::string callsign;          // as received
    std::string coupledCallsign1;  // first callsign of the matched stand schedule entry
    std::string coupledCallsign2;  // its second callsign
    std::string registration;      // at most 12 characters from traffic lines
    bool coupledSearched = false;  // the coupled-callsign search has run
};

// One received position.
struct PositionSample {
    double latitude = 0.0;                // degrees
    double longitude = 0.0;               // degrees
    std::optional<double> bank;           // radians, the roll with its sign inverted
    std::optional<double> trueHeading;    // radians; a received 0 is stored as two pi
    double altitude = 0.0;                // feet; exactly 0 is on the ground
    double groundSpeed = 0.0;             // knots
    double track = 0.0;                   // degrees
    double verticalSpeed = 0.0;           // feet per minute, as received
    double trueAirspeed = 0.0;            // knots
    std::int64_t dueTick = 0;             // traffic tick at which it is flown: receipt + 3000
    bool airborne = false;
    bool stop = false;                    // repeats the previous position (motion code)
    bool headingFromAdsb = false;         // trueHeading came from an ADS-B message
};

// One parsed traffic line.
struct TrafficRecord {
    FlightIdent ident;
    PositionSample sample;
    double timestamp = 0.0;  // RealTraffic's data time, seconds since 1970 UTC
    std::uint32_t id = 0;    // RealTraffic's aircraft id, above 10000
};

// Aircraft categories 0..5.
inline constexpr int kCategoryLight = 0;
inline constexpr int kCategoryBuzjets = 1;
inline constexpr int kCategoryLarge = 2;
inline constexpr int kCategoryHeavy = 3;
inline constexpr int kCategoryHighPerf = 4;
inline constexpr int kCategoryRotorcraft = 5;
inline constexpr int kCategoryCount = 6;

// "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"; empty outside 0..5.
std::string_view categoryName(int category);

// Per-category values filled by makeFlightData.
extern const std::array<int, kCategoryCount> g_flareTicks;
extern const std::array<int, kCategoryCount> g_onGroundTicks;
extern const std::array<int, kCategoryCount> g_rotationTicks;
extern const std::array<int, kCategoryCount> g_climbOutTicks;
extern const std::array<double, kCategoryCount> g_rotationPitchDegrees;
extern const std::array<double, kCategoryCount> g_climbPitchDegrees;

// Head of every aircraft object. Pitch angles: negative is nose up.
struct FlightData {
    std::string airline;
    std::string model;
    std::string origin;
    std::string destination;
    std::string callsign;
    std::string coupledCallsign1;
    std::string coupledCallsign2;
    std::string registration;
    bool coupledSearched = false;

    int category = kCategoryLarge;
    double halfSpanNm = 0.0;
    double staticCgFt = 0.0;      // 0 until the simulator answers the static-CG request
    double staticPitch = 0.0;     // radians
    double rotationPitch = 0.0;   // radians, take-off rotation attitude
    double climbPitch = 0.0;      // radians, initial climb attitude
    double turnStepBase = 0.0;    // radians per tick
    double turnStep = 0.0;        // radians per tick in use
    double maxClimbPerTick = 0.0; // feet per tick
    double pushbackSpeed = 0.0;   // knots
    std::string_view liveryTitle; // view into the livery tables
    int id = 0;                   // RealTraffic id, or request id below 10000 of a static aircraft
    int flareTicks = 0;
    int onGroundTicks = 0;
    int rotationTicks = 0;
    int climbOutTicks = 0;
    bool cargo = false;
    bool fsltlLivery = false;     // the livery title contains "FSLTL_"

    FlightData() = default;
    // Moves the eight strings in and copies coupledSearched.
    FlightData& operator=(FlightIdent&& ident);
    FlightIdent identCopy() const;
};

// Takes the identity over and fills category, half span, tick counts and the
// two pitch attitudes (rotation +-2.5 %, climb +-5 %, by a random sign each).
FlightData makeFlightData(FlightIdent&& ident);

// Text forms of an identity, as they go to Log.txt and the reports.
std::string airlineModelText(const FlightIdent& ident);  // "{:3} {:4}"
std::string callsignText(const FlightIdent& ident);      // "{:8}"
std::string routeText(const FlightIdent& ident);         // "{:3}->{:3}", or eight blanks
std::string shortDescription(const FlightIdent& ident);
std::string fullDescription(const FlightIdent& ident);
std::string noMatchKey(const FlightIdent& ident);

// Non-empty, not "@@@@@@@@" and at most 8 characters.
bool hasUsableCallsign(const FlightIdent& ident);
// Callsigns like DLH4AB give the airline DLH; true when it was set.
bool airlineFromCallsign(FlightIdent& ident);

}  // namespace skt
