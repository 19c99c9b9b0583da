#pragma once
// The fixed ids the program uses with the simulator: requests, data
// definitions, system events, client events and the one notification group.
#include <cstdint>

namespace skt {

enum RequestId : std::uint32_t {
    REQ_NEARBY_AIRCRAFT = 101,
    REQ_STATIC_CG = 102,
    REQ_RELEASE_CONTROL = 103,
    REQ_CREATE_AIRCRAFT = 104,
    REQ_REMOVE_OBJECT = 105,
    REQ_USER_TITLE = 106,
    REQ_USER_MODEL = 107,
    REQ_USER_ON_GROUND = 108,
    REQ_USER_AIRCRAFT = 109,
    REQ_FLIGHT_PLAN = 110,
};

enum DefinitionId : std::uint32_t {
    DEF_AI_CONTROLS = 401,
    DEF_AI_POSITION = 402,
    DEF_USER_AIRCRAFT = 403,
    DEF_NEARBY_AIRCRAFT = 404,
    DEF_STATIC_CG = 405,
    DEF_LIGHT_ON_STATES = 406,
    DEF_USER_TITLE = 407,
    DEF_USER_MODEL = 408,
    DEF_USER_ON_GROUND = 409,
};

enum EventId : std::int32_t {
    EVT_SIM = 201,
    EVT_OBJECT_ADDED = 202,
    EVT_OBJECT_REMOVED = 203,
    EVT_FRAME = 204,
    EVT_FLIGHT_LOADED = 205,
    EVT_BEACON_LIGHTS_SET = 206,
    EVT_NAV_LIGHTS_SET = 207,
    EVT_TAXI_LIGHTS_SET = 208,
    EVT_STROBES_SET = 209,
    EVT_LANDING_LIGHTS_SET = 210,
    EVT_CABIN_LIGHTS_SET = 211,
    EVT_LOGO_LIGHTS_SET = 212,
    EVT_ALL_LIGHTS_TOGGLE = 213,
    EVT_FREEZE_LATITUDE_LONGITUDE_SET = 214,
    EVT_FREEZE_ALTITUDE_SET = 215,
    EVT_FREEZE_ATTITUDE_SET = 216,
    EVT_FLAPS_SET = 217,
    EVT_SPOILERS_SET = 218,
    EVT_GEAR_SET = 219,
    EVT_ENGINE_AUTO_START = 220,
    EVT_ENGINE_AUTO_SHUTDOWN = 221,
    EVT_THROTTLE_SET = 222,
};

inline constexpr std::uint32_t GROUP_AI_EVENTS = 301;

}  // namespace skt
