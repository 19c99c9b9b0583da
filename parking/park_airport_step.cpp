// The park airport step: which airport static parking works on, when its file
// is loaded, and when it is given up. A bad file or a failing save never stops
// the main loop: both end in a logged text and a full reset.
#include "parking/park_airport_step.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_sources.h"
#include "airportdata/airports_database.h"
#include "airportdata/park_airport_reader.h"
#include "airportdata/park_airport_state.h"
#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/time.h"
#include "parking/learned_save.h"
#include "parking/park_airport_list.h"
#include "parking/parked_fit.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "parking/static_calculation.h"
#include "parking/static_parking.h"
#include "platform/controls.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"
#include "traffic/replacements.h"
#include "traffic/udp_readers.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace skt {

// The step runs as a state machine on two values: g_parkAirportIcao, empty while no airport is
// chosen, and g_parkAirportLoadRequested. With an empty code a step looks for an airport, stores
// its code and requests the load; the next step reads the file and starts the calculation; later
// steps only check whether the airport is still in sight. Leaving it or failing to load it ends in
// lf_resetParkAirport, which empties the code, so a later step chooses again. The park airport
// list is used under its own lock, and its front entry is the one candidate considered in flight.
std::string g_parkAirportName;
bool g_parkAirportLoadRequested = false;
int g_parkFileQuality = 0;
// Starts at 0/0, a position gf_staticParkingStep skips before sorting, so the first position that
// gets through differs from it and the list is really sorted.
LatLon g_lastSortPosition{0.0, 0.0};

namespace {

// The calculation and the unlock are the real ones unless a test puts its
// own in their place, so the step's state machine can be driven alone.
ParkingStepHooks lf_withDefaults(ParkingStepHooks hooks) {
    // userMaxLive gets no default: it may stay empty, and gf_leaveParkAirport tests it before
    // calling.
    if (!hooks.calculateStaticParking) hooks.calculateStaticParking = lf_calculateStaticParking;
    if (!hooks.unlockParkingControls) hooks.unlockParkingControls = lf_unlockParkingControls;
    return hooks;
}

ParkingStepHooks& lf_stepHooks() {
    static ParkingStepHooks hooks = lf_withDefaults({});
    return hooks;
}

// The farthest the closest airport may be from a user on the ground; exactly 5.0 nm still counts.
constexpr double kGroundAirportNm = 5.0;

struct UserFix {
    LatLon position;
    double heightAgl = 0.0;
};

// Position and height are copied under one lock, so they belong to the same update, and the lock
// is free again before the caller takes another.
UserFix lf_userFix() {
    std::lock_guard lock(g_userDataMutex);
    return {LatLon{g_userPosition.latitude, g_userPosition.longitude}, g_userPosition.altitudeAgl};
}

// Both limits are inclusive and both must hold: with a range of 50 nm and a height limit of 10000,
// an airport at 50.0 nm is in sight at 10000 but not at 10001.
bool lf_inSight(double distanceNm, double heightAgl) {
    return distanceNm <= g_AIRPORT_RANGE.current.load() && heightAgl <= g_AIRPORT_HEIGHT.current.load();
}

// For a code the database lacks, the display name is made from the code alone.
std::string lf_parkDisplayName() {
    Airport a;
    a.code = g_parkAirportIcao.get();
    if (const auto found = gf_findAirport(a.code)) a = *found;
    return gf_airportDisplayName(a);
}

void lf_sortParkAirportList(LatLon position) {
    std::lock_guard lock(g_myParkAirportsMutex);
    if (g_myParkAirports.empty()) return;
    // An unmoved user leaves the order as it is. Only the front distance is worked out again,
    // because an entry put there since the last sort still carries the 0 it was made with.
    if (position.lat == g_lastSortPosition.lat && position.lon == g_lastSortPosition.lon) {
        auto& first = g_myParkAirports.front();
        first.distanceNm = gf_distanceNm(position, LatLon{first.latitude, first.longitude});
        return;
    }
    g_lastSortPosition = position;
    // With a destination set the list is not sorted, otherwise a nearer airport would push the
    // destination from the front.
    if (!g_DESTINATION.current.get().empty()) return;
    for (auto& entry : g_myParkAirports) {
        entry.distanceNm = gf_distanceNm(position, LatLon{entry.latitude, entry.longitude});
    }
    g_myParkAirports.sort([](const MyParkAirport& a, const MyParkAirport& b) { return a.distanceNm < b.distanceNm; });
}

}  // namespace

// Passing empty hooks brings the real functions back.
void gf_setParkingStepHooks(ParkingStepHooks hooks) { lf_stepHooks() = lf_withDefaults(std::move(hooks)); }

