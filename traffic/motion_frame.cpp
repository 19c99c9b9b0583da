// The frame of the motion: what happens when a sample falls due, the per-tick
// step between samples, the retiming of the next sample within its windows,
// holding and made-up samples when the queue runs dry, and the intake of new
// samples by phase. Every step ends with a check that the position block the
// simulator gets is finite: an aircraft whose motion fails ends, the tick
// goes on.
#include "common/log.h"
#include "settings/settings.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/incoming_traffic.h"
#include "traffic/injection_radius.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/traffic_links.h"

#include <exception>

namespace skt {

namespace {

bool lf_finite(const AiPosition& p) {
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude) &&
           std::isfinite(p.pitch) && std::isfinite(p.bank) && std::isfinite(p.trueHeading);
}

bool lf_motionFinite(const LiveAircraft& a) {
    return lf_finite(a.simPosition) && std::isfinite(a.targetVerticalSpeed) && std::isfinite(a.targetAirspeed);
}

// An aircraft whose step failed: the simulator keeps the last sound position
// (the object is removed), the tick goes on.
void lf_failMotion(LiveAircraft& a, const AiPosition& lastSound, const char* what) {
    gf_logMarkedF("nextPosMain: {} {}", a.callsign, what);
    a.simPosition = lastSound;
    if (!std::isfinite(a.targetVerticalSpeed)) a.targetVerticalSpeed = 0.0;
    if (!std::isfinite(a.targetAirspeed)) a.targetAirspeed = 0.0;
    a.turnCurve = MotionState::lf_unsetCurve();
    lf_endAircraft(a);
}

bool lf_categoryExtrapolates(int category) {
    switch (category) {
    case kCategoryBuzjets:
    case kCategoryLarge:
    case kCategoryHeavy:
        return true;
    case kCategoryLight:
        return g_LIGHT_AIRCRAFT.current.load();
    case kCategoryRotorcraft:
        return g_HELICOPTERS.current.load();
    case kCategoryHighPerf:
        return g_HIGH_PERF_AIRCRAFT.current.load();
    default:
        return false;
    }
}

bool lf_nearInjectionEdge(const LiveAircraft& a) {
    LatLon user;
    {
        std::lock_guard lock(g_userDataMutex);
        user = {g_userPosition.latitude, g_userPosition.longitude};
    }
    if (!gf_isValidPosition(user)) return false;
    return !(gf_distanceNm(user, lf_pos(a.simPosition)) < g_injectionRadiusNm.load() - 0.5);
}

void lf_nextPosMainOnce(LiveAircraft& a) {
    for (;;) {
        if (a.samples.size() >= 2) {
            if (!a.onGround && a.samples.at(1).stop && a.category != kCategoryRotorcraft) {
                a.samples.erase(1);  // a flying aeroplane never stands still
                continue;
            }
            lf_advanceSample(a);
            return;
        }
        if (lf_extendSamples(a)) continue;
        lf_endAircraft(a);
        return;
    }
}

}  // namespace

std::int64_t lf_now() { return g_tickCount.load(); }

std::int64_t lf_legTicks(const LiveAircraft& a) { return lf_atLeast25(a.samples.at(1).dueTick - lf_now()); }

void lf_shrinkWindows(LiveAircraft& a) {
    if (a.earlyWindow > 1000) a.earlyWindow = std::max(1000, a.earlyWindow - 100);
    if (a.lateWindow > 1000) a.lateWindow = std::max(1000, a.lateWindow - 100);
}

void lf_widenWindows(LiveAircraft& a) {
    a.earlyWindow = 3000;
    a.lateWindow = a.takeOffMode ? 5000 : 3000;
}

void lf_endAircraft(LiveAircraft& a) {
    if (a.motionPhase != kPhaseParked) {
        try {
            lf_learnSoftStandForArrival(a, a.motionPhase != kPhaseAirborne);
        } catch (const std::exception& e) {
            gf_logMarkedF("nextPosMain: {}", e.what());
        }
    }
    gf_removeAircraft(a);
}

void nextPosMain(LiveAircraft& a) {
    const AiPosition before = a.simPosition;
    try {
        lf_nextPosMainOnce(a);
    } catch (const std::exception& e) {
        gf_logMarkedF("nextPosMain: {}", e.what());
        a.simPosition = before;
        lf_endAircraft(a);
        return;
    }
    if (a.simState == kPresent && !lf_motionFinite(a)) lf_failMotion(a, before, "non-finite position");
}

