#include "shell/run_services.h"

#include "common/log.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "shell/thread_record.h"
#include "traffic/injection_radius.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace skt {
namespace {

// What the loop, the runner and the exit thread run with: installed by the
// start-up or a test, the default made at the first use after an empty one.
std::mutex g_installMutex;
template <class T>
class Installed {
public:
    void set(std::shared_ptr<T> value) {
        std::lock_guard lock(g_installMutex);
        value_ = std::move(value);
    }
    std::shared_ptr<T> get() {
        std::lock_guard lock(g_installMutex);
        if (!value_) value_ = std::make_shared<T>();
        return value_;
    }

private:
    std::shared_ptr<T> value_;
};
Installed<RunClock> g_clock;
Installed<RunServices> g_services;
Installed<StopServices> g_stopServices;

// The run: its service thread, and its main loop under the thread's lock
// (whose changes the record's condition announces too). Never destroyed.
struct RunRecord : ThreadRecord {
    std::uint64_t generation = 0;
    bool loopActive = false;
    bool loopClosed = false;  // the exit thread closed this run's loop
};
RunRecord& lf_run() {
    static RunRecord* record = new RunRecord;
    return *record;
}

}  // namespace

// ---- Time ------------------------------------------------------------------------
SteadyClock::time_point RunClock::now() { return SteadyClock::now(); }

void RunClock::sleepUntil(SteadyClock::time_point deadline) { std::this_thread::sleep_until(deadline); }

void gf_setRunClock(std::shared_ptr<RunClock> clock) { g_clock.set(std::move(clock)); }

std::shared_ptr<RunClock> gf_runClock() { return g_clock.get(); }

// ---- Services --------------------------------------------------------------------
void RunServices::adjustInjectionRadius() { gf_autoRange(); }

void gf_setRunServices(std::shared_ptr<RunServices> services) { g_services.set(std::move(services)); }

std::shared_ptr<RunServices> gf_runServices() { return g_services.get(); }

bool StopServices::mainWindowExists() { return platform::mainWindowExists(); }

void StopServices::postAppMessage(platform::AppMessage message) { platform::postAppMessage(message); }

void gf_setStopServices(std::shared_ptr<StopServices> services) { g_stopServices.set(std::move(services)); }

std::shared_ptr<StopServices> gf_stopServices() { return g_stopServices.get(); }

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
    if (run.running) {
        gf_logMarked("Service start refused: the service thread of the previous run is still running");
        return false;
    }
    if (run.thread.joinable()) run.thread.join();  // ended already
    ++run.generation;
    run.loopActive = false;
    run.loopClosed = false;
    try {
        gf_startRecordedThread(run, "lf_startUpSKTD", [body = std::move(body)](std::stop_token) { body(); });
    } catch (const std::system_error& e) {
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
    return run.running;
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

bool gf_joinServiceThread(std::chrono::milliseconds limit) { return gf_joinRecordedThread(lf_run(), limit); }

void gf_resetRunForTesting() {
    auto& run = lf_run();
    std::lock_guard lock(run.mutex);
    run.loopActive = false;
    run.loopClosed = false;
}

}  // namespace skt
