#include "shell/program_services.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "airportdata/airport_links.h"
#include "airportdata/airports_database.h"
#include "airportdata/airports_scan.h"
#include "airportdata/park_airport_state.h"
#include "airportdata/scan_log.h"
#include "common/display.h"
#include "common/geodesy.h"
#include "common/report.h"
#include "common/sim_detection.h"
#include "common/stop_door.h"
#include "liveries/livery_matching.h"
#include "liveries/livery_processing.h"
#include "liveries/scan_driver.h"
#include "parking/park_airport_list.h"
#include "parking/park_airport_step.h"
#include "parking/parked_fit.h"
#include "parking/parking_renewal.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "parking/stand_learning.h"
#include "parking/static_calculation.h"
#include "parking/static_parking.h"
#include "parking/static_placement.h"
#include "shell/control_commands.h"
#include "shell/control_links.h"
#include "shell/edit_boxes.h"
#include "shell/main_window.h"
#include "shell/start_up.h"
#include "shell/startup_hooks.h"
#include "shell/thread_record.h"
#include "shell/window_controls.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/flight_records.h"
#include "traffic/incoming_traffic.h"
#include "traffic/injection_radius.h"
#include "traffic/realtraffic_link.h"
#include "traffic/replacements.h"
#include "traffic/sim_events.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_operations.h"
#include "traffic/traffic_tick.h"
#include "traffic/udp_readers.h"
#include "traffic/user_collisions.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace skt {
namespace {

// The SimConnect thread of the current run. Never destroyed: a thread that
// was let go at a stop may still reach it while the process ends.
ThreadRecord& lf_simConnectThread() {
    static ThreadRecord* record = new ThreadRecord;
    return *record;
}

}  // namespace

// ---- Simulator link ------------------------------------------------------------
bool ProgramServices::simRunning() { return g_simRunning.load(); }

bool ProgramServices::takeSecondTick() {
    bool raised = true;
    return g_secondTick.compare_exchange_strong(raised, false);
}

bool ProgramServices::secondTickRaised() { return g_secondTick.load(); }

bool ProgramServices::userOnGround() { return g_userOnGround.load(); }

void ProgramServices::clearPositionUpdates() { gf_emptyPositionUpdates(); }

void ProgramServices::stopSimConnectThread() {
    auto& record = lf_simConnectThread();
    std::lock_guard lock(record.mutex);
    record.thread.request_stop();
}

bool ProgramServices::joinSimConnectThread(std::chrono::milliseconds limit) {
    return gf_joinRecordedThread(lf_simConnectThread(), limit);
}

void ProgramServices::resetUserAircraft() { gf_resetUserAircraft(); }

void ProgramServices::resetSimConnectLink() {
    gf_resetSimConnectLink();
    g_secondTick = false;
}

// ---- Readers -------------------------------------------------------------------
void ProgramServices::stopReaders() {
    g_qnhReader.stop();
    g_trafficReader.stop();
}

void ProgramServices::updateReaderLights() { gf_updateReaderLights(); }

void ProgramServices::copyUserPositionToReader() { g_trafficReader.setUserPosition(lf_userAircraft().position); }

void ProgramServices::startLiveNameCollection() { g_trafficReader.startCollectingCallsigns(); }

void ProgramServices::resetReaderState() { gf_resetRealTrafficState(); }

// ---- RealTraffic link ------------------------------------------------------------
void ProgramServices::sendUserPosition() { gf_sendUserPosition(); }

void ProgramServices::sendSimTime() { gf_sendSimTime(g_simTime.load()); }

void ProgramServices::closeRealTrafficServer() { gf_closeRealTrafficServer(); }

// ---- Traffic -------------------------------------------------------------------
void ProgramServices::initTrafficContainers() { gf_initTrafficContainers(); }

void ProgramServices::trafficTick() { gf_trafficTick(); }

void ProgramServices::processSimEvents() { gf_processSimEvents(); }

void ProgramServices::setAcceptTraffic(bool accept) { gf_setAcceptTraffic(accept); }

bool ProgramServices::staticAndLiveAircraft() { return gf_staticAndLiveAircraft(); }

void ProgramServices::replacementCheck() { gf_replacementCheck(); }

void ProgramServices::avoidUserCollisionGround() { gf_avoidUserCollisionGround(); }

void ProgramServices::avoidUserCollisionAir() { gf_avoidUserCollisionAirAll(); }

void ProgramServices::liveVersusStaticCheck() { gf_liveVersusStaticCheck(); }

