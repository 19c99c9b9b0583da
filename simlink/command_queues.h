#pragma once
// What the service thread tells the simulator is gathered in four queues under
// g_simConnectMutex (AI creations, AI removals, client events, and a double
// buffer of position updates) and sent on the SimConnect thread once per
// simulator frame by lf_onFrame, which only tries the lock: a busy lock costs
// one frame, never a wait. The frame takes the queues' contents out in one
// short hold and then sends them call by call, letting a thread that waits
// for the lock in between two calls (simlink/sim_lock.h): the service thread
// never waits for a whole frame of sends.
//
// Lock order: the SimEvent lock before g_simConnectMutex; g_simConnectMutex
// before the window-lines lock and the log lock. No other lock is taken while
// g_simConnectMutex is held.
#include "simlink/sim_lock.h"
#include "simlink/simconnect_api.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace skt {

extern SimConnectLock g_simConnectMutex;

// One AI creation as the sender needs it.
struct CreateRequest {
    simconnect::SIMCONNECT_DATA_INITPOSITION initPosition{};  // degrees and feet
    std::string tailNumber;
    std::string liveryTitle;
    std::int32_t requestId = 0;  // live aircraft above 10000, static ones 1 to 10000
};

struct ClientEventCommand {
    std::uint32_t objectId = 0;
    std::int32_t eventId = 0;  // 206..222
    std::int32_t data = 0;
};

// The data block of DEF_AI_POSITION.
struct AiPosition {
    double latitude = 0.0;       // degrees
    double longitude = 0.0;      // degrees
    double pitch = 0.0;          // radians
    double bank = 0.0;           // radians
    double trueHeading = 0.0;    // radians
    double altitude = 0.0;       // feet
    double verticalSpeed = 0.0;  // feet per second
    double trueAirspeed = 0.0;   // knots
};
static_assert(sizeof(AiPosition) == 64);

struct PositionUpdate {
    AiPosition position;
    std::uint32_t objectId = 0;
};

// A creation the simulator accepted whose object is not matched yet
// (SimConnect thread only).
struct PendingCreation {
    std::uint32_t sendId = 0;  // packet id of the creation call; 0 when unknown
    std::int32_t requestId = 0;
    std::string tailNumber;
    std::chrono::steady_clock::time_point sentAt{};
};

extern std::vector<CreateRequest> g_aiCreations;
extern std::vector<std::uint32_t> g_aiRemovals;
extern std::vector<ClientEventCommand> g_clientEvents;
extern std::array<std::vector<PositionUpdate>, 2> g_positionUpdates;
extern std::vector<PositionUpdate>* g_positionFill;  // the service thread's list (no lock)
extern std::vector<PositionUpdate>* g_positionSend;  // under the lock
extern std::vector<PendingCreation> g_pendingCallsigns;

// Producers: each takes the lock for its operation. While g_simConnectFailed
// is set nothing is queued (every frame would throw it away unsent, and no
// frame comes once the SimConnect thread has ended).
void lf_queueCreateRequest(const CreateRequest& request);
void lf_queueRemoveObject(std::uint32_t objectId);
void gf_queueClientEvent(std::uint32_t objectId, std::int32_t eventId, std::int32_t data);
// Nav, beacon, landing, taxi, strobes, logo, cabin.
void lf_queueLightEvents(std::uint32_t objectId, const std::array<std::int32_t, 7>& lights);
void gf_queueNavLights(std::uint32_t objectId, std::int32_t value);
void lf_queueCabinLights(std::uint32_t objectId, std::int32_t value);
// SimConnect thread, when a created object is matched.
void lf_releaseAiControl(std::uint32_t objectId);

// End of a traffic step: hands the fill list over to the next frame (see the
// swap rule in the implementation).
void gf_publishPositionUpdates();
// The idle cycle: both position lists emptied under the lock.
void gf_emptyPositionUpdates();

// Sender, on the SimConnect thread.
void lf_onFrame();
void lf_sendCreateRequest(const CreateRequest& request);
void lf_sendRemoveObject(std::uint32_t objectId);

// Pending creations (SimConnect thread): the request id of the one with that
// send id, taken out of the list (its place filled by the last), or 0.
std::int32_t lf_takePendingCreation(std::uint32_t sendId);
// Pending creations older than the limit are dropped (SimConnect thread, every
// frame): the traffic manager gives such a creation up after 30 s, and a
// later object with that tail must not be bound to it.
extern std::atomic<int> g_pendingCreationLimitMs;
void lf_agePendingCreations(std::chrono::steady_clock::time_point now);

// Start of a run: room for 256 entries in every list but the client events.
void gf_reserveCommandQueues();
// Restart: all lists emptied, the buffer pointers back to the first and second list.
void gf_resetCommandQueues();

}  // namespace skt
