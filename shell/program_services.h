#pragma once
// The program's own run services: the operations of RunServices and
// StopServices (shell/run_services.h) call the subsystems; an operation that
// both threads call is one function here. Installed once at process start,
// with the hooks that connect the subsystems to each other.
//
// The SimConnect thread of a run lives here: the service runner starts it,
// the exit thread asks it to stop and joins it with a limit.
#include "shell/run_services.h"

#include <chrono>
#include <string>

namespace skt {

class ProgramServices : public RunServices, public StopServices {
public:
    // Simulator link.
    bool simRunning() override;
    bool takeSecondTick() override;
    bool secondTickRaised() override;
    void processSimEvents() override;
    bool userOnGround() override;
    void clearPositionUpdates() override;
    void moveRemoveQueueToSimConnect() override;
    void stopSimConnectThread() override;
    bool joinSimConnectThread(std::chrono::milliseconds limit) override;
    void resetUserAircraft() override;
    void resetSimConnectLink() override;

    // Readers and the RealTraffic link.
    void stopReaders() override;
    void updateReaderLights() override;
    void copyUserPositionToReader() override;
    void startLiveNameCollection() override;
    void resetReaderState() override;
    void sendUserPosition() override;
    void sendSimTime() override;  // g_simTime
    void closeRealTrafficServer() override;

    // Traffic.
    void initTrafficContainers() override;
    void trafficTick() override;
    void setAcceptTraffic(bool accept) override;
    bool staticAndLiveAircraft() override;
    void replacementCheck() override;
    void avoidUserCollisionGround() override;
    void avoidUserCollisionAir() override;
    void liveVersusStaticCheck() override;
    void removeStaticTwinsOfLive() override;
    void removePresentLiveAircraft(const std::string& callsign) override;
    void removeAllLiveAircraft() override;
    void lookUpCallsign() override;
    void writeCallsignReport() override;
    void logNoMatchFound() override;
    void clearNoMatchFound() override;
    void clearLiveryCache() override;
    void clearGhostCallsigns() override;
    void removeFlightPlanFolder() override;
    void resetTraffic() override;
    void writeMatchingSummary() override;

    // Window.
    void resetControlFlags() override;  // raises g_startingUp
    // The window's live and parked counts, once a second from the main loop.
    void updateCounts() override;

    // Static parking.
    bool recheckParkAirports(bool reread, std::string& text) override;
    void staticParkingStep(bool first) override;
    bool reservedStandNamed() override;
    void removeStaticAtReservedStand() override;
    void removeAllStatics() override;
    bool parkAirportSet() override;
    bool parkAirportHasStands() override;
    void adjustParking() override;
    bool staticParkingBusy() override;
    void lockParkingControls() override;
    bool airportFileLoaded() override;
    void leaveParkAirport() override;
};

// Installs ProgramServices as the run and the stop services, and the hooks that connect
// the subsystems: the traffic side's links, the simulator link's user
// aircraft services (the database's half spans, one provider for both), the
// start-up's reads and scans and the window's control actions. Before the
// first run.
void gf_installProgramServices();

// Starts SimClient on a thread of its own for the current run. A thread of an
// earlier run still held is asked to stop and joined first (it ended at its
// stop, so the join returns at once).
void gf_startSimConnectThread();

}  // namespace skt
