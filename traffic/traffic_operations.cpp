#include "traffic/traffic_operations.h"

#include "simlink/command_queues.h"
#include "traffic/aircraft_objects.h"

namespace skt {

bool gf_staticAndLiveAircraft() { return !g_staticAircraft.empty() && !g_liveAircraft.empty(); }

void gf_removePresentLiveAircraft(const std::string& callsign) {
    for (auto& a : g_liveAircraft) {
        if (a.simState == kPresent && a.callsign == callsign) {
            gf_removeAircraft(a);
            return;
        }
    }
}

void gf_removeAllLiveAircraft() {
    // Every state: a candidate still waiting for admission, or one between
    // the two objects of a livery change, would otherwise be created after
    // the removals (while RealTraffic is away).
    for (auto& a : g_liveAircraft) gf_removeAircraft(a);
}

void gf_moveRemoveQueueToSimConnect() {
    while (!g_removeQueue.empty()) {
        lf_queueRemoveObject(g_removeQueue.front());
        g_removeQueue.pop_front();
    }
}

void gf_setNavLightsOfParked(bool on) {
    const std::int32_t value = on ? 1 : 0;
    for (const auto& object : g_staticAircraft) {
        if (object.simState == kPresent) gf_queueNavLights(object.objectId, value);
    }
    for (const auto& aircraft : g_liveAircraft) {
        if (aircraft.simState == kPresent && aircraft.motionPhase == kPhaseParked) {
            gf_queueNavLights(aircraft.objectId, value);
        }
    }
}

}  // namespace skt
