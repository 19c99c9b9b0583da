#include "traffic/callsign_report.h"

#include "common/atomic_file.h"
#include "common/display.h"
#include "common/message_lines.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace skt {

std::uint32_t g_lookupObjectId = 0;
std::filesystem::path g_callsignReportPath = g_callsign2ObjectIdPath;

void lf_clearLookup(const std::string& newCallsign) {
    g_lookupObjectId = 0;
    g_callsignLookupText.clear();
    gf_invalidateBand(Band::controls);
    if (!g_CALLSIGN_2_OBJECTID.value().empty() || !newCallsign.empty()) {
        g_CALLSIGN_2_OBJECTID.set(newCallsign);
        gf_showStringParameter(g_CALLSIGN_2_OBJECTID);
    }
}

void gf_lookUpCallsign() {
    const std::string typed = g_CALLSIGN_2_OBJECTID.value();
    for (const auto& a : g_liveAircraft) {
        if (a.simState != kPresent || a.callsign != typed) continue;
        g_lookupObjectId = a.objectId;
        g_callsignLookupText.set(fmt::format("= {}", a.objectId));
        gf_invalidateBand(Band::controls);
        return;
    }
    g_callsignLookupText.clear();
    gf_invalidateBand(Band::controls);
    gf_showMessage(fmt::format("callsign \"{}\" is unknown", typed), true);
}

std::string lf_callsignLine(const LiveAircraft& a) {
    const std::string stand = a.motionPhase == kPhaseParked ? fmt::format("Parked at {}", lf_standName(a.standNumber))
                                                            : std::string();
    return fmt::format("{} {:9} {} {}: {} {}", a.onGround ? "Gnd" : "Air", a.callsign, a.airline, a.model,
                       a.objectId, stand);
}

bool gf_writeCallsign2ObjectId() {
    std::vector<std::string> lines;
    for (const auto& a : g_liveAircraft) {
        if (a.simState == kPresent) lines.push_back(lf_callsignLine(a));
    }
    std::sort(lines.begin(), lines.end());
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return gf_writeFileAtomically(g_callsignReportPath, bytes);
}

}  // namespace skt