void gf_staticParkingStep(bool show) {
    const auto& hooks = lf_stepHooks();
    // Busy with no candidates left means placement has used them all up, or the calculation found
    // none. Only now are the controls unlocked and both fit averages refreshed.
    if (g_staticParkingBusy && g_staticCandidates.empty()) {
        hooks.unlockParkingControls();
        g_staticParkingBusy = false;
        gf_clearMessage();
        gf_countStaticParkedFit(true);
        gf_countLiveParkedFit(true);
    }
    if (g_parkAirportLoadRequested) {
        gf_clearMessage();
        // Cleared before the load, so a file that fails is not loaded again until an airport has
        // been chosen anew.
        g_parkAirportLoadRequested = false;
        const std::string error = lf_loadParkAirport();
        if (error.empty()) {
            hooks.calculateStaticParking();
        } else {
            gf_showMessage(error, true);
            lf_resetParkAirport();
        }
        platform::enableControl(g_DESTINATION.hwnd, true);
        return;
    }
    const UserFix user = lf_userFix();
    // Positions in this small box at 0/0 are not used: 0.0005/0.01 ends the step here, so it
    // neither chooses an airport nor gives up the current one for being out of sight.
    if (user.position.lat >= 0.0 && user.position.lat <= 0.0009 && user.position.lon >= 0.0 &&
        user.position.lon <= 0.05) {
        return;
    }
    // Must come before the two calls below, which look only at the front entry and rely on it
    // being the nearest airport or the destination.
    lf_sortParkAirportList(user.position);
    if (!g_parkAirportIcao.get().empty()) {
        lf_checkParkAirportInSight(user.position);
    } else {
        lf_findParkAirport(user.position, show);
    }
}

void lf_findParkAirport(LatLon position, bool show) {
    // On the ground the closest airport of the database counts, listed or not; in flight only the
    // front of the list does.
    if (g_userOnGround) {
        const auto airport = gf_closestAirport(position.lat, position.lon);
        if (!airport || gf_distanceNm(position, LatLon{airport->latitude, airport->longitude}) > kGroundAirportNm) {
            gf_showMessage("User aircraft on the ground, no airport in sight", true);
            return;
        }
        // Checked before choosing. In flight a missing file shows up only at the load, which then
        // returns "not found" and causes a reset.
        if (!gf_hasAirportFile(airport->code)) {
            gf_showMessage(fmt::format("User aircraft on the ground at {}, no airport file found", airport->code), true);
            return;
        }
        gf_log("User aircraft on the ground at {}", airport->code);
        lf_setParkAirport(airport->code);
        // The load waits for the next step; until then the controls are locked and callsigns are
        // collected.
        g_parkAirportLoadRequested = true;
        lf_startParkingCalculation(show);
        return;
    }
    platform::enableControl(g_DESTINATION.hwnd, true);
    std::string code;
    double distance = 0.0;
    {
        // Code and distance are copied out so that the lock is released before anything is shown
        // or the park airport is set.
        std::lock_guard lock(g_myParkAirportsMutex);
        if (g_myParkAirports.empty()) return;
        const auto& first = g_myParkAirports.front();
        code = first.icao;
        distance = gf_distanceNm(position, LatLon{first.latitude, first.longitude});
    }
    if (!lf_inSight(distance, lf_userFix().heightAgl)) return;
    // A code the database does not know requests no load.
    if (!lf_setParkAirport(code)) return;
    gf_showMessage(fmt::format("{} in sight at {:.1F} nm", code, distance), true);
    g_parkAirportLoadRequested = true;
    lf_startParkingCalculation(false);
}

void lf_checkParkAirportInSight(LatLon position) {
    // A user on the ground keeps the park airport, whatever the distance or the list says.
    if (g_userOnGround) return;
    const double height = lf_userFix().heightAgl;
    const double parkDistance =
        gf_distanceNm(position, LatLon{g_parkAirportPosition.latitude, g_parkAirportPosition.longitude});
    if (!lf_inSight(parkDistance, height)) {
        gf_log("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_clockText(),
               lf_parkDisplayName(), parkDistance);
        gf_leaveParkAirport();
        return;
    }
    std::string code;
    double distance = 0.0;
    {
        std::lock_guard lock(g_myParkAirportsMutex);
        if (g_myParkAirports.empty()) return;
        const auto& first = g_myParkAirports.front();
        // The park airport is itself at the front, so there is nothing to change to.
        if (first.icao == g_parkAirportIcao.get()) return;
        code = first.icao;
        distance = gf_distanceNm(position, LatLon{first.latitude, first.longitude});
    }
    // The front entry wins only when it is in sight and no farther than the park airport. With the
    // park airport at 10 nm, a destination at 30 nm has to wait although it is first; at 8 nm it
    // takes over.
    if (!lf_inSight(distance, height) || distance > parkDistance) return;
    gf_log("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first", gf_clockText(), code, distance,
           lf_parkDisplayName());
    // Only the leave happens here. The code is empty afterwards, and the next step picks the new
    // airport through lf_findParkAirport.
    gf_leaveParkAirport();
}

