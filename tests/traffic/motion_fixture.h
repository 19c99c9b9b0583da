#pragma once
// Shared set-up of the motion tests: a present live aircraft of a category,
// a small track builder that makes the samples of one manoeuvre, a tick
// runner, the client events taken in order, and a ground-data harness that
// answers for flat terrain the way the stand-in simulator does.
#include "manager_fixture.h"
#include "simlink/vocabulary.h"
#include "stands/park_position.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace skt::test {

// Samples along legs from a start point; each leg is flown at its speed and
// gives a sample due when the leg ends.
class Track {
public:
    Track(LatLon start, std::int64_t firstDue, double altitude = 0.0, double speed = 0.0)
        : position_(start), due_(firstDue), altitude_(altitude), speed_(speed) {
        add(0);
    }
    // A leg of that many metres on a bearing (degrees) at speed knots to altitude.
    Track& leg(double bearingDegrees, double metres, double speed, double altitude, double verticalSpeed = 0.0) {
        const double nm = metres / 1852.0;
        position_ = gf_destinationPoint(position_, bearingDegrees * kDegToRad, nm * kFeetPerNm);
        const double ticks = speed > 0.0 ? nm * 360000.0 / speed : 300.0;
        due_ += static_cast<std::int64_t>(std::llround(std::max(ticks, 100.0)));
        speed_ = speed;
        altitude_ = altitude;
        track_ = bearingDegrees;
        verticalSpeed_ = verticalSpeed;
        add(0);
        return *this;
    }
    // The aircraft stands for that many seconds.
    Track& hold(double seconds) {
        due_ += static_cast<std::int64_t>(seconds * 100.0);
        speed_ = 0.0;
        verticalSpeed_ = 0.0;
        add(0);
        return *this;
    }
    std::vector<PositionSample>& samples() { return samples_; }

private:
    void add(int) {
        PositionSample s;
        s.latitude = position_.lat;
        s.longitude = position_.lon;
        s.altitude = altitude_;
        s.airborne = altitude_ > 0.0;
        s.groundSpeed = speed_;
        s.trueAirspeed = speed_;
        s.track = track_;
        s.verticalSpeed = verticalSpeed_;
        s.dueTick = due_;
        samples_.push_back(s);
    }
    LatLon position_;
    std::int64_t due_;
    double altitude_;
    double speed_;
    double track_ = 0.0;
    double verticalSpeed_ = 0.0;
    std::vector<PositionSample> samples_;
};

struct ParkFake {
    std::optional<ParkAirportFix> fix;
    bool fileLoaded = false;
    std::vector<std::pair<int, bool>> softLearned;  // id, anyHeight
    int learnedUpdates = 0;
    std::vector<std::pair<int, int>> softSlots;      // id, half-hour
};
inline ParkFake g_park;

class MotionTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        g_park = ParkFake{};
        TrafficLinks links = gf_trafficLinks();
        links.parkAirport = [] { return g_park.fix; };
        links.airportFileLoaded = [] { return g_park.fileLoaded; };
        links.learnSoftStandForArrival = [](const LiveAircraft& a, bool anyHeight) {
            g_park.softLearned.emplace_back(a.id, anyHeight);
        };
        links.addLearnedUpdate = [] { return ++g_park.learnedUpdates; };
        links.recordSoftLearnSlot = [](int id, int halfHour) { g_park.softSlots.emplace_back(id, halfHour); };
        gf_setTrafficLinks(std::move(links));
        fillTrafficDbase({{"A320", 0.0097}}, 0.017);
        g_qnh = 1013;
        g_stands.clear();
        g_STRAIGHT_PBS_ONLY.current = false;
        g_MAX_HOLDING_MINUTES.current = 20;
        g_HOLDING_THRESHOLD_METERS.current = 250;
        g_LOG.current = false;
    }
    void TearDown() override {
        g_stands.clear();
        g_park = ParkFake{};
        ManagerTest::TearDown();
    }

    // A present aircraft of the model standing or flying at the first sample of
    // the track, with the rest queued.
    LiveAircraft& present(Track& track, std::string model = "A320", int id = 10001, std::uint32_t objectId = 3001) {
        auto& samples = track.samples();
        LiveAircraft& a = addLive(id, "TST" + std::to_string(id), kPresent, objectId);
        FlightIdent ident;
        ident.model = model;
        ident.callsign = a.callsign;
        ident.airline = "TST";
        FlightData data = makeFlightData(std::move(ident));
        data.id = id;
        data.turnStepBase = data.turnStep = lf_turnStepOf(data.category);
        data.maxClimbPerTick = lf_maxClimbPerTickOf(data.category);
        data.pushbackSpeed = lf_pushbackSpeedOf(data.category);
        data.staticCgFt = 8.0;
        data.staticPitch = 0.01;
        static_cast<FlightData&>(a) = std::move(data);
        a.samples.clear();
        for (const auto& s : samples) a.samples.push_back(s);
        const PositionSample& h = samples.front();
        a.simPosition.latitude = h.latitude;
        a.simPosition.longitude = h.longitude;
        a.simPosition.altitude = h.altitude;
        a.simPosition.trueHeading = h.track * kDegToRad;
        a.onGround = !h.airborne;
        a.setPhase(h.airborne ? kPhaseAirborne : kPhaseGround);
        a.heightAboveGround = h.altitude;
        a.courseToNextSample = a.simPosition.trueHeading;
        g_tickCount = h.dueTick;
        return a;
    }

    // Ticks as the traffic tick steps an aircraft; terrain: the ground-data
    // harness answers every 20th tick from flat terrain at that elevation.
    void run(int ticks, std::optional<double> terrain = std::nullopt) {
        for (int i = 0; i < ticks; ++i) {
            if (terrain && g_tickCount.load() % 20 == 0) answerGround(*terrain);
            gf_processSimEvents();
            lf_stepAllAircraft();
            g_tickCount = g_tickCount.load() + 1;
        }
    }
    // The stand-in's range reply for flat terrain: height above it, on the
    // ground when the height is at most the static CG height + 1 ft.
    static void answerGround(double terrain) {
        for (const auto& a : g_liveAircraft) {
            if (a.objectId == 0 || a.simState != kPresent) continue;
            const double height = a.simPosition.altitude - terrain;
            const int onGround = height <= a.staticCgFt + 1.0 ? 1 : 0;
            queueEvent(SimEvent{a.objectId, onGround, 0, GROUND_DATA, terrain, height});
        }
    }
    // Client events of one kind in order.
    static std::vector<std::int32_t> eventsOf(const std::vector<ClientEventCommand>& events, std::int32_t id) {
        std::vector<std::int32_t> values;
        for (const auto& e : events) {
            if (e.eventId == id) values.push_back(e.data);
        }
        return values;
    }
};

}  // namespace skt::test
