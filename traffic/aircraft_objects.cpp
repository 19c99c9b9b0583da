/*
 * Keeps the live and static aircraft in two vectors and moves each aircraft towards or out of the
 * simulator by filling queues; nothing here calls the simulator directly. Live aircraft are also
 * found through two hash indexes and counted per state, and these hold only while appends,
 * erasures, object ids and states go through the functions below. Removal either withdraws a
 * waiting creation and marks the aircraft dropNow for a later compaction, or queues its object id.
 * Stands are held by number and given back along the way. Appending, erasing or compacting can
 * move elements, so references into either vector must not be kept across those calls.
 */
#include "traffic/aircraft_objects.h"

#include "common/display.h"
#include "common/log.h"
#include "common/utilities.h"
#include "settings/settings.h"
#include "simlink/vocabulary.h"
#include "stands/park_position.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace skt {

std::vector<LiveAircraft> g_liveAircraft;
std::vector<AircraftObject> g_staticAircraft;
std::deque<CreateRequest> g_liveCreateQueue;
std::deque<CreateRequest> g_staticCreateQueue;
std::vector<int> g_pendingCreateIds;
std::deque<std::uint32_t> g_removeQueue;
std::vector<std::string> g_ghostCallsigns;
std::vector<int> g_newLiveIds;
std::unordered_map<int, std::string_view> g_liveryCache;
std::vector<std::string> g_failedLiveries;
std::deque<std::string> g_failedLiveryNames;
bool g_staticDropPending = false;

namespace {

// Both maps hold positions in g_liveAircraft, not pointers, so growth of the vector leaves them
// right but a moved element must be indexed again.
std::unordered_map<int, std::size_t> g_idIndex;
std::unordered_map<std::uint32_t, std::size_t> g_objectIdIndex;
std::array<int, kSimStateCount> g_stateCounts{};

// Entries exist for indexes 0 to 4 only; kNoThrottle (5) has none and must never be used to read
// the table.
constexpr std::array<std::int32_t, 5> kThrottleValues{0, 4914, 8191, 11468, 16383};
constexpr std::array<std::int32_t, 5> kFlapsValues{0, 3072, 10240, 16383, 0};

// A state outside the range is ignored here, so the counts cannot be written out of bounds.
void lf_countState(int state, int delta) {
    if (state >= 0 && state < kSimStateCount) g_stateCounts[static_cast<std::size_t>(state)] += delta;
}

// Must run while the aircraft still sits in its slot, since it reads both ids from it and compares
// its address. The object id entry goes only if it points at this slot; another aircraft that has
// taken over the id keeps its entry.
void lf_unindex(const LiveAircraft& a) {
    g_idIndex.erase(a.id);
    if (a.objectId != 0) {
        const auto found = g_objectIdIndex.find(a.objectId);
        if (found != g_objectIdIndex.end() && &g_liveAircraft[found->second] == &a) g_objectIdIndex.erase(found);
    }
}

void lf_index(std::size_t i) {
    const LiveAircraft& a = g_liveAircraft[i];
    g_idIndex[a.id] = i;
    if (a.objectId != 0) g_objectIdIndex[a.objectId] = i;
}

}  // namespace

LiveAircraft::LiveAircraft(const PositionSample& sample, FlightData&& data, double timestamp)
    : lastRecordTime(timestamp) {
    // Only the FlightData part is taken over; the other members keep their defaults, so a new
    // aircraft starts in state 0 with no object id and one sample.
    static_cast<FlightData&>(*this) = std::move(data);
    samples.push_back(sample);
}

// ---- Live list with its indexes ---------------------------------------------------
LiveAircraft* gf_liveById(int id) {
    const auto found = g_idIndex.find(id);
    if (found == g_idIndex.end() || found->second >= g_liveAircraft.size()) return nullptr;
    LiveAircraft& a = g_liveAircraft[found->second];
    // The id is compared again, so an index entry left pointing at another aircraft gives null
    // instead of the wrong one.
    return a.id == id ? &a : nullptr;
}

LiveAircraft* gf_liveByObjectId(std::uint32_t objectId) {
    // 0 is shared by all objects not in the simulator, so it can identify none of them.
    if (objectId == 0) return nullptr;
    const auto found = g_objectIdIndex.find(objectId);
    if (found == g_objectIdIndex.end() || found->second >= g_liveAircraft.size()) return nullptr;
    LiveAircraft& a = g_liveAircraft[found->second];
    return a.objectId == objectId ? &a : nullptr;
}

