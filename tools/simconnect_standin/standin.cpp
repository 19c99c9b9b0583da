// The SimConnect stand-in: the world, the calls and the command language of
// standin_control.h. One lock guards everything; it is never held while the
// client's dispatch procedure runs, so the procedure and other threads may
// call back in at any time.
#include "tools/simconnect_standin/standin_control.h"

#include "simlink/simconnect_api.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace skt::standin {
namespace {

using namespace skt::simconnect;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr double kNmPerDegree = 60.0;

struct Datum {
    std::string name;  // upper case
    std::string unit;
    DWORD type = SIMCONNECT_DATATYPE_INVALID;
};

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

struct Definition {
    std::vector<Datum> data;
    bool variable() const {
        return std::any_of(data.begin(), data.end(),
                           [](const Datum& d) { return d.type == SIMCONNECT_DATATYPE_STRINGV; });
    }
    std::size_t size() const {
        std::size_t total = 0;
        for (const auto& d : data) total += lf_datumSize(d.type);
        return total;
    }
};

struct SimObject {
    DWORD id = 0;
    bool user = false;
    std::string title;
    std::string tail;
    std::string model;
    double lat = 0.0, lon = 0.0, altFt = 0.0;
    double pitch = 0.0, bank = 0.0, heading = 0.0;  // radians
    double verticalFps = 0.0, trueAirspeed = 0.0, groundSpeed = 0.0;
    double aglOverride = std::nan("");
    std::int64_t onGroundOverride = -1;
    std::int64_t lights = 0;
    double staticCgFt = 9.5, staticPitch = 0.01;
    double spoilers = 0.0, throttle1 = 0.0, throttle2 = 0.0;
    bool released = false, frozenLatLon = false, frozenAltitude = false, frozenAttitude = false;
    std::vector<std::string> events;  // "<event>:<data>" in arrival order
};

struct PeriodicRequest {
    DWORD requestId, defineId, objectId;
};

struct DelayedMessage {
    int frames;
    Bytes bytes;
};

struct World {
    // Scenario.
    bool simulatorOn = true;
    std::string appName = "SunRise";
    DWORD version[4] = {1, 0, 0, 0};
    DWORD simState = 1;
    bool realClock = true;
    double framesPerSecond = 30.0;
    float reportedFrameRate = 60.0f;
    double groundFt = 0.0;
    int addedDelayFrames = 2;
    bool dropAdded = false;
    std::set<std::string> refusedTails;
    std::map<std::string, long> failing;  // call name -> calls left to fail, -1 for all
    std::map<DWORD, std::size_t> shortAnswers;
    double trackLat = 0.0, trackLon = 0.0;
    std::int64_t zuluTime = 0, zuluDay = 1, zuluYear = 2024;

    // Connection.
    bool open = false;
    bool quitSent = false;
    std::string clientName;
    DWORD lastPacketId = 0;
    std::map<std::string, DWORD> subscriptions;  // system event name (lower case) -> client id
    std::vector<std::pair<DWORD, std::string>> subscriptionOrder;
    std::map<DWORD, Definition> definitions;
    std::map<DWORD, std::string> mappedEvents;
    std::map<DWORD, std::vector<DWORD>> groups;
    std::vector<PeriodicRequest> periodic;
    std::deque<Bytes> outbox;
    std::vector<DelayedMessage> delayed;
    Clock::time_point nextFrame{}, nextSecond{};

    // Objects.
    SimObject userAircraft;
    std::map<DWORD, SimObject> objects;
    DWORD nextObjectId = 2501;

    // Trace.
    std::vector<std::string> traceLines;