void lf_advanceSample(LiveAircraft& a) {
    a.turnCurve = MotionState::lf_unsetCurve();
    a.curveProgress = 0.0;
    {
        const PositionSample& f = a.samples.at(0);
        PositionSample& n = a.samples.at(1);
        if (!n.stop && lf_samePosition(n, f)) n.stop = true;
        if (!n.stop) a.courseToNextSample = gf_initialBearing(lf_pos(f), lf_pos(n));
    }
    if (a.onGround) {
        lf_groundArrival(a);
    } else {
        lf_airArrival(a);
    }
    if (a.simState != kPresent || a.samples.size() < 2) {
        // The arrival ended the aircraft or left it nothing to fly to.
        if (a.simState == kPresent && !a.samples.empty()) a.samples.pop_front();
        return;
    }
    const PositionSample& n = a.samples.at(1);
    if (n.stop) {
        a.latitudeStep = a.longitudeStep = 0.0;
        if (!a.rollOut && !a.takeOffMode) lf_shrinkWindows(a);
    } else {
        const double ticks = static_cast<double>(lf_legTicks(a));
        a.latitudeStep = (n.latitude - a.simPosition.latitude) / ticks;
        a.longitudeStep = lf_lonDelta(n.longitude, a.simPosition.longitude) / ticks;
        if (a.onGround) {
            lf_groundStep(a);
        } else {
            lf_airStep(a);
        }
    }
    if (!a.samples.empty()) a.samples.pop_front();
}

void lf_retimeNextSample(LiveAircraft& a, double ticks) {
    PositionSample& n = a.samples.at(1);
    const std::int64_t now = lf_now();
    const std::int64_t own = n.dueTick;
    // A travel time that is no number keeps the sample's own due tick.
    std::int64_t want = std::isnan(ticks) ? own : now + lf_ticks(ticks, 0);
    if (a.extrapolationCount <= 0) {
        if (want > own + a.lateWindow) {
            want = own + a.lateWindow;
        } else {
            want = std::max(want, own - a.earlyWindow);
        }
    }
    n.dueTick = std::max(want, now);
}

double lf_legSpeed(const LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    if (f.groundSpeed == 0.0 && n.groundSpeed == 0.0) {
        const double ticks = static_cast<double>(lf_atLeast25(n.dueTick - f.dueTick));
        return std::max(1.0, gf_distanceNm(lf_pos(f), lf_pos(n)) * kTicksPerHour / ticks);
    }
    return (f.groundSpeed + n.groundSpeed) / 2.0;
}

void lf_turnTowards(LiveAircraft& a, double target) {
    const double h = a.simPosition.trueHeading * kRadToDeg;
    const double t = target * kRadToDeg;
    if (!(std::fabs(h - t) > 0.5)) return;  // also when either is no number
    bool right;
    if (h <= 180.0) {
        right = h < t && t < h + 180.0;
    } else {
        right = t >= h || t <= h - 180.0;
    }
    a.simPosition.trueHeading = lf_wrapHeading(a.simPosition.trueHeading + (right ? a.turnStep : -a.turnStep));
}

void lf_motionTick(LiveAircraft& a) {
    const AiPosition before = a.simPosition;
    try {
        AiPosition& p = a.simPosition;
        if (a.turnCurve.isSet()) {
            lf_followCurve(a);
        } else {
            const int phase = a.motionPhase;
            if (phase == kPhasePushback || phase == kPhaseWaitTaxi || phase == kPhaseGround) {
                if (a.courseChangePending) lf_turnTowards(a, a.courseToNextSample);
            } else if (phase == kPhaseArriving) {
                lf_turnTowards(a, a.courseToNextSample);
            } else {
                p.trueHeading = lf_wrapHeading(p.trueHeading + a.headingStep);
            }
            if (phase != kPhaseWaitTaxi) {
                p.latitude += a.latitudeStep;
                p.longitude += a.longitudeStep;
            }
        }
        if (a.motionPhase == kPhaseTakeOff) {
            lf_takeOffSequence(a);
        } else {
            if (a.heightAboveGround <= 400.0 && a.onApproach && !a.onGround) lf_flareCheck(a);
            if (a.touchdownSettle) {
                p.pitch += a.pitchStep;
                if (p.pitch > a.staticPitch) {
                    p.pitch = a.staticPitch;
                    a.pitchStep = 0.0;
                    p.bank = 0.0;
                    a.bankStep = 0.0;
                    a.touchdownSettle = false;
                    a.flareStage = 0;
                }
                p.bank += a.bankStep;
            } else if (a.flareStage != 0) {
                p.pitch = std::max(p.pitch + a.pitchStep, kNoseUpLimit);
                p.bank += a.bankStep;
                p.altitude += a.climbStep;
            } else if (a.onGround) {
                p.pitch = a.staticPitch;
                p.bank = 0.0;
            } else {
                p.pitch += a.pitchStep;
                p.bank += a.bankStep;
                p.altitude += a.climbStep;
            }
        }
        p.longitude = lf_wrapLongitude(p.longitude);
    } catch (const std::exception& e) {
        lf_failMotion(a, before, e.what());
        return;
    }
    if (!lf_motionFinite(a)) lf_failMotion(a, before, "non-finite position");
}

