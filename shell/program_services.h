#pragma once
// The program's own run services: the operations of RunServices
// (shell/run_services.h) whose subsystems exist call them; those of the
// subsystems still to come keep their no-op until they land. Installed once
// at process start, with the hooks that connect the subsystems to each other.
//
// The SimConnect thread of a run lives here: the service runner starts it,
// the exit thread asks it to stop and joins it with a limit.
#include "shell/run_services.h"

#include <chrono>
#include <string>

namespace skt {

class ProgramServices : public RunServices {
public:
    // Simulator link.
    bool simRunning() override;
    bool takeSecondTick() override;
    bool secondTickRaised() override;
    bool userOnGround() override;
    void clearPositionUpdates() override;
    void stopSimConnectThread() override;
    bool joinSimConnectThread(std::chrono::milliseconds limit) override;
    void resetUserAircraft() override;
    void resetSimConnectLink() override;

    // Readers.
    void stopReaders() override;
    void gf_updateReaderLights() override;
    void copyUserPositionToReader() override;
    void startLiveNameCollection() override;
    void gf_resetRealTrafficState() override;

    // RealTraffic link.
    void gf_sendUserPosition() override;
    void gf_sendSimTime() override;  // g_simTime
    void gf_closeRealTrafficServer() override;

    // Traffic.
    void gf_initTrafficContainers() override;
    void gf_trafficTick() override;
    void gf_processSimEvents() override;
    void gf_setAcceptTraffic(bool accept) override;
    bool staticAndLiveAircraft() override;
    void replacementCheck() override;
    void gf_avoidUserCollisionGround() override;
    void avoidUserCollisionAir() override;
    void liveVersusStaticCheck() override;
    void removePresentLiveAircraft(const std::string& callsign) override;
    void removeAllLiveAircraft() override;
    void moveRemoveQueueToSimConnect() override;
    void gf_lookUpCallsign() override;
    void gf_writeCallsign2ObjectId() override;
    void gf_logNoMatchFound() override;
    void clearNoMatchFound() override;
    void clearLiveryCache() override;
    void clearGhostCallsigns() override;
    void gf_removeFlightPlanFolder() override;
    void gf_resetTraffic() override;
    void gf_writeMatchingSummary() override;

    // Window.
    void resetControlFlags() override;  // raises g_startingUp
    // The window's live and parked counts, once a second from the main loop.
    void lf_updateCounts() override;

    // Static parking.
    bool gf_recheckParkAirports(bool reread, std::string& text) override;
    void gf_staticParkingStep(bool first) override;
    bool reservedStandNamed() override;
    void gf_removeStaticAtReservedStand() override;
    void gf_removeAllStatics() override;
    bool parkAirportSet() override;
    bool parkAirportHasStands() override;
    void gf_adjustParking() override;
    bool staticParkingBusy() override;
    void gf_lockParkingControls() override;
    bool airportFileLoaded() override;
    void gf_leaveParkAirport() override;
    void removeStaticTwinsOfLive() override;
};

// Installs ProgramServices as the run services, and the hooks that connect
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
