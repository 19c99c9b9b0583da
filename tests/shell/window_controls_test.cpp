/*
 * Checks the window's controls from their creation through clicks to the captions painted around
 * them. A click goes through the command handler, and its effects are then read from the parameter
 * in memory, the control itself, the saved value, the message line and the flags left for other
 * code to act on. Requested stops are collected in a list, so a test can see the reason and delay
 * of a restart and go on. The last test paints the captions into a draw list and looks up their
 * place and colour there.
 */
#include "shell/window_controls.h"

#include "common/report.h"
#include "parking/static_calculation.h"
#include "shell/control_commands.h"
#include "simlink/user_aircraft.h"
#include "tests/shell/controls_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace skt {
namespace {

using test::ControlsTest;
using Kind = platform::PaintOp::Kind;

class WindowControlsTest : public ControlsTest {};

TEST_F(WindowControlsTest, ControlsComeUpAsTheirSettingsSay) {
    int checkBoxes = 0, edits = 0, buttons = 0;
    for (ParameterControl* control : lf_allControls()) {
        // Has no window, so it is left out before the checks on the handle and is not part of the
        // counts below.
        if (control == &g_MAX_FIT) {
            EXPECT_EQ(control->hwnd, nullptr);  // an id without a control
            continue;
        }
        ASSERT_NE(control->hwnd, nullptr) << control->controlId;
        // The lookup by id under the host must give the same handle, so commands that carry the id
        // reach the right parameter.
        EXPECT_EQ(platform::childControl(host, control->controlId), control->hwnd);
        // The type decides the state at start-up: check boxes can be used at once, while push
        // buttons and edit boxes stay locked until something enables them.
        if (auto* box = dynamic_cast<CheckBoxParameter*>(control)) {
            ++checkBoxes;
            EXPECT_TRUE(platform::isControlEnabled(box->hwnd)) << box->name;
            EXPECT_EQ(platform::isButtonChecked(box->hwnd), box->current.load()) << box->name;
        } else if (dynamic_cast<ButtonParameter*>(control)) {
            ++buttons;
            EXPECT_FALSE(platform::isControlEnabled(control->hwnd));
        } else {
            ++edits;
            EXPECT_FALSE(platform::isControlEnabled(control->hwnd)) << control->controlId;
            // Subclassed with a procedure of its own; the replaced one is kept.
            EXPECT_NE(control->savedWndProc, 0);
            EXPECT_NE(platform::controlProcedure(control->hwnd), control->savedWndProc);
        }
    }
    // 25 + 14 + 3 = 42 controls with a window. Adding or removing one means changing its count
    // here.
    EXPECT_EQ(checkBoxes, 25);
    EXPECT_EQ(edits, 14);
    EXPECT_EQ(buttons, 3);
    // Two edit boxes are compared to show that they do not share one procedure.
    EXPECT_NE(platform::controlProcedure(g_MAX_LIVE.hwnd), platform::controlProcedure(g_LATERAL_RANGE.hwnd));
    EXPECT_EQ(g_controlParent.load(), host);
}

TEST_F(WindowControlsTest, TheNineParkingControlsAreLockedTogether) {
    // The group mixes edit boxes, check boxes and push buttons, so it cannot be found by type; a
    // control added to the lock has to be added here as well.
    const ParameterControl* const parking[] = {&g_parking_percentage, &g_CUSTOM_MAX_PARK, &g_MAX_FIT_FL,
                                               &g_INITIAL_LOAD_ONLY,  &g_PARK_FAKE,       &g_PARK_SOFT,
                                               &g_WEEK,               &g_Flush_static,    &g_Re_read};
    gf_enableParkingControls(true);
    for (const auto* control : parking) EXPECT_TRUE(platform::isControlEnabled(control->hwnd)) << control->controlId;
    gf_enableParkingControls(false);
    for (const auto* control : parking) EXPECT_FALSE(platform::isControlEnabled(control->hwnd)) << control->controlId;
    // The others are left as they were.
    EXPECT_TRUE(platform::isControlEnabled(g_HELICOPTERS.hwnd));
    EXPECT_FALSE(platform::isControlEnabled(g_MAX_LIVE.hwnd));
    EXPECT_FALSE(platform::isControlEnabled(g_Unblock.hwnd));
}

TEST_F(WindowControlsTest, EveryCommandRepaintsTheControlsBand) {
    constexpr std::uintptr_t kEditChange = 0x0300;  // EN_CHANGE of a box being typed into
    // The command word carries the notification code in its upper 16 bits and the control's id in
    // the lower ones: 0x0300 << 16 is 0x03000000, and the id is added to that. The result is true
    // here and for the id 1, but false for the clicks below.
    EXPECT_TRUE(lf_onCommand(host, (kEditChange << 16) | g_LATERAL_RANGE.controlId));
    EXPECT_TRUE(controlsBandInvalidated());
    EXPECT_TRUE(lf_onCommand(host, 1));
    EXPECT_TRUE(controlsBandInvalidated());
    EXPECT_FALSE(click(g_LOG));
    EXPECT_TRUE(controlsBandInvalidated());
    EXPECT_FALSE(click(g_Re_read));
    EXPECT_TRUE(controlsBandInvalidated());
}

// Each check box: the toggle saved at once, then its message.
TEST_F(WindowControlsTest, CheckBoxesToggleSaveAndNote) {
    // During start-up, switching a scan box on asks for a restart. With the flag down the whole
    // table can be clicked without a stop, as the last check of the test confirms.
    g_startingUp = false;
    struct Case {
        CheckBoxParameter* box;
        std::string message;  // after the click from the default value ("before": left alone)
    };
    // The message depends on the direction of the first click. COLLISION_LIVE_PARKED_GND starts
    // off, so the click turns it on and clears the line; COLLISION_USER_GND starts on, so the
    // click turns it off and brings its warning.
    const Case cases[] = {
        {&g_LOG, "before"},  // the toggle only
        {&g_CALLSIGN_OBJECTIDS, "before"},  // the toggle only
        {&g_LIGHT_AIRCRAFT, "before"},  // the toggle only
        {&g_STRAIGHT_PBS_ONLY, "before"},  // the toggle only
        {&g_LIG_AUTOMATIC, "The liveries defined by your lfolder parameters will be scanned"},
        {&g_LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped"},
        {&g_INITIAL_LOAD_ONLY, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes"},
        {&g_COLLISION_LIVE_PARKED_GND, ""},
        {&g_COLLISION_USER_GND, "Be aware, no collision avoidance with user aircraft on the ground"},
        {&g_COLLISION_USER_AIR, "Be aware, no collision avoidance with user aircraft in the air"},
        {&g_SUPPRESS_STUB, ""},
        {&g_ALWAYS_ON_TOP, "Skytender's window will remain visible"},
        {&g_GUID_CHANGES, "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
        {&g_SCAN_AIRPORTS, ""},
        {&g_SCAN_LIVERIES, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->name);
        // A known text to start from: if it is still there after the click, the box left the line
        // alone, while "" means the box cleared it.
        gf_showMessage("before", false);
        // Read from the box instead of being listed in the table, so the checks hold for either
        // default.
        const bool was = c.box->current.load();
        EXPECT_FALSE(click(*c.box));
        EXPECT_EQ(c.box->current.load(), !was);
        EXPECT_EQ(platform::isButtonChecked(c.box->hwnd), !was);
        EXPECT_EQ(saved(c.box->name), was ? "false" : "true");
        EXPECT_EQ(message(), c.message);
        // And back: the note goes or comes.
        click(*c.box);
        EXPECT_EQ(saved(c.box->name), was ? "true" : "false");
    }
#if !defined(_WIN32)
    // The topmost state can be asked for only on the headless platform. Both clicks in the table
    // cancelled out, so the window must not be on top yet.
    EXPECT_NE(platform::headlessTopmost(), 1);
    click(g_ALWAYS_ON_TOP);
    EXPECT_EQ(platform::headlessTopmost(), 1);
    click(g_ALWAYS_ON_TOP);
#endif
    click(g_COLLISION_LIVE_PARKED_GND);  // now on
    // Off again, and this is the direction that warns; the table only saw the empty line from
    // switching it on.
    click(g_COLLISION_LIVE_PARKED_GND);
    EXPECT_EQ(message(), "Be aware, no collision avoidance with live aircraft vs parked static on the ground");
    EXPECT_TRUE(stops.empty());
}

TEST_F(WindowControlsTest, CheckBoxEffects) {
    // LIG_AUTOMATIC decides whether the package order can be typed.
    click(g_LIG_AUTOMATIC);
    // The order box follows the opposite of the automatic setting: with the scan automatic it is
    // locked, and without it the order can be typed.
    EXPECT_FALSE(platform::isControlEnabled(g_AI_PACKAGE_ORDER.hwnd));
    click(g_LIG_AUTOMATIC);
    EXPECT_TRUE(platform::isControlEnabled(g_AI_PACKAGE_ORDER.hwnd));

    // Parking boxes: parameters changed and a renewal only with a park-airport file.
    click(g_PARK_SOFT);
    // Three parking boxes are clicked while no airport file is loaded, and neither flag may rise.
    click(g_LEARN_SOFT);
    click(g_INITIAL_LOAD_ONLY);
    EXPECT_FALSE(g_parkingParamsChanged);
    EXPECT_FALSE(g_parkingRenewalRequested);
    g_airportFileLoaded = true;
    click(g_INITIAL_LOAD_ONLY);  // off again
    // Reads the flag and lowers it in one step, so the next click has to raise it again by itself.
    EXPECT_TRUE(g_parkingParamsChanged.exchange(false));
    click(g_WEEK);
    EXPECT_TRUE(g_parkingParamsChanged.exchange(false));
    EXPECT_EQ(message(), "Skytender will respond in 15 seconds ...");
    click(g_LEARN_SOFT);
    EXPECT_TRUE(g_parkingParamsChanged);
    EXPECT_TRUE(g_parkingRenewalRequested);

    // Nav lights: the parked aircraft belong to the service thread.
    click(g_NAV_LIGHTS_WHILE_PARKED);
    // The click itself does not touch the aircraft. It only leaves a request, which lf_everySecond
    // then carries out.
    EXPECT_TRUE(record.navLights.empty());
    EXPECT_TRUE(g_navLightsRequested);
    lf_everySecond();
    EXPECT_EQ(record.navLights, std::vector<bool>{false});
    // A second tick must add nothing, since the first one used up the request.
    lf_everySecond();
    EXPECT_EQ(record.navLights.size(), 1u);

    // The scan boxes during start-up restart at once, later they wait for the next start.
    click(g_SCAN_LIVERIES);  // default on: now off
    // Start-up is still under way here, so switching the box off just clears the line, while
    // switching it on asks for a restart after 2 seconds.
    EXPECT_EQ(message(), "");
    click(g_SCAN_LIVERIES);
    EXPECT_EQ(message(), "Your liveries will be scanned");
    EXPECT_TRUE(logHas("Your liveries will be scanned"));
    EXPECT_EQ(record.liveriesProcessedCleared, 1);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(ExitReason::RESTART_IPP, 2));
    // Lowered by hand because the request was only recorded. While a stop is under way a further
    // one is not added, so with the flag still up the later count of 1 would prove nothing.
    g_stopRequested = false;
    g_startingUp = false;
    // After start-up the same two clicks, off and on, only leave a note for the next start.
    click(g_SCAN_AIRPORTS);
    click(g_SCAN_AIRPORTS);
    EXPECT_EQ(message(), "Your airports will be scanned at the next start of Skytender, recommended after you have "
                         "add/removed airports");
    EXPECT_EQ(stops.size(), 1u);

    click(g_AEROWINX);
    EXPECT_NE(message().find("Aerowinx flight simulator"), std::string::npos);
    EXPECT_NE(message().find("Skytender"), std::string::npos);
}

TEST_F(WindowControlsTest, PushButtons) {
    // With no callsign blocked the button explains itself and raises no request.
    EXPECT_FALSE(click(g_Unblock));
    EXPECT_EQ(message(), "Nothing to block or unblock...");
    EXPECT_FALSE(g_blockRequested);
    g_BLOCK_CALLSIGN.set("KLM12");
    // Push buttons start disabled, so each is enabled by hand first; otherwise the check that the
    // click locks it again would pass without the click doing anything.
    platform::enableControl(g_Unblock.hwnd, true);
    click(g_Unblock);
    EXPECT_EQ(message(), "no more blocking of live aircraft \"KLM12\"");
    EXPECT_TRUE(g_blockRequested);
    EXPECT_FALSE(platform::isControlEnabled(g_Unblock.hwnd));
    EXPECT_EQ(saved("BLOCK_CALLSIGN"), "");

    platform::enableControl(g_Re_read.hwnd, true);
    platform::enableControl(g_DESTINATION.hwnd, true);
    click(g_Re_read);
    EXPECT_TRUE(g_recheckParkAirports);
    EXPECT_FALSE(platform::isControlEnabled(g_Re_read.hwnd));
    // A re-read locks the destination box together with its own button.
    EXPECT_FALSE(platform::isControlEnabled(g_DESTINATION.hwnd));

    platform::enableControl(g_Flush_static.hwnd, true);
    click(g_Flush_static);
    EXPECT_EQ(message(), "All static parked aircraft will be removed ...");
    // As with the other two buttons, the click only leaves a flag; the removal is not done in the
    // handler.
    EXPECT_TRUE(g_flushStaticRequested);
    EXPECT_FALSE(platform::isControlEnabled(g_Flush_static.hwnd));
}

TEST_F(WindowControlsTest, AutoRangeOffBringsBackTheRememberedRadius) {
    g_userOnGround = true;  // the automatic radius is 10 nm
    // Setting and box are both switched off without a click, so the first click below is the one
    // that turns the automatic range on.
    g_AUTO_RANGE.current = false;
    platform::setButtonChecked(g_AUTO_RANGE.hwnd, false);
    g_LATERAL_RANGE.set(25);
    g_LATERAL_RANGE.save();

    click(g_AUTO_RANGE);
    // The typed 25 has to be remembered before the automatic 10 takes its place, or there would be
    // nothing to bring back.
    EXPECT_EQ(g_manualRange.load(), 25);
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 10);
    EXPECT_EQ(shown(g_LATERAL_RANGE), "10");
    EXPECT_TRUE(g_autoRangeNear);
    // The two boxes are locked in turn: with the automatic range on, the height can be typed and
    // the range cannot, and with it off it is the other way round.
    EXPECT_FALSE(platform::isControlEnabled(g_LATERAL_RANGE.hwnd));
    EXPECT_TRUE(platform::isControlEnabled(g_AUTO_RANGE_ABOVE_HEIGHT.hwnd));
    EXPECT_TRUE(g_parkingParamsChanged.exchange(false));

    gf_showMessage("before", false);
    click(g_AUTO_RANGE);
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 25);
    EXPECT_EQ(shown(g_LATERAL_RANGE), "25");
    EXPECT_EQ(g_injectionRadiusNm.load(), 25.0);
    // One nautical mile is 1852 m, so 25 nm gives 46300 m. Both radii must change together.
    EXPECT_EQ(g_injectionRadiusM.load(), 25.0 * 1852);
    EXPECT_FALSE(g_autoRangeNear);
    EXPECT_TRUE(platform::isControlEnabled(g_LATERAL_RANGE.hwnd));
    EXPECT_FALSE(platform::isControlEnabled(g_AUTO_RANGE_ABOVE_HEIGHT.hwnd));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(saved("LATERAL_RANGE"), "25");  // the automatic values were never saved
    EXPECT_TRUE(g_parkingParamsChanged);
    g_userOnGround = false;
}

// The switch asks for its restart first; the run's livery and airport data
// are emptied only by the restart's reset, and two quick switches give one restart.
TEST_F(WindowControlsTest, SimulatorSwitch) {
    // The scanned-liveries file and the output folder are reached by relative paths, so the test
    // works inside its own folder and goes back at the end.
    const auto saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::filesystem::create_directories("output");
    test::writeBytes(g_liveriesScannedPath, "<liveries/>");
    // Both boxes are off and saved as off, so the "true" found in the file after the click can
    // only come from the switch.
    g_SCAN_LIVERIES.current = false;
    g_SCAN_AIRPORTS.current = false;
    gf_saveBoolParameter(g_SCAN_LIVERIES);
    gf_saveBoolParameter(g_SCAN_AIRPORTS);
    g_ALL_INSTALL_PATH.set("C:\\MSFS\\Packages");
    g_MYSIMADDON24_VERSION.setAndSave("1.2.3");

    click(g_MSFS_2020);  // on by default: now MSFS 2024
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(ExitReason::RESTART_IPP, 3));
    // Still 0: the run that is ending may go on using its tables until the restart's reset empties
    // them.
    EXPECT_EQ(record.liveryTablesEmptied, 0);
    EXPECT_EQ(record.airportScanReset, 0);
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
    EXPECT_EQ(saved("MSFS_2020"), "false");
    EXPECT_EQ(saved("SCAN_AIRPORTS"), "true");
    EXPECT_EQ(saved("SCAN_LIVERIES"), "true");
    EXPECT_TRUE(platform::isButtonChecked(g_SCAN_LIVERIES.hwnd));
    EXPECT_TRUE(platform::isButtonChecked(g_SCAN_AIRPORTS.hwnd));
    EXPECT_EQ(message(), "Switching Simulator to MSFS 2024");
    EXPECT_TRUE(logHas("Switching Simulator to MSFS 2024"));
    EXPECT_EQ(shown(g_ALL_INSTALL_PATH), "");
    EXPECT_EQ(saved("MYSIMADDON24_VERSION"), "");