bool lf_extendSamples(LiveAircraft& a) {
    const std::int64_t now = lf_now();
    if (a.motionPhase == kPhaseArriving) {
        lf_arriveAtStand(a);
        if (a.simState != kPresent) return false;
    } else if (a.motionPhase == kPhaseWaitTaxi ||
               (a.motionPhase == kPhaseGround && !a.takeOffMode && !a.rollOut)) {
        const double span = a.halfSpanNm;
        for (const LiveAircraft& x : g_liveAircraft) {
            if (&x == &a || !x.onGround || x.motionPhase != kPhaseGround || x.simState != kPresent ||
                x.objectId == a.objectId) {
                continue;
            }
            if (gf_distanceNm(lf_pos(x.simPosition), lf_pos(a.simPosition)) <= (span + x.halfSpanNm) * 1.2) {
                a.holding = false;
                a.holdStartTick = 0;
                return false;  // it would stand in the way of a moving aircraft
            }
        }
        if (a.holding && (now - a.holdStartTick) / 6000 > g_MAX_HOLDING_MINUTES.current.load()) return false;
        if (!a.holding) a.holdStartTick = now;
        a.holding = true;
        a.extrapolationCount = 1;
        PositionSample s = a.samples.at(0);
        s.dueTick += 300;
        s.groundSpeed = 0.0;
        s.stop = true;
        a.samples.push_back(s);
        return true;
    }
    const int c = a.extrapolationCount;
    if (c < 0) return false;
    if (c == 1) {
        a.extrapolationCount = -1;
        return false;
    }
    if (c > 1) {
        lf_extrapolateSample(a, c - 1);
        return true;
    }
    int n = 0;
    if (lf_categoryExtrapolates(a.category)) {
        if (a.onGround) {
            n = a.motionPhase == kPhaseParked ? 1 : 10;
        } else if (g_autoRangeNear.load()) {
            n = 0;
        } else {
            n = lf_nearInjectionEdge(a) ? 0 : 8;
        }
    }
    if (n > 0) {
        lf_extrapolateSample(a, n);
        return true;
    }
    return false;
}

