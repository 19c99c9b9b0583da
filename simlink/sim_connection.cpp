#include "simlink/sim_connection.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "platform/timer.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"
#include "simlink/sim_results.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace skt {

using namespace simconnect;

std::atomic<HANDLE> g_hSimConnect{nullptr};
std::atomic<bool> g_simRunning{false};
std::atomic<float> g_frameRate{0.0f};
int g_frameCount = 0;
std::atomic<int> g_requestErrorCount{0};
std::atomic<bool> g_simConnectFailed{false};
std::atomic<int> g_deadDispatchLimit{10000};

namespace {

// What a handler raised inside the dispatch procedure. It is not thrown
// through SimConnect.dll's frames (a library of another compiler); SimClient
// rethrows it once SimConnect_CallDispatch has returned, and the messages of
// the same call that follow it are not handled.
std::exception_ptr g_dispatchFailure;
// The simulator sent QUIT: the connection is gone.
bool g_quitReceived = false;

bool lf_failed(HRESULT hr) { return !succeeded(hr); }

void lf_sleepUnlessStopping(std::chrono::milliseconds total, const std::stop_token& token) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (std::chrono::steady_clock::now() < end && !gf_stopping() && !token.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The close: the data definitions cleared, the system events unsubscribed,
// the handle closed. The stop request is the caller's.
void lf_releaseAndClose() {
    g_simConnected = false;
    gf_invalidateBand(Band::status);
    const HANDLE h = g_hSimConnect.load();
    if (h == nullptr) return;
    for (const DWORD def : {DEF_USER_TITLE, DEF_USER_MODEL, DEF_USER_ON_GROUND, DEF_AI_POSITION, DEF_USER_AIRCRAFT,
                            DEF_AI_CONTROLS, DEF_NEARBY_AIRCRAFT, DEF_STATIC_CG, DEF_LIGHT_ON_STATES}) {
        g_sc.ClearDataDefinition(h, def);
    }
    for (DWORD event = EVT_SIM; event <= EVT_FLIGHT_LOADED; ++event) g_sc.UnsubscribeFromSystemEvent(h, event);
    {
        // Other threads make their calls under the lock; none may use the
        // handle while it is closed.
        std::lock_guard lock(g_simConnectMutex);
        if (lf_failed(g_sc.Close(h))) gf_logMarked("SimConnect close failed!");
        g_hSimConnect = nullptr;
    }
}

// The dispatch loop of an open connection; returns when the token is
// triggered or the connection is lost (false).
bool lf_dispatchUntilStopped(const std::stop_token& token) {
    int failedInARow = 0;
    while (!token.stop_requested()) {
        const HANDLE h = g_hSimConnect.load();
        if (h == nullptr) return false;
        const HRESULT hr = g_sc.CallDispatch(h, &lf_dispatch, nullptr);
        if (g_dispatchFailure) std::rethrow_exception(std::exchange(g_dispatchFailure, nullptr));
        if (g_quitReceived) return false;
        lf_sendHandedOverRequests();
        failedInARow = lf_failed(hr) ? failedInARow + 1 : 0;
        if (failedInARow >= g_deadDispatchLimit.load()) return false;
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    }
    return true;
}

// How long the close waits at least for the frames that send its removals.
constexpr std::chrono::milliseconds kCloseRemovalLimit{1000};

// Whether a creation is still on its way: a request not yet sent, or one
// sent whose object is not matched yet.
bool lf_creationsOnTheirWay() {
    {
        std::lock_guard lock(g_simConnectMutex);
        if (!g_aiCreations.empty()) return true;
    }
    return !g_pendingCallsigns.empty();
}

bool lf_removalsQueued() {
    std::lock_guard lock(g_simConnectMutex);
    return !g_aiRemovals.empty();
}

// The close of a run that is stopped: creations still on their way are
// waited for a little (asking for the objects in range, which the stopped
// traffic tick no longer does) and removed when they come, then every
// object made by this program that nobody asked to remove is removed, and
// the frames that send those removals are waited for.
void lf_removeOwnObjectsAtClose() {
    if (gf_usableSimConnect() == nullptr) return;
    using std::chrono::milliseconds;
    auto end = std::chrono::steady_clock::now() + milliseconds(g_closeSweepLimitMs.load());
    g_closingSweep = true;
    auto dispatchUntil = [&end](const std::function<bool()>& done) {
        auto nextRange = std::chrono::steady_clock::time_point{};
        while (!done() && std::chrono::steady_clock::now() < end) {
            const HANDLE h = gf_usableSimConnect();
            if (h == nullptr) return;
            if (std::chrono::steady_clock::now() >= nextRange) {
                gf_requestAircraftInRange();
                nextRange = std::chrono::steady_clock::now() + milliseconds(200);
            }
            g_sc.CallDispatch(h, &lf_dispatch, nullptr);
            if (g_dispatchFailure || g_quitReceived) return;
            std::this_thread::sleep_for(milliseconds(1));
        }
    };
    try {
        dispatchUntil([] { return !lf_creationsOnTheirWay(); });
        if (lf_queueRemovalOfOwnObjects() != 0 || lf_removalsQueued()) {
            // The removals have a wait of their own: a creation never
            // confirmed may have used all of the first one, and the objects
            // the simulator did confirm must still go.
            end = std::max(end, std::chrono::steady_clock::now() + kCloseRemovalLimit);
            dispatchUntil([] { return !lf_removalsQueued(); });
        }
    } catch (...) {
        // The close goes on: what could not be removed stays.
    }
    g_dispatchFailure = nullptr;
    g_closingSweep = false;
    lf_giveUpAllPendingCreations();
    if (!g_ownObjects.empty()) gf_logMarked(fmt::format("{} AI object(s) not removed at the close", g_ownObjects.size()));
}

std::string lf_keptNameCharacters(const char* name, std::size_t length) {
    std::string kept;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80 && (std::isalnum(c) || std::isspace(c))) kept.push_back(static_cast<char>(c));
    }
    return kept;
}