void ProgramServices::removePresentLiveAircraft(const std::string& callsign) {
    gf_removePresentLiveAircraft(callsign);
}

void ProgramServices::removeAllLiveAircraft() { gf_removeAllLiveAircraft(); }

void ProgramServices::moveRemoveQueueToSimConnect() { gf_moveRemoveQueueToSimConnect(); }

void ProgramServices::lookUpCallsign() { gf_lookUpCallsign(); }

void ProgramServices::writeCallsignReport() { gf_writeCallsign2ObjectId(); }

void ProgramServices::clearLiveryCache() { g_liveryCache.clear(); }

void ProgramServices::clearGhostCallsigns() { g_ghostCallsigns.clear(); }

void ProgramServices::resetTraffic() { gf_resetTraffic(); }

void ProgramServices::logNoMatchFound() { gf_logNoMatchFound(); }

void ProgramServices::clearNoMatchFound() { g_noMatchFound.clear(); }

void ProgramServices::removeFlightPlanFolder() { gf_removeFlightPlanFolder(); }

void ProgramServices::writeMatchingSummary() { gf_writeMatchingSummary(); }

void ProgramServices::updateCounts() { lf_updateCounts(); }

// ---- Window --------------------------------------------------------------------
void ProgramServices::resetControlFlags() { gf_resetControlsForRestart(); }

// ---- Static parking --------------------------------------------------------------
bool ProgramServices::recheckParkAirports(bool reread, std::string& text) {
    return gf_recheckParkAirports(reread, text);
}

void ProgramServices::staticParkingStep(bool first) { gf_staticParkingStep(first); }

bool ProgramServices::reservedStandNamed() { return !g_reservedStand.get().empty(); }

void ProgramServices::removeStaticAtReservedStand() { gf_removeStaticAtReservedStand(); }

void ProgramServices::removeAllStatics() { gf_removeAllStatics(); }

bool ProgramServices::parkAirportSet() { return !g_parkAirportIcao.get().empty(); }

bool ProgramServices::parkAirportHasStands() {
    if (g_parkAirportIcao.get().empty()) return false;
    std::lock_guard lock(g_standsMutex);
    return !g_stands.empty();
}

void ProgramServices::adjustParking() { gf_adjustParking(); }

bool ProgramServices::staticParkingBusy() { return g_staticParkingBusy.load(); }

void ProgramServices::lockParkingControls() { gf_lockParkingControls(); }

bool ProgramServices::airportFileLoaded() { return g_airportFileLoaded.load(); }

void ProgramServices::leaveParkAirport() { gf_leaveParkAirport(); }

void ProgramServices::removeStaticTwinsOfLive() {
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) gf_removeStaticTwinOfLive(g_liveAircraft[i]);
}