void lf_extrapolateSample(LiveAircraft& a, int n) {
    a.extrapolationCount = n;
    const PositionSample& head = a.samples.at(0);
    PositionSample s = head;
    const double seconds = a.onGround ? 3.0 : 8.0;
    bool stopped = head.stop || a.motionPhase == kPhaseParked;
    double m = 0.0;
    if (!stopped) {
        const double g = head.groundSpeed;
        if (!a.onGround) {
            if (!a.onApproach) {
                m = std::max(1.0, g * 95.0 / 100.0);
            } else {
                m = n < 4 ? g : std::max(1.0, g * 90.0 / 100.0);
            }
        } else if (a.rollOut) {
            m = g >= 140.0 ? 100.0 : g >= 100.0 ? 80.0 : g >= 80.0 ? 60.0 : g >= 60.0 ? 30.0 : 20.0;
            s.verticalSpeed = 0.0;
        } else if (a.takeOffMode) {
            if (g <= 30.0) {
                m = 40.0;
            } else if (g <= 60.0) {
                m = 80.0;
            } else if (g <= 100.0) {
                m = 110.0;
            } else if (g <= 140.0) {
                m = 150.0;
                s.verticalSpeed = 600.0;
            } else if (g <= 160.0) {
                m = 170.0;
                s.verticalSpeed = 1200.0;
            } else {
                m = 180.0;
                s.verticalSpeed = 2400.0;
            }
        } else {
            stopped = true;
        }
    }
    if (stopped) {
        s.stop = true;
        s.groundSpeed = 0.0;
    } else {
        s.groundSpeed = m;
        if (m > 0.0) {
            const LatLon p = gf_destinationPoint(lf_pos(head), a.simPosition.trueHeading,
                                                 seconds * m * kFeetPerNm / 3600.0);
            s.latitude = p.lat;
            s.longitude = p.lon;
            s.stop = lf_samePosition(s, head);
            bool vertical = false;
            if (a.onApproach && a.flareStage == 0) {
                s.verticalSpeed = -667.0;
                s.altitude = head.altitude - seconds * 10.005;
                vertical = true;
            } else if (a.motionPhase == kPhaseTakeOff) {
                s.verticalSpeed = 1500.0;
                s.altitude = head.altitude + seconds * 25.0;
                vertical = true;
            }
            if (vertical) {
                s.airborne = s.altitude > 0.0;
                if (!(s.altitude > 0.0)) s.altitude = 0.0;
            }
        }
    }
    if (a.motionPhase == kPhaseParked) {
        s.dueTick += 604800LL * 100;
        a.reportedWhileParked = false;
        if (a.standNumber != 0) {
            if (ParkPosition* stand = lf_standByNumber(a.standNumber)) stand->occupied = false;
        }
    } else {
        s.dueTick += static_cast<std::int64_t>(seconds * 100.0);
    }
    a.samples.push_back(s);
}

