/*
 * Takes one run on the calling thread from preparation to the main loop: traffic lists and
 * SimConnect queues first, then the SimConnect thread, the wait for a simulator with a valid user
 * position, the RealTraffic link, the weather and traffic readers, and finally mainLoop. The waits
 * poll shared atomics and g_userPosition, sleep on the run clock and give up once gf_stopping is
 * true. A standard exception on the way is shown to the user and turned into a stop request.
 */
#include "shell/service_runner.h"

#include "common/display.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "settings/settings.h"
#include "shell/main_loop.h"
#include "shell/program_services.h"
#include "shell/run_services.h"
#include "shell/startup_hooks.h"
#include "simlink/command_queues.h"
#include "simlink/simconnect_library.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"
#include "traffic/realtraffic_link.h"
#include "traffic/udp_readers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>

namespace skt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kSimulatorStep{100};
constexpr milliseconds kPositionStep{500};
constexpr milliseconds kTrafficStep{100};
constexpr int kTrafficWaits = 150;  // 15 s

// Read only when lf_body starts the readers, so a change made later counts from the next start.
std::atomic<std::uint16_t> g_weatherPort{kWeatherPort};
std::atomic<std::uint16_t> g_trafficPort{kTrafficPort};

// A missing library entry gives -1, a failing HRESULT, and so takes the same log and error count
// as a refused request. The caller is not told and goes on to its position wait either way.
void lf_requestOnGroundAnswers() {
    std::lock_guard lock(g_simConnectMutex);
    using namespace simconnect;
    const HRESULT hr = g_sc.RequestDataOnSimObject
                           ? g_sc.RequestDataOnSimObject(g_hSimConnect.load(), REQ_USER_ON_GROUND, DEF_USER_ON_GROUND,
                                                         SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND, 0, 0, 0,
                                                         0)
                           : -1;
    if (!succeeded(hr)) {
        gf_logMarked("SimConnect request ac gnd/air fails");
        gf_countRequestError();
    }
}

// Needs both the valid flag and a position that passes the range check; the lock keeps latitude
// and longitude from the same answer.
bool lf_userPositionKnown() {
    if (!g_userDataValid.load()) return false;
    std::lock_guard lock(g_userDataMutex);
    return gf_isValidPosition(LatLon{g_userPosition.latitude, g_userPosition.longitude});
}

// An early return undoes nothing here: threads and links already started are left for the stop to
// end.
void lf_body(RunServices& services, RunClock& clock) {
    g_rtLinkUp = false;
    gf_invalidateBand(Band::status);
    g_simConnected = false;
    gf_invalidateBand(Band::status);

    services.initTrafficContainers();
    if (const auto hooks = gf_startUpHooks(); hooks.gf_reserveMatchTables) hooks.gf_reserveMatchTables();
    gf_reserveSimConnectQueues();
    gf_startSimConnectThread();

    if (!lf_waitForSimulator()) return;

    // Without a server to open, because RealTraffic is not on this PC or AEROWINX is on, the link
    // counts as up at once.
    const bool server = g_rtOnThisPc.load() && !g_AEROWINX.current.load();
    if (server) {
        gf_openRealTrafficServer(g_PORT_NUMBER.value());
    } else {
        g_rtLinkUp = true;
        gf_invalidateBand(Band::status);
    }
    if (gf_stopping()) return;

    g_rtLightOff = false;
    gf_invalidateBand(Band::status);
    if (g_AEROWINX.current) {
        g_useRtTime = false;
    } else {
        gf_connectRealTraffic();
        if (g_useRtTime) services.sendSimTime();
    }
    if (gf_stopping()) return;

    services.setAcceptTraffic(false);  // the main loop opens the gate
    // The readers own their threads and end through their stop flags.
    g_qnhReader.start(g_weatherPort.load());
    clock.sleepFor(seconds(2));
    g_trafficReader.start(g_trafficPort.load());
    services.sendUserPosition();
    services.copyUserPositionToReader();

    if (g_readerError) {
        gf_showError("Reader error");
        gf_requestStop(ExitReason::SYSTEM_ERROR, 0);
    }

    // A stop ends this wait too: the main loop would only end at once.
    int waits = 0;
    // Truncation makes any time below 1 count as no traffic yet: 0.4 keeps waiting, 1.0 ends the
    // wait. After 150 waits the run goes on without traffic.
    while (std::trunc(g_lastTrafficTime.load()) == 0.0 && waits < kTrafficWaits && !gf_stopping()) {
        clock.sleepFor(kTrafficStep);
        ++waits;
    }
    // Tested again because the loop has three ways to end, and only the timeout deserves the line.
    if (std::trunc(g_lastTrafficTime.load()) == 0.0 && !gf_stopping()) gf_logString("No traffic in this region?");

    g_nowWeekSlot = gf_weekSlotNow();
    mainLoop();
}

}  // namespace

void gf_setReaderPorts(std::uint16_t weather, std::uint16_t traffic) {
    g_weatherPort = weather;
    g_trafficPort = traffic;
}

// Returns false when a stop ends the wait. A simulator already running skips the first loop, and a
// position already known skips the second, so the stop is tested once more at the end.
bool lf_waitForSimulator() {
    const auto services = gf_runServices();
    const auto clock = gf_runClock();
    while (!services->simRunning()) {
        clock->sleepFor(kSimulatorStep);
        if (gf_stopping()) return false;
    }
    // From now on the answers raise the second tick, which paces the main loop.
    lf_requestOnGroundAnswers();
    while (!lf_userPositionKnown()) {
        // Requested before the lock is taken, so g_userDataMutex is held only for the copy.
        const UserAircraftData answer = gf_requestUserAircraft();
        {
            std::lock_guard lock(g_userDataMutex);
            g_userPosition = answer;
        }
        clock->sleepFor(kPositionStep);
        if (gf_stopping()) return false;
    }
    gf_requestUserTitleAndModel();
    return !gf_stopping();
}

void gf_runService() {
    // These shared pointers keep the services and the clock alive for the whole run, even if
    // others are installed meanwhile; lf_body gets plain references.
    const auto services = gf_runServices();
    const auto clock = gf_runClock();
    try {
        lf_body(*services, *clock);
    } catch (const std::exception& e) {
        gf_showMessage(e.what(), true);
        // The link is closed and shown as down before the stop is requested, and only when a
        // client was connected.
        if (g_rtClientConnected) {
            services->closeRealTrafficServer();
            g_rtLinkUp = false;
            gf_invalidateBand(Band::status);
        }
        gf_requestStop(ExitReason::SYSTEM_ERROR, 0);
    }
}

}  // namespace skt
