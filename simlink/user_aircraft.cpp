#include "simlink/user_aircraft.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "common/utf.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "simlink/simconnect_library.h"
#include "simlink/vocabulary.h"

#include <fmt/format.h>

#include <cstring>

namespace skt {

using namespace simconnect;

std::mutex g_userDataMutex;
UserAircraftData g_simUserData;
UserAircraftData g_userPosition;
std::optional<double> g_userHalfSpan;
LatLon g_lastUserLatLon;
std::atomic<std::uint32_t> g_userObjectId{2};
std::atomic<bool> g_userOnGround{false};
std::atomic<bool> g_userDataValid{false};
std::atomic<bool> g_secondTick{false};
std::atomic<std::int64_t> g_simTime{0};
std::string g_lastUserStand;
std::string g_lastUserTitle;

namespace {

UserAircraftServices g_services;

constexpr std::size_t kTitleLimit = 48;
constexpr double kJumpNm = 10.0;

std::string lf_nearestStand(LatLon position) {
    return g_services.nearestStandName ? g_services.nearestStandName(position) : std::string();
}
double lf_halfSpan(std::string_view model) {
    return g_services.halfWingSpanNm ? g_services.halfWingSpanNm(model) : 0.0;
}
double lf_maxHalfSpan() { return g_services.maxHalfSpan ? g_services.maxHalfSpan() : 0.0; }

void lf_setHalfSpan(double value) {
    std::lock_guard lock(g_userDataMutex);
    g_userHalfSpan = value;
}

// A text field of a data block, read no further than the block and its field.
std::string_view lf_field(const unsigned char* block, std::size_t available, std::size_t fieldSize) {
    const std::size_t limit = std::min(available, fieldSize);
    const auto* text = reinterpret_cast<const char*>(block);
    return std::string_view(text, strnlen(text, limit));
}

void lf_onUserOnGround(const unsigned char* block) {
    std::int64_t value = 0;
    std::memcpy(&value, block, sizeof value);
    if (!gf_userPositionUnknown()) {
        g_userOnGround = value != 0;
        g_userDataValid = true;
    }
    g_secondTick = true;
}

void lf_onUserAircraft(const unsigned char* block, std::uint32_t objectId) {
    UserAircraftData data;
    std::memcpy(&data, block, sizeof data);
    if (data.altitude < 0.0) data.altitude = 0.0;
    {
        std::lock_guard lock(g_userDataMutex);
        g_simUserData = data;
    }
    const LatLon now{data.latitude, data.longitude};
    if (gf_isValidPosition(g_lastUserLatLon) && gf_distanceNm(g_lastUserLatLon, now) > kJumpNm) {
        gf_logString("Teleport");
        gf_requestStop(ExitReason::RESTART, 45);
    }
    g_lastUserLatLon = now;

    const std::string stand = lf_nearestStand(now);
    if (!stand.empty() && stand != g_lastUserStand) {
        g_userStandText.set(stand);
        gf_invalidateBand(Band::status);
    } else if (stand.empty() && !g_lastUserStand.empty()) {
        g_userStandText.clear();
        gf_invalidateBand(Band::status);
    }
    g_lastUserStand = stand;

    if (g_useRtTime.load()) g_simTime = gf_utcSecondsOfDayOfYear(data.zuluYear, data.zuluDayOfYear, data.zuluTime);
    g_userObjectId = objectId;
}

std::string lf_normalisedModel(std::string model) {
    if (model == "A350-900") return "A359";
    if (model == "N738B") return "B38M";
    if (const auto p = model.find(".0.text"); p != std::string::npos) {
        // The type code stands right before ".0.text"; a shorter prefix than
        // the code looked for is simply not that code.
        for (std::size_t n = 4; n >= 2; --n) {
            if (n <= p && lf_halfSpan(std::string_view(model).substr(p - n, n)) != 0.0) return model.substr(p - n, n);
        }
        return model;
    }
    if (model.rfind("$$:", 0) == 0 && model.size() >= 5) return model.substr(3);
    if (model == "737") {
        if (g_lastUserTitle.find("DG 737-800") != std::string::npos) return "B738";
        if (g_lastUserTitle.find("DG 737-700") != std::string::npos) return "B737";
        if (g_lastUserTitle.find("DG 737-600") != std::string::npos) return "B736";
        if (g_lastUserTitle.find("DG 737-900") != std::string::npos) return "B739";
    }
    return model;
}

void lf_handleUserModel(std::string_view rawModel) {
    if (rawModel.empty()) {
        g_userAircraftTitle.set("Unknown (encrypted?) aircraft");
        gf_invalidateBand(Band::status);
        gf_showMessage("171: No model info from your user aircraft received in SimConnect, CRJ7 is taken instead",
                       true);
        const double span = lf_halfSpan("CRJ7");
        lf_setHalfSpan(span != 0.0 ? span : lf_maxHalfSpan());
        return;
    }
    gf_logIndentedF("model raw: {} ", rawModel);
    std::string model = lf_normalisedModel(std::string(rawModel));
    std::string report = "SimConnect: User aircraft model: " + model;
    if (model.find("camerapod") != std::string::npos || model.find("Crew Vessel") != std::string::npos) {
        g_userModelKnown = true;
        gf_invalidateBand(Band::status);
        lf_setHalfSpan(lf_halfSpan("E190"));
        return;
    }
    const double maxSpan = lf_maxHalfSpan();
    double span = model.size() < 5 ? lf_halfSpan(model) : maxSpan;
    if (span == maxSpan && g_lastUserTitle.size() >= 13) {
        const std::string_view head = std::string_view(g_lastUserTitle).substr(0, 13);
        for (const char* code : {"A319", "A320", "A321"}) {
            if (head == fmt::format("Aerosoft {}", code)) {
                model = code;
                report = "SimConnect: User aircraft model deduced from title: " + model;
                span = lf_halfSpan(model);
                if (span == 0.0) span = maxSpan;
                break;
            }
        }
    }
    lf_setHalfSpan(span);
    if (span == maxSpan) {
        g_userModelKnown = false;
        gf_invalidateBand(Band::status);
        gf_showMessage("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
    } else {
        g_userModelKnown = true;
        gf_invalidateBand(Band::status);
        report += fmt::format(", half wing span: {:.1F} meter", span * 1852.0);
    }
    const std::string category = g_services.categoryName ? g_services.categoryName(model) : std::string();
    report += fmt::format(", category: {}", category);
    gf_logIndented(report);
}

}  // namespace

void gf_setUserAircraftServices(UserAircraftServices services) { g_services = std::move(services); }

const UserAircraftServices& gf_userAircraftServices() { return g_services; }

bool gf_userPositionUnknown() {
    std::lock_guard lock(g_userDataMutex);
    return !gf_isValidPosition({g_simUserData.latitude, g_simUserData.longitude});
}

std::optional<double> gf_userHalfSpan() {
    std::lock_guard lock(g_userDataMutex);
    return g_userHalfSpan;
}

std::int64_t gf_utcSecondsOfDayOfYear(std::int64_t year, std::int64_t dayOfYear, std::int64_t seconds) {
    // Days from 1970-01-01 to 1 January of the year (Gregorian calendar).
    const std::int64_t y = year - 1;
    const std::int64_t days = 365 * (year - 1970) + (y / 4 - y / 100 + y / 400) - (1969 / 4 - 1969 / 100 + 1969 / 400);
    return (days + dayOfYear - 1) * 86400 + seconds;
}

UserAircraftData gf_requestUserAircraft() {
    {
        std::lock_guard lock(g_simConnectMutex);
        if (const HANDLE h = gf_usableSimConnect(); h != nullptr) {
            if (!succeeded(g_sc.RequestDataOnSimObject(h, REQ_USER_AIRCRAFT, DEF_USER_AIRCRAFT,
                                                       SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0, 0,
                                                       0))) {
                gf_logMarked("SimConnect request user ac position fails");
                gf_countRequestError();
            }
        }
    }
    return gf_lastUserAircraftData();
}

UserAircraftData gf_lastUserAircraftData() {
    std::lock_guard lock(g_userDataMutex);
    return g_simUserData;
}

void gf_requestUserTitleAndModel() {
    std::lock_guard lock(g_simConnectMutex);
    const HANDLE h = gf_usableSimConnect();
    if (h == nullptr) return;
    if (!succeeded(g_sc.RequestDataOnSimObject(h, REQ_USER_TITLE, DEF_USER_TITLE, SIMCONNECT_OBJECT_ID_USER,
                                               SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
        gf_logMarked("SimConnect request user ac title fails");
        gf_countRequestError();
    }
    if (!succeeded(g_sc.RequestDataOnSimObject(h, REQ_USER_MODEL, DEF_USER_MODEL, SIMCONNECT_OBJECT_ID_USER,
                                               SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
        gf_logMarked("SimConnect reques user ac model fails");
        gf_countRequestError();
    }
}

void lf_onUserTitle(std::string_view title) {
    if (title.empty()) {
        gf_logString("! title of your ac is empty?");
        return;
    }
    const std::string cut(gf_cutUtf8(title, kTitleLimit));
    if (cut == g_lastUserTitle) return;
    g_userAircraftTitle.set(cut);
    gf_invalidateBand(Band::status);
    g_lastUserTitle = cut;
    gf_logIndented("SimConnect: User aircraft title: " + cut);
}

void lf_onUserModel(std::string_view model) {
    try {
        lf_handleUserModel(model);
    } catch (const UserErrorException&) {
        throw;
    } catch (...) {
        throw UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
    }
}

void lf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA& answer, DWORD size) {
    const auto* block = reinterpret_cast<const unsigned char*>(&answer) + kSimObjectDataOffset;
    const std::size_t available = size > kSimObjectDataOffset ? size - kSimObjectDataOffset : 0;
    // The block must hold the whole definition; a short one is not read.
    const auto holds = [&](std::size_t needed) {
        if (available >= needed) return true;
        gf_log("! SimConnect answer to request {}: {} bytes, {} expected", answer.dwRequestID, available, needed);
        return false;
    };
    switch (answer.dwRequestID) {
        case REQ_STATIC_CG:
            if (holds(16)) lf_onStaticCg(answer.dwObjectID, block);
            break;
        case REQ_USER_TITLE: lf_onUserTitle(lf_field(block, available, available)); break;
        case REQ_USER_MODEL:
            if (holds(32)) lf_onUserModel(lf_field(block, available, 32));
            break;
        case REQ_USER_ON_GROUND:
            if (holds(8)) lf_onUserOnGround(block);
            break;
        case REQ_USER_AIRCRAFT:
            if (holds(sizeof(UserAircraftData))) lf_onUserAircraft(block, answer.dwObjectID);
            break;
        default: break;
    }
}

void lf_saveUserStand() {
    LatLon position;
    {
        std::lock_guard lock(g_userDataMutex);
        if (!g_userDataValid.load() || g_userPosition.groundVelocity > 2.0) return;
        position = {g_simUserData.latitude, g_simUserData.longitude};
    }
    const std::string name = lf_nearestStand(position);
    if (name.empty()) return;
    if (g_services.saveParkAirportStand) g_services.saveParkAirportStand(name);
}

void gf_forgetLastUserPosition() { g_lastUserLatLon = {}; }

void gf_resetUserAircraft() {
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition = {};
        g_simUserData = {};
        g_userHalfSpan.reset();
    }
    g_userDataValid = false;
    g_lastUserTitle.clear();
    g_lastUserStand.clear();
    g_lastUserLatLon = {};
    g_userObjectId = 2;
}

}  // namespace skt