namespace {

// A holding aircraft whose new sample lies beyond the holding threshold has
// gone on without it: it is removed (true).
bool lf_leftWhileHolding(LiveAircraft& a, const PositionSample& s) {
    if (!a.holding || !(gf_distanceNm(lf_pos(s), lf_pos(a.samples.front())) * 1852.0 >
                        static_cast<double>(g_HOLDING_THRESHOLD_METERS.current.load()))) {
        return false;
    }
    a.holding = false;
    a.holdStartTick = 0;
    gf_removeAircraft(a);
    return true;
}

// While it pushes back, a sample only tells which way the tail turns.
void lf_notePushDirection(LiveAircraft& a, const PositionSample& s) {
    if (g_STRAIGHT_PBS_ONLY.current.load() || a.pushbackStage != 2) return;
    if (s.trueHeading || s.track != 0.0) {
        const double h = s.trueHeading ? *s.trueHeading : s.track * kDegToRad;
        a.pushTurnRight = lf_wrapped(h, a.simPosition.trueHeading) > 0.0;
        a.pushDirectionKnown = true;
    }
}

// Waiting to taxi: a sample far enough away starts the taxi (true, the sample
// goes on to the queue); a nearer one keeps it waiting, holding there.
bool lf_startsTaxiing(LiveAircraft& a, PositionSample& s, std::int64_t now) {
    const double d = gf_distanceNm(lf_pos(s), lf_pos(a.simPosition));
    if ((d > a.halfSpanNm * 2.75 && d > a.waitDistance) || d > a.halfSpanNm * 6.0) {
        s.stop = false;
        if (a.extrapolationCount > 0) {
            a.samples.front().dueTick = now + 1;
            a.extrapolationCount = 0;
            lf_widenWindows(a);
        }
        a.pushDirectionKnown = false;
        a.pushbackStage = 0;
        a.setPhase(kPhaseGround);
        a.standLatitude = a.standLongitude = a.standHeading = 0.0;
        a.standNumber = 0;
        a.standCargo = false;
        if (a.holding) {
            a.holding = false;
            a.holdStartTick = 0;
        }
        return true;
    }
    if (!a.holding) {
        a.holding = true;
        a.holdStartTick = now;
    }
    a.waitDistance = d;
    return false;
}

// Taxiing, taking off or flying: the filters decide whether the sample is
// kept (true). A kept one ends made-up samples, unless a flying aircraft
// would have to turn back by 100 degrees or more for it.
bool lf_keepsMovingSample(LiveAircraft& a, PositionSample& s, std::int64_t now) {
    if (a.onApproach || a.rollOut) return lf_filterRollingSample(a, s);
    if (!lf_filterSample(a, s)) return false;
    if (a.extrapolationCount > 0) {
        const double bearing = gf_initialBearing(lf_pos(a.samples.back()), lf_pos(s));
        if (!a.onGround && std::fabs(lf_wrapped(bearing, a.simPosition.trueHeading)) * kRadToDeg >= 100.0) {
            return false;
        }
        a.extrapolationCount = 0;
        lf_widenWindows(a);
        a.samples.front().dueTick = now + 1;
        a.holding = false;
        a.holdStartTick = 0;
    }
    return true;
}

// What the motion phase does with the sample: true when it goes on to the
// queue's common intake. A new aircraft's sample is queued here as it is.
bool lf_takesSampleInPhase(LiveAircraft& a, PositionSample& s, std::int64_t now) {
    switch (a.motionPhase) {
    case kPhaseNew:
        if (lf_filterSample(a, s)) {
            s.dueTick = std::max(s.dueTick, a.samples.back().dueTick + 1);
            a.samples.push_back(s);
        }
        return false;
    case kPhaseArriving:
    case kPhaseParked:
        if (a.simState == kNotInSim || a.simState == kCreating) return false;
        return lf_sampleAtStand(a, s);
    case kPhasePushback:
        lf_notePushDirection(a, s);
        return false;
    case kPhaseWaitTaxi:
        return lf_startsTaxiing(a, s, now);
    default:  // taxiing, taking off, airborne
        return lf_keepsMovingSample(a, s, now);
    }
}

// Standing samples behind a ground sample: a moving one takes out the small
// stops before it, a standing one folds a queue of stops into one.
void lf_foldStops(LiveAircraft& a, PositionSample& s) {
    if (s.airborne || !a.samples.back().stop) return;
    if (!s.stop) {
        removeSmallStop(a, s);
        return;
    }
    bool allStop = true;
    for (std::size_t i = 0; i < a.samples.size() && allStop; ++i) allStop = a.samples[i].stop;
    if (allStop) a.samples.truncate(1);
}

// On the ground and present: a rolling-out aircraft whose samples are
// airborne again goes around (a take-off roll at once); a taxiing one that
// comes airborne or fast starts its take-off roll.
void lf_checkTakeOff(LiveAircraft& a, const PositionSample& s) {
    if (a.takeOffMode || !a.onGround || a.simState != kPresent) return;
    if (a.rollOut) {
        if (a.samples.back().airborne && s.airborne) {
            a.motionPhase = kPhaseGround;  // previousMotionPhase stays
            lf_configureTakeOffRoll(a, 3, 16383);
        }
    } else if ((s.airborne || (s.groundSpeed >= 43.0 && a.samples.back().groundSpeed >= 43.0)) &&
               a.motionPhase == kPhaseGround) {
        lf_startTakeOffRoll(a);
    }
}

// Queues the sample; a queue of two stops starts its first at once, at the
// speed of the second.
void lf_queueSample(LiveAircraft& a, const PositionSample& s, std::int64_t now) {
    a.samples.push_back(s);
    if (a.samples.size() == 2 && a.samples[0].stop && a.samples[1].stop) {
        a.samples[0].dueTick = now + 1;
        a.samples[0].groundSpeed = a.samples[1].groundSpeed;
    }
}

}  // namespace

void lf_addSample(LiveAircraft& a, const PositionSample& sample) {
    try {
        if (a.samples.size() > kMaxQueuedSamples) {
            gf_removeAircraft(a);
            return;
        }
        if (a.samples.empty()) {
            // Nothing to measure against (not made by the traffic manager).
            a.samples.push_back(sample);
            return;
        }
        const std::int64_t now = lf_now();
        PositionSample s = sample;
        if (lf_leftWhileHolding(a, s)) return;
        if (!lf_takesSampleInPhase(a, s, now)) return;
        if (a.simState == kRemoving || a.dropNow || a.samples.empty()) return;
        lf_foldStops(a, s);
        s.dueTick = std::max(s.dueTick, a.samples.back().dueTick + 1);
        lf_checkTakeOff(a, s);
        lf_queueSample(a, s, now);
    } catch (const std::exception& e) {
        gf_logMarkedF("lf_addSample: {} {}", a.callsign, e.what());
        gf_removeAircraft(a);
    }
}

}  // namespace skt
