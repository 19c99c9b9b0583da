// Turning the best remaining candidate into a static aircraft: one per
// creation slot, never on or beside a stand a live aircraft holds, named
// with a trailing "*" so it can be told from its live twin, dressed in a
// matched livery and queued for creation at its stand.
#include "parking/static_placement.h"

#include "common/log.h"
#include "liveries/livery_matching.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>

namespace skt {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kLastStaticSerial = 9999;

// The first live aircraft set onto or parked at the stand or one of its
// neighbours; null when none.
const LiveAircraft* lf_liveAtOrBeside(int standNumber, const ParkPosition* stand) {
    for (const auto& a : g_liveAircraft) {
        if (a.motionPhase != kPhaseArriving && a.motionPhase != kPhaseParked) continue;
        if (a.standNumber == 0) continue;
        if (a.standNumber == standNumber) return &a;
        if (stand != nullptr &&
            std::find(stand->neighbours.begin(), stand->neighbours.end(), a.standNumber) != stand->neighbours.end()) {
            return &a;
        }
    }
    return nullptr;
}

// The first static that holds the stand, present or still being created;
// null when none.
const AircraftObject* lf_staticAt(int standNumber) {
    for (const auto& s : g_staticAircraft) {
        if (s.standNumber == standNumber && lf_staticHoldsStand(s)) return &s;
    }
    return nullptr;
}

}  // namespace

std::string lf_staticNameOf(std::string_view callsign) {
    while (!callsign.empty() && callsign.back() == '_') callsign.remove_suffix(1);
    std::string name(callsign);
    if (!name.empty() && name.back() != '*') name += '*';
    return name;
}

std::string lf_staticName(const StaticCandidate& candidate, int serial) {
    if (!candidate.callsign.empty()) {
        std::string name = lf_staticNameOf(candidate.stays ? candidate.callsign : candidate.coupledCallsign);
        // A leaving static of a renewal can come without a coupled callsign;
        // it keeps the callsign it was made from rather than a bare "*".
        if (name.empty()) name = lf_staticNameOf(candidate.callsign);
        if (!name.empty()) return name;
    }
    return fmt::format("{}{}{}", candidate.airline, serial, "*");
}

int lf_nextStaticSerial() {
    ++g_staticSerial;
    if (g_staticSerial > kLastStaticSerial || g_staticSerial < 0) g_staticSerial = 0;
    return g_staticSerial;
}

void gf_placeNextStatic() {
    if (g_stands.empty() || g_staticCandidates.empty()) return;
    const StaticCandidate c = std::move(g_staticCandidates.back());
    g_staticCandidates.pop_back();

    const ParkPosition* stand = lf_standByNumber(c.standNumber);
    if (const LiveAircraft* live = lf_liveAtOrBeside(c.standNumber, stand)) {
        if (g_LOG.current.load()) {
            if (live->standNumber == c.standNumber) {
                gf_log("{:8}: no static parking for {}, live aircraft {} standing here", lf_standName(c.standNumber),
                       c.callsign, live->callsign);
            } else {
                gf_log("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                       lf_standName(c.standNumber), c.callsign, live->callsign, lf_standName(live->standNumber));
            }
        }
        return;
    }
    if (stand == nullptr) {
        gf_logMarked(fmt::format("stand with id {} not found", lf_standName(c.standNumber)));
        return;
    }
    if (const AircraftObject* other = lf_staticAt(c.standNumber)) {
        if (g_LOG.current.load()) {
            gf_log("{:8}: no static parking for {}, static aircraft {} standing here", lf_standName(c.standNumber),
                   c.callsign, other->callsign);
        }
        return;
    }

    const int serial = lf_nextStaticSerial();
    const std::string name = lf_staticName(c, serial);
    FlightIdent ident;
    ident.airline = c.airline;
    ident.model = c.model;
    ident.callsign = name;
    ident.coupledCallsign1 = c.callsign;
    ident.coupledCallsign2 = c.coupledCallsign;
    ident.registration = c.registration;
    FlightData data = makeFlightData(std::move(ident));
    data.id = serial;
    g_staticAircraft.push_back(initStaticAircraft(std::move(data), stand->number, stand->latitude, stand->longitude,
                                                  stand->heading, stand->cargo));
    AircraftObject& s = g_staticAircraft.back();
    if (!gf_matchStaticAircraft(s, stand->id, stand->cargo)) {
        g_staticAircraft.pop_back();
        return;
    }
    s.parkedSince = lf_targetSlot(g_nowWeekSlot.load(), c.fitOffset);
    s.simState = kCreating;

    CreateRequest request;
    request.initPosition.Latitude = stand->latitude;
    request.initPosition.Longitude = stand->longitude;
    request.initPosition.Altitude = 0;
    request.initPosition.Pitch = 0;
    request.initPosition.Bank = 0;
    request.initPosition.Heading = stand->heading * kDegreesPerRadian;
    request.initPosition.OnGround = 1;
    request.initPosition.Airspeed = 0;
    request.tailNumber = name;
    request.liveryTitle = std::string(s.liveryTitle);
    request.requestId = serial;
    g_staticCreateQueue.push_back(std::move(request));
}

void gf_dropStaticCandidatesAt(int standNumber) {
    std::erase_if(g_staticCandidates, [standNumber](const StaticCandidate& c) { return c.standNumber == standNumber; });
}

void gf_reserveStaticParking() {
    g_staticCandidates.reserve(256);
    g_liveStayers.reserve(256);
    g_keptStatics.reserve(256);
    g_staticRemovals.reserve(256);
}

}  // namespace skt