bool lf_setParkAirport(const std::string& icao) {
    const auto airport = gf_findAirport(icao);
    if (!airport) return false;
    // The code is stored as the database spells it, not as the caller passed it. An unknown code
    // has returned above with the old park airport untouched.
    g_parkAirportIcao.set(airport->code);
    g_parkAirportName = airport->code;
    g_parkAirportPosition = ParkAirportPosition{airport->latitude, airport->longitude, airport->altitude};
    gf_log("The park airport is {}", gf_airportDisplayName(*airport));
    return true;
}

namespace {

void lf_clearStands() {
    std::lock_guard lock(g_standsMutex);
    g_stands.clear();
}

// The park airport's file read into g_parkAirportRecord and the stands:
// nothing when the airport has no file, else the error (empty when read).
std::optional<std::string> lf_readParkAirportFile(const std::string& icao) {
    try {
        const std::string source = gf_airportFileSource(icao);
        if (source.empty()) return std::nullopt;
        // Emptied first, so nothing of the previous airport remains in the record.
        g_parkAirportRecord = ParkAirportRecord{};
        QualityResult quality = 0;
        std::string error = gf_readApf(source, g_parkAirportRecord, quality);
        g_parkFileQuality = gf_realQuality(quality);
        return error;
    } catch (const std::exception& e) {
        // A user error of the file (no altitude, a repeated stand id) or a
        // file-system error: the step goes on without the airport.
        std::string error = e.what();
        // An empty text means "read" to lf_loadParkAirport, so an exception without a text must be
        // given one.
        if (error.empty()) error = fmt::format("{}: the airport file cannot be read", icao);
        // A read that throws halfway may have left some stands behind.
        lf_clearStands();
        return error;
    }
}

// Soft learning is offered for a file of low quality or few stands; for a
// good file it is switched off.
void lf_offerSoftLearning() {
    // Either shortfall is enough: quality 60 with 12 stands is offered soft learning, quality 45
    // with 20 stands is not.
    if (g_parkFileQuality < 45 || g_stands.size() < 20) {
        g_softLearningAllowed = true;
        platform::enableControl(g_LEARN_SOFT.hwnd, true);
    } else {
        g_softLearningAllowed = false;
        if (g_LEARN_SOFT.current) {
            g_LEARN_SOFT.current = false;
            platform::setButtonChecked(g_LEARN_SOFT.hwnd, false);
            platform::enableControl(g_LEARN_SOFT.hwnd, false);
            // Marks the parameters as changed, one of the conditions on which lf_resetParkAirport
            // saves the learned file.
            g_parkingParamsChanged = true;
        }
    }
}

// Puts the park airport first in the park airport list with the stand the
// user stands at (the list saved when that changed it); its listed stand.
std::string lf_listParkAirportFirst(const std::string& icao) {
    std::string standName;
    // Without valid user data the name stays empty, which below means "at no stand" and never
    // overwrites a listed one.
    if (g_userDataValid) {
        const UserFix user = lf_userFix();
        standName = gf_nearestStandName(user.position);
    }
    bool save = false;
    std::string listedStand;
    {
        std::lock_guard lock(g_myParkAirportsMutex);
        if (!g_myParkAirports.empty() && g_myParkAirports.front().icao == icao) {
            auto& first = g_myParkAirports.front();
            if (!standName.empty() && standName != first.stand) {
                first.stand = standName;
                save = true;
            }
        } else {
            // The reserved stand of an airport listed further down stays
            // with it while the user stands at none.
            if (standName.empty()) {
                for (const auto& entry : g_myParkAirports) {
                    if (entry.icao == icao) {
                        standName = entry.stand;
                        break;
                    }
                }
            }
            // The new entry takes its position from g_parkAirportPosition, so lf_setParkAirport
            // must have run before. Its distance stays 0 until the list is next gone through for
            // sorting.
            MyParkAirport entry;
            entry.icao = icao;
            entry.stand = standName;
            entry.latitude = g_parkAirportPosition.latitude;
            entry.longitude = g_parkAirportPosition.longitude;
            g_myParkAirports.push_front(std::move(entry));
            save = true;
        }
        listedStand = g_myParkAirports.front().stand;
    }
    // Saved only after the block above has released the list's mutex, which a thread cannot lock
    // twice.
    if (save) gf_saveMyParkAirport();
    return listedStand;
}

// The listed stand is reserved when the file has it.
void lf_reserveListedStand(const std::string& listedStand) {
    g_reservedStand.clear();
    if (listedStand.empty()) return;
    // The id must match exactly. A listed stand that the file lacks stays in the list but is not
    // reserved.
    const bool found = std::any_of(g_stands.begin(), g_stands.end(),
                                   [&](const ParkPosition& stand) { return stand.id == listedStand; });
    g_reservedStandValid = found;
    if (found) g_reservedStand.set(listedStand);
}

}  // namespace

