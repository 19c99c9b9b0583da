// Airborne motion: the legs between airborne samples (climb or descent per
// tick, a pitch that follows the vertical speed, heading and bank for the
// coming turn), the lights and configuration by height, the take-off roll,
// rotation and initial climb, the approach to the park airport, the four
// flare stages, the touchdown the simulator reports and the roll-out.
#include "common/log.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/simconnect_library.h"
#include "simlink/vocabulary.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>

namespace skt {

using namespace simconnect;

namespace {

// Turns each leg between two samples into small steps that lf_motionTick adds to the simulator
// position every tick, a hundredth of a second. When a sample falls due in the air,
// lf_advanceSample calls lf_airArrival to time the leg, then lf_airStep to set its steps and
// configuration, and drops the old head last, so here sample 0 starts the leg and sample 1 is its
// target. lf_flareCheck and lf_takeOffSequence run per tick and take over climb or pitch while
// flareStage or motionPhase says so. Angles are radians, and nose-up pitch is negative.
constexpr double kDeg = kDegToRad;

const std::array<CategoryMotion, kCategoryCount>& lf_categoryTable() {
    // Rows are indexed by category number, so their order must follow the category constants. The
    // first column is a speed in knots, the rest are angles or angles per tick. The 0.0 in the
    // last row lets lf_allLaterAtRotationSpeed pass from standstill upwards.
    static const std::array<CategoryMotion, kCategoryCount> table{{
        {90.0, 40.0 * kDeg, 0.035 * kDeg, 0.01 * kDeg},
        {110.0, 35.0 * kDeg, 0.0275 * kDeg, 0.0085 * kDeg},
        {140.0, 30.0 * kDeg, 0.02 * kDeg, 0.0075 * kDeg},
        {150.0, 20.0 * kDeg, 0.015 * kDeg, 0.005 * kDeg},
        {220.0, 90.0 * kDeg, 0.1 * kDeg, 0.03 * kDeg},
        {0.0, 75.0 * kDeg, 0.06 * kDeg, 0.03 * kDeg},
    }};
    return table;
}

// The flare stages after the first: below the height above the CG (feet) the
// descent per tick and the vertical speed of the head sample step down; the
// throttle goes to idle at one of them.
struct FlareStage {
    double heightFt;
    // Feet per tick. It has to agree with verticalSpeed in feet per minute, which is 6000 times as
    // large: -0.075 * 6000 = -450.
    double climbStep;
    double verticalSpeed;
    bool idle;
};
constexpr std::array<FlareStage, 3> kFlareStages{{
    {20.0, -0.075, -450.0, false},
    {10.0, -0.05, -300.0, true},
    {3.0, -0.025, -150.0, false},
}};

int lf_cruiseThrottle(const LiveAircraft& a) { return a.category == kCategoryRotorcraft ? 4 : 3; }

}  // namespace

// A category outside the table gets row 0 instead of reading past the array.
const CategoryMotion& lf_categoryMotion(int category) {
    const auto& table = lf_categoryTable();
    return table[category >= 0 && category < kCategoryCount ? static_cast<std::size_t>(category) : 0];
}

// Height in feet at or below which lf_airStep uses lf_configureLowHeight, and above which it uses
// lf_configureAirborne.
double lf_lowHeight(int category) {
    return category == kCategoryBuzjets || category == kCategoryLarge || category == kCategoryHeavy ? 2050.0 : 625.0;
}

double lf_pitchForVerticalSpeed(double v) {
    const double p = v < 0.0 ? std::max(v, -3000.0) / 2.0 : std::min(v, 2400.0);
    return -0.05235987755982989 - p / 600.0 * 2.2 * 0.017453292519943295;
}

void lf_lights(LiveAircraft& a, std::int32_t nav, std::int32_t beacon, std::int32_t landing, std::int32_t taxi,
               std::int32_t strobes, std::int32_t logo, std::int32_t cabin) {
    lf_queueLightEvents(a.objectId, {nav, beacon, landing, taxi, strobes, logo, cabin});
}

void lf_spoilers(LiveAircraft& a, std::int32_t value) { gf_queueClientEvent(a.objectId, EVT_SPOILERS_SET, value); }

// The connection is tested under the same lock that covers the call, so both see one state.
// Without a usable connection the controls are dropped, not kept for later.
void lf_sendAiControls(const LiveAircraft& a, double spoilers, double throttle1, double throttle2) {
    std::lock_guard lock(g_simConnectMutex);
    if (g_simConnectFailed.load() || g_hSimConnect.load() == nullptr || g_sc.SetDataOnSimObject == nullptr) return;
    // The order and the size of this array must match the data definition DEF_AI_CONTROLS.
    double controls[3] = {spoilers, throttle1, throttle2};
    // The result is not looked at: a refusal shows only in the simulator.
    (void)g_sc.SetDataOnSimObject(g_hSimConnect.load(), DEF_AI_CONTROLS, a.objectId, 0, 0, sizeof controls,
                                  controls);
}

// Callers must test known before they use the position or elevation; without a park airport the
// view keeps its defaults.
ParkAirportView lf_parkAirportView() {
    ParkAirportView view;
    if (const auto park = lf_parkAirport(); park && !park->icao.empty()) {
        view.known = true;
        view.position = park->position;
        view.elevationFt = park->elevationFt;
    }
    return view;
}

bool lf_isParkIata(const std::string& code) {
    const auto park = lf_parkAirport();
    return park && !park->iata.empty() && park->iata == code;
}

// Sets the due tick of sample 1 before lf_advanceSample divides the leg into steps; the steps
// would miss the sample if the time changed after that.
void lf_airArrival(LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    // lf_advanceSample marks an unchanged position as a stop, so an aeroplane can get here too;
    // its sample then keeps its due tick.
    if (n.stop) {
        if (a.category == kCategoryRotorcraft) lf_groundArrivalTiming(a);
        return;
    }
    double v;
    if (a.onApproach && !n.airborne) {
        // The last leg to the ground is flown at the head's own speed, as the mean with a slower
        // ground sample would stretch it. 100 knots stands in when the head has no speed.
        v = f.groundSpeed > 0.0 ? f.groundSpeed : 100.0;
    } else {
        v = lf_legSpeed(a);
    }
    const double t = lf_travelTime(gf_distanceNm(lf_pos(f), lf_pos(n)), v);
    // NaN is passed on so that lf_retimeNextSample keeps the sample's own due tick; std::max would
    // turn it into 25 ticks.
    lf_retimeNextSample(a, std::isnan(t) ? t : std::max(25.0, std::round(t)));
}

// Looks one leg ahead: the difference between the course from sample 1 to sample 2 and the present
// heading, so the aircraft is already turned when it reaches sample 1. Without a third sample it
// flies straight on.
double lf_turnAtNextSample(const LiveAircraft& a) {
    if (a.samples.size() < 3) return 0.0;
    return lf_wrapped(gf_initialBearing(lf_pos(a.samples.at(1)), lf_pos(a.samples.at(2))), a.simPosition.trueHeading);
}

// The turn angle itself, cut to the category's limit, serves as the bank to reach. The sign flips
// because a right turn has a negative bank here: with a limit of 30 degrees, a right turn of 50
// aims at -30.
void lf_bankForTurn(LiveAircraft& a, double turn, std::int64_t n) {
    const CategoryMotion& c = lf_categoryMotion(a.category);
    const double b = std::clamp(turn, -c.maxBank, c.maxBank);
    // On a short leg the rate limit wins, so the target bank may not be reached before the next
    // sample resets the step.
    a.bankStep = std::clamp((-b - a.simPosition.bank) / static_cast<double>(n), -c.bankRate, c.bankRate);
}

double lf_descentRate(const LiveAircraft& a) {
    if (a.heightAboveGround <= 100.0) return -600.0;
    const double mean = (a.samples.at(0).verticalSpeed + a.samples.at(1).verticalSpeed) / 2.0;
    // The mean of both ends is shifted by 6 ft/min for each hPa of QNH away from 1013, and the
    // result is at least a 601 ft/min descent. A mean of -700 at QNH 1023 gives -760; a mean of
    // -300 at 1013 gives -601.
    return std::min(mean - (g_qnh.load() - 1013) * 6.0, -601.0);
}

// Makes the j-th sample, counted from 1, the next target if it is airborne, and sets the leg time
// and climb for it. False means that sample is missing or on the ground, and the caller may try
// the next j.
bool findAirborneData(LiveAircraft& a, int j) {
    try {
        if (a.samples.size() < static_cast<std::size_t>(j) || !a.samples.at(static_cast<std::size_t>(j) - 1).airborne) {
            return false;
        }
        // Removing index 1 j - 2 times moves the wanted sample there: with j = 4, two go and old
        // index 3 becomes index 1.
        for (int k = 0; k < j - 2; ++k) a.samples.erase(1);
        const double t = lf_travelTime(gf_distanceNm(lf_pos(a.samples.at(0)), lf_pos(a.samples.at(1))), lf_legSpeed(a));
        lf_retimeNextSample(a, std::isnan(t) ? t : std::max(25.0, std::round(t)));
        const PositionSample& n = a.samples.at(1);
        if (n.altitude > a.simPosition.altitude) {
            // Read after the retiming, since the climb must be spread over the new leg time.
            const double ticks = static_cast<double>(lf_atLeast25(n.dueTick - lf_now()));
            a.climbStep = std::min((n.altitude - a.simPosition.altitude) / ticks, a.maxClimbPerTick);
        } else {
            a.climbStep = 0.0;
        }
        return true;
    } catch (const std::out_of_range& e) {
        gf_logMarkedF("findAirborneData, index:{} {}", j, e.what());
        return false;
    }
}

// Handles an aircraft in the air whose head and next sample both say ground. The vertical speeds
// of the whole queue decide: a clear climb outside an approach looks for an airborne sample
// further on, the rest descends.
void lf_groundSamplesInFlight(LiveAircraft& a) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) sum += a.samples[i].verticalSpeed;
    if (!a.onApproach && sum > 100.0) {
        const int last = std::min<int>(10, static_cast<int>(a.samples.size()) - 1);
        for (int j = 3; j <= last; ++j) {
            if (findAirborneData(a, j)) {
                setGear(a, 1);
                return;
            }
        }
        PositionSample& n = a.samples.at(1);
        // With no airborne sample to aim at, it climbs at 601 ft/min or more, about 0.1 ft per
        // tick. The value goes into the sample too, because lf_airStep derives the pitch from it.
        n.verticalSpeed = std::max(n.verticalSpeed, 601.0);
        a.targetVerticalSpeed = n.verticalSpeed;
        a.climbStep = n.verticalSpeed / 6000.0;
        setGear(a, 1);
        return;
    }
    const double v = lf_descentRate(a);
    a.samples.at(1).verticalSpeed = v;
    a.targetVerticalSpeed = v;
    a.climbStep = v / 6000.0;
    setGear(a, 1);
}

