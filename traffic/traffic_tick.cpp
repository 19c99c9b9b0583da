/*
 * Advances the traffic by one numbered step at a time: simulator events first, then the motion of
 * the listed aircraft, then a rationed share of removals, creations and new records. A record from
 * g_incomingTraffic either merges into the aircraft with its id or, after checks on model,
 * category and altitude, becomes a new one. An aircraft waiting for its object passes from
 * g_pendingCreateIds to a create queue and from there to the SimConnect side. The aircraft lists
 * are used without a lock, while queues shared with other threads have their own mutexes.
 * gf_initTrafficContainers reserves the containers once and gf_resetTraffic empties them for a new
 * run.
 */
#include "traffic/traffic_tick.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/display.h"
#include "common/log.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"
#include "stands/park_position.h"
#include "traffic/admission.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/ghosts_and_stands.h"
#include "traffic/incoming_traffic.h"
#include "traffic/motion.h"
#include "traffic/presence.h"
#include "traffic/realtraffic_link.h"
#include "traffic/sim_events.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"
#include "traffic/user_collisions.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace skt {

using namespace simconnect;

// Stays true across gf_resetTraffic, so the containers are reserved only once per process.
bool g_trafficContainersReady = false;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The three tables are indexed by category, so their order must follow the category numbers. If
// kCategoryCount grew without a new value here, the added category would silently get 0.0.
constexpr std::array<double, kCategoryCount> kTurnStepDegrees{0.15, 0.10, 0.07, 0.05, 0.10, 0.20};
constexpr std::array<double, kCategoryCount> kMaxClimbPerTick{0.5, 0.75, 0.6, 0.5, 1.0, 0.75};
constexpr std::array<double, kCategoryCount> kPushbackSpeed{5.0, 4.5, 4.0, 3.0, 4.5, 5.0};

// A category outside the tables uses entry 0, so -1 gets a turn step of 0.15 degrees instead of
// reading past the array.
std::size_t lf_categoryIndex(int category) {
    return category >= 0 && category < kCategoryCount ? static_cast<std::size_t>(category) : 0;
}

// Wrapped difference of two tracks in degrees, 0..180.
double lf_trackDifference(double a, double b) {
    double d = std::fabs(a - b);
    while (d > 360.0) d -= 360.0;
    // Takes the short way round: tracks 350 and 10 differ by 340, which becomes 20.
    return d > 180.0 ? 360.0 - d : d;
}

void lf_sendOneRemoval() {
    if (g_removeQueue.empty()) return;
    const std::uint32_t id = g_removeQueue.front();
    g_removeQueue.pop_front();
    lf_queueRemoveObject(id);
}

// A queued live request uses up the whole turn, so static requests and candidates are served here
// only while no live one waits.
void lf_sendOneCreation(std::int64_t now) {
    if (!g_liveCreateQueue.empty()) {
        CreateRequest request = std::move(g_liveCreateQueue.front());
        g_liveCreateQueue.pop_front();
        // The request carries only an id because the aircraft may have left the list while it
        // waited. The request is handed on either way.
        if (LiveAircraft* a = gf_liveById(request.requestId)) a->creationSentTick = now;
        lf_queueCreateRequest(request);
        return;
    }
    if (!g_staticCreateQueue.empty()) {
        CreateRequest request = std::move(g_staticCreateQueue.front());
        g_staticCreateQueue.pop_front();
        if (AircraftObject* s = gf_staticById(request.requestId)) s->creationSentTick = now;
        lf_queueCreateRequest(request);
    }
    if (lf_staticCandidatesWaiting()) lf_placeNextStatic();
}

// The lock covers the handling of both records as well as the queue, so whoever else needs
// g_incomingMutex waits that long. The limit of two keeps this short.
void lf_takeTwoRecords() {
    std::lock_guard lock(g_incomingMutex);
    for (int i = 0; i < 2 && !g_incomingTraffic.empty(); ++i) {
        TrafficRecord record = std::move(g_incomingTraffic.front());
        g_incomingTraffic.pop_front();
        lf_takeIncoming(record);
    }
}

void lf_queueOneCreation() {
    if (g_pendingCreateIds.empty()) return;
    // The newest id is served first. An id whose aircraft has gone is used up without a request,
    // and the request takes the position the aircraft has now, not the one it had when the id was
    // queued.
    const int id = g_pendingCreateIds.back();
    g_pendingCreateIds.pop_back();
    if (const LiveAircraft* a = gf_liveById(id)) g_liveCreateQueue.push_back(lf_liveCreateRequest(*a));
}

