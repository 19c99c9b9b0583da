#pragma once
// The user's aircraft in the simulator: its 96-byte position record with the
// jump check, the stand under it, the simulator time and its object id; the
// once-per-second on-ground answer that paces the main loop; its title; and
// its model, normalised to a type code whose half wing span the collision
// checks use. Answers are handled on the SimConnect thread.
#include "common/geodesy.h"
#include "simlink/simconnect_api.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

// The data block of DEF_USER_AIRCRAFT.
struct UserAircraftData {
    double latitude = 0.0;        // degrees
    double longitude = 0.0;       // degrees
    double pitch = 0.0;           // radians
    double bank = 0.0;            // radians
    double trueHeading = 0.0;     // radians
    double altitude = 0.0;        // feet; a negative value is stored as 0
    double altitudeAgl = 0.0;     // feet above ground
    double groundVelocity = 0.0;  // knots
    std::int64_t zuluTime = 0;       // seconds of the UTC day
    std::int64_t zuluDayOfYear = 0;  // 1 = 1 January
    std::int64_t zuluYear = 0;
    std::int64_t lightStates = 0;
};
static_assert(sizeof(UserAircraftData) == 96);

// g_simUserData (the last answer to REQ_USER_AIRCRAFT), g_userPosition (the
// traffic tick's copy of it) and g_userHalfSpan are guarded by g_userDataMutex.
extern std::mutex g_userDataMutex;
extern UserAircraftData g_simUserData;
extern UserAircraftData g_userPosition;
extern std::optional<double> g_userHalfSpan;  // nautical miles

extern LatLon g_lastUserLatLon;                // previous answer, for the jump check (SimConnect thread)
extern std::atomic<std::uint32_t> g_userObjectId;  // 2 until the first answer
extern std::atomic<bool> g_userOnGround;
extern std::atomic<bool> g_userDataValid;
extern std::atomic<bool> g_secondTick;         // raised by every on-ground answer
extern std::atomic<std::int64_t> g_simTime;    // simulator UTC, seconds since 1970
extern std::string g_lastUserStand;            // SimConnect thread
extern std::string g_lastUserTitle;            // SimConnect thread

// What this part needs of the aircraft database and the park airport, which
// are built above it; installed at start-up. Unset services give no stand,
// half spans of 0 and no category.
struct UserAircraftServices {
    std::function<std::string(LatLon)> nearestStandName;
    std::function<double(std::string_view model)> halfWingSpanNm;
    std::function<double()> maxHalfSpan;
    std::function<std::string(std::string_view model)> categoryName;
    // Steps of the stand save that belong to the park airport: the nearest
    // park-airport entry takes the stand name and is saved when it changed.
    std::function<void(const std::string& standName)> saveParkAirportStand;
};
void gf_setUserAircraftServices(UserAircraftServices services);
const UserAircraftServices& gf_userAircraftServices();

// True while the simulator still reports the 0/0 of "no flight loaded".
bool gf_userPositionUnknown();
std::optional<double> gf_userHalfSpan();

// Requests REQ_USER_AIRCRAFT once (unless g_simConnectFailed) and returns the
// answer to the previous request.
UserAircraftData gf_requestUserAircraft();
// The answer to the last request, copied under g_userDataMutex.
UserAircraftData gf_lastUserAircraftData();
void gf_requestUserTitleAndModel();

// SIMOBJECT_DATA answers; size is the whole message's.
void lf_onSimObjectData(const simconnect::SIMCONNECT_RECV_SIMOBJECT_DATA& answer, simconnect::DWORD size);
void lf_onUserTitle(std::string_view title);
void lf_onUserModel(std::string_view model);
void lf_saveUserStand();

// Seconds since 1970 of a UTC day of the year (1 = 1 January) and second.
std::int64_t gf_utcSecondsOfDayOfYear(std::int64_t year, std::int64_t dayOfYear, std::int64_t seconds);

// The previous run's last position is not a reference for the next one.
void gf_forgetLastUserPosition();
// The restart's reset of the user aircraft.
void gf_resetUserAircraft();

}  // namespace skt