AircraftObject* gf_staticById(int id) {
    for (auto& s : g_staticAircraft) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

AircraftObject* gf_staticByObjectId(std::uint32_t objectId) {
    if (objectId == 0) return nullptr;
    for (auto& s : g_staticAircraft) {
        if (s.objectId == objectId) return &s;
    }
    return nullptr;
}

// The push may reallocate the vector, which makes earlier references to live aircraft invalid; the
// returned one lasts until the list changes again.
LiveAircraft& gf_appendLive(LiveAircraft&& aircraft) {
    g_liveAircraft.push_back(std::move(aircraft));
    lf_index(g_liveAircraft.size() - 1);
    lf_countState(g_liveAircraft.back().simState, 1);
    return g_liveAircraft.back();
}

// Constant time, but the order is not kept: erasing index 1 of 4 moves the aircraft from 3 to 1
// and indexes it there. The stand is not given back here, unlike in gf_compactDropped.
void gf_eraseLiveAt(std::size_t index) {
    if (index >= g_liveAircraft.size()) return;
    LiveAircraft& a = g_liveAircraft[index];
    lf_unindex(a);
    lf_countState(a.simState, -1);
    if (index + 1 != g_liveAircraft.size()) {
        a = std::move(g_liveAircraft.back());
        g_liveAircraft.pop_back();
        lf_index(index);
    } else {
        g_liveAircraft.pop_back();
    }
}

void gf_eraseLive(const LiveAircraft& aircraft) {
    if (g_liveAircraft.empty()) return;
    const LiveAircraft* first = g_liveAircraft.data();
    // An aircraft that is not an element of the list, such as a copy, is ignored.
    if (&aircraft < first || &aircraft >= first + g_liveAircraft.size()) return;
    gf_eraseLiveAt(static_cast<std::size_t>(&aircraft - first));
}

// Single pass in which kept trails i. With A, B (dropped), C, the pass leaves A alone, skips B and
// moves C from 2 to 1. Indexes are rewritten only after the first drop, because earlier positions
// have not changed.
void gf_compactDropped() {
    std::size_t kept = 0;
    bool moved = false;
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        LiveAircraft& a = g_liveAircraft[i];
        if (a.dropNow) {
            lf_releaseStand(a);
            lf_unindex(a);
            lf_countState(a.simState, -1);
            moved = true;
            continue;
        }
        if (kept != i) g_liveAircraft[kept] = std::move(a);
        if (moved) lf_index(kept);
        ++kept;
    }
    g_liveAircraft.erase(g_liveAircraft.begin() + static_cast<std::ptrdiff_t>(kept), g_liveAircraft.end());
}

// The old index entry has to go before the new id is stored, as it is found through the old one.
// Passing 0 leaves a live aircraft without an entry; a static one has no index, so its id is just
// stored.
void gf_setObjectId(AircraftObject& object, std::uint32_t objectId) {
    if (gf_isLive(object)) {
        auto& live = static_cast<LiveAircraft&>(object);
        if (live.objectId != 0) {
            const auto found = g_objectIdIndex.find(live.objectId);
            if (found != g_objectIdIndex.end() && &g_liveAircraft[found->second] == &live) {
                g_objectIdIndex.erase(found);
            }
        }
        live.objectId = objectId;
        if (objectId != 0) {
            g_objectIdIndex[objectId] = static_cast<std::size_t>(&live - g_liveAircraft.data());
        }
        return;
    }
    object.objectId = objectId;
}

// Found by address, not by id. The last element fills the gap, so a loop over the list must look
// at the same position again.
void gf_eraseStatic(const AircraftObject& object) {
    for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
        if (&g_staticAircraft[i] != &object) continue;
        if (i + 1 != g_staticAircraft.size()) g_staticAircraft[i] = std::move(g_staticAircraft.back());
        g_staticAircraft.pop_back();
        return;
    }
}

void lf_reserveLiveIndexes(std::size_t count) {
    g_idIndex.reserve(count);
    g_objectIdIndex.reserve(count);
}

void gf_reindexLive() {
    g_idIndex.clear();
    g_objectIdIndex.clear();
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) lf_index(i);
    gf_recountLive();
}

// Only live aircraft are counted. Writing simState directly would leave the counts wrong until the
// next gf_recountLive.
void gf_setSimState(AircraftObject& object, int state) {
    if (gf_isLive(object)) {
        lf_countState(object.simState, -1);
        lf_countState(state, 1);
    }
    object.simState = state;
}

int gf_liveCount(int state) {
    return state >= 0 && state < kSimStateCount ? g_stateCounts[static_cast<std::size_t>(state)] : 0;
}

void gf_recountLive() {
    g_stateCounts.fill(0);
    for (const auto& a : g_liveAircraft) lf_countState(a.simState, 1);
}

