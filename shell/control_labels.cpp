// The captions of the controls band. The boxes have no text of their own:
// every paint draws each caption at its x and its control's row, in a colour
// that follows the settings (yellow marks a value the user should notice,
// grey one that has no effect now).
#include "common/display.h"
#include "common/utilities.h"
#include "platform/controls.h"
#include "settings/settings.h"
#include "shell/control_links.h"
#include "shell/window_controls.h"

#include <fmt/format.h>

#include <string>

namespace skt {
namespace {

Colour lf_yellowWhen(bool on) { return on ? Colour::yellow : Colour::black; }

// Black while the box is enabled, grey while it is disabled.
bool lf_enabled(const ParameterControl& control) { return platform::isControlEnabled(control.hwnd); }

}  // namespace

void lf_paintLabels(DrawList& list) {
    const auto on = [](const CheckBoxParameter& box) { return box.current.load(); };
    const auto black = Colour::black;

    list.label(25, g_ALL_INSTALL_PATH.row, "Install path:", on(g_MSFS_2020));

    const int r147 = g_LIG_AUTOMATIC.row;
    list.text(25, r147, "Scan for liveries", lf_yellowWhen(on(g_SCAN_LIVERIES)));
    list.text(237, r147, "Automatic, selector:", black);
    list.text(450, g_LIG_PRIORITIZE.row, "Prioritize", black);
    list.text(556, g_SUPPRESS_STUB.row, "Stub", black);
    list.text(672, g_LOG.row, "Log", black);
    list.text(768, g_ALWAYS_ON_TOP.row, "Stay on top", lf_yellowWhen(on(g_ALWAYS_ON_TOP)));

    const int r175 = g_SCAN_AIRPORTS.row;
    list.text(25, r175, "Scan for addon airports", lf_yellowWhen(on(g_SCAN_AIRPORTS)));
    if (const int count = lf_tbloAirportCount(); count > 0) {
        list.text(217, r175, fmt::format("{} airport{} in {} folder", count, gf_plural(count), lf_tbloName()),
                  Colour::yellow);
    }
    list.text(672, g_NAV_LIGHTS_WHILE_PARKED.row, "Nav lights", black);
    list.text(768, g_LEARN_SOFT.row, "Learn Soft", black);

    const int r203 = g_MATCHING_DEPTH.row;
    list.text(5, r203, "Max aircraft matching depth", black);
    list.text(253, g_LIGHT_AIRCRAFT.row, "Optional:", black);
    list.label(343, g_LIGHT_AIRCRAFT.row, "Light aircraft", lf_enabled(g_LIGHT_AIRCRAFT));
    list.label(450, g_HELICOPTERS.row, "Helicopters", lf_enabled(g_HELICOPTERS));
    list.label(556, g_HIGH_PERF_AIRCRAFT.row, "FighterJets", lf_enabled(g_HIGH_PERF_AIRCRAFT));
    list.text(672, g_AEROWINX.row, "Aerowinx", lf_yellowWhen(on(g_AEROWINX)));
    list.text(768, g_GUID_CHANGES.row, "GUID changes", lf_yellowWhen(!on(g_GUID_CHANGES)));

    const int r231 = g_LATERAL_RANGE.row;
    list.text(5, r231, "Traffic injection", black);
    list.text(167, r231, "radius:", black);
    list.text(260, r231, "nm,  or", black);
    list.text(343, g_AUTO_RANGE.row, "auto range", black);
    list.label(430, g_AUTO_RANGE_ABOVE_HEIGHT.row, "ah:", on(g_AUTO_RANGE));
    list.label(510, g_AUTO_RANGE_ABOVE_HEIGHT.row, "ft", on(g_AUTO_RANGE));
    list.label(768, g_CALLSIGN_OBJECTIDS.row, "objectids", on(g_MSFS_2020));

    const int r287 = g_COLLISION_USER_GND.row;
    list.text(5, r287, "Collision avoidance", black);
    list.text(237, r287, "User ground", black);
    list.text(343, g_COLLISION_USER_AIR.row, "User air", black);
    list.text(450, g_COLLISION_LIVE_PARKED_GND.row, "Live X parked", black);

    const int r259 = g_BLOCK_CALLSIGN.row;
    list.text(5, r259, "Callsigns", black);
    list.text(172, r259, "block:", black);
    list.text(430, g_CALLSIGN_2_OBJECTID.row, "oid:", black);
    if (const std::string lookup = g_callsignLookupText.get();
        !lookup.empty() && !g_CALLSIGN_2_OBJECTID.value().empty()) {
        list.text(561, g_CALLSIGN_2_OBJECTID.row, lookup, black);
    }

    const int r315 = g_CUSTOM_MAX_PARK.row;
    const bool busy = lf_staticParkingBusy();
    list.text(5, r315, fmt::format("Airport parking{}", busy ? " active" : ""), busy ? Colour::yellow : black);
    const auto greyAtDefault = [](const IntParameter& p) {
        return p.current.load() == p.defaultValue ? Colour::grey : Colour::yellow;
    };
    list.text(217, r315, "generic max park:", greyAtDefault(g_CUSTOM_MAX_PARK));
    list.text(536, g_MAX_LIVE.row, "max live:", greyAtDefault(g_MAX_LIVE));

    const int r343 = g_AIRPORT_RANGE.row;
    list.text(139, g_DESTINATION.row, "destination:", black);
    list.text(303, r343, "range:", black);
    list.text(393, r343, "nm", black);
    const int minutes = g_nextRenewalMinutes.load();
    if (lf_parkingFileLoaded() && !busy && !on(g_INITIAL_LOAD_ONLY) && minutes > 0 && minutes < 20) {
        list.text(5, r343, fmt::format("(next in {} min)", minutes), black);
    }
    list.text(440, g_AIRPORT_HEIGHT.row, "height above gnd:", black);
    list.text(621, g_AIRPORT_HEIGHT.row, "ft", black);
    list.label(672, g_STRAIGHT_PBS_ONLY.row, "Straight push backs only", on(g_STRAIGHT_PBS_ONLY));

    const int r371 = g_PARK_FAKE.row;
    list.text(25, r371, "Fake", black);
    list.text(91, g_WEEK.row, "Week", black);
    list.text(171, g_PARK_SOFT.row, "Soft", black);
    list.text(264, g_parking_percentage.row, "wanted: ", black);
    list.text(363, g_parking_percentage.row, "%", black);
    list.text(450, g_INITIAL_LOAD_ONLY.row, "ILO", lf_yellowWhen(on(g_INITIAL_LOAD_ONLY)));
    list.text(506, g_MAX_FIT_FL.row, "Max fit:", black);
}

}  // namespace skt
