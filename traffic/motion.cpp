#include "traffic/motion.h"

#include "traffic/incoming_traffic.h"

namespace skt {

void nextPosMain(LiveAircraft& a) {
    if (a.samples.size() < 2) return;  // holds at its last sample
    a.samples.pop_front();
    const PositionSample& head = a.samples.front();
    a.simPosition.latitude = head.latitude;
    a.simPosition.longitude = head.longitude;
    a.simPosition.altitude = head.altitude;
    if (head.trueHeading) a.simPosition.trueHeading = *head.trueHeading;
}

void lf_motionTick(LiveAircraft& /*aircraft*/) {}

void lf_addSample(LiveAircraft& a, const PositionSample& sample) {
    if (a.samples.size() > kMaxQueuedSamples) {
        gf_removeAircraft(a);
        return;
    }
    PositionSample s = sample;
    if (!a.samples.empty() && s.dueTick <= a.samples.back().dueTick) s.dueTick = a.samples.back().dueTick + 1;
    a.samples.push_back(s);
}

void lf_landed(LiveAircraft& a) { a.onGround = true; }

void lf_prepareLiveryChange(LiveAircraft& a) {
    PositionSample head = a.samples.front();
    head.latitude = a.simPosition.latitude;
    head.longitude = a.simPosition.longitude;
    head.altitude = a.simPosition.altitude;
    head.dueTick = g_tickCount.load() + 1;
    a.samples.push_front(head);
    gf_setSimState(a, kRecreating);
}

void lf_markCargoStand(LiveAircraft& /*aircraft*/) {}

void lf_clearStaticsAtStand(LiveAircraft& /*aircraft*/, int /*standNumber*/) {}

}  // namespace skt