// A new flight or file in the simulator: the user's stand is kept and the
// program restarts.
void lf_restartForNewFlight(const char* line) {
    gf_logMarked(line);
    lf_saveUserStand();
    gf_requestStop(ExitReason::RESTART, 45);
}

}  // namespace

HANDLE gf_usableSimConnect() {
    if (g_simConnectFailed.load()) return nullptr;
    return g_hSimConnect.load();
}

void gf_reserveSimConnectQueues() {
    gf_reserveCommandQueues();
    gf_reserveSimResults();
    // A run never starts with the previous run's last user position, or its
    // first answer would count as a jump.
    gf_forgetLastUserPosition();
    g_simConnectFailed = false;
}

void gf_countRequestError() {
    const int count = ++g_requestErrorCount;
    if (count < 3) return;
    gf_showMessage(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    g_simConnectFailed = true;
    gf_requestStop(ExitReason::RESTART, 10);
}

void lf_setUpSimConnect() {
    const HANDLE h = g_hSimConnect.load();
    g_sc.SubscribeToSystemEvent(h, EVT_SIM, "Sim");
    g_sc.SubscribeToSystemEvent(h, EVT_OBJECT_ADDED, "ObjectAdded");
    g_sc.SubscribeToSystemEvent(h, EVT_OBJECT_REMOVED, "ObjectRemoved");
    g_sc.SubscribeToSystemEvent(h, EVT_FLIGHT_LOADED, "FlightLoaded");
    g_sc.SubscribeToSystemEvent(h, EVT_FRAME, "Frame");

    const auto add = [h](DWORD def, const char* name, const char* unit, SIMCONNECT_DATATYPE type) {
        g_sc.AddToDataDefinition(h, def, name, unit, type, 0.0f, SIMCONNECT_UNUSED);
    };
    constexpr auto F64 = SIMCONNECT_DATATYPE_FLOAT64;
    constexpr auto I64 = SIMCONNECT_DATATYPE_INT64;
    add(DEF_USER_TITLE, "TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV);
    add(DEF_USER_MODEL, "ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRING32);
    add(DEF_USER_ON_GROUND, "SIM ON GROUND", "Bool", I64);
    add(DEF_AI_POSITION, "Plane Latitude", "degree", F64);
    add(DEF_AI_POSITION, "Plane Longitude", "degree", F64);
    add(DEF_AI_POSITION, "Plane Pitch degrees", "radians", F64);
    add(DEF_AI_POSITION, "Plane Bank degrees", "radians", F64);
    add(DEF_AI_POSITION, "Plane Heading degrees true", "radians", F64);
    add(DEF_AI_POSITION, "Plane Altitude", "feet", F64);
    add(DEF_AI_POSITION, "Vertical Speed", "feet per second", F64);
    add(DEF_AI_POSITION, "Airspeed True", "knots", F64);
    add(DEF_USER_AIRCRAFT, "Plane Latitude", "degree", F64);
    add(DEF_USER_AIRCRAFT, "Plane Longitude", "degree", F64);
    add(DEF_USER_AIRCRAFT, "Plane Pitch degrees", "radians", F64);
    add(DEF_USER_AIRCRAFT, "Plane Bank degrees", "radians", F64);
    add(DEF_USER_AIRCRAFT, "Plane Heading degrees true", "radians", F64);
    add(DEF_USER_AIRCRAFT, "Plane Altitude", "feet", F64);
    add(DEF_USER_AIRCRAFT, "Plane Alt Above Ground", "feet", F64);
    add(DEF_USER_AIRCRAFT, "Ground Velocity", "knots", F64);
    add(DEF_USER_AIRCRAFT, "ZULU TIME", "Seconds", I64);
    add(DEF_USER_AIRCRAFT, "ZULU DAY OF YEAR", "Number", I64);
    add(DEF_USER_AIRCRAFT, "ZULU YEAR", "Number", I64);
    add(DEF_USER_AIRCRAFT, "LIGHT STATES", "Mask", I64);
    add(DEF_STATIC_CG, "Static CG to Ground", "feet", F64);
    add(DEF_STATIC_CG, "Static Pitch", "radians", F64);
    add(DEF_LIGHT_ON_STATES, "Light On States", "Mask", I64);
    add(DEF_NEARBY_AIRCRAFT, "Plane Alt Above Ground", "feet", F64);
    add(DEF_NEARBY_AIRCRAFT, "Ground Altitude", "feet", F64);
    add(DEF_NEARBY_AIRCRAFT, "SIM ON GROUND", "Bool", I64);
    add(DEF_NEARBY_AIRCRAFT, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32);

    const auto map = [h](DWORD event, const char* name) { g_sc.MapClientEventToSimEvent(h, event, name); };
    map(EVT_GEAR_SET, "GEAR_SET");
    map(EVT_ENGINE_AUTO_START, "ENGINE_AUTO_START");
    map(EVT_ENGINE_AUTO_SHUTDOWN, "ENGINE_AUTO_SHUTDOWN");
    map(EVT_THROTTLE_SET, "THROTTLE_SET");
    map(EVT_FLAPS_SET, "FLAPS_SET");
    map(EVT_SPOILERS_SET, "SPOILERS_SET");
    map(EVT_NAV_LIGHTS_SET, "NAV_LIGHTS_SET");
    map(EVT_BEACON_LIGHTS_SET, "BEACON_LIGHTS_SET");
    map(EVT_LANDING_LIGHTS_SET, "LANDING_LIGHTS_SET");
    map(EVT_TAXI_LIGHTS_SET, "TAXI_LIGHTS_SET");
    map(EVT_STROBES_SET, "STROBES_SET");
    map(EVT_LOGO_LIGHTS_SET, "LOGO_LIGHTS_SET");
    map(EVT_CABIN_LIGHTS_SET, "CABIN_LIGHTS_SET");
    map(EVT_ALL_LIGHTS_TOGGLE, "ALL_LIGHTS_TOGGLE");
    map(EVT_FREEZE_LATITUDE_LONGITUDE_SET, "FREEZE_LATITUDE_LONGITUDE_SET");
    map(EVT_FREEZE_ALTITUDE_SET, "FREEZE_ALTITUDE_SET");
    map(EVT_FREEZE_ATTITUDE_SET, "FREEZE_ATTITUDE_SET");

    add(DEF_AI_CONTROLS, "SPOILERS HANDLE POSITION", "percent", F64);
    add(DEF_AI_CONTROLS, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent", F64);
    add(DEF_AI_CONTROLS, "GENERAL ENG THROTTLE LEVER POSITION:2", "percent", F64);

    for (const DWORD event :
         {EVT_NAV_LIGHTS_SET, EVT_BEACON_LIGHTS_SET, EVT_LANDING_LIGHTS_SET, EVT_TAXI_LIGHTS_SET, EVT_STROBES_SET,
          EVT_LOGO_LIGHTS_SET, EVT_CABIN_LIGHTS_SET, EVT_ALL_LIGHTS_TOGGLE, EVT_FLAPS_SET, EVT_SPOILERS_SET,
          EVT_GEAR_SET, EVT_ENGINE_AUTO_SHUTDOWN, EVT_THROTTLE_SET, EVT_FREEZE_LATITUDE_LONGITUDE_SET,
          EVT_FREEZE_ALTITUDE_SET, EVT_FREEZE_ATTITUDE_SET}) {
        g_sc.AddClientEventToNotificationGroup(h, GROUP_AI_EVENTS, event, 1);
    }
    g_sc.SetNotificationGroupPriority(h, GROUP_AI_EVENTS, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void lf_onOpen(const SIMCONNECT_RECV_OPEN& answer) {
    const std::size_t length = strnlen(answer.szApplicationName, sizeof answer.szApplicationName);
    if (length == 0) {
        gf_logString("! Simulator name empty?");
        return;
    }
    g_simConnected = true;
    gf_invalidateBand(Band::status);
    const std::string name = lf_keptNameCharacters(answer.szApplicationName, length);
    const bool msfs2020 = g_MSFS_2020.current.load();
    std::string text;
    if (name == "KittyHawk") {
        if (!msfs2020) {
            throw UserErrorException(
                71, fmt::format("MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of {}",
                                kSimConnectClientName));
        }
        text = "MSFS 2020";
    } else if (name == "SunRise") {
        if (msfs2020) {
            throw UserErrorException(
                71, fmt::format("MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of {}",
                                kSimConnectClientName));
        }
        text = "MSFS 2024";
    } else {
        throw UserErrorException(77, fmt::format("\"{}\" not being MSFS 2020 or MSFS 2024 connects ... ? ", name));
    }
    if (msfs2020) {
        text = fmt::format("{} ({}.{}.{}.{})", text, answer.dwApplicationVersionMajor, answer.dwApplicationVersionMinor,
                           answer.dwApplicationBuildMajor, answer.dwApplicationBuildMinor);
    }
    gf_logString(text + " connected ");
    g_simulatorText.set(text);
    gf_invalidateBand(Band::status);
    gf_clearMessage();
}

void lf_onException(const SIMCONNECT_RECV_EXCEPTION& answer) {
    switch (answer.dwException) {
        case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID:
            if (!gf_userPositionUnknown()) gf_logMarked("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
            break;
        case SIMCONNECT_EXCEPTION_VERSION_MISMATCH:
            throw UserErrorException(95, fmt::format("Simconnect Version Mismatch, dwindex: {} ", answer.dwIndex));
        case SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS:
            gf_showMessage("SimConnect: too many objects (max 1000)", true);
            break;
        case SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE: gf_logString("SIMCON EXCEP 19"); break;
        case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: {
            const std::int32_t requestId = lf_takePendingCreation(answer.dwSendID);
            if (requestId != 0) lf_queueSimEvent(SimEvent{0, requestId, 0, CREATE_FAILED, 0.0, 0.0});
            break;
        }
        case SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED:
            gf_logMarked("Simconnect Exception: load flight plan failed");
            break;
        case SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE: gf_logString("SIMCON EXCEP 24"); break;
        default: gf_logMarked(fmt::format("SIMCON EXCEP {}", answer.dwException)); break;
    }
}

void SKT_SIMCONNECT_CALL lf_dispatch(SIMCONNECT_RECV* data, DWORD size, void*) {
    if (g_dispatchFailure || data == nullptr || size < sizeof(SIMCONNECT_RECV)) return;
    // A message shorter than its structure is logged and not read.
    const auto fits = [&](std::size_t needed) {
        if (size >= needed) return true;
        gf_log("! SimConnect message {} too short: {} bytes", data->dwID, size);
        return false;
    };
    try {
        switch (data->dwID) {
            case SIMCONNECT_RECV_ID_EXCEPTION:
                if (fits(sizeof(SIMCONNECT_RECV_EXCEPTION))) {
                    lf_onException(*static_cast<const SIMCONNECT_RECV_EXCEPTION*>(data));
                }
                break;
            case SIMCONNECT_RECV_ID_OPEN:
                if (fits(sizeof(SIMCONNECT_RECV_OPEN))) lf_onOpen(*static_cast<const SIMCONNECT_RECV_OPEN*>(data));
                break;
            case SIMCONNECT_RECV_ID_QUIT:
                g_simRunning = false;
                g_quitReceived = true;
                break;
            case SIMCONNECT_RECV_ID_EVENT: {
                if (!fits(sizeof(SIMCONNECT_RECV_EVENT))) break;
                const auto& event = *static_cast<const SIMCONNECT_RECV_EVENT*>(data);
                if (event.uEventID == EVT_SIM) {
                    g_simRunning = event.dwData == 1;
                    g_simRunningShown = event.dwData == 1;
                    gf_invalidateBand(Band::status);
                } else if (event.uEventID == EVT_FLIGHT_LOADED) {
                    lf_restartForNewFlight("Flight loaded");
                }
                break;
            }
            case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE: {
                if (!fits(sizeof(SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE))) break;
                const auto& event = *static_cast<const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE*>(data);
                // A live aircraft of the rotorcraft category is created as a
                // helicopter, which the simulator announces as a type of its own.
                if (event.eObjType != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT &&
                    event.eObjType != SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER) {
                    break;
                }
                if (event.uEventID == EVT_OBJECT_ADDED) {
                    if (event.dwData > g_userObjectId.load()) lf_addObjectId(event.dwData);
                } else if (event.uEventID == EVT_OBJECT_REMOVED) {
                    // An object gone before any range reply named it is no longer waited for.
                    lf_dropObjectId(event.dwData);
                    lf_forgetOwnObject(event.dwData);
                    lf_queueSimEvent(SimEvent{event.dwData, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
                }
                break;
            }
            case SIMCONNECT_RECV_ID_EVENT_FILENAME:
                lf_restartForNewFlight("New file loaded");
                break;
            case SIMCONNECT_RECV_ID_EVENT_FRAME: {
                if (!fits(sizeof(SIMCONNECT_RECV_EVENT_FRAME))) break;
                lf_onFrame();
                if (++g_frameCount >= 30) {
                    g_frameRate = static_cast<const SIMCONNECT_RECV_EVENT_FRAME*>(data)->fFrameRate;
                    g_frameCount = 0;
                }
                break;
            }
            case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
                if (fits(kSimObjectDataOffset)) {
                    lf_onSimObjectData(*static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(data), size);
                }
                break;
            case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE:
                if (fits(kSimObjectDataOffset)) {
                    lf_onSimObjectDataByType(*static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(data), size);
                }
                break;
            case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID:
            case SIMCONNECT_RECV_ID_CLIENT_DATA:
            case SIMCONNECT_RECV_ID_EVENT_EX1: break;
            default: gf_log("! Unknown Dispatch dwID {}", data->dwID); break;
        }
    } catch (...) {
        g_dispatchFailure = std::current_exception();
    }
}

void lf_closeSimConnect() {
    lf_releaseAndClose();
    if (g_stopRequested.load()) return;
    gf_log("{} Flight Simulator no longer connected, {} will stop ...", gf_utcClockText(), kSimConnectClientName);
    gf_requestStop(ExitReason::SIM_WAS_CLOSED, 0);
}

void SimClient(std::stop_token token) {
    g_dispatchFailure = nullptr;
    g_quitReceived = false;
    g_frameCount = 0;
    std::string loadError;
    if (!gf_loadSimConnect(loadError)) {
        // Nothing will send what the queues gather: they stay empty.
        g_simConnectFailed = true;
        gf_showError(loadError);
        lf_saveUserStand();
        return;
    }
    bool firstPass = true;
    bool endedByStop = true;
    while (!gf_stopping() && !token.stop_requested()) {
        if (firstPass) {
            firstPass = false;
            gf_showMessage(fmt::format("Waiting for MSFS {} ...", g_MSFS_2020.current.load() ? "2020" : "2024"), true);
            gf_invalidateBand(Band::message);
        }
        HANDLE h = nullptr;
        if (lf_failed(g_sc.Open(&h, kSimConnectClientName, nullptr, 0, nullptr, 0)) || h == nullptr) {
            lf_sleepUnlessStopping(std::chrono::seconds(1), token);
            continue;
        }
        g_hSimConnect = h;
        lf_setUpSimConnect();
        platform::TimerResolution resolution(1);
        try {
            if (!lf_dispatchUntilStopped(token)) {
                // QUIT, or the dispatch keeps failing: the simulator is gone.
                g_simRunning = false;
                lf_closeSimConnect();
                endedByStop = false;
                break;
            }
        } catch (const UserErrorException& e) {
            // The connection stays open; nothing will be sent any more, so
            // nothing is queued any more either.
            g_simConnectFailed = true;
            gf_showError(e.what());
            endedByStop = false;
            break;
        } catch (const std::exception& e) {
            gf_showError(e.what());
            g_simRunning = false;
            lf_closeSimConnect();
            endedByStop = false;
            break;
        } catch (...) {
            gf_showError(fmt::format("Exception in {}", "SimClient"));
            g_simRunning = false;
            lf_closeSimConnect();
            endedByStop = false;
            break;
        }
    }
    if (endedByStop && g_hSimConnect.load() != nullptr) {
        g_simRunning = false;
        lf_removeOwnObjectsAtClose();
        lf_releaseAndClose();
    }
    lf_saveUserStand();
}

void gf_resetSimConnectLink() {
    g_simRunning = false;
    {
        // A run that ended with a user error left its connection open: close
        // it, so that no stale client stays connected to the simulator.
        std::lock_guard lock(g_simConnectMutex);
        if (const HANDLE h = g_hSimConnect.load(); h != nullptr) {
            if (lf_failed(g_sc.Close(h))) gf_logMarked("SimConnect close failed!");
        }
        g_hSimConnect = nullptr;
    }
    g_requestErrorCount = 0;
    gf_resetCommandQueues();
    gf_resetSimResults();
    gf_resetUserAircraft();
}

}  // namespace skt
