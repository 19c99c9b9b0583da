// The clicks of the controls band: the toggle of each check box with its
// effect, the three push buttons, and the simulator switch.
#include "shell/control_commands.h"

#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/text_files.h"
#include "common/version.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "shell/control_links.h"
#include "shell/edit_boxes.h"
#include "shell/main_loop.h"
#include "shell/window_controls.h"
#include "traffic/injection_radius.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <system_error>

namespace skt {

constinit std::atomic<bool> g_simulatorSwitchPending{false};

namespace {

void lf_noteOrClear(bool show, const std::string& text) {
    if (show) {
        gf_showMessage(text, false);
    } else {
        gf_clearMessage();
    }
}

// A scan box switched: off clears the note; on while the program starts up
// restarts it to scan now (first forgetting what was done, when there is
// something to forget); on later waits for the next start.
void lf_scanSwitched(bool on, std::string_view what, std::string_view addedWhat, void (*forget)()) {
    if (!on) {
        gf_clearMessage();
    } else if (g_startingUp) {
        if (forget != nullptr) forget();
        gf_showMessage(fmt::format("Your {} will be scanned", what), true);
        gf_requestStop(ExitReason::RESTART_IPP, 2);
    } else {
        gf_showMessage(fmt::format("Your {} will be scanned at the next start of {}, recommended after you have "
                                   "add/removed {}",
                                   what, kProgramName, addedWhat),
                       false);
    }
}

// A setting switched on by another control: value, file and tick.
void lf_switchOn(CheckBoxParameter& box) {
    box.current = true;
    gf_saveBoolParameter(box);
    gf_showCheckBoxParameter(box);
}

void lf_simulatorSwitch(bool msfs2020) {
    // The stop first: nothing of the run's data is emptied while the run
    // still uses it. A second switch finds the stop under way and adds none.
    g_simulatorSwitchPending = true;
    gf_requestStop(ExitReason::RESTART_IPP, 3);
    // The cache belongs to the other simulator's liveries now. A failure to
    // delete it is logged; the switch goes on (the scan rewrites the cache).
    try {
        gf_removeFileIfExists(g_liveriesScannedPath);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Simulator switch: {}", e.what()));
    }
    lf_switchOn(g_SCAN_AIRPORTS);
    lf_switchOn(g_SCAN_LIVERIES);
    gf_showMessage(fmt::format("Switching Simulator to {}", msfs2020 ? "MSFS 2020" : "MSFS 2024"), true);
    g_ALL_INSTALL_PATH.set(std::string());
    gf_showStringParameter(g_ALL_INSTALL_PATH);
    if (!msfs2020) g_MYSIMADDON24_VERSION.setAndSave(std::string());
}

void lf_autoRangeSwitched(bool on) {
    lf_raiseParkingParamsChanged();
    platform::enableControl(g_LATERAL_RANGE.hwnd, !on);
    platform::enableControl(g_AUTO_RANGE_ABOVE_HEIGHT.hwnd, on);
    if (on) {
        g_manualRange = g_LATERAL_RANGE.current.load();
        gf_autoRange();
        return;
    }
    g_autoRangeNear = false;
    gf_setInjectionRange(g_manualRange.load());  // LATERAL_RANGE is not saved here
    gf_showIntParameter(g_LATERAL_RANGE);
    gf_clearMessage();
}

// The effect of a check box after its toggle, with the new value.
void lf_checkBoxEffect(const CheckBoxParameter& box, bool on) {
    if (&box == &g_NAV_LIGHTS_WHILE_PARKED) {
        g_navLightsRequested = true;  // the aircraft lists belong to the service thread
    } else if (&box == &g_AUTO_RANGE) {
        lf_autoRangeSwitched(on);
    } else if (&box == &g_MSFS_2020) {
        lf_simulatorSwitch(on);
    } else if (&box == &g_SCAN_LIVERIES) {
        lf_scanSwitched(on, "liveries", "AI aircraft models/liveries", lf_clearLiveriesProcessed);
    } else if (&box == &g_SCAN_AIRPORTS) {
        lf_scanSwitched(on, "airports", "airports", nullptr);
    } else if (&box == &g_LIG_AUTOMATIC) {
        lf_noteOrClear(!on, "The liveries defined by your lfolder parameters will be scanned");
        platform::enableControl(g_AI_PACKAGE_ORDER.hwnd, on);
    } else if (&box == &g_LIG_PRIORITIZE) {
        lf_noteOrClear(on, "Liveries in lower lfolders that are already available will be skipped");
    } else if (&box == &g_PARK_SOFT || &box == &g_PARK_FAKE || &box == &g_WEEK) {
        lf_announceNextCycle();
    } else if (&box == &g_INITIAL_LOAD_ONLY) {
        lf_noteOrClear(on, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes");
        gf_invalidateBand(Band::controls);
        if (lf_parkingFileLoaded()) lf_raiseParkingParamsChanged();
    } else if (&box == &g_COLLISION_LIVE_PARKED_GND) {
        lf_noteOrClear(!on, "Be aware, no collision avoidance with live aircraft vs parked static on the ground");
    } else if (&box == &g_COLLISION_USER_GND) {
        lf_noteOrClear(!on, "Be aware, no collision avoidance with user aircraft on the ground");
    } else if (&box == &g_COLLISION_USER_AIR) {
        lf_noteOrClear(!on, "Be aware, no collision avoidance with user aircraft in the air");
    } else if (&box == &g_SUPPRESS_STUB) {
        lf_noteOrClear(on, "Exclude FSLTL-liveries titles ending with _STUB from scan");
    } else if (&box == &g_ALWAYS_ON_TOP) {
        lf_noteOrClear(on, fmt::format("{}'s window will remain visible", kProgramName));
        platform::setMainWindowTopmost(on);
    } else if (&box == &g_AEROWINX) {
        lf_noteOrClear(on, fmt::format("Aerowinx mode is only for users of the Aerowinx flight simulator, "
                                       "start {} again to use it",
                                       kProgramName));
    } else if (&box == &g_LEARN_SOFT) {
        if (lf_parkingFileLoaded()) lf_raiseParkingParamsChanged();
    } else if (&box == &g_GUID_CHANGES) {
        lf_noteOrClear(!on, "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..");
    }
    // CALLSIGN_OBJECTIDS, LOG, LIGHT_AIRCRAFT, HELICOPTERS, HIGH_PERF_AIRCRAFT,
    // STRAIGHT_PBS_ONLY: the toggle only.
}

void lf_buttonAction(const ButtonParameter& button) {
    if (&button == &g_Unblock) {
        if (g_BLOCK_CALLSIGN.value().empty()) {
            gf_showMessage("Nothing to block or unblock...", false);
        } else {
            lf_unblockCallsign();
        }
    } else if (&button == &g_Re_read) {
        g_recheckParkAirports = true;
        platform::enableControl(g_Re_read.hwnd, false);
        platform::enableControl(g_DESTINATION.hwnd, false);
    } else if (&button == &g_Flush_static) {
        gf_showMessage("All static parked aircraft will be removed ...", false);
        g_flushStaticRequested = true;
        platform::enableControl(g_Flush_static.hwnd, false);
    }
}

}  // namespace

bool lf_onCommand(platform::WindowHandle parent, std::uintptr_t wParam) {
    g_controlParent = parent;
    const auto id = static_cast<std::uint16_t>(wParam & 0xFFFF);
    bool unknown = true;
    const auto lists = gf_loadLists();
    for (CheckBoxParameter* box : lists.checkBoxes) {
        if (lf_toggleCheckBoxParameter(parent, id, *box)) {
            unknown = false;
            lf_checkBoxEffect(*box, box->current.load());
            break;
        }
    }
    if (unknown) {
        for (ButtonParameter* button : {&g_Unblock, &g_Re_read, &g_Flush_static}) {
            if (button->controlId != id) continue;
            // The read-and-set step of the check boxes; a push button always reads as not ticked.
            const auto control = platform::childControl(parent, id);
            platform::setButtonChecked(control, !platform::isButtonChecked(control));
            unknown = false;
            lf_buttonAction(*button);
            break;
        }
    }
    gf_invalidateBand(Band::controls);
    return unknown;
}

void gf_resetControlsForRestart() {
    g_controlParent = nullptr;
    g_startingUp = true;
    g_navLightsRequested = false;
    g_enforceMaxLiveRequested = false;
    g_destinationRequested = false;  // the start-up applies the saved destination again
    if (g_simulatorSwitchPending.exchange(false)) {
        lf_emptyLiveryTables();
        lf_resetAirportScanState();
        lf_clearLiveriesProcessed();
    }
}

}  // namespace skt
