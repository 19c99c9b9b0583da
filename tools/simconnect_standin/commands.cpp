// The stand-in's command language (standin_control.h): scenario switches,
// world changes, fault switches and reports into the trace; and the file
// protocol by which the DLL build takes commands from a test in another
// process.
#include "tools/simconnect_standin/standin_control.h"
#include "tools/simconnect_standin/world.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace skt::standin {
namespace {

bool lf_atcIdMode(const std::string& word, AtcIdMode& mode) {
    if (word == "exact") mode = AtcIdMode::exact;
    else if (word == "empty") mode = AtcIdMode::empty;
    else if (word == "upper") mode = AtcIdMode::upper;
    else if (word == "lower") mode = AtcIdMode::lower;
    else return false;
    return true;
}

bool lf_report(std::istringstream& in, std::string& error) {
    auto& w = lf_world();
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
            lf_trace(fmt::format("object {} {} {} released {} frozen {}{}{}", id, lf_quoted(o.tail), lf_quoted(o.title),
                                 int(o.released), int(o.frozenLatLon), int(o.frozenAltitude), int(o.frozenAttitude)));
        }
    } else if (what == "world") {
        // One line per AI object with where it is, stamped with the wall clock
        // so that a run's driver can lay it beside the traffic lines it sent.
        const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        for (const auto& [id, o] : w.objects) {
            if (o.user) continue;
            lf_trace(fmt::format("world {:.2f} {} {} {} {:.6f} {:.6f} {:.1f} {:.1f} {} {:.1f}", unix, id, lf_quoted(o.tail),
                                 lf_quoted(o.title), o.lat, o.lon, o.altFt, lf_agl(o), lf_onGround(o),
                                 o.heading / kRadPerDegree));
        }
        lf_trace(fmt::format("world {:.2f} end {}", unix, w.objects.size()));
    } else if (what == "ground") {
        double lat = 0.0, lon = 0.0;
        if (!(in >> lat >> lon)) return error = "report ground", false;
        lf_trace(fmt::format("ground {:.6f} {:.6f} {:.1f}", lat, lon, lf_groundAt(lat, lon)));
    } else if (what == "events" || what == "position" || what == "log" || what == "cg") {
        DWORD id = 0;
        if (!(in >> id)) return error = "report " + what, false;
        const SimObject* o = lf_object(id);
        if (o == nullptr) return error = fmt::format("report {}: no object {}", what, id), false;
        if (what == "events") {
            std::string list;
            for (const auto& e : o->events) list += " " + e;
            lf_trace(fmt::format("events {}{}", id, list));
        } else if (what == "log") {
            std::string list;
            for (const auto& e : o->log) {
                list += fmt::format(" {:.0f}:{}", e.ms, e.what);
                if (e.repeats > 1) list += fmt::format("*{}", e.repeats);
            }
            if (o->logDropped > 0) list += fmt::format(" +{}", o->logDropped);
            lf_trace(fmt::format("log {}{}", id, list));
        } else if (what == "cg") {
            lf_trace(fmt::format("cg {} {:.2f} {:.4f}", id, o->staticCgFt, o->staticPitch));
        } else {
            lf_trace(fmt::format("position {} {:.6f} {:.6f} {:.1f}", id, o->lat, o->lon, o->altFt));
        }
    } else {
        return error = "report " + what, false;
    }
    return true;
}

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
        lf_resetWorld();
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
        const std::string mode = rest();
        if (mode.rfind("rate ", 0) == 0) {
            const double rate = std::atof(mode.c_str() + 5);
            if (!(rate >= 0.1 && rate <= 1000.0)) return error = "clock rate", false;
            w.secondsPerSecond = rate;
        } else {
            w.realClock = mode != "manual";
        }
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
        if (!number(w.terrain.baseFt)) return error = "ground", false;
    } else if (word == "terrain") {
        std::string how;
        in >> how;
        Terrain& t = w.terrain;
        if (how == "flat") {
            t.sloped = false;
            t.hills.clear();
        } else if (how == "slope") {
            if (!(in >> t.refLat >> t.refLon >> t.ftPerNmNorth >> t.ftPerNmEast)) return error = "terrain slope", false;
            t.sloped = true;
        } else if (how == "hill") {
            Hill h{};
            if (!(in >> h.lat >> h.lon >> h.radiusNm >> h.heightFt) || h.radiusNm <= 0.0) {
                return error = "terrain hill", false;
            }
            t.hills.push_back(h);
        } else {
            return error = "terrain " + how, false;
        }
    } else if (word == "object") {
        SimObject o;
        if (!(in >> o.id >> o.lat >> o.lon >> o.altFt >> o.tail)) return error = "object", false;
        if (DWORD type = 0; in >> type) o.type = type;
        o.title = "Foreign AI";
        lf_logObject(o, "created");
        w.objects[o.id] = o;
        if (w.open) lf_postAddRemove("ObjectAdded", w.objects[o.id], 0);
    } else if (word == "remove_object") {
        DWORD id = 0;
        if (!number(id)) return error = "remove_object", false;
        const SimObject* o = lf_object(id);
        if (o == nullptr || o->user) return error = "remove_object", false;
        const SimObject gone = *o;
        lf_eraseObject(id);
        if (w.open) lf_postAddRemove("ObjectRemoved", gone, 0);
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
        const std::string what = rest();
        if (what.rfind("title ", 0) == 0) {
            w.refusedTitles.insert(what.substr(6));
        } else if (what.rfind("every ", 0) == 0) {
            w.refuseEvery = std::atoi(what.c_str() + 6);
            w.creationCount = 0;
        } else {
            w.refusedTails.insert(what);
        }
    } else if (word == "trace") {
        const std::string how = rest();
        if (how != "calls on" && how != "calls off") return error = "trace " + how, false;
        w.traceCalls = how == "calls on";
    } else if (word == "ids") {
        const std::string how = rest();
        if (how != "reuse" && how != "fresh") return error = "ids " + how, false;
        w.reuseIds = how == "reuse";
    } else if (word == "helicopter") {
        w.helicopterTitles.insert(rest());
    } else if (word == "cg") {
        StaticCg cg{};
        if (!(in >> cg.feet >> cg.pitch)) return error = "cg", false;
        const std::string title = rest();
        if (title.empty()) return error = "cg title", false;
        w.staticCgByTitle[title] = cg;
    } else if (word == "atcid") {
        std::string how;
        in >> how;
        if (how == "late") {
            if (!number(w.newAtcIdEmptyReplies) || w.newAtcIdEmptyReplies < 0) return error = "atcid late", false;
        } else if (!lf_atcIdMode(how, w.newAtcIdMode)) {
            return error = "atcid " + how, false;
        }
    } else if (word == "added") {
        std::string how;
        in >> how;
        w.dropAdded = how == "drop";
        w.addedDelayFrames = 2;
        w.addedAfterMs = -1.0;
        if (how == "delay" && !number(w.addedDelayFrames)) return error = "added delay", false;
        if (how == "after") {
            double seconds = -1.0;
            if (!(in >> seconds) || !(seconds >= 0.0)) return error = "added after", false;
            w.addedAfterMs = seconds * 1000.0;
        }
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
        return lf_report(in, error);
    } else {
        return error = "unknown command: " + line, false;
    }
    return true;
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

}  // namespace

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

void lf_startPoller() {
    if (!lf_fileProtocol()) return;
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