// Runs once per leg above the low height, so the windows shrink and the flaps move by one step per
// sample rather than all at once. Clearing onApproach here also ends an approach that has climbed
// away.
void lf_configureAirborne(LiveAircraft& a) {
    lf_shrinkWindows(a);
    lf_queueCabinLights(a.objectId, 1);
    a.takeOffMode = false;
    a.onApproach = false;
    const double vs = a.samples.at(0).verticalSpeed;
    if (vs <= -250.0 && a.throttleIndex == 3) {
        setThrottleIndex(a, a.category == kCategoryRotorcraft ? 4 : 2);
    } else if (vs > 400.0 && a.throttleIndex == 4) {
        setThrottleIndex(a, lf_cruiseThrottle(a));
    }
    if (a.heightAboveGround >= 2400.0) {
        setGear(a, 0);
        setFlapsIndex(a, 0);
    } else if (a.heightAboveGround >= 2000.0) {
        // Between 2000 and 2400 ft only the first flap step is taken, and not in a climb; below
        // that, a later sample takes the second.
        if (vs <= 100.0 && a.flapsIndex == 0) setFlapsIndex(a, 1);
    } else if (vs <= 100.0) {
        if (a.flapsIndex == 0) {
            setFlapsIndex(a, 1);
        } else if (a.flapsIndex == 1) {
            setFlapsIndex(a, 2);
        }
    }
}

