// What the stand-in sends: messages for the next dispatch (some after a
// number of frames), data blocks filled from an object by the datum names of
// a definition, and the passing of frames and seconds.
#include "tools/simconnect_standin/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace skt::standin {

void lf_post(Bytes bytes) { lf_world().outbox.push_back(std::move(bytes)); }

void lf_postAfterFrames(Bytes bytes, int frames, DWORD objectId, std::string label) {
    if (frames <= 0) {
        if (SimObject* o = objectId != 0 ? lf_object(objectId) : nullptr; o != nullptr && !label.empty()) {
            lf_logObject(*o, label);
        }
        lf_post(std::move(bytes));
    } else {
        lf_world().delayed.push_back({frames, std::move(bytes), objectId, std::move(label)});
    }
}

void lf_postAtWorldMs(Bytes bytes, double dueMs, DWORD objectId, std::string label) {
    lf_world().delayed.push_back({0, std::move(bytes), objectId, std::move(label), std::max(0.0, dueMs)});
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

void lf_postAddRemove(const char* eventName, const SimObject& o, int frames) {
    if (const DWORD* id = lf_subscription(eventName)) {
        SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE m{};
        m.uGroupID = SIMCONNECT_UNUSED;
        m.uEventID = *id;
        m.dwData = o.id;
        m.eObjType = o.type;
        const bool added = std::string_view(eventName) == "ObjectAdded";
        auto& w = lf_world();
        if (added && w.addedAfterMs >= 0.0) {
            // A simulator slow to confirm: the time counts, not the frames.
            lf_postAtWorldMs(lf_message(m, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE), lf_worldMs() + w.addedAfterMs,
                             o.id, "added");
            return;
        }
        lf_postAfterFrames(lf_message(m, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE), frames, added ? o.id : 0,
                           added ? "added" : "");
    }
}

// ---- Data blocks ------------------------------------------------------------------------
namespace {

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
    if (name == "GROUND ALTITUDE") return lf_groundAt(o.lat, o.lon);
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

}  // namespace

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
    if (!w.realClock) w.manualMs += 1000.0 / std::max(1.0, w.framesPerSecond);
    const double nowMs = lf_worldMs();
    for (auto it = w.delayed.begin(); it != w.delayed.end();) {
        const bool due = it->dueMs >= 0.0 ? nowMs >= it->dueMs : --it->frames <= 0;
        if (due) {
            if (SimObject* o = it->objectId != 0 ? lf_object(it->objectId) : nullptr; o != nullptr && !it->label.empty()) {
                lf_logObject(*o, it->label);
            }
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
    if (!w.realClock) w.manualMs += 1000.0;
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
    const auto secondPeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / w.secondsPerSecond));
    while (now >= w.nextSecond) {
        lf_second();
        w.nextSecond += secondPeriod;
    }
}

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

}  // namespace skt::standin
