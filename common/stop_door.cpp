#include "common/stop_door.h"

#include "common/locked_value.h"
#include "common/log.h"
#include "common/message_lines.h"

#include <fmt/format.h>

namespace skt {

std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_userClosed{false};
std::atomic<int> g_exitReason{0};
std::atomic<bool> g_restartPending{false};
std::atomic<bool> g_readerError{false};
std::atomic<bool> g_startingUp{true};

namespace {
std::atomic<std::uint64_t> g_stopSerial{0};
LockedValue<std::function<void(ExitReason, int)>> g_exitStarter;
}  // namespace

std::string_view gf_exitReasonName(ExitReason reason) {
    switch (reason) {
        case ExitReason::NOT_YET_SET: return "NOT_YET_SET";
        case ExitReason::SIM_WAS_CLOSED: return "SIM WAS CLOSED";
        case ExitReason::RESTART: return "RESTART";
        case ExitReason::RESTART_IPP: return "RESTART_IPP";
        case ExitReason::USER_CLOSED_SIM: return "USER CLOSED SIM";
        case ExitReason::SYSTEM_ERROR: return "SYSTEM ERROR";
    }
    return "NOT_YET_SET";
}

void gf_setExitStarter(std::function<void(ExitReason, int)> starter) { g_exitStarter.set(std::move(starter)); }

void gf_readerStopped(bool trafficReader, const std::string& errorText) {
    // Logged apart from the message line, which holds messages back while an
    // error line shows.
    const std::string text = fmt::format("The {} has stopped with an error: {}",
                                         trafficReader ? "TrafficReader " : "WeatherReader", errorText);
    gf_logString(text);
    gf_showMessage(text, false);
    g_readerError = true;
}

void gf_requestStop(ExitReason reason, int delaySeconds) {
    if (g_stopRequested.exchange(true)) return;
    g_exitReason = static_cast<int>(reason);
    g_stopSerial.fetch_add(1);
    const std::function<void(ExitReason, int)> starter = g_exitStarter.get();
    if (starter) {
        starter(reason, delaySeconds);
    } else {
        gf_log("stop requested: {}", gf_exitReasonName(reason));
    }
}

std::uint64_t gf_stopSerial() { return g_stopSerial.load(); }

}  // namespace skt