// ---- Installation --------------------------------------------------------------
void gf_installProgramServices() {
    const auto services = std::make_shared<ProgramServices>();
    gf_setRunServices(services);
    gf_setStopServices(services);
    StartUpHooks startUp = gf_startUpHooks();
    startUp.gf_readDbase = gf_readDbase;
    startUp.gf_scanLiveries = gf_scanLiveries;
    startUp.gf_reserveMatchTables = gf_reserveMatchTables;
    startUp.gf_readAirportsDatabase = gf_readAirportsDatabase;
    startUp.gf_findAirport = [](const std::string& code) -> std::optional<LatLon> {
        const auto airport = gf_findAirport(code);
        if (!airport) return std::nullopt;
        return LatLon{airport->latitude, airport->longitude};
    };
    startUp.lf_setDestination = lf_setDestination;
    startUp.lf_readMyParkAirports = lf_readMyParkAirports;
    startUp.gf_scanAddonAirports = gf_scanAddonAirports;
    gf_setStartUpHooks(std::move(startUp));

    ControlLinks controls = gf_controlLinks();
    controls.findAirport = gf_startUpHooks().gf_findAirport;  // startUp was moved from
    controls.emptyLiveryTables = gf_emptyLiveryTables;
    // Called on the user-interface thread: only the flag, the tables are
    // emptied on the service thread before the next build.
    controls.clearLiveriesProcessed = lf_clearLiveriesProcessedFlag;
    controls.setNavLightsOfParked = gf_setNavLightsOfParked;
    controls.enforceMaxLive = gf_enforceMaxLive;
    controls.resetAirportScanState = gf_resetAirportScanState;
    controls.setDestinationParkAirport = [](const std::string& code, LatLon position) {
        gf_setDestinationParkAirport(code, position.lat, position.lon);
    };
    gf_setControlLinks(std::move(controls));

    // The airport data's links; downloads stay the real ones.
    g_airportLinks.simPackagePath = [](std::string_view relative) {
        return gf_simPackagePath(lf_selectedInstallPath().value(), std::filesystem::path(relative));
    };
    TrafficLinks links = gf_trafficLinks();
    links.reservedStand = [] { return g_reservedStand.get(); };
    links.parkAirport = []() -> std::optional<ParkAirportFix> {
        const std::string icao = g_parkAirportIcao.get();
        if (icao.empty()) return std::nullopt;
        ParkAirportFix fix;
        fix.position = LatLon{g_parkAirportPosition.latitude, g_parkAirportPosition.longitude};
        fix.elevationFt = g_parkAirportPosition.elevationFt;
        fix.icao = icao;
        if (const auto airport = gf_findAirport(icao)) fix.iata = airport->iata;
        return fix;
    };
    links.airportFileLoaded = [] { return g_airportFileLoaded.load(); };
    links.nearestStandName = gf_nearestStandName;
    links.closestFreeStand = [](LatLon position, const LiveAircraft& aircraft, double maxNm, bool wide) {
        const ParkPosition* stand = gf_closestFreeStand(position, aircraft, maxNm, wide);
        return stand != nullptr ? stand->number : 0;
    };
    links.addRealOption = [](int standNumber, const LiveAircraft& aircraft, bool fillGap, WeekSlot slot, bool final) {
        return gf_addRealOption(standNumber, aircraft, fillGap, slot, final);
    };
    links.recordSoftLearnSlot = gf_recordSoftLearnSlot;
    links.nearestParkAirport = gf_nearestParkAirportPosition;
    links.resetParking = [] {
        gf_resetStandLearning();
        lf_clearStaticParkingState();
    };
    links.reserveParking = gf_reserveStaticParking;
    links.balanceMaxPark = [](bool oneMore) { gf_balanceMaxPark(oneMore ? 1 : 0); };
    links.staticCandidatesWaiting = [] { return !g_staticCandidates.empty(); };
    links.placeNextStatic = gf_placeNextStatic;
    links.dropStaticCandidatesAt = gf_dropStaticCandidatesAt;
    links.learnSoftStandForArrival = gf_learnSoftStandForArrival;
    links.addLearnedUpdate = [] {
        gf_addLearnedUpdate();
        return static_cast<int>(g_learnedUpdates);
    };
    links.searchCoupledCallsigns = lf_searchForCoupledCsAroundThisTime;
    links.matchLiveAircraft = [](LiveAircraft& aircraft) { gf_matchLiveAircraft(aircraft); };
    gf_setTrafficLinks(std::move(links));
    ParkingStepHooks step;
    step.userMaxLive = [] { return g_userMaxLive.load(); };
    gf_setParkingStepHooks(std::move(step));
    // The parking band's park airport: read on the user-interface thread from
    // the guarded code and the airports database, which start-up has loaded.
    gf_setParkingViewSource([] {
        ParkingView view;
        view.airportCode = g_parkAirportIcao.get();
        if (view.airportCode.empty()) return view;
        const auto airport = gf_findAirport(view.airportCode);
        view.airportDisplay = airport ? gf_airportDisplayName(*airport) : view.airportCode;
        view.reservedStand = g_reservedStand.get();
        view.trafficWeek = g_parkFileTrafficWeek.load();
        return view;
    });
    CountSources counts;
    counts.countLivePresent = gf_countLivePresent;
    counts.countLiveParkedFit = gf_countLiveParkedFit;
    counts.countStaticParkedFit = gf_countStaticParkedFit;
    gf_setCountSources(std::move(counts));

    UserAircraftServices user = gf_userAircraftServices();
    user.nearestStandName = gf_nearestStandName;
    user.saveParkAirportStand = gf_saveParkAirportStand;
    user.halfWingSpanNm = gf_halfWingSpanNm;
    user.maxHalfSpan = [] { return g_maxHalfSpan; };
    user.categoryName = [](std::string_view model) { return std::string(categoryName(gf_modelCategory(model))); };
    gf_setUserAircraftServices(std::move(user));
}

void gf_startSimConnectThread() {
    auto& record = lf_simConnectThread();
    std::unique_lock lock(record.mutex);
    if (record.thread.joinable()) {
        std::jthread previous = std::move(record.thread);
        lock.unlock();
        previous.request_stop();
        previous.join();
        lock.lock();
    }
    gf_startRecordedThread(record, "SimClient", [](std::stop_token token) { SimClient(token); });
}

}  // namespace skt
