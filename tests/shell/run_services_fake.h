/*
 * Lets the main loop and the stop run on one thread's simulated time and checks what they asked of
 * their surroundings. Each sleep of the loop moves FakeClock to the deadline and then calls its
 * hook, which RunFixture points at lf_onSleep; that raises the second tick in FakeServices, and
 * the loop collects it through takeSecondTick. Once enough ticks are taken, takeSecondTick itself
 * requests the stop. The clock, services and log must be installed before the loop starts, and
 * exit threads must have ended before they are taken away again.
 */
#pragma once
// A simulated clock and a recording set of run and stop services for the
// tests of the main loop and of the stop: the loop runs 1300 simulated
// seconds in a blink, and every call into the subsystems around the shell is
// recorded with the second it came in.
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/time.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "shell/final_exit.h"
#include "shell/main_loop.h"
#include "shell/run_services.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace skt::test {

// Time stands still until something sleeps; a sleep jumps to its deadline.
// While the simulation runs, each whole simulated second raises the second
// tick, as the simulator's once-a-second answer would.
class FakeClock : public RunClock {
public:
    SteadyClock::time_point now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // The hook is copied under the lock but called after it is released: lf_onSleep calls now(),
    // which takes the same non-recursive mutex and would otherwise deadlock.
    void sleepUntil(SteadyClock::time_point deadline) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            // Noted before the time moves, so the entry is the wait asked for: a deadline 50 ms
            // ahead gives 50, one already past gives zero or a negative value. The message is
            // stored in the same step, so entry i of both lists belongs to the same sleep.
            slept_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_));
            messages_.push_back(gf_windowLines().message);
            // A deadline in the past leaves the time as it is; the clock does not run backwards.
            if (deadline > now_) now_ = deadline;
            ++sleeps_;
            // A loop that fails to stop would spin forever here, since no sleep takes real time.
            // The exception is thrown on the sleeping thread, and the lock is released as it
            // leaves.
            if (sleeps_ > kRunaway) throw std::logic_error("runaway loop");
            hook = onSleep;
        }
        if (hook) hook();
    }
    // Work inside a cycle (the traffic tick).
    void advance(std::chrono::milliseconds by) {
        // Moves the time without calling the hook, so a second that passes during this work is
        // noticed at the next sleep.
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    std::vector<std::chrono::milliseconds> slept() {
        std::lock_guard lock(mutex_);
        return slept_;
    }
    // The message line at each sleep.
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    long sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    std::function<void()> onSleep;  // set before use

private:
    static constexpr long kRunaway = 5'000'000;
    std::mutex mutex_;
    SteadyClock::time_point now_{std::chrono::hours(1)};
    std::vector<std::chrono::milliseconds> slept_;
    std::vector<std::string> messages_;
    long sleeps_ = 0;
};

// The second is the run's own g_secondsCounter at the time of the call, not a reading of the fake
// clock.
struct Call {
    int second;
    std::string what;
};

// One object plays both service roles, so calls from the loop and from the stop land in a single
// list and their order can be compared.
class FakeServices : public RunServices, public StopServices {
public:
    // The clock is kept by reference and must outlive the services.
    explicit FakeServices(FakeClock& clock) : clock_(clock) {}

    // ---- Simulator link -----------------------------------------------------
    std::atomic<bool> running{true};
    std::atomic<bool> tick{false};
    // After this many second ticks the loop is stopped (the flag only; no
    // exit thread is involved).
    int stopAfterSeconds = 1300;
    std::atomic<int> ticksTaken{0};
    // Raises the tick at each whole simulated second while the flight runs.
    void secondPassed() {
        // The tick is a flag, not a count: two seconds that pass before the loop takes it are seen
        // as one.
        if (running) tick = true;
    }
    bool simRunning() override { return running; }
    bool takeSecondTick() override {
        bool expected = true;
        // Test and lowering are one atomic step, so one raise is handed out once.
        if (!tick.compare_exchange_strong(expected, false)) return false;
        // With 1300, ticks 1 to 1300 are handed out as true; tick 1301 sets the stop flag and
        // returns false, so the loop gets no second 1301 to work on.
        if (++ticksTaken > stopAfterSeconds) {
            g_stopRequested = true;
            return false;
        }
        return true;
    }
    // Only looks; the tick stays raised until takeSecondTick lowers it.
    bool secondTickRaised() override { return tick; }
    // Counted instead of recorded, so it does not appear in calls().
    void processSimEvents() override { ++simEventRuns; }
    bool userOnGround() override { return onGround; }
    void clearPositionUpdates() override { record("clearPositionUpdates"); }
    void moveRemoveQueueToSimConnect() override { record("moveRemoveQueueToSimConnect"); }
    void stopSimConnectThread() override { record("stopSimConnectThread"); }
    bool joinSimConnectThread(std::chrono::milliseconds) override {
        record("joinSimConnectThread");
        // The timeout is ignored: a join that runs out of time is played by setting simConnectEnds
        // to false, without waiting.
        return simConnectEnds;
    }
    void resetUserAircraft() override { record("resetUserAircraft"); }
    void resetSimConnectLink() override { record("resetSimConnectLink"); }

