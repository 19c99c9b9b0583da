// The 42 controls of the controls band in the order they are created, with
// their places and the subclass procedures of the edit boxes, and the
// installation of the controls' handlers into the main window.
#include "shell/window_controls.h"

#include "common/display.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "shell/application.h"
#include "shell/control_commands.h"
#include "shell/edit_boxes.h"
#include "shell/main_window.h"

#include <variant>

namespace skt {

// Initialised at compile time, so it can be read before any other static object is constructed. It
// stays null until lf_createControls runs.
constinit std::atomic<platform::WindowHandle> g_controlParent{nullptr};

namespace {

struct CheckBoxSpec {
    CheckBoxParameter* box;
    // Distance from the left edge of the parent; the row is not part of the table.
    int x;
};
struct EditSpec {
    // Points to the common base, because the edit boxes belong to settings of different kinds,
    // text as well as numbers.
    ParameterControl* box;
    int x;
    int width;
    // Each edit box brings its own procedure, which lf_createControls passes on when it creates
    // the box.
    platform::ControlProcedure procedure;
};
struct ButtonSpec {
    ButtonParameter* button;
    int x;
    int width;
};
using ControlSpec = std::variant<CheckBoxSpec, EditSpec, ButtonSpec>;

// The ids and rows are the settings' own (settings/settings.cpp).
const ControlSpec kControls[] = {
    CheckBoxSpec{&g_MSFS_2020, 5},
    EditSpec{&g_ALL_INSTALL_PATH, 111, 1200, lf_installPathEditProc},  // clipped by the window's edge
    CheckBoxSpec{&g_SCAN_LIVERIES, 5},
    CheckBoxSpec{&g_LIG_AUTOMATIC, 217},
    EditSpec{&g_AI_PACKAGE_ORDER, 368, 24, lf_aiPackageOrderEditProc},
    CheckBoxSpec{&g_LIG_PRIORITIZE, 430},
    CheckBoxSpec{&g_SUPPRESS_STUB, 536},
    CheckBoxSpec{&g_LOG, 652},
    CheckBoxSpec{&g_ALWAYS_ON_TOP, 748},
    CheckBoxSpec{&g_SCAN_AIRPORTS, 5},
    CheckBoxSpec{&g_NAV_LIGHTS_WHILE_PARKED, 652},
    CheckBoxSpec{&g_LEARN_SOFT, 748},
    EditSpec{&g_MATCHING_DEPTH, 217, 24, lf_matchingDepthEditProc},
    CheckBoxSpec{&g_LIGHT_AIRCRAFT, 323},
    CheckBoxSpec{&g_HELICOPTERS, 430},
    CheckBoxSpec{&g_HIGH_PERF_AIRCRAFT, 536},
    CheckBoxSpec{&g_AEROWINX, 652},
    CheckBoxSpec{&g_GUID_CHANGES, 748},
    EditSpec{&g_LATERAL_RANGE, 217, 34, lf_lateralRangeEditProc},
    CheckBoxSpec{&g_AUTO_RANGE, 323},
    EditSpec{&g_AUTO_RANGE_ABOVE_HEIGHT, 455, 50, lf_autoRangeHeightEditProc},
    CheckBoxSpec{&g_CALLSIGN_OBJECTIDS, 748},
    CheckBoxSpec{&g_COLLISION_USER_GND, 217},
    CheckBoxSpec{&g_COLLISION_USER_AIR, 323},
    CheckBoxSpec{&g_COLLISION_LIVE_PARKED_GND, 430},
    EditSpec{&g_BLOCK_CALLSIGN, 217, 100, lf_blockCallsignEditProc},
    ButtonSpec{&g_Unblock, 323, 70},
    EditSpec{&g_CALLSIGN_2_OBJECTID, 460, 95, lf_callsignToObjectIdEditProc},
    EditSpec{&g_CUSTOM_MAX_PARK, 353, 34, lf_customMaxParkEditProc},
    EditSpec{&g_MAX_LIVE, 601, 34, lf_maxLiveEditProc},
    EditSpec{&g_DESTINATION, 217, 50, lf_destinationEditProc},
    EditSpec{&g_AIRPORT_RANGE, 353, 34, lf_airportRangeEditProc},
    EditSpec{&g_AIRPORT_HEIGHT, 566, 50, lf_airportHeightEditProc},
    CheckBoxSpec{&g_STRAIGHT_PBS_ONLY, 652},
    CheckBoxSpec{&g_PARK_FAKE, 5},
    CheckBoxSpec{&g_WEEK, 71},
    CheckBoxSpec{&g_PARK_SOFT, 151},
    EditSpec{&g_parking_percentage, 323, 34, lf_parkingPercentageEditProc},
    CheckBoxSpec{&g_INITIAL_LOAD_ONLY, 430},
    EditSpec{&g_MAX_FIT_FL, 566, 24, lf_maxFitEditProc},
    ButtonSpec{&g_Re_read, 758, 90},
    ButtonSpec{&g_Flush_static, 758, 90},
};
// Adding or removing an entry stops the build until this number is changed too.
static_assert(std::size(kControls) == 42);

}  // namespace

// Before the controls are created there is no stored parent, and the main window's handle is the
// answer.
platform::WindowHandle lf_controlParent() {
    const auto parent = g_controlParent.load();
    return parent != nullptr ? parent : platform::mainWindowHandle();
}

void lf_createControls(platform::WindowHandle parent) {
    // Stored ahead of the loop, so that lf_controlParent already gives this window while the
    // controls are being created.
    g_controlParent = parent;
    // Walks the table from top to bottom, so its order is the creation order. get_if gives null
    // for a type the entry does not hold, so exactly one branch runs for each entry.
    for (const ControlSpec& spec : kControls) {
        if (const auto* c = std::get_if<CheckBoxSpec>(&spec)) {
            c->box->createControl(parent, nullptr, c->x);
        } else if (const auto* e = std::get_if<EditSpec>(&spec)) {
            e->box->createEditControl(parent, nullptr, e->x, e->width, platform::windowProcedureFor(e->procedure));
        } else if (const auto* b = std::get_if<ButtonSpec>(&spec)) {
            b->button->createControl(parent, nullptr, b->x, b->width);
        }
    }
    gf_invalidateBand(Band::controls);
}

// Creates nothing itself: it only hands over the functions for creating the controls, their
// commands and their labels, so it must run before the main window needs them.
void gf_installWindowControls() {
    // The window handle is fetched at each command and not captured here, so the installation does
    // not depend on the window existing yet.
    gf_setControlHandlers(lf_createControls, [](std::uintptr_t wParam) {
        lf_onCommand(platform::mainWindowHandle(), wParam);
    });
    gf_setLabelPainter(lf_paintLabels);
}

}  // namespace skt