    // Filled again so that the click back to MSFS 2020 can be seen to leave it alone.
    g_MYSIMADDON24_VERSION.setAndSave("1.2.3");
    click(g_MSFS_2020);  // back, while the stop is under way
    // No second stop is added: the restart already under way serves both switches, while setting
    // and message still follow the last click.
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_EQ(saved("MSFS_2020"), "true");
    EXPECT_EQ(message(), "Switching Simulator to MSFS 2020");
    EXPECT_EQ(saved("MYSIMADDON24_VERSION"), "1.2.3");  // emptied only for 2024

    g_startingUp = false;
    g_navLightsRequested = true;
    gf_resetControlsForRestart();
    // Two switches were made but the tables are emptied once, and this happens while the stop flag
    // is still up, as the next check shows.
    EXPECT_EQ(record.liveryTablesEmptied, 1);
    EXPECT_TRUE(record.stopWasRequestedAtEmptying);
    EXPECT_EQ(record.airportScanReset, 1);
    EXPECT_EQ(record.liveriesProcessedCleared, 1);
    EXPECT_TRUE(g_startingUp);
    EXPECT_FALSE(g_navLightsRequested);
    // The reset drops the parent window and sets the start-up flag, so the next run begins like a
    // first one.
    EXPECT_EQ(g_controlParent.load(), nullptr);
    // The first reset used up the pending switch, so a second one must leave the count at 1.
    gf_resetControlsForRestart();  // a restart without a switch empties nothing
    EXPECT_EQ(record.liveryTablesEmptied, 1);
    std::filesystem::current_path(saved_cwd);
}