    // ---- Readers, link ---------------------------------------------------------------
    void stopReaders() override {
        record("stopReaders");
        // The hook runs after the call is recorded and the lock released, so it may itself read
        // calls().
        if (onStopReaders) onStopReaders();
    }
    void updateReaderLights() override { record("updateReaderLights"); }
    void copyUserPositionToReader() override { record("copyUserPositionToReader"); }
    void startLiveNameCollection() override { record("startLiveNameCollection"); }
    void resetReaderState() override { record("resetReaderState"); }
    void sendUserPosition() override { record("sendUserPosition"); }
    void sendSimTime() override { record("sendSimTime"); }
    void closeRealTrafficServer() override { record("closeRealTrafficServer"); }

    // ---- Traffic -------------------------------------------------------------------------
    void trafficTick() override {
        ++ticks;
        // Gives each traffic tick a cost of 2 ms, so the loop's next sleep has to allow for work
        // done in the cycle.
        clock_.advance(std::chrono::milliseconds(2));
        // Runs after the tick is counted, so a tick that throws is included in ticks. The function
        // must throw by itself; if it returns, the tick ends normally.
        if (tickThrows) tickThrows();
    }
    void setAcceptTraffic(bool accept) override {
        record(accept ? "gate open" : "gate closed");
        gate.push_back(accept);
    }
    bool staticAndLiveAircraft() override { return staticAndLive; }
    void replacementCheck() override { record("replacementCheck"); }
    void avoidUserCollisionGround() override { record("avoidUserCollisionGround"); }
    void avoidUserCollisionAir() override { record("avoidUserCollisionAir"); }
    void liveVersusStaticCheck() override { record("liveVersusStaticCheck"); }
    void removeStaticTwinsOfLive() override { record("removeStaticTwinsOfLive"); }
    void removePresentLiveAircraft(const std::string& callsign) override { record("remove " + callsign); }
    void removeAllLiveAircraft() override {
        record("removeAllLiveAircraft");
        if (onRemoveAllLive) onRemoveAllLive();
    }
    void lookUpCallsign() override { record("lookUpCallsign"); }
    void writeCallsignReport() override { record("writeCallsignReport"); }
    void logNoMatchFound() override { record("logNoMatchFound"); }
    void clearNoMatchFound() override { record("clearNoMatchFound"); }
    void clearLiveryCache() override { record("clearLiveryCache"); }
    void clearGhostCallsigns() override { record("clearGhostCallsigns"); }
    void removeFlightPlanFolder() override { record("removeFlightPlanFolder"); }
    void resetTraffic() override {
        record("resetTraffic");
        if (onResetTraffic) onResetTraffic();
    }
    void adjustInjectionRadius() override { record("adjustInjectionRadius"); }

    // ---- Static parking ---------------------------------------------------------------------
    void staticParkingStep(bool first) override { record(first ? "staticParkingStep first" : "staticParkingStep"); }
    bool reservedStandNamed() override { return reservedStand; }
    void removeStaticAtReservedStand() override { record("removeStaticAtReservedStand"); }
    void removeAllStatics() override {
        record("removeAllStatics");
        // The call is already recorded when this throws, so a test can tell a failed removal from
        // one that was not tried.
        if (removeAllStaticsThrows) throw std::runtime_error("statics gone wrong");
    }
    void lockParkingControls() override { record("lockParkingControls"); }
    // The same flag also answers parkAirportHasStands and airportFileLoaded, so a test switches
    // all three together.
    bool parkAirportSet() override { return parkAirport; }
    bool parkAirportHasStands() override { return parkAirport; }
    void adjustParking() override { record("adjustParking"); }
    bool recheckParkAirports(bool, std::string& text) override {
        record("recheckParkAirports");
        text = "re-read done";
        return true;
    }
    bool staticParkingBusy() override { return parkingBusy; }
    bool airportFileLoaded() override { return parkAirport; }
    void leaveParkAirport() override { record("leaveParkAirport"); }
    void writeMatchingSummary() override { record("writeMatchingSummary"); }

    // ---- Window -------------------------------------------------------------------------------
    void updateCounts() override { record("updateCounts"); }
    void resetControlFlags() override { record("resetControlFlags"); }
    bool mainWindowExists() override { return true; }
    void postAppMessage(platform::AppMessage message) override {
        record(message == platform::AppMessage::startService ? "post WM_APP+1" : "post WM_APP+2");
        {
            std::lock_guard lock(mutex_);
            // Guarded because waitForPosts reads the list from another thread; the waiter is woken
            // after the lock is released.
            posts.push_back(message);
        }
        posted_.notify_all();
    }

