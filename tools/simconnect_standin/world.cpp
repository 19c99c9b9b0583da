// The stand-in's world state: objects and their ids (reused after a removal
// when asked, as the simulator does), the terrain under them, what a range
// reply reports as their ATC ID, which creations are refused, the per-object
// time-stamped logs and the trace.
#include "tools/simconnect_standin/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace skt::standin {

// Holds the single simulated world behind one pointer and answers questions about it: which object
// an id means, how high the ground is, whether an object stands on it, what it reports and whether
// a creation is refused. Nothing here takes the lock, so callers lock before the first call. The
// functions reach the state through lf_world(), and a reset replaces its contents in place. Some
// queries also change the world: lf_reportedAtcId and lf_refusesCreation count down or up, so each
// call matters.
std::mutex g_mutex;

namespace {
World* g_world = new World;  // never destroyed: a detached poller may outlive static destruction
}

World::World() {
    userAircraft.id = 1;
    userAircraft.user = true;
    userAircraft.title = "Standin User Aircraft";
    userAircraft.model = "B738";
}

World& lf_world() { return *g_world; }

// The connection is dropped while the old world still exists, and the trace is moved out before
// the assignment would wipe it. The fresh World also restarts the clock, so log times begin at 0
// again.
void lf_resetWorld() {
    lf_dropConnection();
    auto trace = std::move(g_world->traceLines);
    *g_world = World{};
    g_world->traceLines = std::move(trace);
}

std::size_t lf_datumSize(DWORD type) {
    switch (type) {
        case SIMCONNECT_DATATYPE_INT32:
        case SIMCONNECT_DATATYPE_FLOAT32: return 4;
        case SIMCONNECT_DATATYPE_INT64:
        case SIMCONNECT_DATATYPE_FLOAT64:
        case SIMCONNECT_DATATYPE_STRING8: return 8;
        case SIMCONNECT_DATATYPE_STRING32: return 32;
        case SIMCONNECT_DATATYPE_STRING64: return 64;
        case SIMCONNECT_DATATYPE_STRING128: return 128;
        case SIMCONNECT_DATATYPE_STRING256: return 256;
        case SIMCONNECT_DATATYPE_STRING260: return 260;
        default: return 0;  // STRINGV: as long as its text
    }
}

bool Definition::variable() const {
    return std::any_of(data.begin(), data.end(), [](const Datum& d) { return d.type == SIMCONNECT_DATATYPE_STRINGV; });
}

// Counts only the fixed part: a STRINGV datum adds 0, so when variable() is true the real block is
// longer by its texts.
std::size_t Definition::size() const {
    std::size_t total = 0;
    for (const auto& d : data) total += lf_datumSize(d.type);
    return total;
}

// ---- Trace and texts ----------------------------------------------------------------
bool lf_fileProtocol() {
#if defined(SKT_SIMCONNECT_BUILDING_DLL)
    return true;
#else
    // Read once per process; setting the variable after the first call has no effect.
    static const bool files = std::getenv("SKT_STANDIN_FILES") != nullptr;
    return files;
#endif
}

