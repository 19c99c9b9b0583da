#include "shell/final_exit.h"

#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/time.h"
#include "common/utilities.h"
#include "common/version.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/main_loop.h"
#include "shell/run_services.h"
#include "traffic/injection_radius.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace skt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One exit sequence at a time; a second one waits here for the first.
std::mutex g_exitSequenceMutex;

std::mutex g_limitsMutex;
ExitLimits g_limits;

ExitLimits lf_limits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

// Exit threads started and not yet ended.
struct ExitThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};
ExitThreads& lf_exitThreads() {
    static ExitThreads* threads = new ExitThreads;  // outlives a thread still ending
    return *threads;
}

bool lf_isRestart(ExitReason reason) { return reason == ExitReason::RESTART || reason == ExitReason::RESTART_IPP; }

// The run state back to what a new run expects, in groups.
void lf_resetRunState(StopServices& services, ExitReason reason) {
    gf_clearWindowLines();
    services.resetReaderState();
    if (reason != ExitReason::RESTART_IPP) {
        // A restart the simulator caused does not scan again.
        g_SCAN_LIVERIES.current = false;
        gf_saveBoolParameter(g_SCAN_LIVERIES);
        g_SCAN_AIRPORTS.current = false;
        gf_saveBoolParameter(g_SCAN_AIRPORTS);
    }
    g_readerError = false;
    g_userClosed = false;
    // The reason goes back before the flag: a stop that comes after the flag
    // was lowered stores its own reason, which must survive.
    g_exitReason = static_cast<int>(ExitReason::NOT_YET_SET);
    g_stopRequested = false;  // from here a new stop may come: it cuts the countdown short
    g_flightPaused = false;
    g_useRtTime = false;
    g_parkingRenewalRequested = false;
    g_blockRequested = false;
    g_lookupRequested = false;
    g_parkingRenewalPhase = false;
    g_secondsCounter = 0;
    services.resetControlFlags();
    services.resetUserAircraft();
    gf_storeInjectionRadius(g_LATERAL_RANGE.set(g_LATERAL_RANGE.current));
    services.resetSimConnectLink();
    services.resetTraffic();
    gf_resetWindowLines();
    gf_resetDisplayFields();
}

void lf_post(StopServices& services, platform::AppMessage message) {
    if (services.mainWindowExists()) services.postAppMessage(message);
}

// Steps of the exit sequence; false when a newer stop took over during the
// restart countdown, which then owns the flags and the window.
bool lf_exitSequence(StopServices& services, RunClock& clock, int restartDelay, std::uint64_t serial) {
    const ExitLimits limits = lf_limits();
    const auto reason = static_cast<ExitReason>(g_exitReason.load());
    gf_log("Exiting: {}", gf_exitReasonName(reason));
    if (reason == ExitReason::RESTART) {
        // Logged apart: an error line holds the message back.
        const std::string text = "Prepare for a restart ...";
        gf_logString(text);
        gf_showMessage(text, false);
    }

    services.stopReaders();
    clock.sleepFor(milliseconds(500));

    // The aircraft belong to the main loop while it runs.
    if (!gf_closeMainLoop(limits.mainLoop)) {
        // A cycle still busy with the RealTraffic link: closing the link
        // ends any wait on it (each wait holds the link for 100 ms at most).
        services.closeRealTrafficServer();
        if (!gf_closeMainLoop(limits.mainLoop)) gf_logMarked("The main loop is still running at the stop");
    }

    services.removeAllLiveAircraft();
    services.removeAllStatics();
    services.moveRemoveQueueToSimConnect();
    clock.sleepFor(seconds(1));
    services.closeRealTrafficServer();
    if (reason == ExitReason::SYSTEM_ERROR) {
        clock.sleepFor(seconds(5));
    } else if (reason == ExitReason::USER_CLOSED_SIM) {
        gf_log("User closed {}", kProgramName);
        g_userClosed = true;
    }
    services.stopSimConnectThread();

    // Nothing of the run may still run when its state is reset: the service
    // thread (start-up, runner or loop) and the SimConnect thread, whose
    // connection handle the reset clears.
    bool threadsEnded = gf_joinServiceThread(limits.serviceThread);
    if (!threadsEnded) gf_logMarked("The service thread has not ended: no restart");
    if (!services.joinSimConnectThread(limits.simConnectThread)) {
        gf_logMarked("The SimConnect thread has not ended: no restart");
        threadsEnded = false;
    }

    services.clearLiveryCache();
    services.removeFlightPlanFolder();
    const bool restart = lf_isRestart(reason) && threadsEnded;
    g_restartPending = restart;
    if (!restart) {
        g_DESTINATION.set(std::string());
        g_DESTINATION.save();
        g_BLOCK_CALLSIGN.set(std::string());
        g_BLOCK_CALLSIGN.save();
        services.writeMatchingSummary();
        services.logNoMatchFound();
    }
    if (services.parkAirportSet()) services.leaveParkAirport();

    if (restart) {
        lf_resetRunState(services, reason);  // lowers g_stopRequested, reason NOT_YET_SET
        lf_restartCountdown(restartDelay);
        if (gf_stopSerial() != serial) return false;
        // The flag is not cleared again: the reset lowered it, and a stop
        // that comes after the check above keeps it raised, so that
        // gf_startServiceRun refuses this WM_APP+1 and that stop ends alone.
        lf_post(services, platform::AppMessage::startService);
        return true;
    }
    services.clearGhostCallsigns();
    g_stopRequested = false;
    lf_post(services, platform::AppMessage::finalExit);
    return true;
}

