// One traffic tick with a busy sky in full motion and the whole program's
// hooks installed (gf_installProgramServices): 300 live aircraft (airborne
// ones flying straight or turning and climbing or descending through 10000
// ft, taxiing ones driving a square on the park airport's apron with corners
// flown as curves, parked ones on its stands, and candidates waiting for their
// first sample), 256 static aircraft on the other stands, the ground data of a
// full range reply every 20th tick, and two records merged into known
// aircraft every tick, each continuing its aircraft's track 30 s ahead.
//
// Around it the rest of the program is live: the aircraft database and the
// liveries' matching tables of a large installation (bench/support), a
// loaded park airport of 320 stands read from its file, and turnover: every
// second one aircraft leaves and a new one takes its track, so new aircraft
// are matched, placed (those that appear standing on the apron choose a stand
// and learn its use) and created in the creation slots, and a simulated
// simulator answers every creation and removal between ticks.
//
// Reports the median, the 99th percentile and the largest tick time in
// microseconds, and the heap allocations (every malloc, calloc and realloc
// of the service thread) per tick: the mean, the 99th percentile and the
// largest, also over the steady ticks alone. LOG is on, as in the program.
//
// Every 100th tick is the cycle that carries the second tick: it also runs
// the per-second checks of the main loop (replacement check, the user check
// on the ground or in the air in turn, live against static) in their worst
// case, a full scan that removes nothing. Their cost and the whole cycle's
// are reported apart. Argument 0 lays the statics out on their stands and
// renews static parking every 100 s between ticks (gf_adjustParking, as the
// main loop's 15-second job runs it), so the ticks that follow place the new
// candidates in their creation slots; argument 1 is the worst case of the
// per-second checks: every static and every taxiing aircraft on the user's
// latitude, so no pair is skipped before the haversine, and each taxiing
// aircraft halfway between two statics, near enough to be compared with both
// yet too far to remove either; they are put there after the tick, which
// would move them (no renewal: it would put the statics back on their stands).
#include "aircraftdb/aircraft_database.h"
#include "airportdata/park_airport_reader.h"
#include "airportdata/park_airport_state.h"
#include "bench/support/livery_tables.h"
#include "common/log.h"
#include "common/time.h"
#include "common/utilities.h"
#include "liveries/livery_matching.h"
#include "parking/parking_renewal.h"
#include "parking/parking_state.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "shell/program_services.h"
#include "simlink/command_queues.h"
#include "simlink/sim_results.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/incoming_traffic.h"
#include "traffic/replacements.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_operations.h"
#include "traffic/traffic_tick.h"
#include "traffic/user_collisions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Every heap allocation of the service thread while it counts: malloc,
// calloc and realloc, which operator new and the C library's own users go
// through too. The flag is static thread-local storage of the program, which
// never allocates.
std::atomic<long> g_allocations{0};
__thread bool g_counting = false;

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