// Starts the approach or cleans up for a climb, each once: onApproach and climbConfigured block a
// repeat on later samples, and each branch clears the other's flag.
void lf_configureLowHeight(LiveAircraft& a) {
    lf_queueCabinLights(a.objectId, 0);
    const double vs = a.samples.at(0).verticalSpeed;
    const ParkAirportView park = lf_parkAirportView();
    const bool parkNear = park.known && gf_distanceNm(park.position, lf_pos(a.simPosition)) <= 10.0;
    if (vs <= -250.0) {
        if (a.onApproach || !parkNear) return;
        setThrottleIndex(a, a.category == kCategoryRotorcraft ? 4 : 1);
        setFlapsIndex(a, 3);
        setGear(a, 1);
        g_newLiveIds.push_back(a.id);
        a.onApproach = true;
        a.climbConfigured = false;
        // The stand fields are cleared so that no earlier stand is carried into this arrival.
        a.standLatitude = a.standLongitude = a.standHeading = 0.0;
        a.standNumber = 0;
        a.standCargo = false;
        a.takeOffCounter = 1;
        lf_widenWindows(a);
        return;
    }
    // Up to 600 ft/min, just an aircraft on approach but more than 10 nm from the park airport, or
    // with none known, goes on to the climb set-up. Above 600 the distance does not matter.
    if (vs <= 600.0 && (!a.onApproach || parkNear)) return;
    if (a.climbConfigured) return;
    lf_shrinkWindows(a);
    setThrottleIndex(a, 4);
    setGear(a, 0);
    a.climbConfigured = true;
    a.onApproach = false;
    setFlapsIndex(a, 0);
    // Back to stage 0, so that lf_airStep controls the climb again; in a later stage it leaves
    // climbStep alone.
    a.flareStage = 0;
}

