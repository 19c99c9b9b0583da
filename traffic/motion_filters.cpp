// The acceptance of a new sample in each phase: stops are recognised (a
// sample at or very near the one before), a flying aircraft never stands
// still or turns back, a parked aircraft is watched for the first signs that
// it leaves its stand (creeping positions are ignored), samples behind an
// aircraft on its approach or landing roll are dropped; and short stops are
// taken out of the queue when the aircraft moves on.
#include "common/log.h"
#include "common/time.h"
#include "stands/park_position.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/traffic_links.h"

#include <stdexcept>

namespace skt {

namespace {

// Decides which samples reach the queue, and edits them in place on the way. lf_addSample picks
// the filter by phase: lf_sampleAtStand while arriving or parked, lf_filterRollingSample on
// approach and roll-out, lf_filterSample otherwise; false drops the sample. When a moving ground
// sample follows a stop, removeSmallStop finds the last moving sample and checkstops cuts the
// queue behind it. The filters compare with the newest queued sample, so the queue must not be
// empty.
constexpr double kNm85m = 0.0458963282937365;
constexpr double kNm3m = 0.0016198704103671706;
constexpr double kNm200m = 0.10799136069114472;
constexpr double kNm22m = 0.011879049676025918;

// A box, not a circle: 0.00015 degrees is about 17 m of latitude, and less in longitude away from
// the equator.
bool lf_near(const PositionSample& a, const PositionSample& b) {
    return std::fabs(a.latitude - b.latitude) < 0.00015 && std::fabs(lf_lonDelta(a.longitude, b.longitude)) < 0.00015;
}

}  // namespace

// An unchanged or near position becomes a stop on the ground but is refused in the air. Rotorcraft
// skip these tests, as they may hover.
bool lf_filterSample(LiveAircraft& a, PositionSample& s) {
    const PositionSample& newest = a.samples.back();
    const bool same = lf_samePosition(s, newest);
    s.stop = same;
    if (a.category == kCategoryRotorcraft) return true;
    const bool flying = a.simState == kPresent && !a.onGround;
    if (same) {
        if (s.airborne || flying) return false;
        if (a.takeOffMode && s.groundSpeed > 0.0 && newest.groundSpeed >= 30.0) return false;
        s.groundSpeed = 0.0;
        return true;
    }
    if (lf_near(s, newest)) {
        if (s.airborne || flying) return false;
        if (a.takeOffMode && s.groundSpeed > 0.0 && newest.groundSpeed >= 50.0) return false;
        // Copying the newest sample removes the small drift, so the stop lies exactly on it. The
        // copied due tick is raised by lf_addSample afterwards.
        s = newest;
        s.groundSpeed = 0.0;
        s.stop = true;
        return true;
    }
    // The position moved but the speed reads zero: refused after a sample of 50 knots or more,
    // where a sudden standstill is not believable.
    if (s.groundSpeed == 0.0 && (a.takeOffMode || s.airborne)) return !(newest.groundSpeed >= 50.0);
    return true;
}

void lf_leaveStand(LiveAircraft& a) {
    const std::int64_t now = lf_now();
    if (a.extrapolationCount > 0) {
        if (a.motionPhase == kPhaseParked) {
            if (a.landedHere) {
                // The made-up sample of a parked aircraft is due one week ahead, 60480000 ticks;
                // adding that back gives the time since it parked. Leaving again within 60, 25 or
                // 15 minutes, by category, counts as being towed.
                const std::int64_t t = now - a.samples.at(0).dueTick + 60480000;
                a.towed = (a.category == kCategoryHeavy && t < 360000) || (a.category == kCategoryLarge && t < 150000) ||
                          (a.category == kCategoryBuzjets && t < 90000);
                a.landedHere = false;
            }
            // Without this the head would stay due a week from now and the aircraft would not
            // move.
            a.samples.at(0).dueTick = now + 1;
        }
        a.extrapolationCount = 0;
        lf_widenWindows(a);
    }
    if (!a.airline.empty() && a.cargo == a.standCargo) {
        const WeekSlot slot = g_nowWeekSlot.load();
        if (lf_addRealOption(a.standNumber, a, true, slot, true)) lf_recordSoftLearnSlot(a.id, gf_weekSlotHalfHour(slot));
    }
    if (a.standNumber != 0) {
        if (ParkPosition* stand = lf_standByNumber(a.standNumber)) stand->occupied = false;
    }
}

// Tells position noise from a real departure by how far the samples creep outwards. False keeps
// the aircraft parked; true queues the sample and starts the departure.
bool lf_sampleAtStand(LiveAircraft& a, PositionSample& s) {
    a.reportedWhileParked = true;
    const double d = gf_distanceNm(lf_pos(s), LatLon{a.standLatitude, a.standLongitude});
    const double limit = a.previousMotionPhase == kPhaseArriving ? 2.0 * kNm85m : kNm85m;
    bool leaves = false;
    if (d <= limit) {
        a.lastSeenAtStand = std::chrono::system_clock::now();
        if (a.standMaxDistance == 0.0) {
            a.standEntryDistance = a.standMaxDistance = d;
            a.creepCount = 0;
            a.departing = false;
            return false;
        }
        if (d >= a.standMaxDistance + kNm3m) {
            a.creepCount += 1;
            a.standMaxDistance = d;
            const double e = d - a.standEntryDistance;
            // Three outward steps of 3 m or more need half of halfSpanNm in total; fewer need more
            // than all of it. With 18 m and distances of 5, 9, 13 and 17 m, the fourth sample is
            // the third step, 12 m out, and it leaves.
            if ((a.creepCount >= 3 && e >= a.halfSpanNm * 0.5) || e > a.halfSpanNm) {
                leaves = true;
            } else {
                a.departing = false;
                return false;
            }
        } else {
            if (d <= a.standMaxDistance - kNm3m) a.creepCount = 0;
            a.departing = false;
            return false;
        }
    } else if (a.motionPhase == kPhaseArriving) {
        a.setPhase(kPhaseGround);  // gives the claimed stand back
        s.stop = false;
        return true;
    } else if (d <= kNm200m) {
        leaves = true;
    } else {
        if (a.simState == kPresent) {
            gf_removeAircraft(a);
            return false;
        }
        return true;
    }
    (void)leaves;
    s.stop = false;
    a.departing = true;
    // Later samples of the same departure skip this, so the stand is given back and learned once.
    if (a.previousMotionPhase != kPhaseParked) {
        lf_leaveStand(a);
        a.setPhase(kPhaseParked);
    }
    return true;
}

bool lf_filterRollingSample(LiveAircraft& a, PositionSample& s) {
    if (lf_samePosition(s, a.samples.back())) return false;
    const double heading = a.simPosition.trueHeading;
    auto behind = [&](const PositionSample& from, double degrees) {
        return std::fabs(lf_wrapped(gf_initialBearing(lf_pos(from), lf_pos(s)), heading)) * kRadToDeg >= degrees;
    };
    if (a.samples.size() >= 2) {
        // The new sample is kept and up to two queued ones that it lies behind are dropped; the
        // size tests leave at least one in the queue.
        if (behind(a.samples.back(), 90.0)) {
            a.samples.pop_back();
            if (a.samples.size() >= 2 && behind(a.samples.back(), 90.0)) a.samples.pop_back();
        }
    } else {
        if (a.onApproach) {
            if (behind(a.samples.front(), 90.0)) return false;
        } else if (behind(a.samples.front(), 150.0)) {
            if (a.extrapolationCount > 0) return false;
            // The head moves to where the aircraft is now and falls due on the next tick, so the
            // new leg starts from there without a jump back.
            PositionSample head = a.samples.front();
            head.latitude = a.simPosition.latitude;
            head.longitude = a.simPosition.longitude;
            head.dueTick = lf_now() + 1;
            a.samples.clear();
            a.samples.push_back(head);
        }
    }
    if (a.extrapolationCount > 0) {
        a.extrapolationCount = 0;
        lf_widenWindows(a);
    }
    const PositionSample& newest = a.samples.back();
    s.stop = lf_samePosition(s, newest);
    // Above 40 knots the speed may not rise while landing: 125 after 110 is cut to 110.
    if (!s.stop && s.groundSpeed > newest.groundSpeed && s.groundSpeed > 40.0) s.groundSpeed = newest.groundSpeed;
    return true;
}

// num counts from the end, 1 being the newest. If less than 15 s were spent since that sample, or
// the new one is within 22 m of it, all after it go: with 6 samples and num 3, indices 0 to 3
// stay.
void checkstops(LiveAircraft& a, int num, const PositionSample& s) {
    try {
        const std::size_t n = a.samples.size();
        if (num <= 0 || static_cast<std::size_t>(num) > n) throw std::out_of_range("sample queue index");
        const PositionSample& q = a.samples.at(n - static_cast<std::size_t>(num));
        const double dt = static_cast<double>(a.samples.back().dueTick - q.dueTick) / 100.0;
        if (dt < 15.0 || gf_distanceNm(lf_pos(q), lf_pos(s)) <= kNm22m) {
            a.samples.truncate(n - static_cast<std::size_t>(num - 1));
        }
    } catch (const std::exception& e) {
        gf_logMarkedF("checkstops, num:{} {}", num, e.what());
    }
}

void removeSmallStop(LiveAircraft& a, const PositionSample& s) {
    try {
        const std::size_t n = a.samples.size();
        if (n < 3) return;
        // Searches back from the second newest for a moving sample, at most five places and not as
        // far as the head. A longer row of stops is a real wait and stays.
        for (std::size_t i = 3; i <= 7 && i <= n; ++i) {
            if (!a.samples.at(n - i + 1).stop) {
                checkstops(a, static_cast<int>(i) - 1, s);
                return;
            }
        }
    } catch (const std::exception& e) {
        gf_logMarkedF("removeSmallStop {}", e.what());
    }
}

}  // namespace skt
