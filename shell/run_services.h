#pragma once
// What a run of the service thread and the exit thread need from around the
// shell, and the record of the run itself.
//
// RunServices and StopServices: the operations of the traffic, simulator-link,
// parking and livery sides that the service thread (start-up, service runner,
// main loop) and the exit thread (the stop and the restart's reset) call, one
// interface for each thread. The program's services implement both
// (shell/program_services.h); until they are installed, every operation is a
// neutral no-op (nothing runs, nothing is there), so the loop and the stop can
// be driven with fakes. Each operation is named for what it does.
//
// RunClock: the steady time the loop sleeps on and the exit thread waits on.
//
// The run record: the service thread of the current run, whether its main
// loop runs, and the rules that keep the runs apart: no new run starts while
// a stop is under way or while the previous run's service thread still lives,
// and once the exit thread has closed a run's main loop no cycle of it runs.
#include "platform/window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skt {

using SteadyClock = std::chrono::steady_clock;

// ---- Time ------------------------------------------------------------------------
class RunClock {
public:
    virtual ~RunClock() = default;
    virtual SteadyClock::time_point now();
    virtual void sleepUntil(SteadyClock::time_point deadline);
    void sleepFor(SteadyClock::duration duration) { sleepUntil(now() + duration); }
};

// Installs the clock of the loop and the exit thread; null puts the steady
// clock back. A loop or exit sequence keeps the clock it started with.
void gf_setRunClock(std::shared_ptr<RunClock> clock);
std::shared_ptr<RunClock> gf_runClock();

// ---- The service thread's services -------------------------------------------------
// What the start-up, the service runner and the main loop call.
class RunServices {
public:
    virtual ~RunServices() = default;

    // Simulator link: the running flag, the once-a-second tick of the user
    // aircraft answer (taken from true to false in one exchange), the results.
    virtual bool simRunning() { return false; }
    virtual bool takeSecondTick() { return false; }
    virtual bool secondTickRaised() { return false; }
    virtual void processSimEvents() {}
    virtual bool userOnGround() { return false; }
    // Both position-update lists emptied under the SimConnect lock.
    virtual void clearPositionUpdates() {}

    // Readers and the RealTraffic link.
    virtual void updateReaderLights() {}
    // The user's latitude and longitude into the traffic reader's copy.
    virtual void copyUserPositionToReader() {}
    // The traffic reader's live names emptied and their collection started.
    virtual void startLiveNameCollection() {}
    virtual void sendUserPosition() {}
    virtual void sendSimTime() {}  // with the simulator time
    // "exit" to RealTraffic and the sockets closed (a failed run).
    virtual void closeRealTrafficServer() {}

    // Traffic.
    // The traffic lists, queues and counters emptied and reserved for a run.
    virtual void initTrafficContainers() {}
    virtual void trafficTick() {}
    virtual void setAcceptTraffic(bool /*accept*/) {}
    virtual bool staticAndLiveAircraft() { return false; }  // both lists hold aircraft
    // The replacement check of the oldest id of the new live ids.
    virtual void replacementCheck() {}
    virtual void avoidUserCollisionGround() {}
    // gf_avoidUserCollisionAir over the live aircraft in list order until one
    // returns true.
    virtual void avoidUserCollisionAir() {}
    virtual void liveVersusStaticCheck() {}
    // gf_removeStaticTwinOfLive for every live aircraft in list order.
    virtual void removeStaticTwinsOfLive() {}
    // Removes the first live aircraft in list order with exactly this callsign
    // that is present in the simulator.
    virtual void removePresentLiveAircraft(const std::string& /*callsign*/) {}
    virtual void lookUpCallsign() {}
    // The callsigns and object ids of the live aircraft into their report file.
    virtual void writeCallsignReport() {}
    virtual void logNoMatchFound() {}
    virtual void clearNoMatchFound() {}
    virtual void clearLiveryCache() {}
    virtual void adjustInjectionRadius();  // the automatic range (built already)

    // Static parking.
    virtual void staticParkingStep(bool /*first*/) {}
    virtual bool reservedStandNamed() { return false; }
    virtual void removeStaticAtReservedStand() {}
    virtual void removeAllStatics() {}
    // The first phase of a parking renewal: the parking controls locked.
    virtual void lockParkingControls() {}
    virtual bool parkAirportHasStands() { return false; }  // set, and stands loaded
    // The second phase of a parking renewal.
    virtual void adjustParking() {}
    virtual bool recheckParkAirports(bool /*reread*/, std::string& /*text*/) { return false; }
    virtual bool staticParkingBusy() { return false; }
    virtual bool airportFileLoaded() { return false; }