// The tick's requests go through the SimConnect thread (gf_handOver...):
// the tick never waits for the simulator or for its lock.
void lf_requestAircraftInRange() { gf_handOverAircraftInRangeRequest(); }

void lf_refreshUserPosition() {
    gf_sendUserPosition();
    // Without a connection nothing new can have come.
    if (g_hSimConnect.load() == nullptr || g_sc.RequestDataOnSimObject == nullptr) return;
    gf_handOverUserAircraftRequest();
    // The answer to the previous request, as before.
    const UserAircraftData data = gf_lastUserAircraftData();
    // lf_userAircraft reads this copy under the same mutex, so it cannot see a half-written
    // position.
    std::lock_guard lock(g_userDataMutex);
    g_userPosition = data;
}

}  // namespace

double lf_turnStepOf(int category) { return kTurnStepDegrees[lf_categoryIndex(category)] * kRadiansPerDegree; }
double lf_maxClimbPerTickOf(int category) { return kMaxClimbPerTick[lf_categoryIndex(category)]; }
double lf_pushbackSpeedOf(int category) { return kPushbackSpeed[lf_categoryIndex(category)]; }

CreateRequest lf_liveCreateRequest(const LiveAircraft& a) {
    CreateRequest request;
    request.initPosition.Latitude = a.simPosition.latitude;
    request.initPosition.Longitude = a.simPosition.longitude;
    request.initPosition.Altitude = a.simPosition.altitude;
    // simPosition keeps its angles in radians while the request takes degrees: a heading of
    // 3.14159 is sent as 180.
    request.initPosition.Pitch = a.simPosition.pitch * kDegreesPerRadian;
    request.initPosition.Bank = a.simPosition.bank * kDegreesPerRadian;
    request.initPosition.Heading = a.simPosition.trueHeading * kDegreesPerRadian;
    request.initPosition.OnGround = 0;
    request.initPosition.Airspeed = 0;
    request.tailNumber = a.callsign;
    request.liveryTitle = std::string(a.liveryTitle);
    // The aircraft's id doubles as the request id, which is how lf_sendOneCreation finds the
    // aircraft again.
    request.requestId = a.id;
    return request;
}

void gf_trafficTick() {
    const std::int64_t t = g_tickCount.load();
    gf_processSimEvents();
    lf_serveMaxLiveRequest();
    lf_stepAllAircraft();
    if (t % 10 == 0) {
        lf_sendOneRemoval();
        // Nested because each multiple of 50 is also one of 10: tick 60 sends a removal only, tick
        // 100 a removal and then a creation.
        if (t % 50 == 0) lf_sendOneCreation(t);
    }
    lf_takeTwoRecords();
    lf_queueOneCreation();
    if (t % 20 == 0) lf_requestAircraftInRange();
    if (t % 100 == 0) {
        lf_giveUpLateCreations();
        lf_refreshUserPosition();
    }
    // Counted up last, so lf_stepAllAircraft and the other steps see the same number as t. The
    // separate load and store need this to be the only writer.
    g_tickCount = t + 1;
}

void lf_stepAllAircraft() {
    gf_recountLive();
    const std::int64_t now = g_tickCount.load();
    bool anyDropped = false;
    // Admission may append to nothing here, but removals may take aircraft
    // out only through dropNow and the compaction below, so indexes hold.
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        LiveAircraft& a = g_liveAircraft[i];
        if (a.simState == kPresent) {
            if (!a.samples.empty() && now >= a.samples.front().dueTick) {
                nextPosMain(a);
                a.simPosition.verticalSpeed = a.targetVerticalSpeed / 60.0;
                // The list is tested again because nextPosMain may have changed it. A front sample
                // marked stop gives airspeed 0, while an empty list keeps the target airspeed.
                a.simPosition.trueAirspeed =
                    !a.samples.empty() && a.samples.front().stop ? 0.0 : a.targetAirspeed;
            }
            // nextPosMain can also change the state, so presence is checked anew before moving the
            // aircraft and once more before sending its position.
            if (a.simState == kPresent) {
                // With a stop sample in front, or none at all, the aircraft is not moved, but its
                // position is still sent.
                if (!a.samples.empty() && !a.samples.front().stop) lf_motionTick(a);
                // A failed motion step ends the aircraft; its position is not sent.
                if (a.objectId != 0 && a.simState == kPresent) {
                    g_positionFill->push_back(PositionUpdate{a.simPosition, a.objectId});
                }
            }
        } else if (a.simState == kNotInSim && !a.dropNow) {
            lf_startNewAircraft(a);
        }
        anyDropped = anyDropped || a.dropNow;
    }
    if (anyDropped) gf_compactDropped();
    gf_compactDroppedStatics();
    // Published once after the loop, so the positions gathered in this step go out together.
    gf_publishPositionUpdates();
}