void lf_airStep(LiveAircraft& a) {
    if (a.motionPhase != kPhaseTakeOff && a.motionPhase != kPhaseAirborne) a.setPhase(kPhaseAirborne);
    {
        const PositionSample& n = a.samples.at(1);
        a.targetAirspeed = n.trueAirspeed;
        a.targetVerticalSpeed = n.verticalSpeed;
    }
    const double altitude = a.simPosition.altitude;
    // Once the flare has begun, lf_flareCheck owns climb and pitch, and only heading, bank and
    // configuration are updated below.
    if (a.flareStage == 0) {
        const std::int64_t ticks = lf_legTicks(a);
        const double nd = static_cast<double>(ticks);
        const PositionSample& f = a.samples.at(0);
        PositionSample& n = a.samples.at(1);
        if (f.airborne && n.airborne && a.onApproach) {
            // Equal altitudes low on the approach would give a level leg and hold the aircraft up,
            // so a descent rate replaces them.
            if (f.altitude == n.altitude && a.heightAboveGround <= 1000.0 && f.verticalSpeed + n.verticalSpeed <= 100.0) {
                const double v = lf_descentRate(a);
                n.verticalSpeed = v;
                a.targetVerticalSpeed = v;
                a.climbStep = v / 6000.0;
            } else {
                a.climbStep = (n.altitude - altitude) / nd;
            }
        } else if (f.airborne && n.airborne) {
            const double r = (n.altitude - altitude) / nd;
            // Near the ground a level or climbing leg climbs at least 0.2 ft a
            // tick (a departure does not sink); a descending one (an arrival
            // at any airport) follows its lines down.
            const bool floor = a.heightAboveGround <= 1000.0 && r >= 0.0;
            a.climbStep = floor ? std::min(a.maxClimbPerTick, std::max(r, 0.2)) : std::min(r, a.maxClimbPerTick);
        } else if (f.airborne) {
            const ParkAirportView park = lf_parkAirportView();
            if (g_qnh.load() <= 1013 && park.known) {
                // The ground sample's own altitude is not used; the leg goes down to the park
                // elevation instead. From 700 ft to 100 ft in 3000 ticks that is -0.2 ft per tick.
                a.climbStep = (park.elevationFt - altitude) / nd;
            } else {
                const double v = g_qnh.load() > 1013 ? lf_descentRate(a) : -601.0;
                n.verticalSpeed = v;
                a.targetVerticalSpeed = v;
                a.climbStep = v / 6000.0;
            }
            setGear(a, 1);
        } else if (n.airborne) {
            // Leaves the ground samples behind without sinking: a target at or below the present
            // altitude gives level flight.
            a.climbStep = n.altitude > altitude ? std::min((n.altitude - altitude) / nd, a.maxClimbPerTick) : 0.0;
        } else {
            lf_groundSamplesInFlight(a);
        }
        // During the take-off phase lf_takeOffSequence steers the pitch itself.
        if (a.motionPhase != kPhaseTakeOff) {
            const CategoryMotion& c = lf_categoryMotion(a.category);
            const double target = lf_pitchForVerticalSpeed(a.samples.at(1).verticalSpeed);
            // Sample and ticks are read again because lf_groundSamplesInFlight may have removed
            // samples and changed the due tick.
            const double nd2 = static_cast<double>(lf_legTicks(a));
            a.pitchStep = std::clamp((target - a.simPosition.pitch) / nd2, -c.pitchRate, c.pitchRate);
        }
    }
    const PositionSample& n = a.samples.at(1);
    double turn;
    const double limit = a.onApproach ? 2000.0 : 1000.0;
    // Close to the ground a reported heading beats the bearing between samples, provided the
    // sample also carries a bank.
    if (n.headingFromAdsb && n.bank && n.trueHeading && a.heightAboveGround < limit) {
        turn = lf_wrapped(*n.trueHeading, a.simPosition.trueHeading);
    } else {
        turn = lf_turnAtNextSample(a);
    }
    const std::int64_t ticks = lf_legTicks(a);
    a.headingStep = turn / static_cast<double>(ticks);
    if (n.bank) {
        a.bankStep = (*n.bank - a.simPosition.bank) / static_cast<double>(ticks);
    } else {
        lf_bankForTurn(a, turn, ticks);
    }
    const double headAltitude = a.samples.at(0).altitude;
    if (headAltitude >= 10000.0) {
        // The two flags switch each other off, so lights are sent when the head crosses 10000 ft
        // and not on each sample.
        if (!a.cruiseLightsSet) {
            a.cruiseLightsSet = true;
            a.lowLightsSet = false;
            lf_lights(a, 1, 1, 0, 0, 0, 0, 1);
            setThrottleIndex(a, lf_cruiseThrottle(a));
            setGear(a, 0);
            setFlapsIndex(a, 0);
        }
        return;
    }
    if (!a.lowLightsSet) {
        a.lowLightsSet = true;
        a.cruiseLightsSet = false;
        lf_lights(a, 1, 1, 1, 1, 1, 1, 1);
    }
    if (a.heightAboveGround <= lf_lowHeight(a.category)) {
        lf_configureLowHeight(a);
    } else {
        lf_configureAirborne(a);
    }
}