    World() {
        userAircraft.id = 1;
        userAircraft.user = true;
        userAircraft.title = "Standin User Aircraft";
        userAircraft.model = "B738";
    }
};

std::mutex g_mutex;
World* g_world = new World;  // never destroyed: a detached poller may outlive static destruction

#if defined(SKT_SIMCONNECT_BUILDING_DLL)
constexpr bool kFileProtocol = true;
#else
constexpr bool kFileProtocol = false;
#endif
const char* const kScenarioFile = "SimConnect_scenario.txt";
const char* const kTraceFile = "SimConnect_trace.txt";

World& lf_world() { return *g_world; }

void lf_trace(std::string line) {
    if (kFileProtocol) {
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

// ---- Messages ---------------------------------------------------------------------
template <typename T>
Bytes lf_message(T message, DWORD id) {
    message.dwSize = sizeof(T);
    message.dwVersion = 4;
    message.dwID = id;
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &message, sizeof(T));
    return bytes;
}

void lf_post(Bytes bytes) { lf_world().outbox.push_back(std::move(bytes)); }
void lf_postAfterFrames(Bytes bytes, int frames) {
    if (frames <= 0) {
        lf_post(std::move(bytes));
    } else {
        lf_world().delayed.push_back({frames, std::move(bytes)});
    }
}

void lf_postException(DWORD exception, DWORD sendId, DWORD index) {
    SIMCONNECT_RECV_EXCEPTION m{};
    m.dwException = exception;
    m.dwSendID = sendId;
    m.dwIndex = index;
    lf_post(lf_message(m, SIMCONNECT_RECV_ID_EXCEPTION));
    lf_trace(fmt::format("exception {} {} {}", exception, sendId, index));
}

const DWORD* lf_subscription(std::string_view name) {
    auto& w = lf_world();
    const auto found = w.subscriptions.find(lf_lower(name));
    return found == w.subscriptions.end() ? nullptr : &found->second;
}

void lf_postSimState() {
    if (const DWORD* id = lf_subscription("Sim")) {
        SIMCONNECT_RECV_EVENT m{};
        m.uGroupID = SIMCONNECT_UNUSED;
        m.uEventID = *id;
        m.dwData = lf_world().simState;
        lf_post(lf_message(m, SIMCONNECT_RECV_ID_EVENT));
    }
}

void lf_postAddRemove(const char* eventName, DWORD objectId, int frames) {
    if (const DWORD* id = lf_subscription(eventName)) {
        SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE m{};
        m.uGroupID = SIMCONNECT_UNUSED;
        m.uEventID = *id;
        m.dwData = objectId;
        m.eObjType = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
        lf_postAfterFrames(lf_message(m, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE), frames);
    }
}

// ---- Data blocks ------------------------------------------------------------------------
SimObject* lf_object(DWORD id) {
    auto& w = lf_world();
    if (id == SIMCONNECT_OBJECT_ID_USER || id == w.userAircraft.id) return &w.userAircraft;
    const auto found = w.objects.find(id);
    return found == w.objects.end() ? nullptr : &found->second;
}

double lf_agl(const SimObject& o) {
    if (!std::isnan(o.aglOverride)) return o.aglOverride;
    return o.altFt - lf_world().groundFt;
}
std::int64_t lf_onGround(const SimObject& o) {
    if (o.onGroundOverride >= 0) return o.onGroundOverride;
    return lf_agl(o) <= o.staticCgFt + 1.0 ? 1 : 0;
}

double lf_number(const SimObject& o, const std::string& name) {
    const auto& w = lf_world();
    if (name == "PLANE LATITUDE") return o.lat;
    if (name == "PLANE LONGITUDE") return o.lon;
    if (name == "PLANE PITCH DEGREES") return o.pitch;
    if (name == "PLANE BANK DEGREES") return o.bank;
    if (name == "PLANE HEADING DEGREES TRUE") return o.heading;
    if (name == "PLANE ALTITUDE") return o.altFt;
    if (name == "VERTICAL SPEED") return o.verticalFps;
    if (name == "AIRSPEED TRUE") return o.trueAirspeed;
    if (name == "PLANE ALT ABOVE GROUND") return lf_agl(o);
    if (name == "GROUND VELOCITY") return o.groundSpeed;
    if (name == "GROUND ALTITUDE") return w.groundFt;
    if (name == "SIM ON GROUND") return static_cast<double>(lf_onGround(o));
    if (name == "STATIC CG TO GROUND") return o.staticCgFt;
    if (name == "STATIC PITCH") return o.staticPitch;
    if (name == "ZULU TIME") return static_cast<double>(w.zuluTime);
    if (name == "ZULU DAY OF YEAR") return static_cast<double>(w.zuluDay);
    if (name == "ZULU YEAR") return static_cast<double>(w.zuluYear);
    if (name == "LIGHT STATES" || name == "LIGHT ON STATES") return static_cast<double>(o.lights);
    if (name == "SPOILERS HANDLE POSITION") return o.spoilers;
    if (name == "GENERAL ENG THROTTLE LEVER POSITION:1") return o.throttle1;
    if (name == "GENERAL ENG THROTTLE LEVER POSITION:2") return o.throttle2;
    return 0.0;
}

std::string lf_string(const SimObject& o, const std::string& name) {
    if (name == "ATC ID") return o.tail;
    if (name == "TITLE") return o.title;
    if (name == "ATC MODEL") return o.model;
    return {};
}

Bytes lf_block(const Definition& definition, const SimObject& o) {
    Bytes block;
    for (const auto& d : definition.data) {
        const auto at = block.size();
        switch (d.type) {
            case SIMCONNECT_DATATYPE_FLOAT64: {
                const double v = lf_number(o, d.name);
                block.resize(at + 8);
                std::memcpy(block.data() + at, &v, 8);
                break;
            }
            case SIMCONNECT_DATATYPE_INT64: {
                const auto v = static_cast<std::int64_t>(lf_number(o, d.name));
                block.resize(at + 8);
                std::memcpy(block.data() + at, &v, 8);
                break;
            }
            case SIMCONNECT_DATATYPE_STRINGV: {
                const std::string s = lf_string(o, d.name);
                block.insert(block.end(), s.begin(), s.end());
                block.push_back(0);
                break;
            }
            default: {
                // Fixed strings and anything else: a text cut to the field,
                // without a terminating zero when it fills the field.
                const std::size_t size = lf_datumSize(d.type);
                block.resize(at + size, 0);
                const std::string s = lf_string(o, d.name);
                std::memcpy(block.data() + at, s.data(), std::min(size, s.size()));
                break;
            }
        }
    }
    return block;
}

Bytes lf_dataMessage(DWORD recvId, DWORD requestId, DWORD defineId, const SimObject& o, DWORD entry, DWORD outOf) {
    auto& w = lf_world();
    Bytes block = lf_block(w.definitions[defineId], o);
    if (const auto cut = w.shortAnswers.find(defineId); cut != w.shortAnswers.end()) {
        block.resize(std::min(block.size(), cut->second));
    }
    SIMCONNECT_RECV_SIMOBJECT_DATA head{};
    head.dwSize = static_cast<DWORD>(kSimObjectDataOffset + block.size());
    head.dwVersion = 4;
    head.dwID = recvId;
    head.dwRequestID = requestId;
    head.dwObjectID = o.id;
    head.dwDefineID = defineId;
    head.dwentrynumber = entry;
    head.dwoutof = outOf;
    head.dwDefineCount = static_cast<DWORD>(w.definitions[defineId].data.size());
    Bytes bytes(kSimObjectDataOffset + block.size());
    std::memcpy(bytes.data(), &head, kSimObjectDataOffset);
    if (!block.empty()) std::memcpy(bytes.data() + kSimObjectDataOffset, block.data(), block.size());
    return bytes;
}

// ---- Time ----------------------------------------------------------------------------------
void lf_frame() {
    auto& w = lf_world();
    for (auto it = w.delayed.begin(); it != w.delayed.end();) {
        if (--it->frames <= 0) {
            w.outbox.push_back(std::move(it->bytes));
            it = w.delayed.erase(it);
        } else {
            ++it;
        }
    }
    if (const DWORD* id = lf_subscription("Frame")) {
        SIMCONNECT_RECV_EVENT_FRAME m{};
        m.uGroupID = SIMCONNECT_UNUSED;
        m.uEventID = *id;
        m.fFrameRate = w.reportedFrameRate;
        m.fSimSpeed = 1.0f;
        lf_post(lf_message(m, SIMCONNECT_RECV_ID_EVENT_FRAME));
    }
}

void lf_second() {
    auto& w = lf_world();
    w.userAircraft.lat += w.trackLat;
    w.userAircraft.lon += w.trackLon;
    w.zuluTime = (w.zuluTime + 1) % 86400;
    if (!w.open) return;
    for (const auto& r : w.periodic) {
        if (const SimObject* o = lf_object(r.objectId)) {
            lf_post(lf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, r.requestId, r.defineId, *o, 1, 1));
        }
    }
}

void lf_advanceRealClock() {
    auto& w = lf_world();
    if (!w.realClock) return;
    const auto now = Clock::now();
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1.0, w.framesPerSecond)));
    if (w.nextFrame == Clock::time_point{} || now - w.nextFrame > std::chrono::seconds(1)) w.nextFrame = now;
    if (w.nextSecond == Clock::time_point{} || now - w.nextSecond > std::chrono::seconds(5)) {
        w.nextSecond = now + std::chrono::seconds(1);
    }
    while (now >= w.nextFrame) {
        lf_frame();
        w.nextFrame += framePeriod;
    }
    while (now >= w.nextSecond) {
        lf_second();
        w.nextSecond += std::chrono::seconds(1);
    }
}