void lf_takeIncoming(TrafficRecord& r) {
    if (LiveAircraft* a = gf_liveById(static_cast<int>(r.id))) {
        lf_mergeSample(*a, r);
        return;
    }
    // Records without a callsign skip this comparison; otherwise two unnamed aircraft of the same
    // model would count as one flight.
    if (!r.ident.callsign.empty()) {
        for (const auto& a : g_liveAircraft) {
            if (a.callsign == r.ident.callsign && a.model == r.ident.model) return;  // the same flight, another id
        }
    }
    lf_fillModelAndCreate(r);
}

// The result says whether the record belongs to this aircraft, not whether its sample was kept: a
// discarded sample also returns true.
bool lf_mergeSample(LiveAircraft& a, TrafficRecord& r) {
    if (a.id != static_cast<int>(r.id)) return false;
    if (a.simState == kRecreating || a.simState == kRemoving || a.dropNow) return true;
    if (!a.samples.empty()) {
        const PositionSample& newest = a.samples.back();
        const double b = newest.groundSpeed;
        const double g = r.sample.groundSpeed;
        const double dt = r.timestamp - a.lastRecordTime;
        // Refuses repeated, older and too closely spaced records, and in this negated form a NaN
        // too. A refused record leaves lastRecordTime alone, so the gap keeps growing until one is
        // accepted.
        if (!(dt > 1.0)) return true;
        // A tenfold leap in speed is taken as bad data, in either direction: after 8 a report of
        // 80 is dropped, 79 is not.
        if ((b > 5.0 && g >= 10.0 * b) || (g > 5.0 && b >= 10.0 * g)) return true;
        // The ratio says little near standstill, so there a fixed limit applies: from 3 a jump to
        // 90 is dropped, one to 70 passes.
        if ((b <= 5.0 && g >= 80.0) || (g <= 5.0 && b >= 80.0)) return true;
        // The thinning below drops samples that add little, but not while extrapolationCount is
        // above zero, when fresh data is wanted even if it comes early.
        if (a.extrapolationCount <= 0) {
            const double turn = lf_trackDifference(r.sample.track, newest.track);
            // g / 3600 is the distance flown per second, so the limit is the time needed for about
            // 0.243 of that unit. At 250 this is roughly 3.5 seconds: a nearly straight flight
            // gets no new sample sooner.
            if (r.sample.airborne && g > 120.0 && turn <= 1.0 && dt <= 0.2429805615550756 / (g / 3600.0)) return true;
            if (!r.sample.airborne && g <= 30.0 && turn <= 2.0) {
                // The same idea on the ground with a shorter distance: at 10 the limit is about
                // 3.9 seconds, at 2 it would be 19.4 and is cut to 15. Standing aircraft get 15
                // without dividing by zero.
                const double roll = g > 0.0 ? std::min(15.0, 0.010799136069114472 / (g / 3600.0)) : 15.0;
                if (dt <= roll) return true;
            }
        }
    }
    if (a.simState == kNotInSim && !lf_mayCreateAtAltitude(r)) return true;
    // False means the aircraft must not take this sample, so lastRecordTime keeps its old value as
    // well.
    if (lf_mergeIdentity(a, r)) {
        a.lastRecordTime = r.timestamp;
        lf_addSample(a, r.sample);
    }
    return true;
}

