#include "shell/main_loop.h"

#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "platform/controls.h"
#include "platform/timer.h"
#include "settings/settings.h"
#include "shell/control_links.h"
#include "shell/edit_boxes.h"
#include "shell/run_services.h"
#include "shell/tick_times.h"

#include <chrono>
#include <string>

namespace skt {

constinit std::atomic<int> g_secondsCounter{0};
constinit std::atomic<bool> g_flightPaused{false};
constinit std::atomic<int> g_idleCountdown{100};

constinit std::atomic<bool> g_recheckParkAirports{false};
constinit std::atomic<bool> g_flushStaticRequested{false};
constinit std::atomic<bool> g_lookupRequested{false};
constinit std::atomic<bool> g_blockRequested{false};
constinit std::atomic<bool> g_noMatchResetRequested{false};
constinit std::atomic<bool> g_parkingRenewalRequested{false};
constinit std::atomic<bool> g_navLightsRequested{false};
constinit std::atomic<bool> g_enforceMaxLiveRequested{false};
constinit std::atomic<bool> g_destinationRequested{false};
constinit std::atomic<bool> g_parkingRenewalPhase{false};

namespace {

constexpr auto kCycle = std::chrono::milliseconds(10);
constexpr int kIdleCyclesPerSecond = 100;
constexpr unsigned kTimerResolutionMs = 1;

// The 15-second jobs; the 30-second job follows in its seconds.
void lf_every15Seconds(RunServices& services, int n) {
    services.copyUserPositionToReader();
    if (g_useRtTime) services.sendSimTime();
    if (services.reservedStandNamed()) services.removeStaticAtReservedStand();
    lf_serveRecheckRequest();
    if (g_parkingRenewalRequested) {
        if (!g_parkingRenewalPhase) {
            // First phase: lock the parking controls and collect the names of
            // the live traffic around the user for 15 seconds.
            g_parkingRenewalPhase = true;
            services.lockParkingControls();
            services.startLiveNameCollection();
        } else {
            g_parkingRenewalPhase = false;
            gf_clearWindowLines();
            if (services.parkAirportHasStands()) services.adjustParking();
            g_parkingRenewalRequested = false;
        }
    }
    if (g_trafficReaderState == kReaderQuiet || g_weatherReaderState == kReaderQuiet) {
        services.updateReaderLights();
    }
    if (n % 30 == 0) lf_every30Seconds();
}

// The jobs of the seconds that are not multiples of 15.
void lf_otherSeconds(RunServices& services, int n) {
    if (n % 16 == 0 && !g_parkingRenewalPhase) services.staticParkingStep(false);
    if (n % 59 == 0) services.updateReaderLights();
    if (n % 61 == 0 && services.staticAndLiveAircraft()) services.removeStaticTwinsOfLive();
    if (g_CALLSIGN_OBJECTIDS.current && g_MSFS_2020.current && n % 62 == 0) services.writeCallsignReport();
}

void lf_runLoop(RunServices& services, RunClock& clock) {
    services.staticParkingStep(true);
    services.updateReaderLights();
    g_secondsCounter = 0;
    auto deadline = clock.now() + kCycle;
    g_nowWeekSlot = gf_weekSlotNow();
    services.setAcceptTraffic(true);
    platform::enableControl(g_CALLSIGN_2_OBJECTID.hwnd, true);
    const platform::TimerResolution resolution(kTimerResolutionMs);
    while (lf_mainLoopCycle()) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
        if (remaining.count() > 0) clock.sleepUntil(deadline);
        // The second tick comes with the simulator's answer: the grid follows it.
        if (services.secondTickRaised()) deadline = clock.now();
        deadline += kCycle;
    }
}

}  // namespace

void mainLoop() {
    const auto services = gf_runServices();
    const auto clock = gf_runClock();
    if (!lf_enterMainLoop()) return;
    try {
        lf_runLoop(*services, *clock);
    } catch (...) {
        lf_reportException("mainLoop");
        // A user error ends the run without a stop: the records that the
        // readers still deliver must not pile up while the window waits.
        try {
            services->setAcceptTraffic(false);
        } catch (...) {
            lf_reportException("mainLoop");
        }
    }
    gf_writeTickTimes();
    lf_leaveMainLoop();
}

