#pragma once
// The simulator's answers about AI objects, turned on the SimConnect thread
// into SimEvent records for the traffic manager (which handles them at the
// start of every traffic tick): a new object matched to the creation that made
// it, by the tail number it reports as its ATC ID; ground data of aircraft
// near the user; static CG answers; removed objects; refused creations.
// An object whose ATC ID comes empty is waited for until a reply names it or
// it is removed; the tail number matches in any letter case. An object whose
// tail matches only a creation that was given up is removed at once
// (simlink/own_objects.h).
#include "simlink/simconnect_api.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace skt {

enum SimEventKind : std::int32_t {
    LIVE_CREATED = 0,
    STATIC_CREATED = 1,
    OBJECT_REMOVED = 2,
    GROUND_DATA = 3,
    STATIC_CG = 4,
    CREATE_FAILED = 6,
};

struct SimEvent {
    std::uint32_t objectId = 0;  // 0 for CREATE_FAILED
    std::int32_t requestId = 0;  // the aircraft's id; SIM ON GROUND for GROUND_DATA
    std::int32_t lightStep = 0;
    std::int32_t kind = 0;       // SimEventKind
    double value1 = 0.0;
    double value2 = 0.0;
};

// The data block of DEF_NEARBY_AIRCRAFT.
struct NearbyAircraftData {
    double heightAboveGround;  // feet
    double groundAltitude;     // feet
    std::int64_t simOnGround;
    char atcId[32];
};
static_assert(sizeof(NearbyAircraftData) == 56);

extern std::mutex g_simEventMutex;
extern std::vector<SimEvent> g_simEvents;        // under g_simEventMutex, arrival order
extern std::vector<std::uint32_t> g_addedObjectIds;  // SimConnect thread only

void lf_queueSimEvent(const SimEvent& event);
// ObjectAdded of an aircraft above the user's object id.
void lf_addObjectId(std::uint32_t objectId);
// ObjectRemoved: the id is no longer waited for.
void lf_dropObjectId(std::uint32_t objectId);

// The simulator's largest radius of a request for objects in range.
inline constexpr simconnect::DWORD kMaxRangeRadiusMeters = 200000;
// The radius of that request: the injection radius in whole metres, at most
// kMaxRangeRadiusMeters (the simulator refuses a larger one).
simconnect::DWORD gf_rangeRadiusMeters(double metres);
// Every 20th traffic tick: asks for the aircraft and the helicopters within the
// injection radius (request 101, whose answers are lf_onSimObjectDataByType),
// under g_simConnectMutex; nothing while there is no usable link. A failure
// logs "SimConnect request ac within range fails" and counts once.
void gf_requestAircraftInRange();
// The traffic tick's requests are made by the SimConnect thread, right after
// its next dispatch: a call into the simulator (the stand-in's waits for its
// own lock while it answers, and builds the whole answer) never holds the
// tick. The tick hands them over; lf_sendHandedOverRequests, on the
// SimConnect thread, makes them (range first, then the user aircraft).
void gf_handOverAircraftInRangeRequest();
void gf_handOverUserAircraftRequest();
void lf_sendHandedOverRequests();

// SIMOBJECT_DATA_BYTYPE answers (request 101 only); size is the whole message's.
void lf_onSimObjectDataByType(const simconnect::SIMCONNECT_RECV_SIMOBJECT_DATA& answer, simconnect::DWORD size);
// The 16-byte answer to REQ_STATIC_CG: static CG height (feet) and pitch (radians).
void lf_onStaticCg(std::uint32_t objectId, const unsigned char* block);

void gf_reserveSimResults();
// Restart: the added ids emptied (the traffic resets empty the SimEvent queue).
void gf_resetSimResults();

}  // namespace skt
