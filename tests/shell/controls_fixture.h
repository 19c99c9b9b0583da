#pragma once
// The 42 controls created on a hidden host, fresh settings in a private
// parameters.xml, recording fakes for the other subsystems' hooks and for
// the stop door, and helpers that click a box and type into an edit box
// through its subclass procedure, as the user would.
#include "airportdata/park_airport_state.h"
#include "airportdata/scan_log.h"
#include "common/display.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "platform/controls.h"
#include "parking/parking_state.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "shell/control_commands.h"
#include "shell/control_links.h"
#include "shell/main_loop.h"
#include "shell/start_up.h"
#include "shell/window_controls.h"
#include "tests/settings/settings_fixture.h"
#include "traffic/injection_radius.h"
#include "traffic/traffic_links.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skt::test {

// What the fakes of the other subsystems saw and what they answer.
struct LinkRecord {
    int liveryTablesEmptied = 0;
    int liveriesProcessedCleared = 0;
    int airportScanReset = 0;
    std::vector<std::pair<std::string, LatLon>> destinations;
    std::vector<bool> navLights;
    int maxLiveEnforced = 0;
    bool stopWasRequestedAtEmptying = false;
};

inline std::atomic<bool>* const kRequestFlags[] = {
    &g_blockRequested,       &g_lookupRequested,         &g_noMatchResetRequested, &g_parkingRenewalRequested,
    &g_recheckParkAirports,  &g_flushStaticRequested,    &g_navLightsRequested,    &g_enforceMaxLiveRequested,
    &g_destinationRequested,
};

class ControlsTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        lf_loadAllParameters();  // parameters.xml with every default
        host = platform::createControlHost();
        ASSERT_NE(host, nullptr);
#if !defined(_WIN32)
        platform::openHeadlessWindow();
#endif
        lf_createControls(host);
#if !defined(_WIN32)
        platform::takeInvalidations();
#endif
        installLinks();
        gf_setExitStarter([this](ExitReason reason, int delay) { stops.emplace_back(reason, delay); });
        resetFlags();
    }
    void TearDown() override {
        gf_setExitStarter(nullptr);
        gf_setControlLinks({});
        gf_setTrafficLinks({});
#if !defined(_WIN32)
        platform::closeHeadlessWindow();
#endif
        platform::destroyControlHost(host);
        for (auto* p : lf_allControls()) {
            p->hwnd = nullptr;
            p->savedWndProc = 0;
        }
        resetFlags();
        g_controlParent = nullptr;
        SettingsTest::TearDown();
    }

    static std::vector<ParameterControl*> lf_allControls() {
        const auto lists = gf_loadLists();
        std::vector<ParameterControl*> all(lists.checkBoxes.begin(), lists.checkBoxes.end());
        all.insert(all.end(), lists.integerEdits.begin(), lists.integerEdits.end());
        for (ParameterControl* p : std::initializer_list<ParameterControl*>{
                 &g_DESTINATION, &g_BLOCK_CALLSIGN, &g_parking_percentage, &g_MAX_FIT_FL, &g_ALL_INSTALL_PATH,
                 &g_CALLSIGN_2_OBJECTID, &g_Unblock, &g_Re_read, &g_Flush_static}) {
            all.push_back(p);
        }
        return all;
    }

    void resetFlags() {
        for (auto* flag : kRequestFlags) *flag = false;
        // The parking and airport-data state the controls read and raise.
        g_airportFileLoaded = false;
        g_staticParkingBusy = false;
        g_parkingParamsChanged = false;
        g_tbloAirportCount = 0;
        g_userMaxLive = 0;
        g_simulatorSwitchPending = false;
        g_startingUp = true;
        g_stopRequested = false;
        g_exitReason = 0;
        g_secondsCounter = 0;
        g_callsignLookupText.clear();
        g_nextRenewalMinutes = 0;
        gf_resetWindowLines();
    }

    void installLinks() {
        ControlLinks links;
        links.emptyLiveryTables = [this] {
            ++record.liveryTablesEmptied;
            record.stopWasRequestedAtEmptying = !stops.empty();
        };
        links.clearLiveriesProcessed = [this] { ++record.liveriesProcessedCleared; };
        links.resetAirportScanState = [this] { ++record.airportScanReset; };
        links.findAirport = [](const std::string& code) -> std::optional<LatLon> {
            if (code == "EDDF") return LatLon{50.0333, 8.5706};
            return std::nullopt;
        };
        links.setDestinationParkAirport = [this](const std::string& code, LatLon at) {
            record.destinations.emplace_back(code, at);
        };
        links.setNavLightsOfParked = [this](bool on) { record.navLights.push_back(on); };
        links.enforceMaxLive = [this] { ++record.maxLiveEnforced; };
        gf_setControlLinks(std::move(links));
    }

    // A click on the control (BN_CLICKED in the high word).
    bool click(const ParameterControl& control) { return lf_onCommand(host, control.controlId); }

    // The text put into the enabled box (as a paste would: a narrow Windows
    // box takes no more typed characters than it can show), then Enter.
    std::intptr_t type(const ParameterControl& control, const std::string& text) {
        platform::enableControl(control.hwnd, true);
        platform::setControlText(control.hwnd, gf_utf8ToWide(text));
        return platform::sendControlMessage(control.hwnd, platform::kCharMessage, platform::kEnterCharacter, 0);
    }

    static std::string shown(const ParameterControl& control) {
        return gf_wideToUtf8(platform::controlText(control.hwnd, 2047));
    }
    static std::string message() { return gf_windowLines().message; }
    static std::string errorLine() { return gf_windowLines().error; }
    // The value parameters.xml holds for the key; none when it has no element.
    std::optional<std::string> saved(const std::string& key) const {
        pugi::xml_document document;
        if (!gf_loadXmlFile(g_parametersPath, document)) return std::nullopt;
        const auto element = gf_findParameterElement(document, key);
        if (!element) return std::nullopt;
        return gf_attributeAsString(element, "value");
    }
    static std::vector<std::atomic<bool>*> raisedFlags() {
        std::vector<std::atomic<bool>*> raised;
        for (auto* flag : kRequestFlags) {
            if (flag->load()) raised.push_back(flag);
        }
        return raised;
    }
    // The headless window records invalidations; a real one only repaints.
    static bool controlsBandInvalidated() {
#if defined(_WIN32)
        return true;
#else
        for (const auto& i : platform::takeInvalidations()) {
            if (i.rect == gf_bandRect(Band::controls)) return true;
        }
        return false;
#endif
    }

    platform::WindowHandle host = nullptr;
    LinkRecord record;
    std::vector<std::pair<ExitReason, int>> stops;
};

}  // namespace skt::test