bool lf_mainLoopCycle() {
#ifdef SKT_TICK_TIMES
    // The cycles that ran a traffic tick, recorded at every return.
    struct Record {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point ticked;
        bool measured = false;
        ~Record() {
            if (measured) gf_recordTickTime(ticked - start, std::chrono::steady_clock::now() - start);
        }
    } record;
#endif
    // Tested in every cycle: a stop must end the loop while the simulation is
    // paused too, before the exit thread takes the aircraft down.
    if (gf_stopping()) return false;
    const auto services = gf_runServices();
    if (!services->simRunning()) {
        lf_idleCycle();
        return true;
    }
    services->trafficTick();
#ifdef SKT_TICK_TIMES
    record.ticked = std::chrono::steady_clock::now();
    record.measured = true;
#endif
    if (!services->takeSecondTick()) return true;
    lf_everySecond();
    if (gf_stopping()) return false;
    const int n = g_secondsCounter;
    if (n % 15 == 0) {
        lf_every15Seconds(*services, n);
    } else {
        lf_otherSeconds(*services, n);
    }
    return true;
}

void lf_everySecond() {
    const auto services = gf_runServices();
    if (g_flightPaused) {
        g_flightPaused = false;
        gf_log("{} Flight resumed", gf_utcClockText());
        services->setAcceptTraffic(true);
    }
    gf_ageMessageLine();
    services->updateCounts();
    g_nowWeekSlot = gf_weekSlotNow();
    ++g_secondsCounter;
    services->replacementCheck();
    if (g_lookupRequested) {
        services->lookUpCallsign();
        g_lookupRequested = false;
    }
    if (g_flushStaticRequested) {
        services->removeAllStatics();
        g_flushStaticRequested = false;
        if (!g_INITIAL_LOAD_ONLY.current) {
            // Only for this run: parameters.xml keeps the user's value.
            g_INITIAL_LOAD_ONLY.current = true;
            gf_showCheckBoxParameter(g_INITIAL_LOAD_ONLY);
        }
    }
    if (services->userOnGround()) {
        if (g_COLLISION_USER_GND.current) services->avoidUserCollisionGround();
    } else if (g_COLLISION_USER_AIR.current) {
        services->avoidUserCollisionAir();
    }
    if (g_COLLISION_LIVE_PARKED_GND.current && services->staticAndLiveAircraft()) services->liveVersusStaticCheck();
    if (g_blockRequested) {
        const std::string callsign = g_BLOCK_CALLSIGN.value();
        if (!callsign.empty()) services->removePresentLiveAircraft(callsign);
        g_blockRequested = false;
    }
    if (g_navLightsRequested.exchange(false)) lf_setNavLightsOfParked(g_NAV_LIGHTS_WHILE_PARKED.current);
    if (g_enforceMaxLiveRequested.exchange(false)) lf_enforceMaxLive();
    if (g_destinationRequested.exchange(false)) gf_handOverDestination();
}

void lf_idleCycle() {
    const auto services = gf_runServices();
    if (!g_flightPaused) {
        services->setAcceptTraffic(false);
        g_flightPaused = true;
        g_idleCountdown = kIdleCyclesPerSecond;
        services->clearPositionUpdates();
        gf_log("{} Flight not running", gf_utcClockText());
    }
    services->processSimEvents();
    if (--g_idleCountdown == 0) {
        lf_serveRecheckRequest();
        services->sendUserPosition();
        g_idleCountdown = kIdleCyclesPerSecond;
        services->updateCounts();
        g_nowWeekSlot = gf_weekSlotNow();
    }
}

void lf_every30Seconds() {
    const auto services = gf_runServices();
    if (g_noMatchResetRequested) {
        services->clearNoMatchFound();
        g_noMatchResetRequested = false;
    }
    if (g_AUTO_RANGE.current) services->adjustInjectionRadius();
    if (g_readerError) {
        gf_showError("1001: RT error");
        gf_requestStop(ExitReason::SYSTEM_ERROR, 0);
    }
    const int n = g_secondsCounter;
    if (n % 60 != 0) return;
    g_nextRenewalMinutes = 20 - ((n / 60) % 20);
    gf_invalidateBand(Band::controls);
    if (n % 1200 != 0) return;
    services->logNoMatchFound();
    if (services->airportFileLoaded() && !g_INITIAL_LOAD_ONLY.current && !g_parkingRenewalRequested) {
        g_parkingRenewalRequested = true;
    }
    if (n % 86400 == 0) {
        g_secondsCounter = 0;
        services->writeMatchingSummary();
        services->clearLiveryCache();
    }
}

void lf_serveRecheckRequest() {
    if (!g_recheckParkAirports) return;
    const auto services = gf_runServices();
    if (services->staticParkingBusy()) return;  // served when the calculation is done
    std::string text;
    if (services->recheckParkAirports(true, text)) gf_showMessage(text, true);
    platform::enableControl(g_Re_read.hwnd, true);
    platform::enableControl(g_DESTINATION.hwnd, true);
    g_recheckParkAirports = false;
}

}  // namespace skt