bool lf_allLaterAirborne(const LiveAircraft& a) {
    for (std::size_t i = 1; i < a.samples.size(); ++i) {
        if (!a.samples[i].airborne) return false;
    }
    return true;
}

bool lf_allLaterAtRotationSpeed(const LiveAircraft& a) {
    const double speed = lf_categoryMotion(a.category).rotationSpeedKt;
    for (std::size_t i = 1; i < a.samples.size(); ++i) {
        if (!(a.samples[i].groundSpeed >= speed)) return false;
    }
    return true;
}

// Decides during the roll whether to lift off, and sets climbStep first, because
// lf_takeOffSequence scales its climb from it. One later sample at 256 ft/min or less demands that
// all later ones are airborne and at rotation speed.
void lf_takeOffTrigger(LiveAircraft& a) {
    if (!a.takeOffMode || a.motionPhase == kPhaseTakeOff || !(a.samples.at(0).groundSpeed >= 43.0)) return;
    bool slowClimb = false;
    for (std::size_t i = 1; i < a.samples.size(); ++i) slowClimb = slowClimb || a.samples[i].verticalSpeed <= 256.0;
    if (slowClimb) {
        if (lf_allLaterAtRotationSpeed(a) && lf_allLaterAirborne(a)) {
            a.climbStep = a.maxClimbPerTick;
            lf_takeOff(a);
        }
        return;
    }
    // With just the head queued, the checks on later samples pass on nothing, so the size test
    // guards the access to sample 1 and the full climb rate is used.
    if (lf_allLaterAirborne(a) && a.samples.size() >= 2) {
        const double rise = std::max(a.samples.at(1).altitude - a.simPosition.altitude, 0.1);
        a.climbStep = rise / static_cast<double>(lf_legTicks(a));
    } else {
        a.climbStep = a.maxClimbPerTick;
    }
    lf_takeOff(a);
}

// Shared by a normal roll and by a go-around from the roll-out, which differ in throttle and
// spoilers. The wide windows let the next samples be retimed by up to 30 s early or 50 s late.
void lf_configureTakeOffRoll(LiveAircraft& a, int throttleIndex, std::int32_t spoilers) {
    a.takeOffMode = true;
    setThrottleIndex(a, throttleIndex);
    if (a.category != kCategoryRotorcraft) lf_spoilers(a, spoilers);
    setFlapsIndex(a, 1);
    a.onApproach = a.landedHere = false;
    a.climbConfigured = false;
    lf_lights(a, 1, 1, 1, 1, 1, 1, 0);
    a.earlyWindow = 3000;
    a.lateWindow = 5000;
}