    // Liveries.
    virtual void writeMatchingSummary() {}

    // Window: the live and parked counts.
    virtual void updateCounts() {}
};

// Installs the service thread's services (start-up, tests); null puts the
// no-op set back. A service runner or loop keeps the set it started with.
void gf_setRunServices(std::shared_ptr<RunServices> services);
std::shared_ptr<RunServices> gf_runServices();

// ---- The exit thread's services ----------------------------------------------------
// What the exit sequence calls: the stop of the readers, the link and the
// SimConnect thread, the removal of every aircraft, the reports and the park
// airport of a final exit, and the reset of a restart. Where it calls what
// the main loop calls too (the statics, the link's close, the reports and
// the livery cache), one operation of the program serves both.
class StopServices {
public:
    virtual ~StopServices() = default;

    // Readers and the RealTraffic link.
    // Stop flag set and socket closed, the weather reader first.
    virtual void stopReaders() {}
    // "exit" to RealTraffic and the sockets closed.
    virtual void closeRealTrafficServer() {}

    // Simulator link.
    // Every object id waiting in the removal queue, oldest first, handed to
    // the SimConnect thread under its lock.
    virtual void moveRemoveQueueToSimConnect() {}
    // Triggers the stop source of this run's SimConnect thread; the join
    // waits up to the limit for the thread to end (true when it has ended or
    // none runs).
    virtual void stopSimConnectThread() {}
    virtual bool joinSimConnectThread(std::chrono::milliseconds /*limit*/) { return true; }

    // Aircraft and reports.
    // For every live aircraft in list order: present ones removed, queued
    // creations withdrawn, or marked to be removed when created.
    virtual void removeAllLiveAircraft() {}
    virtual void removeAllStatics() {}
    virtual void clearLiveryCache() {}
    virtual void clearGhostCallsigns() {}
    virtual void removeFlightPlanFolder() {}
    virtual void writeMatchingSummary() {}
    virtual void logNoMatchFound() {}
    virtual bool parkAirportSet() { return false; }
    // The learned stand use saved and the park airport left.
    virtual void leaveParkAirport() {}

    // Restart reset: the readers' state; the control parent cleared and the
    // starting-up flag raised; the user aircraft's data and position; the
    // SimConnect link's lists, queues, handle, counters and the second tick;
    // the traffic's lists, queues and counters.
    virtual void resetReaderState() {}
    virtual void resetControlFlags() {}
    virtual void resetUserAircraft() {}
    virtual void resetSimConnectLink() {}
    virtual void resetTraffic() {}

    // Window: the end of the stop (WM_APP+1 or WM_APP+2) to the window, while there is one.
    virtual bool mainWindowExists();
    virtual void postAppMessage(platform::AppMessage message);
};

// Installs the exit thread's services (start-up, tests); null puts the no-op
// set back. An exit sequence keeps the set it started with.
void gf_setStopServices(std::shared_ptr<StopServices> services);
std::shared_ptr<StopServices> gf_stopServices();

// ---- The run -----------------------------------------------------------------------
// Starts the service thread of a new run with the body (the start-up
// sequence). Refused, with a log line, while a stop is under way or while the
// previous run's service thread has not ended. Exceptions that leave the body
// are reported as the body's routine would ("lf_startUpSKTD").
bool gf_startServiceRun(std::function<void()> body);
// Number of the current run, 0 before the first.
std::uint64_t gf_runGeneration();
bool gf_serviceThreadRunning();

// The main loop's presence in the run. Entering fails when the exit thread
// has closed the loop of this run or a stop is under way.
bool lf_enterMainLoop();
void lf_leaveMainLoop();
bool gf_mainLoopRunning();

// The exit thread: no main loop of this run may start from now on; waits up
// to the limit for a running one to end. true when none runs.
bool gf_closeMainLoop(std::chrono::milliseconds limit);

// The exit thread: waits up to the limit for the run's service thread to end
// and joins it. true when it has ended (or there was none). A thread that
// does not end in time is let go; gf_startServiceRun refuses to start another
// until it has.
bool gf_joinServiceThread(std::chrono::milliseconds limit);

// Opens the main loop of the current run again without a new run (tests that
// drive the loop on their own thread).
void gf_resetRunForTesting();

}  // namespace skt