// ---- Commands ------------------------------------------------------------------------------
void lf_dropConnection() {
    auto& w = lf_world();
    w.open = false;
    w.quitSent = false;
    w.subscriptions.clear();
    w.subscriptionOrder.clear();
    w.definitions.clear();
    w.mappedEvents.clear();
    w.groups.clear();
    w.periodic.clear();
    w.outbox.clear();
    w.delayed.clear();
}

std::string lf_quoted(const std::string& s) { return "\"" + s + "\""; }

bool lf_runCommand(const std::string& line, std::string& error) {
    auto& w = lf_world();
    std::istringstream in(line);
    std::string word;
    in >> word;
    const auto rest = [&]() {
        std::string r;
        std::getline(in, r);
        const auto first = r.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : r.substr(first);
    };
    const auto number = [&](auto& value) -> bool { return static_cast<bool>(in >> value); };

    if (word == "reset") {
        lf_dropConnection();
        auto trace = std::move(w.traceLines);
        *g_world = World{};
        w.traceLines = std::move(trace);
    } else if (word == "simulator") {
        w.simulatorOn = rest() == "on";
    } else if (word == "name") {
        w.appName = rest();
    } else if (word == "version") {
        if (!(in >> w.version[0] >> w.version[1] >> w.version[2] >> w.version[3])) return error = "version", false;
    } else if (word == "sim") {
        DWORD state = 0;
        if (!number(state)) return error = "sim", false;
        if (state != w.simState) {
            w.simState = state;
            if (w.open) lf_postSimState();
        }
    } else if (word == "clock") {
        w.realClock = rest() != "manual";
    } else if (word == "framerate") {
        if (!(in >> w.framesPerSecond >> w.reportedFrameRate)) return error = "framerate", false;
    } else if (word == "frame" || word == "second") {
        int n = 1;
        if (std::string count; in >> count) n = std::atoi(count.c_str());
        for (int i = 0; i < n; ++i) word == "frame" ? lf_frame() : lf_second();
    } else if (word == "user") {
        SimObject& u = w.userAircraft;
        std::string field;
        in >> field;
        if (field == "position") {
            if (!(in >> u.lat >> u.lon)) return error = "user position", false;
        } else if (field == "zulu") {
            if (!(in >> w.zuluTime >> w.zuluDay >> w.zuluYear)) return error = "user zulu", false;
        } else if (field == "track") {
            if (!(in >> w.trackLat >> w.trackLon)) return error = "user track", false;
        } else if (field == "title") {
            u.title = rest();
        } else if (field == "model") {
            u.model = rest();
        } else {
            double v = 0.0;
            if (!number(v)) return error = "user " + field, false;
            if (field == "altitude") u.altFt = v;
            else if (field == "pitch") u.pitch = v;
            else if (field == "bank") u.bank = v;
            else if (field == "heading") u.heading = v;
            else if (field == "agl") u.aglOverride = v;
            else if (field == "gs") u.groundSpeed = v;
            else if (field == "lights") u.lights = static_cast<std::int64_t>(v);
            else if (field == "onground") u.onGroundOverride = static_cast<std::int64_t>(v);
            else if (field == "objectid") u.id = static_cast<DWORD>(v);
            else return error = "user " + field, false;
        }
    } else if (word == "ground") {
        if (!number(w.groundFt)) return error = "ground", false;
    } else if (word == "object") {
        SimObject o;
        if (!(in >> o.id >> o.lat >> o.lon >> o.altFt >> o.tail)) return error = "object", false;
        o.title = "Foreign AI";
        w.objects[o.id] = o;
        if (w.open) lf_postAddRemove("ObjectAdded", o.id, 0);
    } else if (word == "remove_object") {
        DWORD id = 0;
        if (!number(id) || w.objects.erase(id) == 0) return error = "remove_object", false;
        if (w.open) lf_postAddRemove("ObjectRemoved", id, 0);
    } else if (word == "flightloaded") {
        if (const DWORD* id = lf_subscription("FlightLoaded"); id != nullptr && w.open) {
            SIMCONNECT_RECV_EVENT_FILENAME m{};
            m.uGroupID = SIMCONNECT_UNUSED;
            m.uEventID = *id;
            std::snprintf(m.szFileName, sizeof m.szFileName, "%s", "flights\\standin.FLT");
            lf_post(lf_message(m, SIMCONNECT_RECV_ID_EVENT_FILENAME));
        }
    } else if (word == "quit") {
        if (w.open) {
            lf_post(lf_message(SIMCONNECT_RECV_QUIT{}, SIMCONNECT_RECV_ID_QUIT));
            w.quitSent = true;
        }
    } else if (word == "fail") {
        std::string call;
        long n = -1;
        in >> call;
        if (std::string count; in >> count) n = std::atol(count.c_str());
        if (call.empty()) return error = "fail", false;
        if (n == 0) {
            w.failing.erase(call);
        } else {
            w.failing[call] = n;
        }
    } else if (word == "refuse") {
        w.refusedTails.insert(rest());
    } else if (word == "added") {
        std::string how;
        in >> how;
        w.dropAdded = how == "drop";
        w.addedDelayFrames = 2;
        if (how == "delay" && !number(w.addedDelayFrames)) return error = "added delay", false;
    } else if (word == "short") {
        DWORD def = 0;
        std::size_t bytes = 0;
        if (!(in >> def >> bytes)) return error = "short", false;
        w.shortAnswers[def] = bytes;
    } else if (word == "send") {
        std::string what;
        in >> what;
        if (what == "exception") {
            DWORD code = 0, sendId = 0, index = 0;
            if (!(in >> code >> sendId >> index)) return error = "send exception", false;
            lf_postException(code, sendId, index);
        } else if (what == "id") {
            DWORD id = 0;
            if (!number(id)) return error = "send id", false;
            lf_post(lf_message(SIMCONNECT_RECV{}, id));
        } else {
            return error = "send " + what, false;
        }
    } else if (word == "report") {
        std::string what;
        in >> what;
        if (what == "definitions") {
            for (const auto& [id, d] : w.definitions) {
                lf_trace(d.variable() ? fmt::format("definition {} variable {}", id, d.data.size())
                                      : fmt::format("definition {} {} {}", id, d.size(), d.data.size()));
            }
        } else if (what == "subscriptions") {
            for (const auto& [id, name] : w.subscriptionOrder) lf_trace(fmt::format("subscription {} {}", id, name));
        } else if (what == "objects") {
            for (const auto& [id, o] : w.objects) {
                lf_trace(fmt::format("object {} {} {} released {} frozen {}{}{}", id, lf_quoted(o.tail),
                                     lf_quoted(o.title), int(o.released), int(o.frozenLatLon),
                                     int(o.frozenAltitude), int(o.frozenAttitude)));
            }
        } else if (what == "events" || what == "position") {
            DWORD id = 0;
            if (!number(id)) return error = "report " + what, false;
            const SimObject* o = lf_object(id);
            if (o == nullptr) return error = fmt::format("report {}: no object {}", what, id), false;
            if (what == "events") {
                std::string list;
                for (const auto& e : o->events) list += " " + e;
                lf_trace(fmt::format("events {}{}", id, list));
            } else {
                lf_trace(fmt::format("position {} {:.6f} {:.6f} {:.1f}", id, o->lat, o->lon, o->altFt));
            }
        } else {
            return error = "report " + what, false;
        }
    } else {
        return error = "unknown command: " + line, false;
    }
    return true;
}

