#pragma once
// Every aircraft the program puts into the simulator: a live aircraft made
// from RealTraffic records, or a static parked aircraft of the static parking.
// The two object types, the creation request, the simulator state every
// object walks through (0 known, 1 creation under way, 2 present, 3 being
// created again for a livery change, 4 being removed), the small commands
// for throttle, flaps, gear, engines and lights, the one removal operation,
// and the containers of the traffic manager. All on the service thread.
//
// The live list is searched by id and by object id in every tick, so it keeps
// two indexes beside it. Code that appends, takes out or compacts live
// aircraft, or changes an object id, goes through the functions below, which
// keep the indexes right.
#include "common/geodesy.h"
#include "simlink/command_queues.h"
#include "traffic/flight_records.h"
#include "traffic/sample_queue.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skt {

struct ParkPosition;

// Simulator states.
inline constexpr int kNotInSim = 0;
inline constexpr int kCreating = 1;
inline constexpr int kPresent = 2;
inline constexpr int kRecreating = 3;
inline constexpr int kRemoving = 4;
inline constexpr int kSimStateCount = 5;

// Motion phases.
inline constexpr int kPhasePushback = 0;
inline constexpr int kPhaseWaitTaxi = 1;
inline constexpr int kPhaseGround = 2;
inline constexpr int kPhaseTakeOff = 3;
inline constexpr int kPhaseAirborne = 4;
inline constexpr int kPhaseArriving = 5;
inline constexpr int kPhaseParked = 6;
inline constexpr int kPhaseNew = 7;

// Index of throttleIndex meaning "none sent", and the initial flapsIndex.
inline constexpr int kNoThrottle = 5;
inline constexpr int kInitialFlaps = 4;

struct AircraftObject : FlightData {
    std::uint32_t objectId = 0;   // 0 while the object is not in the simulator
    double standLatitude = 0.0;   // degrees
    double standLongitude = 0.0;  // degrees
    double standHeading = 0.0;    // radians
    std::uint64_t parkedSince = 0;  // packed week slot since which it stands parked
    int standNumber = 0;          // 0 = none
    int simState = kNotInSim;
    int throttleIndex = kNoThrottle;
    int flapsIndex = kInitialFlaps;
    bool standCargo = false;
    bool removeWhenCreated = false;
    bool dropNow = false;
    // The stand was given back (once per aircraft, whichever way it leaves).
    bool standReleased = false;
    // Tick at which the creation request left for the SimConnect thread; 0
    // while it has not (or the object is confirmed).
    std::int64_t creationSentTick = 0;
};

// The motion state of a live aircraft. The traffic manager reads and writes
// only some of it; the motion code owns the rest.
struct MotionState {
    // Wall-clock time it was last at its stand: when it parked, or its last
    // report within reach of the stand since.
    std::chrono::system_clock::time_point lastSeenAtStand{};
    int extrapolationCount = 0;
    std::int64_t holdStartTick = 0;
    int motionPhase = kPhaseNew;
    int previousMotionPhase = kPhaseNew;
    // A position report came while it stood parked (it may be about to leave).
    bool reportedWhileParked = false;
    bool onGround = false;
    bool hasFlightPlan = false;
    bool heldForUser = false;
    bool recreatedForLivery = false;
    bool holding = false;
    double latitudeStep = 0.0;
    double longitudeStep = 0.0;
    double pitchStep = 0.0;
    double bankStep = 0.0;
    double headingStep = 0.0;
    double climbStep = 0.0;
    double targetVerticalSpeed = 0.0;  // feet per minute
    double targetAirspeed = 0.0;       // knots
    TaxiCurve turnCurve = lf_unsetCurve();
    double curveProgress = 0.0;
    double curveStep = 0.0;
    double turnAngle = 0.0;
    PositionSample pushbackAlternative{};
    LatLon lastStandSearchPosition{0.0, 0.0};
    // Whether the search at that position was the wide one: a narrow search
    // that found nothing must not keep the wide one from running there.
    bool lastStandSearchWide = false;
    int earlyWindow = 1000;
    int lateWindow = 1000;
    int pushbackStage = 0;
    int takeOffCounter = 1;
    int creepCount = 0;
    double courseToNextSample = 0.0;   // radians
    double heightAboveGround = 2500.0; // feet
    double flareHeight = 0.0;
    double touchdownHeading = 0.0;
    double waitDistance = 0.0;
    double standEntryDistance = 0.0;
    double standMaxDistance = 0.0;
    double courseChange = 0.0;
    std::optional<double> presetHeading;
    bool pushTurnRight = false;
    bool pushDirectionKnown = false;
    std::optional<double> flareReference;
    int flareStage = 0;
    bool onApproach = false;
    bool landedHere = false;
    bool towed = false;
    bool climbConfigured = false;
    bool takeOffMode = false;
    bool cruiseLightsSet = false;
    bool lowLightsSet = false;
    bool touchdownSettle = false;
    bool rollOut = false;
    bool departing = false;
    bool courseChangePending = false;

    static TaxiCurve lf_unsetCurve() {
        TaxiCurve curve;
        curve.originLat = curve.originLon = std::numeric_limits<double>::quiet_NaN();
        curve.endNorth = curve.endEast = std::numeric_limits<double>::quiet_NaN();
        return curve;
    }
};

