#include "scenario/scenario_world.h"

#include "support/livery_files.h"
#include "support/park_file_writer.h"
#include "support/temp_folder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

namespace skt::scenario {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegreeLat = 1852.0 * 60.0;
constexpr double kKnot = 1852.0 / 3600.0;  // metres per second

// London Heathrow: the reference point and elevation of the airports database.
constexpr const char* kIcao = "EGLL";
constexpr const char* kIata = "LHR";
constexpr double kAirportLat = 51.4700;
constexpr double kAirportLon = -0.4543;
constexpr double kElevationFt = 83.0;
// The runway the traffic uses (westward, threshold at its east end), the row
// of stands north of it, their noses to the north.
constexpr double kRunwayLat = 51.4665;
constexpr double kThresholdLon = -0.4340;
constexpr double kStandLat = 51.4690;
constexpr double kFirstStandLon = -0.4560;
constexpr double kStandSpacingLon = 0.0010;  // about 69 m
constexpr double kStandRadiusM = 25.0;
constexpr double kStandHeading = 0.0;

// writeBytes writes into an existing folder.
void lf_write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    test::writeBytes(file, bytes);
}

double lf_metresPerDegreeLon() { return kMetresPerDegreeLat * std::cos(kAirportLat * kPi / 180.0); }

struct Stand {
    std::string id;
    std::string airline;
    std::string type;
    double lon = 0.0;
};

// Eight stands; each has an option for every weekday and half-hour, so
// statics are due whatever the clock says.
std::vector<Stand> lf_stands() {
    const char* kinds[][2] = {{"KLM", "B738"}, {"AFR", "A320"}, {"UAE", "B77W"}, {"DLH", "A321"},
                              {"KLM", "B738"}, {"BAW", "B77W"}, {"AFR", "A320"}, {"DLH", "A321"}};
    std::vector<Stand> stands;
    for (int i = 0; i < 8; ++i) {
        stands.push_back({fmt::format("A{}", i + 1), kinds[i][0], kinds[i][1], kFirstStandLon + i * kStandSpacingLon});
    }
    return stands;
}
constexpr int kUserStand = 0;       // A1
constexpr int kArrivalStand = 4;    // A5
constexpr int kDepartureStand = 7;  // A8

struct Livery {
    const char* folder;
    const char* type;
    const char* airline;
    const char* title;
};
constexpr Livery kLiveries[] = {{"AIG_B738", "B738", "KLM", "AIG B738 KLM"},
                                {"AIG_A320", "A320", "AFR", "AIG A320 AFR"},
                                {"AIG_A321", "A321", "DLH", "AIG A321 DLH"},
                                {"AIG_B77W", "B77W", "BAW", "AIG B77W BAW"},
                                {"AIG_B77W", "B77W", "UAE", "AIG B77W UAE"}};

// ---- Traffic ---------------------------------------------------------------------
// A point of a path: time, position, height above the airport, ground speed,
// and the heading when the nose does not point along the track (push-back).
struct Point {
    double t;
    double lat;
    double lon;
    double agl;
    double gs;
    double heading = -1.0;
};

struct Flight {
    int id;
    std::string callsign, type, reg, origin, destination;
    std::vector<Point> path;
    std::string role;
};

double lf_bearing(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat2 - lat1) * kMetresPerDegreeLat;
    const double east = (lon2 - lon1) * lf_metresPerDegreeLon();
    if (std::abs(north) + std::abs(east) < 1e-6) return -1.0;
    double b = std::atan2(east, north) * 180.0 / kPi;
    return b < 0.0 ? b + 360.0 : b;
}

// Where the flight is at time t (linear between its points), with its track
// and vertical speed; nullopt outside the path.
struct State {
    double lat, lon, agl, gs, track, heading, vs;
};
std::optional<State> lf_stateAt(const Flight& f, double t) {
    if (t < f.path.front().t || t > f.path.back().t) return std::nullopt;
    std::size_t i = 0;
    while (i + 2 < f.path.size() && f.path[i + 1].t < t) ++i;
    const Point& a = f.path[i];
    const Point& b = f.path[i + 1];
    const double span = std::max(1e-9, b.t - a.t);
    const double k = std::clamp((t - a.t) / span, 0.0, 1.0);
    State s{};
    s.lat = a.lat + (b.lat - a.lat) * k;
    s.lon = a.lon + (b.lon - a.lon) * k;
    s.agl = a.agl + (b.agl - a.agl) * k;
    s.gs = a.gs + (b.gs - a.gs) * k;
    s.vs = (b.agl - a.agl) / span * 60.0;
    s.track = lf_bearing(a.lat, a.lon, b.lat, b.lon);
    // Standing still: the track of the leg before, or the given heading.
    if (s.track < 0.0) s.track = a.heading >= 0.0 ? a.heading : 0.0;
    s.heading = a.heading >= 0.0 ? a.heading : s.track;
    return s;
}