bool lf_control(std::string_view lines, std::string* error) {
    bool ok = true;
    std::istringstream in{std::string(lines)};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string ack;
        if (line.rfind('@', 0) == 0) {
            const auto blank = line.find(' ');
            ack = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
            line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        }
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#') {
            line = line.substr(first);
            std::string why;
            lf_trace("ctl " + line);
            if (!lf_runCommand(line, why)) {
                lf_trace("error " + why);
                if (error != nullptr && ok) *error = why;
                ok = false;
            }
        }
        if (!ack.empty()) lf_trace("ack " + ack);
    }
    return ok;
}

// ---- The file protocol of the DLL ------------------------------------------------------------
void lf_pollScenarioFile() {
    static long offset = 0;
    std::FILE* f = std::fopen(kScenarioFile, "rb");
    if (f == nullptr) return;
    std::string text;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size < offset) offset = 0;  // a new scenario file
        if (size > offset && std::fseek(f, offset, SEEK_SET) == 0) {
            text.resize(static_cast<std::size_t>(size - offset));
            text.resize(std::fread(text.data(), 1, text.size(), f));
        }
    }
    std::fclose(f);
    const auto end = text.rfind('\n');  // only whole lines
    if (end == std::string::npos) return;
    offset += static_cast<long>(end + 1);
    lf_control(std::string_view(text).substr(0, end + 1), nullptr);
}

