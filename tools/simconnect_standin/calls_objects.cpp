// The stand-in's published calls about simulation objects: data requests
// (one object, or every object of a type in range), data set on an object,
// client events, and the AI calls (create, remove, release, flight plan).
#include "tools/simconnect_standin/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace skt::simconnect {

using skt::standin::g_mutex;
using skt::standin::lf_enter;
using skt::standin::lf_trace;
using skt::standin::lf_world;

namespace {

// The object an AI call names by its second parameter. An unknown one gets
// the simulator's exception, after a fault line in the trace for the calls
// that write one ("fault <what> of unknown object <id>"): null.
skt::standin::SimObject* lf_objectOfAiCall(SIMCONNECT_OBJECT_ID id, const char* faultWhat = nullptr) {
    // The pointer leads into w.objects and holds only until that object is erased, so callers use
    // it under the same lock.
    auto& w = lf_world();
    const auto found = w.objects.find(id);
    if (found != w.objects.end()) return &found->second;
    if (faultWhat != nullptr) lf_trace(fmt::format("fault {} of unknown object {}", faultWhat, id));
    // The last argument is the position of the faulty parameter, counted with the handle as 1; the
    // object id is therefore 2. The other calls here count the same way.
    skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, 2);
    return nullptr;
}

}  // namespace

extern "C" {

// Bad ids do not fail the call: it returns S_OK and the error follows as an exception message with
// this call's packet id. E_FAIL is left to lf_enter.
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
        // The object is looked at first, so when both ids are unknown the exception names
        // parameter 4, the object, and not 3, the definition.
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, w.lastPacketId, o == nullptr ? 4 : 3);
        return S_OK;
    }
    auto& periodic = w.periodic;
    // A request id stands for one running request. The old one goes whatever the new period is, so
    // a period of never simply stops it, and asking for seconds twice does not deliver twice.
    periodic.erase(std::remove_if(periodic.begin(), periodic.end(),
                                  [&](const auto& r) { return r.requestId == RequestID; }),
                   periodic.end());
    if (Period == SIMCONNECT_PERIOD_ONCE) {
        // A single answer, numbered entry 1 of 1 and built from the object's values at this
        // moment.
        skt::standin::lf_post(
            skt::standin::lf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, RequestID, DefineID, *o, 1, 1));
    } else if (Period == SIMCONNECT_PERIOD_SECOND) {
        // Keeps the object's id rather than the pointer, which would dangle once the object is
        // removed. No data is posted here.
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
    // As the simulator: a radius beyond its limit is refused, nothing answered.
    if (dwRadiusMeters > skt::standin::kMaxRangeRadiusMeters) {
        // A radius equal to the limit still passes; the first metre above it is refused.
        lf_trace(fmt::format("fault radius {} above {}", dwRadiusMeters, skt::standin::kMaxRangeRadiusMeters));
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS, w.lastPacketId, 4);
        return S_OK;
    }
    // Airplanes and helicopters are separate types; the user aircraft answers
    // a request for aircraft, and any request for all types.
    const auto wanted = [type](DWORD objectType) {
        return type == SIMCONNECT_SIMOBJECT_TYPE_ALL || type == objectType;
    };
    // Holds copies, so the reported tail can differ from the world's own. They are collected
    // before anything is posted because each message carries the total.
    std::vector<skt::standin::SimObject> inRange;
    // True for the types user, aircraft and all, but not for helicopter. The user aircraft comes
    // first in the list and needs no distance check, since distances are measured from it.
    if (type == SIMCONNECT_SIMOBJECT_TYPE_USER || wanted(SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT)) {
        inRange.push_back(w.userAircraft);
    }
    // A nautical mile is 1852 metres: 18520 metres become 10.
    const double radiusNm = dwRadiusMeters / 1852.0;
    for (auto& [id, o] : w.objects) {
        if (type == SIMCONNECT_SIMOBJECT_TYPE_USER || !wanted(o.type)) continue;
        // Treats the area around the user aircraft as flat and leaves altitude out. Degrees of
        // longitude shrink with the cosine of the latitude: at 60 degrees north one of them counts
        // half as much as a degree of latitude.
        const double dLat = (o.lat - w.userAircraft.lat) * skt::standin::kNmPerDegree;
        const double dLon = (o.lon - w.userAircraft.lon) * skt::standin::kNmPerDegree *
                            std::cos(w.userAircraft.lat * skt::standin::kRadPerDegree);
        if (std::sqrt(dLat * dLat + dLon * dLon) > radiusNm) continue;
        inRange.push_back(o);
        // The world's object is passed in, and only the copy's tail is overwritten.
        inRange.back().tail = skt::standin::lf_reportedAtcId(o);  // empty, late or in other letters
    }
    const auto outOf = static_cast<DWORD>(inRange.size());
    // Entries count from 1: three objects go out as 1 of 3, 2 of 3 and 3 of 3, by which the client
    // knows the last one. With an empty list nothing is posted.
    for (DWORD i = 0; i < outOf; ++i) {
        skt::standin::lf_post(skt::standin::lf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, RequestID,
                                                           DefineID, inRange[i], i + 1, outOf));
    }
    return S_OK;
}