double lf_lonEast(double lon, double metres) { return lon + metres / lf_metresPerDegreeLon(); }
double lf_latNorth(double lat, double metres) { return lat + metres / kMetresPerDegreeLat; }

// The arrival: two miles of final, touchdown at the threshold, the roll out
// to the arrival stand's taxiway, north into the stand, parked.
Flight lf_arrival(const std::vector<Stand>& stands, double end) {
    Flight f{4001001, "KLM1007", "B738", "PH-BXA", "EHAM", kIcao, {}, "arrival"};
    const double standLon = stands[kArrivalStand].lon;
    const double finalStart = lf_lonEast(kThresholdLon, 2.0 * 1852.0);
    const double touchdown = 2.0 * 1852.0 / (140.0 * kKnot);
    f.path.push_back({0.0, kRunwayLat, finalStart, 640.0, 140.0});
    f.path.push_back({touchdown, kRunwayLat, kThresholdLon, 0.0, 135.0});
    const double roll = (kThresholdLon - standLon) * lf_metresPerDegreeLon();
    const double rolled = touchdown + roll / ((135.0 + 25.0) / 2.0 * kKnot);
    f.path.push_back({rolled, kRunwayLat, standLon, 0.0, 25.0});
    // The last metres at walking pace: RealTraffic's reports come closer
    // together there than the program's step of standing still (about 17 m),
    // so it stops the aircraft short of the stand, and the stand must still
    // be found from there.
    const double lead = lf_latNorth(kStandLat, -30.0);
    const double taxied = rolled + (lead - kRunwayLat) * kMetresPerDegreeLat / (15.0 * kKnot);
    f.path.push_back({taxied, lead, standLon, 0.0, 12.0});
    const double parked = taxied + 30.0 / (3.0 * kKnot);
    f.path.push_back({parked, kStandLat, standLon, 0.0, 0.0, kStandHeading});
    f.path.push_back({end, kStandLat, standLon, 0.0, 0.0, kStandHeading});
    return f;
}

// The departure: parked at its stand, pushed back 70 m tail first, a stop for
// the engines, taxi to the holding point, lined up behind the arrival's roll,
// the take-off roll and the climb.
Flight lf_departure(const std::vector<Stand>& stands) {
    Flight f{4001002, "DLH4TK", "A321", "D-AIRA", kIcao, "EDDF", {}, "departure"};
    const double lon = stands[kDepartureStand].lon;
    const double pushed = lf_latNorth(kStandLat, -70.0);
    const double hold = lf_latNorth(kRunwayLat, 70.0);
    f.path.push_back({0.0, kStandLat, lon, 0.0, 0.0, kStandHeading});
    f.path.push_back({12.0, kStandLat, lon, 0.0, 0.0, kStandHeading});
    f.path.push_back({14.0, lf_latNorth(kStandLat, -5.0), lon, 0.0, 5.0, kStandHeading});
    f.path.push_back({36.0, pushed, lon, 0.0, 4.0, kStandHeading});
    f.path.push_back({40.0, pushed, lon, 0.0, 0.0, kStandHeading});
    f.path.push_back({42.0, lf_latNorth(pushed, -15.0), lon, 0.0, 15.0});
    f.path.push_back({59.0, hold, lon, 0.0, 15.0});
    f.path.push_back({61.0, lf_latNorth(hold, -3.0), lon, 0.0, 0.0, 180.0});
    f.path.push_back({70.0, lf_latNorth(hold, -3.0), lon, 0.0, 0.0, 180.0});
    f.path.push_back({72.0, lf_latNorth(hold, -15.0), lon, 0.0, 12.0});
    f.path.push_back({82.0, kRunwayLat, lon, 0.0, 12.0});
    f.path.push_back({85.0, kRunwayLat, lf_lonEast(lon, -18.0), 0.0, 12.0});
    const double rollStart = 87.0;
    f.path.push_back({rollStart, kRunwayLat, lf_lonEast(lon, -30.0), 0.0, 12.0});
    // Constant acceleration to 150 kt in 32 s, then the climb at 2,000 ft/min.
    const double a = (150.0 - 12.0) * kKnot / 32.0;
    for (int s = 4; s <= 32; s += 4) {
        f.path.push_back({rollStart + s, kRunwayLat, lf_lonEast(lon, -30.0 - 12.0 * kKnot * s - 0.5 * a * s * s), 0.0,
                          12.0 + (150.0 - 12.0) * s / 32.0});
    }
    const double airborneLon = f.path.back().lon;
    f.path.push_back({rollStart + 60.0, kRunwayLat, lf_lonEast(airborneLon, -28.0 * 160.0 * kKnot), 930.0, 160.0});
    return f;
}