// ---- Captions ----------------------------------------------------------------------

std::optional<DrawOp> lf_caption(const DrawList& list, std::string_view text) {
    // Gives a copy of the first text whose wording matches exactly, spaces included: "wanted: " is
    // found only with its trailing space. No match gives nullopt, which the caller takes as "not
    // drawn".
    for (const auto& op : list.ops()) {
        if (op.kind == Kind::text && op.text == text) return op;
    }
    return std::nullopt;
}

TEST_F(WindowControlsTest, CaptionColoursFollowTheSettings) {
    struct Expect {
        const char* text;
        int x, y;
        std::optional<Colour> colour;  // none: not drawn
    };
    const auto check = [](const std::vector<Expect>& expects) {
        // A new list for each check, so a caption from an earlier paint cannot be found by
        // mistake.
        DrawList list;
        lf_paintLabels(list);
        for (const Expect& e : expects) {
            SCOPED_TRACE(e.text);
            const auto op = lf_caption(list, e.text);
            // Beyond this line either both values are present or neither is, so a missing caption
            // is skipped below and the colour can be read without a further test. On a mismatch
            // the ASSERT leaves the lambda only, and the test goes on.
            ASSERT_EQ(op.has_value(), e.colour.has_value());
            if (!op) continue;
            EXPECT_EQ(op->rect.left, e.x);
            EXPECT_EQ(op->rect.top, e.y);
            EXPECT_EQ(op->colour, *e.colour);
        }
    };
    // The defaults.
    check({{"Install path:", 25, 119, Colour::black},
           {"Scan for liveries", 25, 147, Colour::yellow},
           {"Stay on top", 768, 147, Colour::black},
           {"GUID changes", 768, 203, Colour::black},
           {"Light aircraft", 343, 203, Colour::black},
           {"ah:", 430, 231, Colour::black},
           {"objectids", 768, 231, Colour::black},
           {"nm,  or", 260, 231, Colour::black},
           {"Airport parking", 5, 315, Colour::black},
           {"generic max park:", 217, 315, Colour::grey},
           {"max live:", 536, 315, Colour::grey},
           {"Straight push backs only", 672, 315, Colour::grey},
           {"wanted: ", 264, 371, Colour::black},
           {"1 airport in TBLO folder", 217, 175, std::nullopt},
           {"(next in 12 min)", 5, 343, std::nullopt},
           {"BAW12: 1234", 561, 259, std::nullopt}});

    // The settings are changed directly and not by clicks, as the painting reads them anew each
    // time.
    g_MSFS_2020.current = false;
    g_GUID_CHANGES.current = false;
    g_AUTO_RANGE.current = false;
    g_MAX_LIVE.set(25);
    g_CUSTOM_MAX_PARK.set(0);
    // This caption turns grey because its box is disabled, not because of the box's value.
    platform::enableControl(g_LIGHT_AIRCRAFT.hwnd, false);
    // One airport gives the singular text; the count of 3 further down gives "airports".
    g_tbloAirportCount = 1;
    g_staticParkingBusy = true;
    g_airportFileLoaded = true;
    g_nextRenewalMinutes = 12;
    // A lookup result alone is not drawn. It appears only after a callsign has been entered, which
    // the next round does.
    g_callsignLookupText.set("BAW12: 1234");
    check({{"Install path:", 25, 119, Colour::grey},
           {"GUID changes", 768, 203, Colour::yellow},
           {"Light aircraft", 343, 203, Colour::grey},
           {"ah:", 430, 231, Colour::grey},
           {"objectids", 768, 231, Colour::grey},
           {"Airport parking active", 5, 315, Colour::yellow},
           {"generic max park:", 217, 315, Colour::yellow},
           {"max live:", 536, 315, Colour::yellow},
           {"1 airport in TBLO folder", 217, 175, Colour::yellow},
           {"(next in 12 min)", 5, 343, std::nullopt},  // not while parking is busy
           {"BAW12: 1234", 561, 259, std::nullopt}});   // no callsign asked for

    // With parking idle again, the heading loses "active" and its yellow, and the minutes to the
    // next renewal appear.
    g_staticParkingBusy = false;
    g_tbloAirportCount = 3;
    g_CALLSIGN_2_OBJECTID.set("BAW12");
    check({{"3 airports in TBLO folder", 217, 175, Colour::yellow},
           {"Airport parking", 5, 315, Colour::black},
           {"(next in 12 min)", 5, 343, Colour::black},
           {"BAW12: 1234", 561, 259, Colour::black}});
    // Initial load only means no renewals, so the time to the next one disappears although the 12
    // minutes are still set.
    g_INITIAL_LOAD_ONLY.current = true;
    check({{"(next in 12 min)", 5, 343, std::nullopt}, {"ILO", 450, 371, Colour::yellow}});
}

}  // namespace
}  // namespace skt