// Tells live from static by address alone, which is what permits the downcast in gf_setObjectId. A
// copy of a live aircraft, or one already moved out of the list, does not count as live.
bool gf_isLive(const AircraftObject& object) {
    if (g_liveAircraft.empty()) return false;
    const auto* p = static_cast<const void*>(&object);
    const auto* first = static_cast<const void*>(static_cast<const AircraftObject*>(g_liveAircraft.data()));
    const auto* last = static_cast<const void*>(
        static_cast<const AircraftObject*>(g_liveAircraft.data() + g_liveAircraft.size() - 1));
    // std::less_equal gives a total order even for pointers into different arrays, where the
    // built-in comparison does not promise one.
    return std::less_equal<const void*>()(first, p) && std::less_equal<const void*>()(p, last);
}

// ---- Objects ------------------------------------------------------------------------
AircraftObject initStaticAircraft(FlightData&& data, int standNumber, double standLatitude, double standLongitude,
                                  double standHeading, bool standCargo) {
    // The stand's data is only copied; its occupied flag is not touched here, unlike in
    // lf_takeStand.
    AircraftObject object;
    static_cast<FlightData&>(object) = std::move(data);
    object.standNumber = standNumber;
    object.standLatitude = standLatitude;
    object.standLongitude = standLongitude;
    object.standHeading = standHeading;
    object.standCargo = standCargo;
    return object;
}

// Sends an event only on a change: going from 0 to 2 queues 8191, a second 2 queues nothing. Index
// 5 sends nothing but forgets the last value, so the next real index is sent again.
void setThrottleIndex(AircraftObject& object, int index) {
    if (index < 0 || index > 5) throw std::out_of_range("throttle index");
    if (index == object.throttleIndex) return;
    if (index != kNoThrottle) {
        gf_queueClientEvent(object.objectId, EVT_THROTTLE_SET, kThrottleValues[static_cast<std::size_t>(index)]);
    }
    object.throttleIndex = index;
}

void setFlapsIndex(AircraftObject& object, int index) {
    if (index < 0 || index > 4) throw std::out_of_range("flaps index");
    // The initial index 4 differs from 0 although both map to the value 0, so the first call with
    // 0 still sends an event. Rotorcraft return before the index is stored.
    if (index == object.flapsIndex || object.category == kCategoryRotorcraft) return;
    gf_queueClientEvent(object.objectId, EVT_FLAPS_SET, kFlapsValues[static_cast<std::size_t>(index)]);
    object.flapsIndex = index;
}

// No last value is remembered, so repeated calls queue repeated events.
void setGear(AircraftObject& object, int value) {
    if (object.category == kCategoryRotorcraft) return;
    gf_queueClientEvent(object.objectId, EVT_GEAR_SET, value);
}

void shutDownAtStand(AircraftObject& object) {
    setThrottleIndex(object, 0);
    setFlapsIndex(object, 0);
    gf_queueClientEvent(object.objectId, EVT_ENGINE_AUTO_SHUTDOWN, 0);
    bool cabin = !object.standCargo;
    // The random draw happens only for a stand that is not a cargo stand and with the setting on;
    // a draw of 9 out of ten indexes turns the cabin light off.
    if (cabin && g_RANDOM.current.load() && gf_randomIndex(10) == 9) cabin = false;
    const std::int32_t nav = g_NAV_LIGHTS_WHILE_PARKED.current.load() ? 1 : 0;
    lf_queueLightEvents(object.objectId, {nav, 0, 0, 0, 0, 1, cabin ? 1 : 0});
}

// Number 3 is tried at slot 2 first; the full scan runs only when that slot is missing or carries
// another number.
ParkPosition* lf_standByNumber(int number) {
    if (number == 0) return nullptr;
    // Numbers are 1-based indexes once the stands are read; look there first.
    if (number > 0 && static_cast<std::size_t>(number) <= g_stands.size() &&
        g_stands[static_cast<std::size_t>(number) - 1].number == number) {
        return &g_stands[static_cast<std::size_t>(number) - 1];
    }
    for (auto& stand : g_stands) {
        if (stand.number == number) return &stand;
    }
    return nullptr;
}

std::string lf_standName(int number) {
    if (number == 0) return "sid==0?";
    const ParkPosition* stand = lf_standByNumber(number);
    return stand != nullptr ? stand->id : std::string("unknown");
}