// The over-flight: 4 nm north of the airport at 7,000 ft, eastbound.
Flight lf_overflight(double end) {
    Flight f{4001003, "BAW117", "B77W", "G-STBA", "EHAM", "KJFK", {}, "overflight"};
    const double lat = lf_latNorth(kAirportLat, 4.0 * 1852.0);
    const double speed = 280.0 * kKnot;
    const double startLon = lf_lonEast(kAirportLon, -70.0 * speed);
    f.path.push_back({0.0, lat, startLon, 7000.0 - kElevationFt, 280.0});
    f.path.push_back({end, lat, lf_lonEast(startLon, end * speed), 7000.0 - kElevationFt, 280.0});
    return f;
}

// The flight's lines at RealTraffic's cadence: every 3 s in the air, every
// 4 s moving on the ground, every 10 s standing.
std::vector<json> lf_lines(const Flight& f, double offset) {
    std::vector<json> lines;
    double t = f.path.front().t + offset;
    while (t <= f.path.back().t) {
        const auto s = lf_stateAt(f, t);
        if (!s) break;
        json line;
        line["t"] = std::round(t * 100.0) / 100.0;
        line["id"] = f.id;
        line["callsign"] = f.callsign;
        line["type"] = f.type;
        line["reg"] = f.reg;
        line["origin"] = f.origin;
        line["destination"] = f.destination;
        line["lat"] = s->lat;
        line["lon"] = s->lon;
        // RealTraffic reports 0 ft for an aircraft on the ground.
        line["alt"] = s->agl > 0.0 ? kElevationFt + s->agl : 0.0;
        line["vs"] = std::round(s->vs);
        line["track"] = std::round(s->track * 10.0) / 10.0;
        line["heading"] = std::round(s->heading * 10.0) / 10.0;
        line["gs"] = std::round(s->gs);
        line["tas"] = s->agl > 0.0 ? std::round(s->gs) : -1.0;
        line["roll"] = 0.0;
        lines.push_back(std::move(line));
        t += s->agl > 0.0 ? 3.0 : (s->gs > 0.5 ? 4.0 : 10.0);
    }
    return lines;
}

json lf_pathJson(const Flight& f) {
    json path = json::array();
    for (const Point& p : f.path) path.push_back({{"t", p.t}, {"lat", p.lat}, {"lon", p.lon}, {"agl", p.agl}, {"gs", p.gs}});
    return path;
}

std::string lf_titleOf(const std::string& airline, const std::string& type) {
    for (const Livery& l : kLiveries) {
        if (airline == l.airline && type == l.type) return l.title;
    }
    return {};
}

std::string lf_allHalfHours() {
    std::string text;
    for (int h = 0; h < 48; ++h) text += (h == 0 ? "" : ",") + std::to_string(h);
    return text;
}