// Returns whether the sample may be added afterwards. During approach and take-off mode the
// identity stays as it is.
bool lf_mergeIdentity(LiveAircraft& a, TrafficRecord& r) {
    if (a.onApproach || a.takeOffMode) return true;
    // Before the object exists, gaps in the identity can be filled without replacing anything. A
    // callsign or registration already known is kept.
    if (a.simState == kNotInSim) {
        lf_takeRoute(a, r);
        if (a.registration.empty() && !r.ident.registration.empty()) a.registration = r.ident.registration;
        if (a.callsign.empty() && !r.ident.callsign.empty()) a.callsign = r.ident.callsign;
        return true;
    }
    // The comparison relies on the order of the phase values: phases up to kPhaseWaitTaxi keep
    // their identity.
    if (a.simState != kPresent || a.motionPhase <= kPhaseWaitTaxi) return true;
    // Called before the callsign is looked at because it also stores the new route. Its result
    // matters only when the callsign brings no change.
    const bool sameRoute = lf_routeChange(a, r);
    const std::string& callsign = r.ident.callsign;
    if (!callsign.empty() && callsign != a.callsign && callsign != a.registration) {
        a.callsign = callsign;
        a.coupledCallsign1 = callsign;
        a.coupledCallsign2.clear();
        // A callsign ending in an underscore gives way to an existing ghost twin and loses the
        // sample; one without it removes the ghost instead.
        if (a.callsign.back() == '_') {
            if (lf_hasGhostTwin(a.callsign)) return false;
        } else {
            lf_removeGhost(a.callsign);
        }
    } else if (sameRoute) {
        return true;
    }
    // With the setting off, the new identity is kept but the object in the simulator stays.
    if (!g_GUID_CHANGES.current.load()) return true;
    if (g_LOG.current.load()) gf_logIndented(fullDescription(a.identCopy()));
    // Saved first, since lf_prepareLiveryChange gets the aircraft by reference and may change the
    // id that the lookup and the removal below need.
    const std::uint32_t objectId = a.objectId;
    lf_prepareLiveryChange(a);
    a.presetHeading = a.simPosition.trueHeading;
    if (objectId != 0 && objectId == g_lookupObjectId) lf_clearLookup(a.callsign);
    if (objectId != 0) g_removeQueue.push_back(objectId);
    return false;
}

// Taken only as a pair, so a new origin cannot end up beside an old destination.
void lf_takeRoute(LiveAircraft& a, const TrafficRecord& r) {
    if (!r.ident.origin.empty() && !r.ident.destination.empty()) {
        a.origin = r.ident.origin;
        a.destination = r.ident.destination;
    }
}

namespace {

// One end of the route against the reported one: an end not known yet takes
// it (and clears unchanged); true when both are known and differ.
bool lf_routeEndChanged(std::string& known, const std::string& reported, bool& unchanged) {
    if (reported.empty()) return false;
    if (known.empty()) {
        known = reported;
        unchanged = false;
        return false;
    }
    return known != reported;
}

}  // namespace

bool lf_routeChange(LiveAircraft& a, const TrafficRecord& r) {
    bool result = true;
    const bool destinationChanged = lf_routeEndChanged(a.destination, r.ident.destination, result);
    // Both ends are evaluated before they are combined: with a direct && an unchanged destination
    // would keep a missing origin from being filled.
    const bool originChanged = lf_routeEndChanged(a.origin, r.ident.origin, result);
    // One differing end is not enough: with A to B known, a report of A to C changes nothing,
    // while C to D replaces both.
    if (destinationChanged && originChanged) {
        const auto park = lf_parkAirport();
        const std::string iata = park ? park->iata : std::string();
        // A flight known to leave the park airport keeps its route when the report already names
        // that airport as destination, as in A to B followed by B to A.
        if (!iata.empty() && a.origin == iata && r.ident.destination == a.origin) return result;
        a.origin = r.ident.origin;
        a.destination = r.ident.destination;
        if (a.onGround && a.motionPhase != kPhaseArriving && a.motionPhase != kPhaseParked) a.setPhase(kPhaseGround);
        a.courseToNextSample = a.simPosition.trueHeading;
        result = false;
    }
    return result;
}

void lf_fillModelAndCreate(TrafficRecord& r) {
    if (r.ident.model.empty()) r.ident.model = gf_modelOfRegistration(r.ident.registration);
    if (gf_isKnownModel(r.ident.model)) {
        lf_createLiveAircraft(r);
        return;
    }
    // Reached when the reported model is unknown: the registration gets a say. If it gives nothing
    // the record is dropped, and a later record of the same id tries again.
    std::string model = gf_modelOfRegistration(r.ident.registration);
    if (model.empty()) return;
    r.ident.model = std::move(model);
    lf_createLiveAircraft(r);
}

