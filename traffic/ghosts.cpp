#include "traffic/ghosts.h"

#include "common/log.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <string>

namespace skt {

std::string_view lf_withoutLast(std::string_view callsign) {
    return callsign.empty() ? callsign : callsign.substr(0, callsign.size() - 1);
}

void lf_removeGhost(std::string_view callsign) {
    if (callsign.empty()) return;
    for (auto& a : g_liveAircraft) {
        if (a.simState == kRemoving || a.callsign.size() != callsign.size() + 1 || a.callsign.back() != '_' ||
            std::string_view(a.callsign).substr(0, callsign.size()) != callsign) {
            continue;
        }
        if (g_LOG.current.load()) {
            if (a.motionPhase == kPhaseParked) {
                gf_log("{:8}: {:8} is a ghost and will be removed, continue with {}", lf_standName(a.standNumber),
                       a.callsign, callsign);
            } else {
                gf_log("          {:8} is a ghost and will be removed, continue with {}", a.callsign, callsign);
            }
        }
        g_ghostCallsigns.push_back(a.callsign);
        gf_removeAircraft(a);
        return;
    }
}

bool lf_hasGhostTwin(std::string_view callsign) {
    if (callsign.empty() || callsign.back() != '_') return false;
    const std::string_view twin = lf_withoutLast(callsign);
    for (const auto& a : g_liveAircraft) {
        if (a.simState != kRemoving && a.callsign == twin) return true;
    }
    return false;
}

}  // namespace skt