void lf_writeProgramFolder(const fs::path& program, const std::vector<Stand>& stands) {
    fs::create_directories(program / "docs");
    fs::create_directories(program / "input");
    lf_write(program / "input" / "airports_msfs.xml",
                     fmt::format("<?xml version=\"1.0\"?>\r\n<airports><airport code=\"{}\" iata=\"{}\" lat=\"{:.6f}\" "
                                 "lon=\"{:.6f}\" alt=\"{:.0f}\"/></airports>\r\n",
                                 kIcao, kIata, kAirportLat, kAirportLon, kElevationFt));
    test::ParkFileText park;
    park.parameters = {{"airport_name", "London Heathrow"}, {"publisher", "stock"},
                       {"altitude", fmt::format("{:.0f}", kElevationFt)}};
    const std::string hours = lf_allHalfHours();
    for (const Stand& s : stands) {
        std::vector<std::string> options;
        for (int day = 1; day <= 7; ++day) {
            options.push_back(test::optionXml(
                fmt::format("reg=\"\" airl=\"{}\" type=\"{}\" day=\"{}\" hh=\"{}\"", s.airline, s.type, day, hours)));
        }
        park.stands.push_back(test::standXml(s.id, kStandLat, s.lon, kStandRadiusM, "", options, kStandHeading));
    }
    lf_write(program / "airports" / "my_thirdparty" / (std::string(kIcao) + ".xml"), park.text());

    // The simulator: a flight parked at the user's stand, the clock running.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    const Stand& user = stands[kUserStand];
    lf_write(program / "SimConnect_scenario.txt",
                     fmt::format("# The default scenario: the user parked at {} stand {}.\n"
                                 "clock real\nframerate 30 60\nsim 1\nground {:.0f}\n"
                                 "user position {:.6f} {:.6f}\nuser altitude {:.0f}\nuser agl 0\nuser onground 1\n"
                                 "user heading 0\nuser zulu {} {} {}\n",
                                 kIcao, user.id, kElevationFt, kStandLat, user.lon, kElevationFt,
                                 utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec, utc.tm_yday + 1, utc.tm_year + 1900));
}

void lf_writeLiveries(const fs::path& sim) {
    const fs::path airplanes = sim / "Community" / "aig-aitraffic-oci-beta" / "SimObjects" / "Airplanes";
    std::vector<std::string> folders;
    for (const Livery& l : kLiveries) {
        if (std::find(folders.begin(), folders.end(), l.folder) != folders.end()) continue;
        folders.push_back(l.folder);
        test::CfgSpec spec;
        spec.model = l.type;
        for (const Livery& same : kLiveries) {
            if (std::string(same.folder) == l.folder) spec.sections.push_back({same.title, same.airline, {}, {}, {}, {}});
        }
        test::writeCfg(airplanes / l.folder / "aircraft.cfg", spec);
    }
    fs::create_directories(sim / "Official2024");
}

}  // namespace

void writeScenario(const fs::path& root) {
    const std::vector<Stand> stands = lf_stands();
    lf_writeProgramFolder(root / "program", stands);
    lf_writeLiveries(root / "sim");

    // The arrival stays reported at its stand to the end, as parked aircraft are.
    constexpr double kEnd = 160.0;
    const std::vector<Flight> flights{lf_arrival(stands, kEnd), lf_departure(stands), lf_overflight(kEnd)};
    std::vector<json> lines;
    double offset = 0.0;
    for (const Flight& f : flights) {
        for (auto& line : lf_lines(f, offset)) lines.push_back(std::move(line));
        offset += 1.0;  // the aircraft's lines interleave
    }
    std::stable_sort(lines.begin(), lines.end(), [](const json& a, const json& b) { return a["t"] < b["t"]; });
    json traffic{{"qnh", 1013}, {"lines", lines}};
    lf_write(root / "traffic.json", traffic.dump(1));

    json expected;
    expected["airport"] = {{"icao", kIcao}, {"lat", kAirportLat}, {"lon", kAirportLon}, {"elevation", kElevationFt}};
    expected["stands"] = json::array();
    for (const Stand& s : stands) {
        expected["stands"].push_back({{"id", s.id}, {"lat", kStandLat}, {"lon", s.lon}, {"radius_m", kStandRadiusM},
                                      {"airline", s.airline}, {"type", s.type}, {"title", lf_titleOf(s.airline, s.type)}});
    }
    expected["user_stand"] = stands[kUserStand].id;
    expected["liveries"] = json::array();
    for (const Livery& l : kLiveries) expected["liveries"].push_back(l.title);
    expected["flights"] = json::array();
    for (const Flight& f : flights) {
        json flight{{"role", f.role}, {"id", f.id}, {"callsign", f.callsign}, {"reg", f.reg}, {"type", f.type},
                    {"title", lf_titleOf(f.callsign.substr(0, 3), f.type)}, {"path", lf_pathJson(f)}};
        if (f.role == "arrival") flight["stand"] = stands[kArrivalStand].id;
        if (f.role == "departure") flight["stand"] = stands[kDepartureStand].id;
        expected["flights"].push_back(std::move(flight));
    }
    expected["stream_seconds"] = kEnd;
    lf_write(root / "scenario.json", expected.dump(1));
}

}  // namespace skt::scenario