void lf_createLiveAircraft(TrafficRecord& r) {
    const int c = gf_modelCategory(r.ident.model);
    if (c == kCategoryLight && !g_LIGHT_AIRCRAFT.current.load()) return;
    if (c == kCategoryRotorcraft && !g_HELICOPTERS.current.load()) return;
    if (c == kCategoryHighPerf && !g_HIGH_PERF_AIRCRAFT.current.load()) return;
    if (!lf_mayCreateAtAltitude(r)) return;
    r.ident.coupledCallsign1 = r.ident.callsign;
    r.ident.coupledCallsign2.clear();
    r.ident.coupledSearched = false;
    // The identity is moved out here, so the coupled callsigns had to be set before, and
    // afterwards only the id, sample and timestamp of the record may be used.
    FlightData data = makeFlightData(std::move(r.ident));
    data.id = static_cast<int>(r.id);
    data.turnStepBase = data.turnStep = lf_turnStepOf(data.category);
    data.maxClimbPerTick = lf_maxClimbPerTickOf(data.category);
    data.pushbackSpeed = lf_pushbackSpeedOf(data.category);
    gf_appendLive(LiveAircraft(r.sample, std::move(data), r.timestamp));
}

bool lf_mayCreateAtAltitude(const TrafficRecord& r) {
    const double a = r.sample.altitude;
    if (a >= 10000.0 || a <= 0.0) return true;
    const auto park = lf_parkAirport();
    // Without a park airport the reference is -1000, so every altitude between 0 and 10000 is more
    // than 120 away and passes. With an elevation of 1500, 1600 is refused and 1700 allowed.
    const double e = park ? park->elevationFt : -1000.0;
    return std::fabs(a - e) > 120.0;
}

int gf_countLivePresent() {
    int n = 0;
    for (const auto& a : g_liveAircraft) {
        if (a.simState == kPresent && a.motionPhase != kPhaseParked) ++n;
    }
    return n;
}

void gf_initTrafficContainers() {
    if (!g_trafficContainersReady) {
        g_liveAircraft.reserve(512);
        g_staticAircraft.reserve(256);
        g_stands.reserve(512);
        {
            std::lock_guard lock(g_simEventMutex);
            g_simEvents.reserve(256);
        }
        g_pendingLights.reserve(128);
        g_pendingCreateIds.reserve(64);
        g_ghostCallsigns.reserve(64);
        g_newLiveIds.reserve(64);
        g_liveryCache.reserve(1024);
        lf_reserveLiveIndexes(1024);
        {
            std::lock_guard lock(g_simConnectMutex);
            // Both position buffers are guarded by g_simConnectMutex, hence the lock even for
            // reserving.
            g_positionUpdates[0].reserve(512);
            g_positionUpdates[1].reserve(512);
        }
        lf_reserveParking();
        g_trafficContainersReady = true;
    }
    // Runs on every call, not just the first. The error_code forms report a failing file operation
    // through ec instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(g_callsignReportPath, ec)) std::filesystem::remove(g_callsignReportPath, ec);
}

void gf_resetTraffic() {
    g_trafficReader.setParkElevation(std::nullopt);
    g_liveCount = 0;
    g_parkedLiveCount = 0;
    g_parkedStaticCount = 0;
    gf_invalidateBand(Band::status);
    gf_invalidateBand(Band::parking);
    {
        std::lock_guard lock(g_simEventMutex);
        g_simEvents.clear();
    }
    g_pendingLights.clear();
    g_ghostCallsigns.clear();
    g_lastUserCheckPosition = LatLon{0.0, 0.0};
    g_liveryCache.clear();
    g_pendingCreateIds.clear();
    // Ids still waiting are discarded, so removals that must reach the simulator have to be handed
    // over with gf_moveRemoveQueueToSimConnect beforehand.
    g_removeQueue.clear();
    g_liveCreateQueue.clear();
    g_staticCreateQueue.clear();
    g_staticAircraft.clear();
    g_staticDropPending = false;
    {
        std::lock_guard lock(g_incomingMutex);
        g_incomingTraffic.clear();
    }
    g_liveAircraft.clear();
    // Must follow the clear: the index would otherwise still refer to aircraft that are gone.
    gf_reindexLive();
    g_stands.clear();
    g_noMatchFound.clear();
    g_newLiveIds.clear();
    if (g_lookupObjectId != 0 || !g_callsignLookupText.empty()) lf_clearLookup(std::string());
    std::error_code ec;
    if (std::filesystem::exists(g_callsignReportPath, ec)) std::filesystem::remove(g_callsignReportPath, ec);
    lf_resetParking();
    g_qnh = 1013;
}

}  // namespace skt