// Writes the client's block into the object's fields. The flags and the array count are traced and
// have no other effect.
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
    // The block must be exactly as long as the definition, and of fixed size. The copy below
    // relies on this: three 8-byte values need 24, and a client that says 16 gets the exception
    // for parameter 6.
    if (def->second.variable() || cbUnitSize != def->second.size()) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_SIZE_MISMATCH, w.lastPacketId, 6);
        return S_OK;
    }
    // Takes the block as doubles: 64 bytes give 8 values and 24 give 3. Copying avoids any demand
    // on the alignment of the client's pointer.
    std::vector<double> values(cbUnitSize / 8);
    std::memcpy(values.data(), pDataSet, values.size() * 8);
    if (DefineID == 402 && values.size() == 8) {
        // An AI object should be released and have all three freezes set before it is moved.
        // Otherwise the trace gets a warning, but the position is still written. The user aircraft
        // is exempt.
        if (!o->user && !(o->released && o->frozenLatLon && o->frozenAltitude && o->frozenAttitude)) {
            lf_trace(fmt::format("warn position of {} set before it was released and frozen", ObjectID));
        }
        if (!o->user) skt::standin::lf_logObject(*o, "position");
        // The fields are filled by place, not by datum name, so the client must add the data of
        // definition 402 in this same order. The values go in unconverted; the angles are in
        // radians, as the create call stores them.
        o->lat = values[0];
        o->lon = values[1];
        o->pitch = values[2];
        o->bank = values[3];
        o->heading = values[4];
        o->altFt = values[5];
        o->verticalFps = values[6];
        o->trueAirspeed = values[7];
    } else if (DefineID == 401 && values.size() == 3) {
        // Also by place: definition 401 has to list the spoilers first, then the two throttles.
        o->spoilers = values[0];
        o->throttle1 = values[1];
        o->throttle2 = values[2];
    }
    // Blocks of other definitions are accepted as well and change no field.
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
    // Event 7 with data 1 is kept as "7:1", for the user aircraft too; the object log below takes
    // AI objects only and writes "ev7=1".
    o->events.push_back(fmt::format("{}:{}", EventID, dwData));
    if (!o->user) skt::standin::lf_logObject(*o, fmt::format("ev{}={}", EventID, dwData));
    // Decided by the mapped simulator event, not by the client's id, which the client may choose
    // freely. Any data but 0 freezes and 0 lifts the freeze. SetDataOnSimObject looks at these
    // three flags before a move.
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
    // Checked before an object id is taken, so a refused creation uses none up. The client sees
    // S_OK and learns of the refusal from the exception.
    if (skt::standin::lf_refusesCreation(title, tail)) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, w.lastPacketId, 0);
        return S_OK;
    }
    skt::standin::SimObject o;
    o.id = skt::standin::lf_takeObjectId();
    if (w.helicopterTitles.count(title) != 0) o.type = SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER;
    // A title without an entry keeps the defaults of SimObject.
    if (const auto cg = w.staticCgByTitle.find(title); cg != w.staticCgByTitle.end()) {
        o.staticCgFt = cg->second.feet;
        o.staticPitch = cg->second.pitch;
    }
    // Copied at creation, so a later change of the world's setting reaches only the objects
    // created after it.
    o.atcIdMode = w.newAtcIdMode;
    o.atcIdEmptyReplies = w.newAtcIdEmptyReplies;
    o.title = title;
    o.tail = tail;
    o.lat = InitPos.Latitude;
    o.lon = InitPos.Longitude;
    o.altFt = InitPos.Altitude;
    // The start position comes in degrees and the object holds radians: a heading of 90 is stored
    // as about 1.5708. The on-ground flag and the airspeed appear in the trace only.
    o.pitch = InitPos.Pitch * 0.017453292519943295;
    o.bank = InitPos.Bank * 0.017453292519943295;
    o.heading = InitPos.Heading * 0.017453292519943295;
    skt::standin::lf_logObject(o, "created");
    // Stores a copy; from here on the entry in the map is the live object, and the event below is
    // given that one.
    w.objects[o.id] = o;
    lf_trace(fmt::format("created {} {}", o.id, skt::standin::lf_quoted(tail)));
    // With dropAdded set the object exists all the same, but the client is not told through the
    // event. Otherwise the event is posted with the configured delay in frames.
    if (!w.dropAdded) skt::standin::lf_postAddRemove("ObjectAdded", w.objects[o.id], w.addedDelayFrames);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AIRemoveObject(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                      SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AIRemoveObject", fmt::format("{} {}", ObjectID, RequestID))) return E_FAIL;
    const skt::standin::SimObject* object = lf_objectOfAiCall(ObjectID, "remove");
    if (object == nullptr) return S_OK;
    // Copied before the erase, which ends the life of what the pointer leads to; the event still
    // needs the object's data.
    const skt::standin::SimObject gone = *object;
    skt::standin::lf_eraseObject(ObjectID);
    skt::standin::lf_postAddRemove("ObjectRemoved", gone, 1);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AIReleaseControl(HANDLE h, SIMCONNECT_OBJECT_ID ObjectID,
                                                        SIMCONNECT_DATA_REQUEST_ID RequestID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AIReleaseControl", fmt::format("{} {}", ObjectID, RequestID))) return E_FAIL;
    // No fault text is passed, so an unknown object gives the exception without a fault line in
    // the trace.
    skt::standin::SimObject* object = lf_objectOfAiCall(ObjectID);
    if (object == nullptr) return S_OK;
    // One of the conditions SetDataOnSimObject checks before a move; the freezes are set
    // separately by events.
    object->released = true;
    skt::standin::lf_logObject(*object, "release");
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
    // The plan is logged for AI objects only, and before the file is looked for, so a missing file
    // still leaves the entry.
    if (skt::standin::SimObject* o = skt::standin::lf_object(ObjectID); o != nullptr && !o->user) {
        skt::standin::lf_logObject(*o, "plan");
    }
    std::error_code code;
    // Marks the bytes as UTF-8. From a plain string, Windows would read them in the active code
    // page and miss files with other letters in their names.
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    // The form with an error code does not throw on a failed lookup, and such a failure counts as
    // a missing file. Only existence is tested; the plan's content is not read.
    if (!std::filesystem::exists(file, code)) {
        skt::standin::lf_postException(SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED, lf_world().lastPacketId, 3);
    }
    return S_OK;
}

}  // extern "C"

}  // namespace skt::simconnect
