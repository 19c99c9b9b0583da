#pragma once
// The stand-in simulator's world: the scenario switches, the open connection
// with its vocabulary, the user aircraft and the AI objects, and the trace.
// One lock (g_mutex) guards all of it; every function declared here expects
// the caller to hold it. The files beside this one each take one subject:
// world.cpp (objects, ids, terrain, logs, trace), messages.cpp (messages,
// data blocks, frames and seconds), commands.cpp (the command language and
// the DLL's file protocol), calls_link.cpp and calls_objects.cpp (the
// published calls).
#include "simlink/simconnect_api.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skt::standin {

using namespace skt::simconnect;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

inline constexpr double kNmPerDegree = 60.0;
inline constexpr double kRadPerDegree = 0.017453292519943295;
// The simulator's largest radius of a request for objects in range.
inline constexpr DWORD kMaxRangeRadiusMeters = 200000;
// Entries an object's log keeps; later ones are only counted.
inline constexpr std::size_t kObjectLogLimit = 2000;

struct Datum {
    std::string name;  // upper case
    std::string unit;
    DWORD type = SIMCONNECT_DATATYPE_INVALID;
};

std::size_t lf_datumSize(DWORD type);

struct Definition {
    std::vector<Datum> data;
    bool variable() const;
    std::size_t size() const;
};

// How an object reports its ATC ID in range replies.
enum class AtcIdMode { exact, empty, upper, lower };

struct LogEntry {
    double ms;  // world clock of the first of its repeats
    std::string what;
    int repeats = 1;  // the same entry in a row is counted, not repeated
};

struct SimObject {
    DWORD id = 0;
    DWORD type = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;  // or HELICOPTER
    bool user = false;
    std::string title;
    std::string tail;
    std::string model;
    double lat = 0.0, lon = 0.0, altFt = 0.0;
    double pitch = 0.0, bank = 0.0, heading = 0.0;  // radians
    double verticalFps = 0.0, trueAirspeed = 0.0, groundSpeed = 0.0;
    double aglOverride = -1e300;  // below -1e299: none
    std::int64_t onGroundOverride = -1;
    std::int64_t lights = 0;
    double staticCgFt = 9.5, staticPitch = 0.01;
    double spoilers = 0.0, throttle1 = 0.0, throttle2 = 0.0;
    bool released = false, frozenLatLon = false, frozenAltitude = false, frozenAttitude = false;
    AtcIdMode atcIdMode = AtcIdMode::exact;
    int atcIdEmptyReplies = 0;  // range replies left that report an empty ATC ID
    std::vector<std::string> events;  // "<event>:<data>" in arrival order
    std::vector<LogEntry> log;        // everything done to the object, time-stamped
    std::size_t logDropped = 0;
};

struct PeriodicRequest {
    DWORD requestId, defineId, objectId;
};

struct DelayedMessage {
    int frames;  // frames left; not counted when dueMs is set
    Bytes bytes;
    DWORD objectId = 0;  // logged as "<label>" on the object when delivered
    std::string label;
    double dueMs = -1.0;  // from 0: delivered at the first frame once the world clock reaches it
};

// Ground altitude in feet: a base, a slope around a reference point and hills.
struct Hill {
    double lat, lon, radiusNm, heightFt;
};
struct Terrain {
    double baseFt = 0.0;
    bool sloped = false;
    double refLat = 0.0, refLon = 0.0, ftPerNmNorth = 0.0, ftPerNmEast = 0.0;
    std::vector<Hill> hills;
};

struct StaticCg {
    double feet, pitch;
};