struct LiveAircraft;
// An arrival that leaves its claimed stand without parking gives it back.
void lf_endArrivalClaim(LiveAircraft& aircraft);

struct LiveAircraft : AircraftObject, MotionState {
    AiPosition simPosition{};   // the block sent with DEF_AI_POSITION
    SampleQueue samples;        // oldest first
    double lastRecordTime = 0.0;
    LatLon lastStaticCheckPosition{0.0, 0.0};

    LiveAircraft() = default;
    LiveAircraft(const PositionSample& sample, FlightData&& data, double timestamp);

    // Sets the phase, keeping the old one in previousMotionPhase when it
    // changes. An arrival going back to taxiing gives its claimed stand back.
    void setPhase(int phase) {
        if (motionPhase != phase) {
            if (motionPhase == kPhaseArriving && phase == kPhaseGround) lf_endArrivalClaim(*this);
            previousMotionPhase = motionPhase;
            motionPhase = phase;
        }
    }
};

// ---- Containers ------------------------------------------------------------------
extern std::vector<LiveAircraft> g_liveAircraft;
extern std::vector<AircraftObject> g_staticAircraft;
extern std::deque<CreateRequest> g_liveCreateQueue;
extern std::deque<CreateRequest> g_staticCreateQueue;
extern std::vector<int> g_pendingCreateIds;       // last in, first out
extern std::deque<std::uint32_t> g_removeQueue;
extern std::vector<std::string> g_ghostCallsigns;
extern std::vector<int> g_newLiveIds;
extern std::unordered_map<int, std::string_view> g_liveryCache;  // aircraft id -> livery title (a view into the livery tables)
// Titles the simulator refused to create (owned: the livery tables they came
// from may be rebuilt), and "model airline" of each refusal, newest first.
extern std::vector<std::string> g_failedLiveries;
extern std::deque<std::string> g_failedLiveryNames;

// ---- Live list with its indexes ---------------------------------------------------
// The live aircraft with that id, or with that object id (0 never matches); null when none.
LiveAircraft* gf_liveById(int id);
LiveAircraft* gf_liveByObjectId(std::uint32_t objectId);
AircraftObject* gf_staticById(int id);
AircraftObject* gf_staticByObjectId(std::uint32_t objectId);
// Appends and indexes; returns the new aircraft.
LiveAircraft& gf_appendLive(LiveAircraft&& aircraft);
// Takes the live aircraft at that index out (the last takes its place).
void gf_eraseLiveAt(std::size_t index);
void gf_eraseLive(const LiveAircraft& aircraft);
// Takes out every live aircraft with dropNow, the others keeping their order.
void gf_compactDropped();
void gf_setObjectId(AircraftObject& object, std::uint32_t objectId);
void gf_eraseStatic(const AircraftObject& object);
// Room for that many entries in each index (once, at the service start).
void lf_reserveLiveIndexes(std::size_t count);
// Rebuilds both indexes from the list (after the list was changed wholesale).
void gf_reindexLive();
// The state, with the per-state counts of the live list kept.
void gf_setSimState(AircraftObject& object, int state);
// Live aircraft per state, counted at the start of every tick and kept by
// gf_setSimState and the list functions.
int gf_liveCount(int state);
void gf_recountLive();
bool gf_isLive(const AircraftObject& object);

// ---- Objects ------------------------------------------------------------------------
AircraftObject initStaticAircraft(FlightData&& data, int standNumber, double standLatitude, double standLongitude,
                                  double standHeading, bool standCargo);

void setThrottleIndex(AircraftObject& object, int index);
void setFlapsIndex(AircraftObject& object, int index);
void setGear(AircraftObject& object, int value);
void shutDownAtStand(AircraftObject& object);

// The one way to take an aircraft out of the simulator.
void gf_removeAircraft(AircraftObject& object);
// The one way to take back a creation (live or static), found by the
// aircraft's own id. One that has not left for the SimConnect thread yet
// (pending id or queued request) is withdrawn: true, its stand given back and
// the aircraft marked dropNow, so that it never reaches the simulator and the
// next compaction takes it out of its list. Nothing is taken out of a list
// here, so a pass over the list may call it. One whose request has left is
// marked to be removed as soon as the simulator confirms it: false.
bool gf_withdrawCreation(AircraftObject& object);
// Static aircraft withdrawn before their creation left wait for this.
extern bool g_staticDropPending;
void gf_compactDroppedStatics();

// Stand of the park airport with that number, first match; null for 0 or unknown.
ParkPosition* lf_standByNumber(int number);
// "sid==0?" for 0, "unknown" when no stand has the number, else its name.
std::string lf_standName(int number);
// The aircraft takes the stand (its position, heading, number and cargo
// flag) and holds it: the stand is occupied until the aircraft gives it back.
void lf_takeStand(AircraftObject& object, ParkPosition& stand);
// Gives the aircraft's stand back once; a stand another live aircraft holds
// by then stays occupied.
void lf_releaseStand(AircraftObject& object);
// Deletes the object's .pln file when it has one.
void lf_deleteFlightPlan(LiveAircraft& aircraft);

}  // namespace skt