namespace {

using namespace skt;

constexpr int kAirborne = 200;
constexpr int kTaxiing = 40;
constexpr int kParked = 40;
constexpr int kCandidates = 20;
constexpr int kStatics = 256;
constexpr int kKnown = kAirborne + kTaxiing + kParked;
constexpr int kStandColumns = 40;
constexpr int kStands = 320;  // 40 x 8: the parked live aircraft on the first 40, the statics after them
constexpr double kParkLat = 51.4619;
constexpr double kParkLon = -0.473;
constexpr double kParkElevationFt = 83.0;
constexpr int kRenewalTicks = 10000;  // a renewal every 100 s of the run
// The worst case's statics on one latitude line, 0.0015 degrees (about 100 m)
// apart: a taxiing aircraft halfway between two of them is 0.028 nm from each,
// beyond the 0.021 nm of two half spans of 0.0097 nm times 1.1.
constexpr double kWorstSpacing = 0.0015;

// Stand k (0-based) of the park airport: a grid of 40 columns about 60 m apart.
LatLon lf_standAt(int k) { return LatLon{51.46 + (k / kStandColumns) * 0.00054, -0.49 + (k % kStandColumns) * 0.00087}; }

// Where the aircraft of track i is at tick t: airborne ones fly at 250 kt,
// every other one turning at a rate that makes a circle in six minutes, and
// climbing or descending through 10000 ft; taxiing ones drive a square of
// 30-second sides at 15 kt south of the stands; parked ones stand on stand i.
PositionSample lf_trackAt(int i, std::int64_t t, int kind) {
    const double seconds = static_cast<double>(t) / 100.0;
    PositionSample s;
    s.dueTick = t;
    if (kind == 0) {
        const double baseLat = 51.0 + (i % 50) * 0.01;
        const double baseLon = -0.5 + (i / 50) * 0.01;
        const double speed = 250.0;
        const double nmPerSecond = speed / 3600.0;
        const bool turning = i % 2 == 1;
        double heading = 1.5707963267948966;
        LatLon p{baseLat, baseLon};
        if (turning) {
            const double rate = 6.283185307179586 / 360.0;  // radians per second
            const double radius = nmPerSecond / rate;       // nm
            heading -= rate * seconds;  // the circle is flown anticlockwise
            p.lat -= (std::cos(rate * seconds) * radius) / 60.0;
            p.lon += (std::sin(rate * seconds) * radius) / 60.0 / std::cos(baseLat * 0.017453292519943295);
        } else {
            p.lon += nmPerSecond * std::fmod(seconds, 1800.0) / 60.0 / std::cos(baseLat * 0.017453292519943295);
        }
        s.latitude = p.lat;
        s.longitude = p.lon;
        const double phase = std::fmod(seconds + i * 7.0, 240.0);
        s.verticalSpeed = phase < 120.0 ? 1500.0 : -1500.0;
        s.altitude = 9000.0 + (phase < 120.0 ? phase : 240.0 - phase) * 25.0;  // 9000 .. 12000 ft
        s.airborne = true;
        s.groundSpeed = speed;
        s.trueAirspeed = speed;
        s.track = std::fmod(heading * 57.29577951308232, 360.0);
        return s;
    }
    if (kind == 1) {
        const int j = i - kAirborne;
        const double baseLat = 51.440 + (j % 5) * 0.0025;
        const double baseLon = -0.50 + (j / 5) * 0.0035;
        const double speed = 15.0;
        const double side = speed / 3600.0 * 30.0 / 60.0;  // degrees of latitude per 30 s
        const double cycle = std::fmod(seconds + i * 3.0, 120.0);
        const int leg = static_cast<int>(cycle / 30.0);
        const double f = (cycle - leg * 30.0) / 30.0;
        const double scale = 1.0 / std::cos(baseLat * 0.017453292519943295);
        double north = 0.0, east = 0.0;
        switch (leg) {
        case 0: north = f * side; break;
        case 1: north = side; east = f * side; break;
        case 2: north = side * (1.0 - f); east = side; break;
        default: east = side * (1.0 - f); break;
        }
        s.latitude = baseLat + north;
        s.longitude = baseLon + east * scale;
        s.groundSpeed = speed;
        s.trueAirspeed = speed;
        s.track = leg * 90.0;
        return s;
    }
    const LatLon stand = kind == 2 ? lf_standAt(i - kAirborne - kTaxiing) : LatLon{51.0 + (i % 50) * 0.01, -0.4};
    s.latitude = stand.lat;
    s.longitude = stand.lon;
    s.stop = kind == 2;
    return s;
}

int lf_kindOf(int index) { return index < kAirborne ? 0 : index < kAirborne + kTaxiing ? 1 : index < kKnown ? 2 : 3; }

// The aircraft that flies each track now: turnover gives a track a new id.
std::vector<int> g_trackIds;
int g_nextId = 0;
int g_turnovers = 0;
int g_staticCreations = 0;  // answered by the simulated simulator

FlightIdent lf_identOf(int index, int id) {
    FlightIdent ident;
    ident.callsign = fmt::format("T{}", id);
    ident.airline = fmt::format("A{:02}", index % bench::kAirlines);
    const auto& models = bench::largeModels();
    // Some airline and model pairs have no livery: matching goes on to later steps.
    ident.model = models[static_cast<std::size_t>(index) % models.size()];
    ident.origin = "EGLL";
    ident.destination = "LFPG";
    return ident;
}

// The park airport's file, read as static parking reads it; stand S<k> is
// used on every weekday by the airline and model of the parked track k mod
// 40, so a new aircraft standing there finds its stand and learns its use.
void lf_loadParkAirport() {
    namespace fs = std::filesystem;
    const auto folder = fs::temp_directory_path() / fmt::format("skt-bench-tick-{}", std::random_device{}());
    fs::create_directories(folder / "airports" / "my_thirdparty");
    std::string park =
        "<meta><info name=\"author\" value=\"bench\"/><info name=\"version\" value=\"1\"/>"
        "<info name=\"date\" value=\"Dec 01, 2025\"/></meta>\n"
        "<parameters><parameter name=\"airport_name\" value=\"Bench\"/>"
        "<parameter name=\"publisher\" value=\"Bench\"/><parameter name=\"altitude\" value=\"83\"/>"
        "</parameters>\n<parkpositions>\n";
    std::string allDay = "0";
    for (int h = 1; h < 48; ++h) allDay += fmt::format(",{}", h);
    for (int k = 0; k < kStands; ++k) {
        const LatLon p = lf_standAt(k);
        park += fmt::format("<parkpos id=\"S{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"90.0\" "
                            "radius=\"{:.1f}\" cargo=\"false\" ramp=\"false\">",
                            k, p.lat, p.lon, 20.0 + (k % 4) * 5.0);
        const FlightIdent user = lf_identOf(kAirborne + kTaxiing + k % kParked, 0);
        for (int d = 1; d <= 7; ++d) {
            park += fmt::format("<opt reg=\"\" airl=\"{}\" type=\"{}\" day=\"{}\" hh=\"{}\" cs=\"X{}\"/>",
                                user.airline, user.model, d, allDay, k);
        }
        park += "</parkpos>\n";
    }
    park += "</parkpositions>\n";
    std::ofstream(folder / "airports" / "my_thirdparty" / "EGLL.xml", std::ios::binary) << park;
    const auto saved = fs::current_path();
    fs::current_path(folder);
    g_parkAirportIcao.set("EGLL");
    ParkAirportRecord record;
    QualityResult quality = 0;
    g_stands.clear();
    const std::string error = gf_readApf("airports\\my_thirdparty\\EGLL.xml", record, quality);
    fs::current_path(saved);
    fs::remove_all(folder);
    if (!error.empty() || g_stands.size() != static_cast<std::size_t>(kStands)) {
        std::fprintf(stderr, "park airport not loaded: %s\n", error.c_str());
        std::exit(1);
    }
    g_parkAirportPosition = ParkAirportPosition{kParkLat, kParkLon, kParkElevationFt};
    g_airportFileLoaded = true;
}

// Stand S<k> of the file, wherever the load put it in g_stands.
ParkPosition& lf_standNamed(int k) {
    const std::string id = fmt::format("S{}", k);
    return *std::find_if(g_stands.begin(), g_stands.end(), [&id](const ParkPosition& s) { return s.id == id; });
}

void lf_buildSky() {
    gf_resetTraffic();  // the stands too
    lf_loadParkAirport();
    const std::int64_t now = g_tickCount.load();
    g_trackIds.assign(kKnown + kCandidates, 0);
    g_nextId = 20000;
    g_turnovers = 0;
    g_staticCreations = 0;
    std::uint32_t objectId = 5000;
    auto add = [&](int kind) {
        const int index = g_nextId - 20000;
        g_trackIds[static_cast<std::size_t>(index)] = g_nextId;
        FlightData data = makeFlightData(lf_identOf(index, g_nextId));
        data.id = g_nextId;
        data.turnStepBase = data.turnStep = lf_turnStepOf(data.category);
        data.maxClimbPerTick = lf_maxClimbPerTickOf(data.category);
        data.pushbackSpeed = lf_pushbackSpeedOf(data.category);
        data.staticCgFt = 8.0;
        data.staticPitch = 0.01;
        LiveAircraft& a = gf_appendLive(LiveAircraft(lf_trackAt(index, now, kind), std::move(data), 1.0e9));
        if (kind == 3) {
            a.samples.front().dueTick = now + 1000000;  // waits for its first sample
        } else {
            // The samples of the last 30 s are queued, 3 s apart.
            for (int k = 1; k <= 10; ++k) a.samples.push_back(lf_trackAt(index, now + k * 300, kind));
            gf_matchLiveAircraft(a);
            gf_setSimState(a, kPresent);
            gf_setObjectId(a, objectId++);
            a.onGround = kind != 0;
            const PositionSample& h = a.samples.front();
            a.simPosition.latitude = h.latitude;
            a.simPosition.longitude = h.longitude;
            a.simPosition.altitude = h.altitude;
            a.simPosition.trueHeading = h.track * 0.017453292519943295;
            a.heightAboveGround = h.altitude;
            a.setPhase(kind == 0 ? kPhaseAirborne : kind == 1 ? kPhaseGround : kPhaseParked);
            if (kind == 2) {
                ParkPosition& stand = lf_standNamed(index - kAirborne - kTaxiing);
                a.standLatitude = stand.latitude;
                a.standLongitude = stand.longitude;
                a.standHeading = stand.heading;
                a.standNumber = stand.number;
                stand.occupied = true;
            }
        }
        ++g_nextId;
    };
    for (int i = 0; i < kAirborne; ++i) add(0);
    for (int i = 0; i < kTaxiing; ++i) add(1);
    for (int i = 0; i < kParked; ++i) add(2);
    for (int i = 0; i < kCandidates; ++i) add(3);
    g_nextId = 30000;
    for (int i = 0; i < kStatics; ++i) {
        FlightData data;
        data.callsign = "S" + std::to_string(i) + "*";
        data.id = i + 1;
        const ParkPosition& stand = lf_standNamed(kParked + i);
        AircraftObject s = initStaticAircraft(std::move(data), stand.number, stand.latitude, stand.longitude,
                                              stand.heading, false);
        s.halfSpanNm = 0.0097;
        s.simState = kPresent;
        s.objectId = objectId++;
        g_staticAircraft.push_back(std::move(s));
    }
}

// The simulated simulator between ticks: the frames send the client events
// and positions, every creation is answered with its object and every
// removal with its end.
void lf_answerSimulator() {
    static std::uint32_t nextObject = 100000;
    std::vector<SimEvent> answers;
    {
        std::lock_guard lock(g_simConnectMutex);
        g_clientEvents.clear();
        g_positionSend->clear();
        for (const auto& request : g_aiCreations) {
            const bool live = gf_liveById(request.requestId) != nullptr;
            answers.push_back(SimEvent{nextObject++, request.requestId, 0, live ? LIVE_CREATED : STATIC_CREATED});
            g_staticCreations += live ? 0 : 1;
        }
        g_aiCreations.clear();
        for (const std::uint32_t id : g_aiRemovals) answers.push_back(SimEvent{id, 0, 0, OBJECT_REMOVED});
        g_aiRemovals.clear();
    }
    if (answers.empty()) return;
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.insert(g_simEvents.end(), answers.begin(), answers.end());
}

// Once a second one aircraft leaves and a new one takes its track: an
// airborne one three seconds in four, a parked one on the fourth.
void lf_turnOver(int second) {
    const int index = second % 4 == 3 ? kAirborne + kTaxiing + (second / 4) % kParked : (second * 7) % kAirborne;
    const int old = g_trackIds[static_cast<std::size_t>(index)];
    if (const LiveAircraft* a = gf_liveById(old)) gf_removePresentLiveAircraft(a->callsign);
    const int id = g_nextId++;
    g_trackIds[static_cast<std::size_t>(index)] = id;
    TrafficRecord r;
    r.id = static_cast<std::uint32_t>(id);
    r.ident = lf_identOf(index, id);
    const std::int64_t due = g_tickCount.load() + 3000;
    r.timestamp = 1.0e9 + static_cast<double>(due) / 100.0;
    r.sample = lf_trackAt(index, due, lf_kindOf(index));
    gf_queueIncomingRecord(r);
    ++g_turnovers;
}

// What the SimConnect thread queues for a range reply: the ground data of
// every live object near the user.
void lf_queueRangeReply() {
    std::lock_guard lock(g_simEventMutex);
    for (const auto& a : g_liveAircraft) {
        if (a.objectId != 0) {
            g_simEvents.push_back(SimEvent{a.objectId, a.onGround ? 1 : 0, 0, GROUND_DATA, 80.0, a.onGround ? 2.0 : 900.0});
        }
    }
}

// The per-second work of the traffic side, as the main loop runs it. Every
// static is compared: the user moves a little each second, the taxiing
// aircraft count as moved, and a new live id is examined.
void lf_secondChecks(int second) {
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = 51.6 + second * 1e-9;
        g_userPosition.longitude = -0.46;
        g_userPosition.altitude = 30000.0;  // nobody at its level: nothing removed
        g_userPosition.altitudeAgl = 30000.0;
        g_userHalfSpan = 0.0097;
    }
    gf_replacementCheck();
    if (second % 2 == 0) {
        gf_avoidUserCollisionGround();
    } else {
        gf_avoidUserCollisionAirAll();
    }
    gf_liveVersusStaticCheck();
}

