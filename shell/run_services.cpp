#include "shell/run_services.h"

#include "common/log.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "traffic/injection_radius.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace skt {
namespace {

std::mutex g_installMutex;
std::shared_ptr<RunClock> g_clock;
std::shared_ptr<RunServices> g_services;

// The run. Never destroyed: a service thread that was let go may still
// reach it while the process ends.
struct RunRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t generation = 0;
    bool serviceRunning = false;  // a service thread lives, joined or not
    std::thread thread;           // joinable until joined or let go
    bool loopActive = false;
    bool loopClosed = false;      // the exit thread closed this run's loop
};
RunRecord& lf_run() {
    static RunRecord* record = new RunRecord;
    return *record;
}

}  // namespace

// ---- Time ------------------------------------------------------------------------
SteadyClock::time_point RunClock::now() { return SteadyClock::now(); }

void RunClock::sleepUntil(SteadyClock::time_point deadline) { std::this_thread::sleep_until(deadline); }

void gf_setRunClock(std::shared_ptr<RunClock> clock) {
    std::lock_guard lock(g_installMutex);
    g_clock = std::move(clock);
}

std::shared_ptr<RunClock> gf_runClock() {
    std::lock_guard lock(g_installMutex);
    if (!g_clock) g_clock = std::make_shared<RunClock>();
    return g_clock;
}

// ---- Services --------------------------------------------------------------------
void RunServices::gf_autoRange() { ::skt::gf_autoRange(); }

bool RunServices::mainWindowExists() { return platform::mainWindowExists(); }

void RunServices::postAppMessage(platform::AppMessage message) { platform::postAppMessage(message); }

void gf_setRunServices(std::shared_ptr<RunServices> services) {
    std::lock_guard lock(g_installMutex);
    g_services = std::move(services);
}

std::shared_ptr<RunServices> gf_runServices() {
    std::lock_guard lock(g_installMutex);
    if (!g_services) g_services = std::make_shared<RunServices>();
    return g_services;
}

// ---- The run -----------------------------------------------------------------------
bool gf_startServiceRun(std::function<void()> body) {
    auto& run = lf_run();
    std::unique_lock lock(run.mutex);
    // Tested under the run's lock, so an exit thread either sees this run's
    // thread when it joins or the thread is not started at all.
    if (gf_stopping()) {
        gf_logMarked("Service start refused: a stop is under way");
        return false;
    }
    if (run.serviceRunning) {
        gf_logMarked("Service start refused: the service thread of the previous run is still running");
        return false;
    }
    if (run.thread.joinable()) run.thread.join();  // ended already
    ++run.generation;
    run.loopActive = false;
    run.loopClosed = false;
    run.serviceRunning = true;
    try {
        run.thread = std::thread([body = std::move(body)] {
            try {
                body();
            } catch (...) {
                lf_reportException("lf_startUpSKTD");
            }
            auto& record = lf_run();
            {
                std::lock_guard done(record.mutex);
                record.serviceRunning = false;
            }
            record.changed.notify_all();
        });
    } catch (const std::system_error& e) {
        run.serviceRunning = false;
        gf_logMarked(fmt::format("Service thread not started: {}", e.what()));
        return false;
    }
    return true;
}

std::uint64_t gf_runGeneration() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    return run.generation;
}

bool gf_serviceThreadRunning() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    return run.serviceRunning;
}

bool lf_enterMainLoop() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    if (run.loopClosed || gf_stopping()) return false;
    run.loopActive = true;
    return true;
}

void lf_leaveMainLoop() {
    auto& run = lf_run();
    {
        std::lock_guard lock(run.mutex);
        run.loopActive = false;
    }
    run.changed.notify_all();
}

bool gf_mainLoopRunning() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    return run.loopActive;
}

bool gf_closeMainLoop(std::chrono::milliseconds limit) {
    auto& run = lf_run();
    std::unique_lock lock(run.mutex);
    run.loopClosed = true;
    return run.changed.wait_for(lock, limit, [&run] { return !run.loopActive; });
}

bool gf_joinServiceThread(std::chrono::milliseconds limit) {
    auto& run = lf_run();
    std::unique_lock lock(run.mutex);
    const bool ended = run.changed.wait_for(lock, limit, [&run] { return !run.serviceRunning; });
    std::thread thread = std::move(run.thread);
    lock.unlock();
    if (!thread.joinable()) return ended;
    if (ended && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    } else {
        thread.detach();
    }
    return ended;
}

void gf_resetRunForTesting() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    run.loopActive = false;
    run.loopClosed = false;
}

}  // namespace skt
