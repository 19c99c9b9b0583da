#pragma once
// The stands of a park-airport file in memory: a stand (ParkPosition) with its
// schedule options (StandOption), the stands of the current park airport
// (g_stands), and the text form of a stand option's 48 half-hours.
#include "common/time.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skt {

// One schedule option: this aircraft or callsign uses the stand on this weekday
// in these UTC half-hours.
struct StandOption {
    std::string airline;          // XML airl, or the registration's operator or airline
    std::string model;            // XML type, or the registration's model
    std::string registration;     // XML reg, may be empty
    std::string callsign;         // XML cs before the colon
    std::string coupledCallsign;  // XML cs after the colon
    std::uint64_t halfHours = 0;  // bit n = UTC half-hour n (0..47)
    int id = 0;                   // 1, 2, 3 ... within the stand; 0 is never written
    int day = 0;                  // 1 (Monday) .. 7 (Sunday); 0 when the file gave none
    int archived = 0;             // 1 = from the park airport's own file, 0 = learned
    int kind = 1;                 // 1 = real, 0 = soft
    // Out of play for static parking until the renewal numbers the options
    // anew: its aircraft is live or already has a stand. Never written to a
    // file, so a refused option is still saved.
    bool refused = false;
};

// Learning of one live aircraft at one stand: when it was last seen there and
// the option it was learned into.
struct StandLearning {
    WeekSlot weekPoint = 0;
    int optionId = 0;
};

// Where a stand lies: degrees, and the heading in radians.
struct StandPlace {
    double latitude = 0.0;
    double longitude = 0.0;
    double heading = 0.0;
};

inline constexpr double kMetresToNm = 0.0005399568034557236;
inline constexpr double kNmToMetres = 1852.0;

// One stand.
struct ParkPosition {
    ParkPosition() { neighbours.reserve(8); }
    // Takes the id and the options; the radius comes in metres, and the three
    // flags come negated (callers hold "not cargo", "not ramp", "not helipad").
    ParkPosition(std::string standId, std::vector<StandOption> standOptions, StandPlace place, double radiusMetres,
                 bool notCargo, bool notRamp, bool notHelipad);

    std::vector<StandOption> options;
    std::unordered_map<int, StandLearning> realLearning;  // by live aircraft id
    std::unordered_map<int, StandLearning> softLearning;
    std::string id;               // the stand's name, unique within a file
    std::vector<int> neighbours;  // numbers of the overlapping stands, ascending
    double latitude = 0.0;        // degrees
    double longitude = 0.0;
    double heading = 0.0;         // radians
    double radiusNm = 0.0;
    int number = 0;               // 1 .. count in g_stands order; 0 until numbered
    bool manual = false;          // made by hand in a learned file
    bool radiusChanged = false;   // enlarged by learning
    bool cargoChanged = false;    // cargo set by learning
    bool duplicateId = false;     // repeated BGL id (airport scan)
    bool allocated = false;
    bool occupied = false;        // a live aircraft stands or parks there
    bool reserved = false;        // the user's reserved stand
    bool blocked = false;
    bool cargo = false;
    bool ramp = false;
    bool helipad = false;
};

// The stands of the current park airport. The service thread owns them; it
// holds g_standsMutex while it rebuilds or empties the list, and the one
// reader on another thread (the user's stand lookup) holds it while it reads.
extern std::vector<ParkPosition> g_stands;
extern std::mutex g_standsMutex;

// Appends a stand built from copies of id and options (manual stands).
void lf_appendStand(std::vector<ParkPosition>& stands, const std::string& id, const std::vector<StandOption>& options,
                    StandPlace place, double radiusMetres, bool notCargo, bool notRamp, bool notHelipad);
void lf_appendStand(const std::string& id, const std::vector<StandOption>& options, StandPlace place,
                    double radiusMetres, bool notCargo, bool notRamp, bool notHelipad);

// Same day, kind, registration, airline and model, and at least one
// half-hour in common; callsigns, ids and the archived mark do not count.
bool lf_sameStandOption(const StandOption& a, const StandOption& b);

// "14,15,16" to bits 14..16. The first piece that is no number, overflows or
// lies outside 0..47 ends the parse with a marked log line; the bits before
// it are kept.
std::uint64_t lf_hours2bitset(std::string_view text);
// Ascending slot numbers joined by ','; empty set, empty text.
std::string lf_bitsetToHours(std::uint64_t halfHours);

}  // namespace skt