std::string lf_loadParkAirport() {
    lf_clearStands();
    const std::string icao = g_parkAirportIcao.get();
    const std::optional<std::string> error = lf_readParkAirportFile(icao);
    // Returns before the in-sight flag and the note are set; gf_staticParkingStep resets
    // everything on any error text.
    if (!error) return fmt::format("{} not found", icao);
    const bool read = error->empty();
    if (read) {
        // The order matters: the offer needs the quality and the number of stands just read, the
        // list needs the stands to name the user's, and the reservation needs the name the list
        // returns.
        lf_offerSoftLearning();
        const std::string listedStand = lf_listParkAirportFirst(icao);
        {
            std::lock_guard lock(g_standsMutex);
            // May move the stands in memory, hence the lock.
            g_stands.shrink_to_fit();
        }
        lf_reserveListedStand(listedStand);
    }
    g_parkAirportInSight = read;
    g_parkAirportNote.set(read ? g_parkAirportRecord.airportName : std::string());
    gf_invalidateBand(Band::parking);
    g_learnedUpdates = 0;
    return *error;
}

void lf_startParkingCalculation(bool show) {
    // This first phase only locks and starts collecting; the calculation itself follows the load
    // in the next step.
    gf_lockParkingControls();
    g_trafficReader.startCollectingCallsigns();
    if (show) gf_showMessage("Calculating static parked aircraft ...", false);
}

void gf_leaveParkAirport() {
    // Emptied first, so no candidate is left to be placed at an airport being given up.
    g_staticCandidates.clear();
    gf_removeAllStatics();
    for (auto& a : g_liveAircraft) {
        // Only aircraft that are parked or between pushback and take-off, both included, belong to
        // the airport's ground and go; those in other phases stay.
        if (a.motionPhase != kPhaseParked && (a.motionPhase < kPhasePushback || a.motionPhase > kPhaseTakeOff)) continue;
        a.standLatitude = 0.0;
        a.standLongitude = 0.0;
        a.standHeading = 0.0;
        a.standNumber = 0;
        a.standCargo = false;
        if (a.simState == kPresent) {
            gf_removeAircraft(a);
        } else if (a.simState == kCreating) {
            // The simulator has not confirmed this one yet, so its creation is withdrawn instead
            // of an object being removed.
            gf_withdrawCreation(a);
        }
    }
    // Called between ticks, never inside a pass over the live list: the
    // withdrawn ones go now.
    gf_compactDropped();
    // Comes after the removals, since it clears the static parking state and the stands.
    lf_resetParkAirport();
    if (const auto& hooks = lf_stepHooks(); hooks.userMaxLive) {
        const int userMaxLive = hooks.userMaxLive();
        // The limit is enforced only when restoring the user's value really changes it.
        if (g_MAX_LIVE.current.load() != userMaxLive) {
            g_MAX_LIVE.current = userMaxLive;
            gf_enforceMaxLive();
        }
    }
}

void lf_resetParkAirport() {
    try {
        // The save has to come before the clearing below, which empties the stands and the
        // airport's code. It is skipped when no file was loaded or nothing was changed or learned.
        if (g_airportFileLoaded && (g_parkingParamsChanged || g_learnedUpdates > 0)) {
            lf_saveLearnedAirportFile();
            g_learnedUpdates = 0;
        }
    } catch (const std::exception& e) {
        gf_log("The learned file was not saved: {}", e.what());
    }
    g_handmadeAirportFile = false;
    g_airportFileLoaded = false;
    g_parkFileTrafficWeek = 0;
    platform::enableControl(g_Flush_static.hwnd, false);
    platform::enableControl(g_parking_percentage.hwnd, false);
    // The empty code is what sends the next step to lf_findParkAirport.
    g_parkAirportIcao.clear();
    g_parkAirportName.clear();
    g_parkAirportPosition = ParkAirportPosition{};
    g_trafficReader.setParkElevation(std::nullopt);
    if (g_standUpdateCount != 0) {
        g_standUpdateCount = 0;
        gf_invalidateBand(Band::parking);
    }
    lf_clearStaticParkingState();
    lf_clearStands();
    g_reservedStand.clear();
    g_parkAirportInSight = false;
    g_parkAirportNote.clear();
    g_parkFileSource.clear();
    g_parkFileHandmade = false;
    gf_invalidateBand(Band::parking);
}

}  // namespace skt