void lf_trace(std::string line) {
    // Opening and closing the file for each line flushes it, so another process can read it at
    // once. If opening fails, the line is still kept in memory.
    if (lf_fileProtocol()) {
        if (std::FILE* f = std::fopen(kTraceFile, "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    lf_world().traceLines.push_back(std::move(line));
}

std::string lf_upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string lf_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string lf_text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

std::string lf_quoted(const std::string& s) { return "\"" + s + "\""; }

// ---- Objects ------------------------------------------------------------------------------
SimObject* lf_object(DWORD id) {
    auto& w = lf_world();
    // The user aircraft is not in the objects map and answers both to the constant and to its own
    // id.
    if (id == SIMCONNECT_OBJECT_ID_USER || id == w.userAircraft.id) return &w.userAircraft;
    const auto found = w.objects.find(id);
    return found == w.objects.end() ? nullptr : &found->second;
}

DWORD lf_takeObjectId() {
    auto& w = lf_world();
    // The set is ordered, so the lowest id comes first: with 2503 and 2501 freed, 2501 is taken.
    // Ids are collected even while reuse is off.
    if (w.reuseIds && !w.freeIds.empty()) {
        const DWORD id = *w.freeIds.begin();
        w.freeIds.erase(w.freeIds.begin());
        return id;
    }
    return w.nextObjectId++;
}

bool lf_eraseObject(DWORD id) {
    auto& w = lf_world();
    if (w.objects.erase(id) == 0) return false;
    w.freeIds.insert(id);
    return true;
}

double lf_worldMs() {
    const auto& w = lf_world();
    if (!w.realClock) return w.manualMs;
    return std::chrono::duration<double, std::milli>(Clock::now() - w.started).count();
}

void lf_logObject(SimObject& o, std::string what) {
    // Checked before the limit, so repeats of the last entry still count in a full log. Only
    // neighbours merge: A, A, B, A gives three entries.
    if (!o.log.empty() && o.log.back().what == what) {
        ++o.log.back().repeats;
        return;
    }
    if (o.log.size() >= kObjectLogLimit) {
        ++o.logDropped;
        return;
    }
    o.log.push_back({lf_worldMs(), std::move(what)});
}

// ---- Terrain ---------------------------------------------------------------------------------
double lf_groundAt(double lat, double lon) {
    const Terrain& t = lf_world().terrain;
    double feet = t.baseFt;
    const auto eastNm = [lat](double fromLon, double toLon) {
        // Degrees of longitude shrink with latitude: one degree is 60 nm at the equator, 30 nm at
        // 60 degrees.
        return (toLon - fromLon) * kNmPerDegree * std::cos(lat * kRadPerDegree);
    };
    if (t.sloped) {
        feet += (lat - t.refLat) * kNmPerDegree * t.ftPerNmNorth + eastNm(t.refLon, lon) * t.ftPerNmEast;
    }
    for (const Hill& h : t.hills) {
        const double north = (lat - h.lat) * kNmPerDegree;
        const double east = eastNm(h.lon, lon);
        const double d = std::sqrt(north * north + east * east);
        // A smooth mound: full height on top, nothing beyond its radius.
        if (d < h.radiusNm) feet += h.heightFt * 0.5 * (1.0 + std::cos(3.141592653589793 * d / h.radiusNm));
    }
    return feet;
}

double lf_agl(const SimObject& o) {
    if (o.aglOverride > -1e299) return o.aglOverride;
    return o.altFt - lf_groundAt(o.lat, o.lon);
}

std::int64_t lf_onGround(const SimObject& o) {
    if (o.onGroundOverride >= 0) return o.onGroundOverride;
    // With the default CG height of 9.5 ft, anything up to 10.5 ft above ground counts as on the
    // ground. An AGL override takes part too.
    return lf_agl(o) <= o.staticCgFt + 1.0 ? 1 : 0;
}

std::string lf_reportedAtcId(SimObject& o) {
    // The countdown comes before the mode, so even an exact object reports empty until it is used
    // up.
    if (o.atcIdEmptyReplies > 0) {
        --o.atcIdEmptyReplies;
        return {};
    }
    switch (o.atcIdMode) {
        case AtcIdMode::empty: return {};
        case AtcIdMode::upper: return lf_upper(o.tail);
        case AtcIdMode::lower: return lf_lower(o.tail);
        case AtcIdMode::exact: break;
    }
    return o.tail;
}

bool lf_refusesCreation(const std::string& title, const std::string& tail) {
    auto& w = lf_world();
    // Counted before any check, so creations refused by tail or title also advance the count. With
    // refuseEvery 3, counts 3, 6 and 9 are refused.
    ++w.creationCount;
    if (w.refuseEvery > 0 && w.creationCount % w.refuseEvery == 0) return true;
    return w.refusedTails.count(tail) != 0 || w.refusedTitles.count(title) != 0;
}

}  // namespace skt::standin