void lf_startTakeOffRoll(LiveAircraft& a) {
    if (a.towed) gf_logMarked("towed aircraft takes-off?");
    lf_configureTakeOffRoll(a, 0, 0);
    if (!a.airline.empty()) lf_learnSoftStandForArrival(a, true);
}

// Starts the rotation: the counter runs down over rotationTicks while the pitch goes to
// rotationPitch. From level to -8 degrees in 400 ticks is -0.02 degrees per tick. Zero ticks give
// no pitch step instead of a division by zero.
void lf_takeOff(LiveAircraft& a) {
    a.takeOffCounter = a.rotationTicks;
    a.pitchStep = a.rotationTicks != 0 ? (a.rotationPitch - a.simPosition.pitch) / a.rotationTicks : 0.0;
    a.simPosition.bank = 0.0;
    a.bankStep = 0.0;
    if (!a.takeOffMode) lf_startTakeOffRoll(a);
    a.setPhase(kPhaseTakeOff);
    if (g_LOG.current.load()) {
        const bool outbound = !a.origin.empty() && !a.destination.empty() && lf_isParkIata(a.origin);
        gf_logIndented(fmt::format("{:8} took-off{}", a.callsign, outbound ? " to " + a.destination : std::string()));
    }
    // A curve left from taxiing would still be followed by lf_motionTick, so it is dropped and the
    // heading is held.
    a.turnCurve = MotionState::lf_unsetCurve();
    a.headingStep = 0.0;
    // Lifting off out of a landing roll: the landing flags go, or lf_rollOut and the approach
    // logic would act on a departing aircraft.
    if (a.rollOut) {
        a.rollOut = false;
        a.onApproach = a.landedHere = false;
        setThrottleIndex(a, 4);
        if (a.category != kCategoryRotorcraft) lf_spoilers(a, 16383);
        setFlapsIndex(a, 1);
    }
}

// One tick of take-off, driven by a counter that keeps falling below zero. Above zero it rotates
// without gaining height; from -1 the climb comes in at a tenth, a fifth and a half for about 100
// ticks each, then in full. With climbStep 0.3 that is about 24 ft by -300, when the gear goes up.
void lf_takeOffSequence(LiveAircraft& a) {
    AiPosition& p = a.simPosition;
    const int k = --a.takeOffCounter;
    if (k > 0) {
        a.onGround = false;
        if (p.pitch > a.rotationPitch) p.pitch += a.pitchStep;
        return;
    }
    p.bank += a.bankStep;
    if (p.pitch > a.climbPitch && a.climbOutTicks != 0) {
        p.pitch += (a.climbPitch - a.rotationPitch) / a.climbOutTicks;
    }
    if (k >= -300) {
        if (k <= -1 && k >= -99) {
            p.altitude += a.climbStep / 10.0;
        } else if (k <= -100 && k >= -199) {
            p.altitude += a.climbStep / 5.0;
        } else if (k <= -200 && k >= -299) {
            p.altitude += a.climbStep / 2.0;
        } else if (k == -300) {
            p.altitude += a.climbStep;
            setGear(a, 0);
        }
        return;
    }
    p.altitude += a.climbStep;
    if (p.pitch <= a.climbPitch) {
        a.pitchStep = 0.0;
        // The phase ends when both the climb pitch and 800 ft are reached; from then on lf_airStep
        // sets the pitch.
        if (a.heightAboveGround >= 800.0) {
            setThrottleIndex(a, lf_cruiseThrottle(a));
            a.setPhase(kPhaseAirborne);
            a.takeOffCounter = 1;
        }
    }
}