    // ---- Settings of the fake ------------------------------------------------------------------
    bool onGround = false;
    bool staticAndLive = true;
    bool reservedStand = true;
    bool parkAirport = true;
    bool parkingBusy = false;
    bool simConnectEnds = true;
    bool removeAllStaticsThrows = false;
    std::function<void()> tickThrows;
    std::function<void()> onResetTraffic;
    std::function<void()> onStopReaders;
    std::function<void()> onRemoveAllLive;

    // ---- What was seen ---------------------------------------------------------------------------
    long ticks = 0;
    long simEventRuns = 0;
    std::vector<bool> gate;
    std::vector<platform::AppMessage> posts;

    // Returns a copy, so the caller can go through it while other threads go on recording.
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Seconds at which the named call came.
    std::vector<int> secondsOf(const std::string& what) {
        // Keeps one entry per call in call order, repeats within a second included; empty if the
        // call did not come.
        std::vector<int> seconds;
        for (const auto& call : calls())
            if (call.what == what) seconds.push_back(call.second);
        return seconds;
    }
    std::vector<std::string> names() {
        std::vector<std::string> names;
        for (const auto& call : calls()) names.push_back(call.what);
        return names;
    }
    bool waitForPosts(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Waits in real time, unlike the loop. Returns at once if enough posts are already there,
        // and false if they have not come after ten seconds.
        return posted_.wait_for(lock, std::chrono::seconds(10), [&] { return posts.size() >= count; });
    }

private:
    // Takes the mutex itself, so it must not be called with mutex_ held; postAppMessage therefore
    // records before it locks.
    void record(std::string what) {
        std::lock_guard lock(mutex_);
        calls_.push_back({g_secondsCounter.load(), std::move(what)});
    }
    FakeClock& clock_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Call> calls_;
};

// Installs the fakes, a log and a parameters.xml in a private folder, and
// puts every flag of the run back before and after each test.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lf_resetFlags();
        gf_setAppDataFolder(folder.path());
        lf_openLogFile(folder.path() / "Log.txt");
        clock = std::make_shared<FakeClock>();
        services = std::make_shared<FakeServices>(*clock);
        // Set before the clock is installed, since from then on a sleep may call it.
        clock->onSleep = [this] { lf_onSleep(); };
        gf_setRunClock(clock);
        gf_setRunServices(services);
        gf_setStopServices(services);
        gf_resetRunForTesting();
    }
    void TearDown() override {
        // Comes first, because an exit thread may still be using the services, the clock and the
        // log. It is an EXPECT so that the cleanup below also runs when the wait fails.
        EXPECT_TRUE(gf_waitForExitThreads(std::chrono::seconds(10)));
        gf_setExitStarter({});
        gf_setRunServices(nullptr);
        gf_setStopServices(nullptr);
        gf_setRunClock(nullptr);
        // The log may already have been closed during the test.
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_setAppDataFolder({});
        lf_resetFlags();
    }
    // The log so far, one entry per line (each line is flushed when written).
    std::vector<std::string> logLines() { return readLines(folder.path() / "Log.txt"); }
    // Counts lines, not occurrences: a line that holds the part twice counts once.
    int countLines(const std::vector<std::string>& lines, const std::string& part) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }

    TempFolder folder;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeServices> services;
    // Called after each sleep (on the sleeping thread).
    std::function<void()> afterSleep;

private:
    void lf_onSleep() {
        // A simulated second passes every 1000 ms of simulated time.
        const auto now = clock->now();
        // A long sleep raises a single tick, however many seconds it skips: from 3600 s to 3605 s
        // gives one.
        if (now >= nextSecond_) {
            // Counted from this sleep, not from the previous mark: if the mark is 3601.0 s and the
            // sleep ends at 3601.2 s, the next tick is due at 3602.2 s.
            nextSecond_ = now + std::chrono::seconds(1);
            services->secondPassed();
        }
        // Runs after the tick is raised, so a test's hook already sees it and can change flags
        // before the loop wakes.
        if (afterSleep) afterSleep();
    }
    static void lf_resetFlags() {
        g_stopRequested = false;
        g_userClosed = false;
        g_exitReason = 0;
        g_restartPending = false;
        g_readerError = false;
        g_flightPaused = false;
        g_secondsCounter = 0;
        g_idleCountdown = 100;
        // The list is deduced as pointers to one type, so a flag of another type cannot be added
        // here and needs its own line above.
        for (auto* flag : {&g_recheckParkAirports, &g_flushStaticRequested, &g_lookupRequested, &g_blockRequested,
                           &g_noMatchResetRequested, &g_parkingRenewalRequested, &g_parkingRenewalPhase}) {
            *flag = false;
        }
        gf_resetWindowLines();
    }
    // Starts at zero while the fake clock starts at one hour, so the first sleep of a test already
    // raises a tick.
    SteadyClock::time_point nextSecond_{};
};

}  // namespace skt::test