struct World {
    // Scenario.
    bool simulatorOn = true;
    std::string appName = "SunRise";
    DWORD version[4] = {1, 0, 0, 0};
    DWORD simState = 1;
    bool realClock = true;
    double secondsPerSecond = 1.0;  // the real clock's simulator seconds per wall-clock second
    double framesPerSecond = 30.0;
    float reportedFrameRate = 60.0f;
    Terrain terrain;
    int addedDelayFrames = 2;
    double addedAfterMs = -1.0;  // from 0: ObjectAdded that long after the creation (world clock), not by frames
    bool dropAdded = false;
    std::set<std::string> refusedTails;
    std::set<std::string> refusedTitles;
    int refuseEvery = 0;  // every n-th creation is refused; 0: none
    long creationCount = 0;
    bool reuseIds = false;
    std::set<DWORD> freeIds;  // ids of removed objects, for reuse
    std::set<std::string> helicopterTitles;
    std::map<std::string, StaticCg> staticCgByTitle;
    AtcIdMode newAtcIdMode = AtcIdMode::exact;
    int newAtcIdEmptyReplies = 0;
    std::map<std::string, long> failing;  // call name -> calls left to fail, -1 for all
    std::map<DWORD, std::size_t> shortAnswers;
    double trackLat = 0.0, trackLon = 0.0;
    std::int64_t zuluTime = 0, zuluDay = 1, zuluYear = 2024;

    // The world clock of the logs: manual frames and seconds, or the steady clock.
    double manualMs = 0.0;
    Clock::time_point started = Clock::now();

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
    bool traceCalls = true;  // "trace calls off": the client's calls leave no line

    World();
};

extern std::mutex g_mutex;
World& lf_world();
// A fresh world; the trace is kept.
void lf_resetWorld();

// The DLL always talks through the files; the native library only when the
// process was started with SKT_STANDIN_FILES set (a whole program run as a
// process of its own, which no test can drive in-process).
bool lf_fileProtocol();
inline constexpr const char* kScenarioFile = "SimConnect_scenario.txt";
inline constexpr const char* kTraceFile = "SimConnect_trace.txt";

// ---- world.cpp ----------------------------------------------------------------
void lf_trace(std::string line);
std::string lf_upper(std::string_view text);
std::string lf_lower(std::string_view text);
std::string lf_text(const char* text);
std::string lf_quoted(const std::string& s);

SimObject* lf_object(DWORD id);
// The id of a new object: a freed one first while ids are reused.
DWORD lf_takeObjectId();
// Takes the object out of the world; its id may come back.
bool lf_eraseObject(DWORD id);
double lf_worldMs();
void lf_logObject(SimObject& o, std::string what);
double lf_groundAt(double lat, double lon);
double lf_agl(const SimObject& o);
std::int64_t lf_onGround(const SimObject& o);
// The ATC ID a range reply reports for the object (counts down a late one).
std::string lf_reportedAtcId(SimObject& o);
// Whether the next creation with that title and tail is refused.
bool lf_refusesCreation(const std::string& title, const std::string& tail);

// ---- messages.cpp --------------------------------------------------------------
template <typename T>
Bytes lf_message(T message, DWORD id) {
    message.dwSize = sizeof(T);
    message.dwVersion = 4;
    message.dwID = id;
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &message, sizeof(T));
    return bytes;
}
void lf_post(Bytes bytes);
void lf_postAfterFrames(Bytes bytes, int frames, DWORD objectId = 0, std::string label = {});
// Delivered at the first frame at which the world clock has reached dueMs.
void lf_postAtWorldMs(Bytes bytes, double dueMs, DWORD objectId = 0, std::string label = {});
void lf_postException(DWORD exception, DWORD sendId, DWORD index);
const DWORD* lf_subscription(std::string_view name);
void lf_postSimState();
void lf_postAddRemove(const char* eventName, const SimObject& o, int frames);
Bytes lf_block(const Definition& definition, const SimObject& o);
Bytes lf_dataMessage(DWORD recvId, DWORD requestId, DWORD defineId, const SimObject& o, DWORD entry, DWORD outOf);
void lf_frame();
void lf_second();
void lf_advanceRealClock();
void lf_dropConnection();

// ---- commands.cpp --------------------------------------------------------------
bool lf_control(std::string_view lines, std::string* error);
void lf_startPoller();

// ---- calls -----------------------------------------------------------------------
HANDLE const kHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5C0));
// Common entry of every call: the trace line, the packet id, the fault switches.
bool lf_enter(HANDLE h, const char* call, const std::string& args);

}  // namespace skt::standin