void lf_startPoller() {
    if (!kFileProtocol) return;
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            for (;;) {
                {
                    std::lock_guard lock(g_mutex);
                    lf_pollScenarioFile();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }).detach();
    });
}

// ---- Calls ---------------------------------------------------------------------------------------
HANDLE const kHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5C0));

// Common entry of every call: the trace line, the packet id, the fault switches.
bool lf_enter(HANDLE h, const char* call, const std::string& args) {
    auto& w = lf_world();
    lf_trace(args.empty() ? std::string(call) : fmt::format("{} {}", call, args));
    ++w.lastPacketId;
    if (h != kHandle || !w.open || w.quitSent) return false;
    const auto f = w.failing.find(call);
    if (f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        lf_trace(fmt::format("failed {}", call));
        return false;
    }
    return true;
}

}  // namespace

bool control(std::string_view lines, std::string* error) {
    std::lock_guard lock(g_mutex);
    return lf_control(lines, error);
}

std::vector<std::string> trace() {
    std::lock_guard lock(g_mutex);
    return lf_world().traceLines;
}

void clearTrace() {
    std::lock_guard lock(g_mutex);
    lf_world().traceLines.clear();
}

}  // namespace skt::standin

// ---- The published calls -------------------------------------------------------------------------
namespace skt::simconnect {

using skt::standin::g_mutex;
using skt::standin::kHandle;
using skt::standin::lf_enter;
using skt::standin::lf_trace;
using skt::standin::lf_world;

extern "C" {

HRESULT SKT_SIMCONNECT_CALL SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND, DWORD, HANDLE, DWORD) {
    skt::standin::lf_startPoller();
    std::lock_guard lock(g_mutex);
    auto& w = lf_world();
    const std::string name = skt::standin::lf_text(szName);
    lf_trace(fmt::format("Open {}", skt::standin::lf_quoted(name)));
    if (phSimConnect == nullptr) return E_FAIL;
    *phSimConnect = nullptr;
    if (!w.simulatorOn) return E_FAIL;
    if (const auto f = w.failing.find("Open"); f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        lf_trace("failed Open");
        return E_FAIL;
    }
    skt::standin::lf_dropConnection();
    w.open = true;
    w.clientName = name;
    SIMCONNECT_RECV_OPEN m{};
    std::snprintf(m.szApplicationName, sizeof m.szApplicationName, "%s", w.appName.c_str());
    m.dwApplicationVersionMajor = w.version[0];
    m.dwApplicationVersionMinor = w.version[1];
    m.dwApplicationBuildMajor = w.version[2];
    m.dwApplicationBuildMinor = w.version[3];
    m.dwSimConnectVersionMajor = 11;
    skt::standin::lf_post(skt::standin::lf_message(m, SIMCONNECT_RECV_ID_OPEN));
    *phSimConnect = kHandle;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_Close(HANDLE h) {
    std::lock_guard lock(g_mutex);
    lf_trace("Close");
    if (h != kHandle || !lf_world().open) return E_FAIL;
    skt::standin::lf_dropConnection();
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_CallDispatch(HANDLE h, DispatchProc proc, void* context) {
    std::deque<skt::standin::Bytes> messages;
    {
        std::lock_guard lock(g_mutex);
        auto& w = lf_world();
        if (h != kHandle || !w.open) return E_FAIL;
        if (const auto f = w.failing.find("CallDispatch"); f != w.failing.end()) {
            if (f->second > 0 && --f->second == 0) w.failing.erase(f);
            return E_FAIL;
        }
        if (w.quitSent && w.outbox.empty()) return E_FAIL;  // the simulator is gone
        skt::standin::lf_advanceRealClock();
        messages.swap(w.outbox);
        for (const auto& m : messages) {
            SIMCONNECT_RECV head{};
            std::memcpy(&head, m.data(), sizeof head);
            lf_trace(fmt::format("dispatch {}", head.dwID));
        }
    }
    // The procedure runs without the lock: it may call back in, and so may
    // other threads while it runs.
    for (auto& m : messages) {
        proc(reinterpret_cast<SIMCONNECT_RECV*>(m.data()), static_cast<DWORD>(m.size()), context);
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_SubscribeToSystemEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                              const char* SystemEventName) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(SystemEventName);
    if (!lf_enter(h, "SubscribeToSystemEvent", fmt::format("{} {}", EventID, name))) return E_FAIL;
    auto& w = lf_world();
    w.subscriptions[skt::standin::lf_lower(name)] = EventID;
    w.subscriptionOrder.emplace_back(EventID, name);
    if (skt::standin::lf_lower(name) == "sim") skt::standin::lf_postSimState();
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_UnsubscribeFromSystemEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "UnsubscribeFromSystemEvent", fmt::format("{}", EventID))) return E_FAIL;
    auto& subs = lf_world().subscriptions;
    for (auto it = subs.begin(); it != subs.end();) it = it->second == EventID ? subs.erase(it) : std::next(it);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AddToDataDefinition(HANDLE h, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                                           const char* DatumName, const char* UnitsName,
                                                           SIMCONNECT_DATATYPE DatumType, float fEpsilon,
                                                           DWORD DatumID) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(DatumName);
    const std::string unit = UnitsName == nullptr ? std::string("-") : std::string(UnitsName);
    if (!lf_enter(h, "AddToDataDefinition",
                  fmt::format("{} {} {} {} {} {}", DefineID, skt::standin::lf_quoted(name),
                              skt::standin::lf_quoted(unit), static_cast<DWORD>(DatumType), fEpsilon,
                              DatumID == SIMCONNECT_UNUSED ? std::string("unused") : std::to_string(DatumID)))) {
        return E_FAIL;
    }
    lf_world().definitions[DefineID].data.push_back({skt::standin::lf_upper(name), unit, DatumType});
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_ClearDataDefinition(HANDLE h, SIMCONNECT_DATA_DEFINITION_ID DefineID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "ClearDataDefinition", fmt::format("{}", DefineID))) return E_FAIL;
    lf_world().definitions.erase(DefineID);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_MapClientEventToSimEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                const char* EventName) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(EventName);
    if (!lf_enter(h, "MapClientEventToSimEvent", fmt::format("{} {}", EventID, name))) return E_FAIL;
    lf_world().mappedEvents[EventID] = name;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AddClientEventToNotificationGroup(HANDLE h,
                                                                         SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                                         SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                         BOOL bMaskable) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AddClientEventToNotificationGroup", fmt::format("{} {} {}", GroupID, EventID, bMaskable))) {
        return E_FAIL;
    }
    lf_world().groups[GroupID].push_back(EventID);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_SetNotificationGroupPriority(HANDLE h, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                                    DWORD uPriority) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "SetNotificationGroupPriority", fmt::format("{} {}", GroupID, uPriority))) return E_FAIL;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_RequestDataOnSimObject(HANDLE h, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                                              SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                                              SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_PERIOD Period,
                                                              SIMCONNECT_DATA_REQUEST_FLAG Flags, DWORD origin,
                                                              DWORD interval, DWORD limit) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "RequestDataOnSimObject",
                  fmt::format("{} {} {} {} {} {} {} {}", RequestID, DefineID, ObjectID, static_cast<DWORD>(Period),
                              Flags, origin, interval, limit))) {
        return E_FAIL;
    }
    auto& w = lf_world();
    const skt::standin::SimObject* o = skt::standin::lf_object(ObjectID);
    if (w.definitions.count(DefineID) == 0 || o == nullptr) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, o == nullptr ? 4 : 3);
        return S_OK;
    }
    auto& periodic = w.periodic;
    periodic.erase(std::remove_if(periodic.begin(), periodic.end(),
                                  [&](const auto& r) { return r.requestId == RequestID; }),
                   periodic.end());
    if (Period == SIMCONNECT_PERIOD_ONCE) {
        skt::standin::lf_post(
            skt::standin::lf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, RequestID, DefineID, *o, 1, 1));
    } else if (Period == SIMCONNECT_PERIOD_SECOND) {
        periodic.push_back({RequestID, DefineID, ObjectID});
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_RequestDataOnSimObjectType(HANDLE h, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                                                  SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                                                  DWORD dwRadiusMeters,
                                                                  SIMCONNECT_SIMOBJECT_TYPE type) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "RequestDataOnSimObjectType",
                  fmt::format("{} {} {} {}", RequestID, DefineID, dwRadiusMeters, static_cast<DWORD>(type)))) {
        return E_FAIL;
    }
    auto& w = lf_world();
    if (w.definitions.count(DefineID) == 0) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, 3);
        return S_OK;
    }
    std::vector<const skt::standin::SimObject*> inRange{&w.userAircraft};
    const double radiusNm = dwRadiusMeters / 1852.0;
    for (const auto& [id, o] : w.objects) {
        const double dLat = (o.lat - w.userAircraft.lat) * skt::standin::kNmPerDegree;
        const double dLon = (o.lon - w.userAircraft.lon) * skt::standin::kNmPerDegree *
                            std::cos(w.userAircraft.lat * 0.017453292519943295);
        if (std::sqrt(dLat * dLat + dLon * dLon) <= radiusNm) inRange.push_back(&o);
    }
    const auto outOf = static_cast<DWORD>(inRange.size());
    for (DWORD i = 0; i < outOf; ++i) {
        skt::standin::lf_post(skt::standin::lf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, RequestID,
                                                           DefineID, *inRange[i], i + 1, outOf));
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_SetDataOnSimObject(HANDLE h, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                                          SIMCONNECT_OBJECT_ID ObjectID,
                                                          SIMCONNECT_DATA_SET_FLAG Flags, DWORD ArrayCount,
                                                          DWORD cbUnitSize, void* pDataSet) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "SetDataOnSimObject",
                  fmt::format("{} {} {} {} {}", DefineID, ObjectID, Flags, ArrayCount, cbUnitSize))) {
        return E_FAIL;
    }
    auto& w = lf_world();
    const auto def = w.definitions.find(DefineID);
    skt::standin::SimObject* o = skt::standin::lf_object(ObjectID);
    if (def == w.definitions.end() || o == nullptr || pDataSet == nullptr) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, o == nullptr ? 3 : 2);
        return S_OK;
    }
    if (def->second.variable() || cbUnitSize != def->second.size()) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_SIZE_MISMATCH, w.lastPacketId, 6);
        return S_OK;
    }
    std::vector<double> values(cbUnitSize / 8);
    std::memcpy(values.data(), pDataSet, values.size() * 8);
    if (DefineID == 402 && values.size() == 8) {
        if (!o->user && !(o->released && o->frozenLatLon && o->frozenAltitude && o->frozenAttitude)) {
            lf_trace(fmt::format("warn position of {} set before it was released and frozen", ObjectID));
        }
        o->lat = values[0];
        o->lon = values[1];
        o->pitch = values[2];
        o->bank = values[3];
        o->heading = values[4];
        o->altFt = values[5];
        o->verticalFps = values[6];
        o->trueAirspeed = values[7];
    } else if (DefineID == 401 && values.size() == 3) {
        o->spoilers = values[0];
        o->throttle1 = values[1];
        o->throttle2 = values[2];
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_TransmitClientEvent(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                           SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
                                                           SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                           SIMCONNECT_EVENT_FLAG Flags) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "TransmitClientEvent", fmt::format("{} {} {} {} {}", ObjectID, EventID, dwData, GroupID, Flags))) {
        return E_FAIL;
    }
    auto& w = lf_world();
    skt::standin::SimObject* o = skt::standin::lf_object(ObjectID);
    const auto mapped = w.mappedEvents.find(EventID);
    if (o == nullptr || mapped == w.mappedEvents.end()) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, o == nullptr ? 2 : 3);
        return S_OK;
    }
    o->events.push_back(fmt::format("{}:{}", EventID, dwData));
    if (mapped->second == "FREEZE_LATITUDE_LONGITUDE_SET") o->frozenLatLon = dwData != 0;
    if (mapped->second == "FREEZE_ALTITUDE_SET") o->frozenAltitude = dwData != 0;
    if (mapped->second == "FREEZE_ATTITUDE_SET") o->frozenAttitude = dwData != 0;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AICreateNonATCAircraft(HANDLE h, const char* szContainerTitle,
                                                              const char* szTailNumber,
                                                              SIMCONNECT_DATA_INITPOSITION InitPos,
                                                              SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    const std::string title = skt::standin::lf_text(szContainerTitle);
    const std::string tail = skt::standin::lf_text(szTailNumber);
    if (!lf_enter(h, "AICreateNonATCAircraft",
                  fmt::format("{} {} {:.6f} {:.6f} {:.1f} {:.2f} {:.2f} {:.2f} {} {} {}",
                              skt::standin::lf_quoted(title), skt::standin::lf_quoted(tail), InitPos.Latitude,
                              InitPos.Longitude, InitPos.Altitude, InitPos.Pitch, InitPos.Bank, InitPos.Heading,
                              InitPos.OnGround, InitPos.Airspeed, RequestID))) {
        return E_FAIL;
    }
    auto& w = lf_world();
    if (w.refusedTails.count(tail) != 0) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, w.lastPacketId, 0);
        return S_OK;
    }
    skt::standin::SimObject o;
    o.id = w.nextObjectId++;
    o.title = title;
    o.tail = tail;
    o.lat = InitPos.Latitude;
    o.lon = InitPos.Longitude;
    o.altFt = InitPos.Altitude;
    o.pitch = InitPos.Pitch * 0.017453292519943295;
    o.bank = InitPos.Bank * 0.017453292519943295;
    o.heading = InitPos.Heading * 0.017453292519943295;
    w.objects[o.id] = o;
    lf_trace(fmt::format("created {} {}", o.id, skt::standin::lf_quoted(tail)));
    if (!w.dropAdded) skt::standin::lf_postAddRemove("ObjectAdded", o.id, w.addedDelayFrames);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AIRemoveObject(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                      SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AIRemoveObject", fmt::format("{} {}", ObjectID, RequestID))) return E_FAIL;
    auto& w = lf_world();
    if (w.objects.erase(ObjectID) == 0) {
        lf_trace(fmt::format("fault remove of unknown object {}", ObjectID));
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, 2);
        return S_OK;
    }
    skt::standin::lf_postAddRemove("ObjectRemoved", ObjectID, 1);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AIReleaseControl(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                        SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AIReleaseControl", fmt::format("{} {}", ObjectID, RequestID))) return E_FAIL;
    auto& w = lf_world();
    const auto found = w.objects.find(ObjectID);
    if (found == w.objects.end()) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, 2);
        return S_OK;
    }
    found->second.released = true;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AISetAircraftFlightPlan(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                               const char* szFlightPlanPath,
                                                               SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    const std::string path = skt::standin::lf_text(szFlightPlanPath);
    if (!lf_enter(h, "AISetAircraftFlightPlan",
                  fmt::format("{} {} {}", ObjectID, skt::standin::lf_quoted(path), RequestID))) {
        return E_FAIL;
    }
    std::error_code code;
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    if (!std::filesystem::exists(file, code)) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED, lf_world().lastPacketId, 3);
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_GetLastSentPacketID(HANDLE h, DWORD* pdwError) {
    skt::standin::lf_startPoller();
    std::lock_guard lock(g_mutex);
    auto& w = lf_world();
    lf_trace("GetLastSentPacketID");
    if (h != kHandle || !w.open || pdwError == nullptr) return E_FAIL;
    if (const auto f = w.failing.find("GetLastSentPacketID"); f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        return E_FAIL;
    }
    *pdwError = w.lastPacketId;
    return S_OK;
}

}  // extern "C"

}  // namespace skt::simconnect