// Called per tick below 400 ft on approach; moves on by at most one stage per call. Heights count
// from the ground to the centre of gravity: with staticCgFt 12 the stages start at 42, 32, 22 and
// 15 ft.
void lf_flareCheck(LiveAircraft& a) {
    const double cg = a.staticCgFt;
    switch (a.flareStage) {
    case 0: {
        // The park elevation is fetched once and kept for the following ticks of stage 0.
        if (!a.flareReference) {
            const ParkAirportView park = lf_parkAirportView();
            if (park.known) a.flareReference = park.elevationFt;
        }
        a.flareHeight = a.flareReference ? a.simPosition.altitude - *a.flareReference : a.heightAboveGround;
        // The lower of the two heights decides, so rising ground under the aircraft can start the
        // flare early.
        if (std::min(a.flareHeight, a.heightAboveGround) <= cg + 30.0) {
            a.pitchStep = a.flareTicks != 0 ? (kNoseUpLimit - a.simPosition.pitch) / a.flareTicks : 0.0;
            a.climbStep = -0.1;
            a.samples.at(0).verticalSpeed = -601.0;
            a.flareStage = 1;
        }
        break;
    }
    case 1:
    case 2:
    case 3: {
        const FlareStage& stage = kFlareStages[static_cast<std::size_t>(a.flareStage - 1)];
        if (a.heightAboveGround <= cg + stage.heightFt) {
            a.flareReference.reset();
            if (stage.idle) setThrottleIndex(a, 0);
            a.climbStep = stage.climbStep;
            a.samples.at(0).verticalSpeed = stage.verticalSpeed;
            ++a.flareStage;
        }
        break;
    }
    default:
        break;
    }
}

// Switches from flight to the landing roll. A report during take-off or removal is ignored, and
// one outside an approach or flare just puts the aircraft on the ground. The flags must be tested
// before onApproach is cleared below.
void lf_landed(LiveAircraft& a) {
    if (a.simState == kRemoving || a.motionPhase == kPhaseTakeOff) return;
    if (a.flareStage == 0 && !a.onApproach) {
        a.onGround = true;
        a.climbStep = 0.0;
        a.takeOffCounter = 1;
        return;
    }
    a.touchdownSettle = true;
    a.rollOut = true;
    a.touchdownHeading = a.simPosition.trueHeading;
    a.onApproach = false;
    a.landedHere = true;
    if (g_LOG.current.load()) {
        const bool inbound = !a.origin.empty() && !a.destination.empty() && lf_isParkIata(a.destination);
        gf_logIndented(fmt::format("{:8} landed{}", a.callsign, inbound ? " from " + a.origin : std::string()));
    }
    if (a.category != kCategoryRotorcraft) lf_spoilers(a, 16383);
    if (a.category != kCategoryLight) lf_sendAiControls(a, 100.0, a.fsltlLivery ? -100.0 : 100.0, a.fsltlLivery ? -100.0 : 100.0);
    const int m = a.onGroundTicks;
    // lf_motionTick lowers the nose to the static pitch with this step and then clears
    // touchdownSettle; bank is levelled over the same ticks.
    if (m > 0) {
        a.pitchStep = (a.staticPitch - a.simPosition.pitch) / m;
        a.bankStep = -a.simPosition.bank / m;
    } else {
        gf_log("{} ! onGround slots {:.1F}", a.callsign, static_cast<double>(m));
        a.pitchStep = a.staticPitch;
        a.bankStep = 0.0;
    }
    g_newLiveIds.push_back(a.id);
    a.onGround = true;
    a.climbStep = 0.0;
    a.takeOffCounter = 1;
}

// Ends the landing roll once the heading is 15 degrees or more off the touchdown heading, taken as
// leaving the runway. The wrapped difference works across north: 355 to 11 degrees is 16.
void lf_rollOut(LiveAircraft& a) {
    if (std::fabs(lf_wrapped(a.simPosition.trueHeading, a.touchdownHeading)) * kRadToDeg >= 15.0) {
        setFlapsIndex(a, 0);
        a.rollOut = false;
        a.touchdownHeading = 0.0;
        setThrottleIndex(a, a.category == kCategoryRotorcraft ? 4 : 0);
        if (a.category != kCategoryRotorcraft) lf_spoilers(a, 0);
        if (a.category != kCategoryLight) lf_sendAiControls(a, 0.0, 0.0, 0.0);
        lf_lights(a, 1, 1, 0, 1, 0, 1, 1);
        return;
    }
    // Still on the runway at 90 knots or less: spoilers and reverse go back, but rollOut stays set
    // until the turn.
    if (a.samples.at(0).groundSpeed <= 90.0) {
        if (a.category != kCategoryRotorcraft) lf_spoilers(a, 0);
        if (a.category != kCategoryLight) lf_sendAiControls(a, 0.0, 0.0, 0.0);
        setFlapsIndex(a, 1);
    }
}

}  // namespace skt