// A step failed: the stop must still end, or neither a restart nor a new stop
// could ever come. The program ends.
void lf_endFailedStop(StopServices& services, std::uint64_t serial) noexcept {
    try {
        if (gf_stopSerial() != serial) return;
        services.stopSimConnectThread();
        g_restartPending = false;
        g_stopRequested = false;
        lf_post(services, platform::AppMessage::finalExit);
    } catch (...) {
        g_stopRequested = false;
        gf_logMarked("FinalExit could not post its end");
    }
}

}  // namespace

void gf_setExitLimits(ExitLimits limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

void FinalExit(int restartDelay) {
    std::lock_guard sequence(g_exitSequenceMutex);
    const std::uint64_t serial = gf_stopSerial();
    const auto services = gf_stopServices();
    const auto clock = gf_runClock();
    try {
        lf_exitSequence(*services, *clock, restartDelay, serial);
    } catch (...) {
        lf_reportException("FinalExit");
        lf_endFailedStop(*services, serial);
    }
}

void lf_restartCountdown(int seconds) {
    if (seconds <= 0) return;
    const auto clock = gf_runClock();
    gf_log("Restarting after {} seconds\n\n\n\n\n", seconds);
    for (int i = 0; i < seconds; ++i) {
        if (gf_stopping()) return;
        const int left = seconds - i;
        gf_showMessage(fmt::format("Restarting after {} second{}", left, gf_plural(left)), false);
        clock->sleepFor(std::chrono::seconds(1));
    }
}

void gf_installStopDoor() {
    gf_setExitStarter([](ExitReason, int delaySeconds) {
        auto& threads = lf_exitThreads();
        {
            std::lock_guard lock(threads.mutex);
            ++threads.running;
        }
        try {
            std::thread([delaySeconds] {
                FinalExit(delaySeconds);
                auto& record = lf_exitThreads();
                {
                    std::lock_guard lock(record.mutex);
                    --record.running;
                }
                record.ended.notify_all();
            }).detach();
        } catch (const std::system_error& e) {
            {
                std::lock_guard lock(threads.mutex);
                --threads.running;
            }
            threads.ended.notify_all();
            // Without its thread the stop would stay under way for good.
            gf_logMarked(fmt::format("Exit thread not started: {}", e.what()));
            g_stopRequested = false;
        }
    });
}

bool gf_waitForExitThreads(std::chrono::milliseconds limit) {
    auto& threads = lf_exitThreads();
    std::unique_lock lock(threads.mutex);
    return threads.ended.wait_for(lock, limit, [&threads] { return threads.running == 0; });
}

}  // namespace skt