// Clearing standReleased lets the next lf_releaseStand work again. A stand held before is not
// given back here, so that has to happen first, while standNumber still names it.
void lf_takeStand(AircraftObject& object, ParkPosition& stand) {
    object.standLatitude = stand.latitude;
    object.standLongitude = stand.longitude;
    object.standHeading = stand.heading;
    object.standNumber = stand.number;
    object.standCargo = stand.cargo;
    object.standReleased = false;
    stand.occupied = true;
}

void lf_releaseStand(AircraftObject& object) {
    if (object.standNumber == 0 || object.standReleased) return;
    // Set before the lookup, so the aircraft counts as having given its stand back even if the
    // number is no longer found.
    object.standReleased = true;
    ParkPosition* stand = lf_standByNumber(object.standNumber);
    if (stand == nullptr) return;
    // If two live aircraft hold stand 12, the first release leaves it occupied and the second
    // frees it, because the first is then skipped as released.
    for (const auto& other : g_liveAircraft) {
        if (&other == &object || other.standReleased || other.standNumber != object.standNumber) continue;
        return;  // another aircraft holds the stand by now
    }
    stand->occupied = false;
}

// The file name comes from the object id, so call this before that id is reset. The error_code
// overload keeps a missing or locked file from throwing.
void lf_deleteFlightPlan(LiveAircraft& aircraft) {
    if (!aircraft.hasFlightPlan) return;
    aircraft.hasFlightPlan = false;
    if (g_flightPlanFolder.empty() || aircraft.objectId == 0) return;
    std::error_code ec;
    std::filesystem::remove(g_flightPlanFolder / lf_flightPlanPath(aircraft.objectId), ec);
}

namespace {

// Takes the request of that id out of the queue: true when it was there.
bool lf_takeOutRequest(std::deque<CreateRequest>& queue, int id) {
    const auto it = std::find_if(queue.begin(), queue.end(), [id](const CreateRequest& r) { return r.requestId == id; });
    if (it == queue.end()) return false;
    queue.erase(it);
    return true;
}

// A live creation waits first as a pending id, then as a queued request.
bool lf_takeOutLiveCreation(int id) {
    const auto pending = std::find(g_pendingCreateIds.begin(), g_pendingCreateIds.end(), id);
    if (pending != g_pendingCreateIds.end()) {
        g_pendingCreateIds.erase(pending);
        return true;
    }
    return lf_takeOutRequest(g_liveCreateQueue, id);
}

}  // namespace

bool gf_withdrawCreation(AircraftObject& object) {
    // Live and static creations wait in different queues, so this decides where the id is looked
    // for.
    const bool live = gf_isLive(object);
    const bool withdrawn = live ? lf_takeOutLiveCreation(object.id) : lf_takeOutRequest(g_staticCreateQueue, object.id);
    if (!withdrawn) {
        object.removeWhenCreated = true;
        return false;
    }
    // The stand is given back only on withdrawal; when the request has left, the caller decides,
    // as gf_removeAircraft does.
    lf_releaseStand(object);
    object.dropNow = true;
    if (!live) g_staticDropPending = true;
    return true;
}

void gf_compactDroppedStatics() {
    if (!g_staticDropPending) return;
    g_staticDropPending = false;
    // Shifts the remaining elements, so it must not run inside a pass over the static list.
    std::erase_if(g_staticAircraft, [](const AircraftObject& s) { return s.dropNow; });
}

void gf_removeAircraft(AircraftObject& object) {
    if (object.simState == kNotInSim) {
        // Nothing is queued, as the simulator does not know the object. For a live aircraft
        // gf_compactDropped gives the stand back.
        object.dropNow = true;
        return;
    }
    if (object.simState == kRemoving) return;
    // A creation that has not left yet is withdrawn: the aircraft never
    // reaches the simulator. One that has left goes as soon as it is confirmed.
    if (object.simState == kCreating && object.objectId == 0) {
        // A successful withdrawal has already given the stand back. Otherwise the state stays
        // kCreating with removeWhenCreated set.
        if (!gf_withdrawCreation(object)) lf_releaseStand(object);
        return;
    }
    lf_releaseStand(object);
    // An object being created again for a livery change has its removal
    // queued already; a second one would ask the simulator for an object
    // that is gone.
    const bool removalQueued = object.simState == kRecreating;
    // Overwrites kRecreating, so removalQueued has to be read before this.
    gf_setSimState(object, kRemoving);
    if (object.objectId != 0 && object.objectId == g_lookupObjectId) lf_clearLookup(std::string());
    if (removalQueued) return;
    if (object.objectId == 0) {
        gf_logMarked(fmt::format("removing act {} with objectId=0 ?", fullDescription(object.identCopy())));
    } else {
        g_removeQueue.push_back(object.objectId);
    }
}

}  // namespace skt