// Statics on their stands (or on one latitude line, the worst case).
void lf_layOut(bool worst) {
    if (!worst) return;
    for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
        AircraftObject& st = g_staticAircraft[i];
        st.standLatitude = 51.6;
        st.standLongitude = -0.46 + kWorstSpacing * static_cast<double>(i + 1);
    }
}

// Runs after the tick, right before the checks: the tick would move the
// taxiing aircraft away from where the worst case puts them.
void lf_prepareSecond(int t, bool worst) {
    g_newLiveIds.push_back(g_trackIds[static_cast<std::size_t>((t / 100) % kKnown)]);
    int between = 0;
    for (auto& a : g_liveAircraft) {
        a.lastStaticCheckPosition = LatLon{0.0, 0.0};
        if (worst && a.motionPhase == kPhaseGround) {
            // Halfway between two statics: on their latitude, near enough for
            // any grid to hand both over, too far for either to go.
            a.simPosition.latitude = 51.6;
            a.simPosition.longitude = -0.46 + kWorstSpacing * (1.5 + (between++ * 6) % (kStatics - 1));
        }
    }
}

void lf_setUpProgram() {
    static const bool done = [] {
        bench::buildLiveryTables();
        gf_installProgramServices();
        return true;
    }();
    (void)done;
}

void BM_TrafficTick(benchmark::State& state) {
    constexpr int kTicks = 30000;
    // LOG is on, as the program starts: the log lines of matching, removals
    // and parking are part of the tick. SKT_BENCH_LOG names the file to keep.
    const char* keptLog = std::getenv("SKT_BENCH_LOG");
    const auto logPath = keptLog != nullptr ? std::filesystem::path(keptLog)
                                            : std::filesystem::temp_directory_path() /
                                                  fmt::format("skt-bench-tick-{}-Log.txt", std::random_device{}());
    g_LOG.current = true;
    lf_openLogFile(logPath);
    g_randomEnabled = true;
    g_callsignReportPath = std::filesystem::temp_directory_path() / "skt_bench_Callsign2ObjectId.txt";
    lf_setUpProgram();
    gf_initTrafficContainers();
    gf_reserveCommandQueues();
    {
        std::lock_guard lock(g_simConnectMutex);
        g_clientEvents.reserve(4096);
    }
    gf_setAcceptTraffic(true);
    g_nowWeekSlot = gf_weekSlotNow();
    // Wanted: the 40 live parked aircraft and the 256 statics on the 320 stands.
    g_CUSTOM_PARKING_PERCENTAGE.current = 93;

    std::vector<double> micros;
    micros.reserve(kTicks);
    std::vector<double> secondCycles;
    std::vector<double> secondChecks;
    secondCycles.reserve(kTicks / 100 + 1);
    secondChecks.reserve(kTicks / 100 + 1);
    long allocations = 0;
    std::vector<long> tickAllocations;  // per tick
    std::vector<long> steadyAllocations;  // ticks without a second's work, range reply, turnover or renewal
    tickAllocations.reserve(kTicks);
    steadyAllocations.reserve(kTicks);
    int renewals = 0;
    const auto matchesBefore = g_matchesPerStep;
    for (auto _ : state) {
        g_tickCount = 1000000;
        lf_buildSky();
        lf_layOut(state.range(0) == 1);
        micros.clear();
        secondCycles.clear();
        secondChecks.clear();
        allocations = 0;
        tickAllocations.clear();
        steadyAllocations.clear();
        renewals = 0;
        int next = 0;
        for (int t = 0; t < kTicks; ++t) {
            // Two records of known aircraft, each three seconds after the last of its aircraft.
            for (int k = 0; k < 2; ++k) {
                const int index = next++ % kKnown;
                const LiveAircraft* a = gf_liveById(g_trackIds[static_cast<std::size_t>(index)]);
                if (a == nullptr) continue;
                TrafficRecord r;
                r.id = static_cast<std::uint32_t>(a->id);
                r.ident.callsign = a->callsign;
                r.ident.model = a->model;
                r.ident.airline = a->airline;
                r.ident.origin = a->origin;
                r.ident.destination = a->destination;
                // Received now, flown 30 s later.
                const std::int64_t due = g_tickCount.load() + 3000;
                r.timestamp = 1.0e9 + static_cast<double>(due) / 100.0;
                r.sample = lf_trackAt(index, due, lf_kindOf(index));
                gf_queueIncomingRecord(r);
            }
            bool steady = true;
            if (t % 100 == 50) {
                lf_turnOver(t / 100);
                steady = false;
            }
            // The renewal, as the main loop's 15-second job runs it, between
            // ticks: the statics are kept or removed and the new candidates
            // are placed in the creation slots of the ticks that follow.
            if (state.range(0) == 0 && t % kRenewalTicks == 10) {
                gf_adjustParking();
                ++renewals;
                steady = false;
            }
            if (g_tickCount.load() % 20 == 1) {
                lf_queueRangeReply();
                steady = false;
            }
            lf_answerSimulator();
            const bool secondTick = t % 100 == 99;
            steady = steady && !secondTick;
            const long before = g_allocations.load();
            g_counting = true;
            const auto start = std::chrono::steady_clock::now();
            gf_trafficTick();
            const auto ticked = std::chrono::steady_clock::now();
            g_counting = false;
            long secondAllocations = 0;
            double checksMicros = 0.0;
            if (secondTick) {
                lf_prepareSecond(t, state.range(0) == 1);
                const long beforeChecks = g_allocations.load();
                g_counting = true;
                const auto checksStart = std::chrono::steady_clock::now();
                lf_secondChecks(t / 100);
                const auto checksEnd = std::chrono::steady_clock::now();
                g_counting = false;
                secondAllocations = g_allocations.load() - beforeChecks;
                checksMicros = std::chrono::duration<double, std::micro>(checksEnd - checksStart).count();
            }
            const long tickAllocs = g_allocations.load() - before - secondAllocations;
            allocations += tickAllocs + secondAllocations;
            tickAllocations.push_back(tickAllocs + secondAllocations);
            if (steady) steadyAllocations.push_back(tickAllocs);
            const double tickMicros = std::chrono::duration<double, std::micro>(ticked - start).count();
            micros.push_back(tickMicros);
            if (secondTick) {
                secondCycles.push_back(tickMicros + checksMicros);
                secondChecks.push_back(checksMicros);
            }
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    std::sort(secondCycles.begin(), secondCycles.end());
    std::sort(secondChecks.begin(), secondChecks.end());
    state.counters["second_cycle_p50_us"] = secondCycles[secondCycles.size() / 2];
    state.counters["second_cycle_p99_us"] = secondCycles[secondCycles.size() * 99 / 100];
    state.counters["second_cycle_max_us"] = secondCycles.back();
    state.counters["second_checks_p50_us"] = secondChecks[secondChecks.size() / 2];
    state.counters["second_checks_max_us"] = secondChecks.back();
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(micros.size());
    std::sort(tickAllocations.begin(), tickAllocations.end());
    state.counters["allocs_max"] = static_cast<double>(tickAllocations.back());
    state.counters["allocs_p99"] = static_cast<double>(tickAllocations[tickAllocations.size() * 99 / 100]);
    if (!steadyAllocations.empty()) {
        state.counters["allocs_steady_max"] =
            static_cast<double>(*std::max_element(steadyAllocations.begin(), steadyAllocations.end()));
    }
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    int airborne = 0, ground = 0, parked = 0, curves = 0, created = 0;
    for (const auto& a : g_liveAircraft) {
        if (a.simState != kPresent) continue;
        airborne += a.motionPhase == kPhaseAirborne ? 1 : 0;
        ground += a.motionPhase == kPhaseGround ? 1 : 0;
        parked += a.motionPhase == kPhaseParked ? 1 : 0;
        curves += a.turnCurve.isSet() ? 1 : 0;
        created += a.id >= 30000 ? 1 : 0;
    }
    int matched = 0;
    for (std::size_t k = 0; k < g_matchesPerStep.size(); ++k) matched += g_matchesPerStep[k] - matchesBefore[k];
    int learned = 0;
    for (const auto& stand : g_stands) learned += static_cast<int>(stand.realLearning.size() + stand.softLearning.size());
    int parks = 0;
    for (const auto& a : g_liveAircraft) parks += a.motionPhase == kPhaseParked && a.id >= 30000 ? 1 : 0;
    state.counters["airborne_end"] = airborne;
    state.counters["taxiing_end"] = ground;
    state.counters["parked_end"] = parked;
    state.counters["curves_end"] = curves;
    state.counters["turnovers"] = g_turnovers;
    state.counters["new_present_end"] = created;
    state.counters["matched"] = matched;
    state.counters["stand_learnings_end"] = learned;
    state.counters["learned_updates"] = g_learnedUpdates.load();
    state.counters["new_parked_end"] = parks;
    state.counters["statics_end"] = static_cast<double>(g_staticAircraft.size());
    state.counters["renewals"] = renewals;
    state.counters["statics_created"] = g_staticCreations;
    state.counters["candidates_end"] = static_cast<double>(g_staticCandidates.size());
    gf_resetTraffic();
    lf_closeLogFile();
    if (keptLog == nullptr) std::filesystem::remove(logPath);
}
BENCHMARK(BM_TrafficTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
