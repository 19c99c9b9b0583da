#pragma once
// Our own declarations of the SimConnect client library: the calls the program
// makes, their ids and enumerations, and the message and data structures it
// reads. They were written from the published API documentation (function
// names, argument order, enumeration values, structure members) and mirror its
// layout field by field, one-byte packed as the published library packs them,
// so that a user's SimConnect.dll works unchanged. They cannot be tested here
// against the real DLL: the stand-in simulator (tools/simconnect_standin) is
// built from these very declarations, so a mistake in them would not show in
// the tests. The static_asserts below pin the sizes that the layout implies.
//
// The types live in skt::simconnect so that they never meet <windows.h>; the
// calls have C linkage and the published, unmangled names. On x64 the DLL's
// __stdcall is the one calling convention of the platform.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define SKT_SIMCONNECT_CALL __stdcall
#else
#define SKT_SIMCONNECT_CALL
#endif

// Set only while the stand-in DLL itself is compiled.
#if defined(_WIN32) && defined(SKT_SIMCONNECT_BUILDING_DLL)
#define SKT_SIMCONNECT_EXPORT __declspec(dllexport)
#else
#define SKT_SIMCONNECT_EXPORT
#endif

namespace skt::simconnect {

using DWORD = std::uint32_t;
using HRESULT = std::int32_t;
using BOOL = std::int32_t;
using HANDLE = void*;
using HWND = void*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr bool succeeded(HRESULT hr) { return hr >= 0; }

using SIMCONNECT_OBJECT_ID = DWORD;
using SIMCONNECT_DATA_REQUEST_ID = DWORD;
using SIMCONNECT_DATA_DEFINITION_ID = DWORD;
using SIMCONNECT_CLIENT_EVENT_ID = DWORD;
using SIMCONNECT_NOTIFICATION_GROUP_ID = DWORD;
using SIMCONNECT_DATA_REQUEST_FLAG = DWORD;
using SIMCONNECT_DATA_SET_FLAG = DWORD;
using SIMCONNECT_EVENT_FLAG = DWORD;

inline constexpr DWORD SIMCONNECT_UNUSED = 0xFFFFFFFFu;
inline constexpr SIMCONNECT_OBJECT_ID SIMCONNECT_OBJECT_ID_USER = 0;
inline constexpr DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;
inline constexpr SIMCONNECT_DATA_REQUEST_FLAG SIMCONNECT_DATA_REQUEST_FLAG_DEFAULT = 0;
inline constexpr SIMCONNECT_DATA_SET_FLAG SIMCONNECT_DATA_SET_FLAG_DEFAULT = 0;
inline constexpr SIMCONNECT_EVENT_FLAG SIMCONNECT_EVENT_FLAG_DEFAULT = 0;

// Ids of received messages (SIMCONNECT_RECV::dwID), in the published order.
enum SIMCONNECT_RECV_ID : DWORD {
    SIMCONNECT_RECV_ID_NULL = 0,
    SIMCONNECT_RECV_ID_EXCEPTION = 1,
    SIMCONNECT_RECV_ID_OPEN = 2,
    SIMCONNECT_RECV_ID_QUIT = 3,
    SIMCONNECT_RECV_ID_EVENT = 4,
    SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE = 5,
    SIMCONNECT_RECV_ID_EVENT_FILENAME = 6,
    SIMCONNECT_RECV_ID_EVENT_FRAME = 7,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE = 9,
    SIMCONNECT_RECV_ID_WEATHER_OBSERVATION = 10,
    SIMCONNECT_RECV_ID_CLOUD_STATE = 11,
    SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID = 12,
    SIMCONNECT_RECV_ID_RESERVED_KEY = 13,
    SIMCONNECT_RECV_ID_CUSTOM_ACTION = 14,
    SIMCONNECT_RECV_ID_SYSTEM_STATE = 15,
    SIMCONNECT_RECV_ID_CLIENT_DATA = 16,
    SIMCONNECT_RECV_ID_EVENT_EX1 = 27,
};

enum SIMCONNECT_DATATYPE : DWORD {
    SIMCONNECT_DATATYPE_INVALID = 0,
    SIMCONNECT_DATATYPE_INT32 = 1,
    SIMCONNECT_DATATYPE_INT64 = 2,
    SIMCONNECT_DATATYPE_FLOAT32 = 3,
    SIMCONNECT_DATATYPE_FLOAT64 = 4,
    SIMCONNECT_DATATYPE_STRING8 = 5,
    SIMCONNECT_DATATYPE_STRING32 = 6,
    SIMCONNECT_DATATYPE_STRING64 = 7,
    SIMCONNECT_DATATYPE_STRING128 = 8,
    SIMCONNECT_DATATYPE_STRING256 = 9,
    SIMCONNECT_DATATYPE_STRING260 = 10,
    SIMCONNECT_DATATYPE_STRINGV = 11,
};

enum SIMCONNECT_EXCEPTION : DWORD {
    SIMCONNECT_EXCEPTION_NONE = 0,
    SIMCONNECT_EXCEPTION_ERROR = 1,
    SIMCONNECT_EXCEPTION_SIZE_MISMATCH = 2,
    SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3,
    SIMCONNECT_EXCEPTION_UNOPENED = 4,
    SIMCONNECT_EXCEPTION_VERSION_MISMATCH = 5,
    SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS = 11,
    SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE = 19,
    SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED = 22,
    SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23,
    SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE = 24,
    SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS = 31,
};

enum SIMCONNECT_PERIOD : DWORD {
    SIMCONNECT_PERIOD_NEVER = 0,
    SIMCONNECT_PERIOD_ONCE = 1,
    SIMCONNECT_PERIOD_VISUAL_FRAME = 2,
    SIMCONNECT_PERIOD_SIM_FRAME = 3,
    SIMCONNECT_PERIOD_SECOND = 4,
};

enum SIMCONNECT_SIMOBJECT_TYPE : DWORD {
    SIMCONNECT_SIMOBJECT_TYPE_USER = 0,
    SIMCONNECT_SIMOBJECT_TYPE_ALL = 1,
    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT = 2,
    SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER = 3,
    SIMCONNECT_SIMOBJECT_TYPE_BOAT = 4,
    SIMCONNECT_SIMOBJECT_TYPE_GROUND = 5,
};

#pragma pack(push, 1)

struct SIMCONNECT_RECV {
    DWORD dwSize;     // bytes of the whole message
    DWORD dwVersion;
    DWORD dwID;       // SIMCONNECT_RECV_ID
};

struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
    DWORD dwException;  // SIMCONNECT_EXCEPTION
    DWORD dwSendID;     // packet id of the failed call, see SimConnect_GetLastSentPacketID
    DWORD dwIndex;      // 1-based index of the failing argument
};

struct SIMCONNECT_RECV_OPEN : SIMCONNECT_RECV {
    char szApplicationName[256];
    DWORD dwApplicationVersionMajor;
    DWORD dwApplicationVersionMinor;
    DWORD dwApplicationBuildMajor;
    DWORD dwApplicationBuildMinor;
    DWORD dwSimConnectVersionMajor;
    DWORD dwSimConnectVersionMinor;
    DWORD dwSimConnectBuildMajor;
    DWORD dwSimConnectBuildMinor;
    DWORD dwReserved1;
    DWORD dwReserved2;
};

struct SIMCONNECT_RECV_QUIT : SIMCONNECT_RECV {};

struct SIMCONNECT_RECV_EVENT : SIMCONNECT_RECV {
    DWORD uGroupID;
    DWORD uEventID;
    DWORD dwData;
};

struct SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE : SIMCONNECT_RECV_EVENT {
    DWORD eObjType;  // SIMCONNECT_SIMOBJECT_TYPE; the object id is in dwData
};

inline constexpr std::size_t kMaxPath = 260;

struct SIMCONNECT_RECV_EVENT_FILENAME : SIMCONNECT_RECV_EVENT {
    char szFileName[kMaxPath];
    DWORD dwFlags;
};

struct SIMCONNECT_RECV_EVENT_FRAME : SIMCONNECT_RECV_EVENT {
    float fFrameRate;
    float fSimSpeed;
};

struct SIMCONNECT_RECV_SIMOBJECT_DATA : SIMCONNECT_RECV {
    DWORD dwRequestID;
    DWORD dwObjectID;
    DWORD dwDefineID;
    DWORD dwFlags;
    DWORD dwentrynumber;
    DWORD dwoutof;
    DWORD dwDefineCount;
    DWORD dwData;  // first word of the data block, which runs on to dwSize
};

struct SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE : SIMCONNECT_RECV_SIMOBJECT_DATA {};

struct SIMCONNECT_DATA_INITPOSITION {
    double Latitude;   // degrees
    double Longitude;  // degrees
    double Altitude;   // feet
    double Pitch;      // degrees
    double Bank;       // degrees
    double Heading;    // degrees
    DWORD OnGround;    // 1 on the ground
    DWORD Airspeed;    // knots
};

#pragma pack(pop)

static_assert(sizeof(SIMCONNECT_RECV) == 12);
static_assert(sizeof(SIMCONNECT_RECV_EXCEPTION) == 24);
static_assert(sizeof(SIMCONNECT_RECV_OPEN) == 308);
static_assert(sizeof(SIMCONNECT_RECV_EVENT) == 24);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE) == 28);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_FILENAME) == 288);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_FRAME) == 32);
static_assert(sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) == 44);
static_assert(sizeof(SIMCONNECT_DATA_INITPOSITION) == 56);

// Where the data block of a SIMOBJECT_DATA message starts: at dwData, after
// the header and seven words.
inline constexpr std::size_t kSimObjectDataOffset = sizeof(SIMCONNECT_RECV) + 7 * sizeof(DWORD);
static_assert(kSimObjectDataOffset + sizeof(DWORD) == sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA));

using DispatchProc = void(SKT_SIMCONNECT_CALL*)(SIMCONNECT_RECV* pData, DWORD cbData, void* pContext);

// ---- The calls, in the published argument order ----------------------------------
extern "C" {
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND hWnd,
                                                                  DWORD UserEventWin32, HANDLE hEventHandle,
                                                                  DWORD ConfigIndex);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_Close(HANDLE hSimConnect);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch,
                                                                          void* pContext);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_SubscribeToSystemEvent(HANDLE hSimConnect,
                                                                                    SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                                    const char* SystemEventName);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_UnsubscribeFromSystemEvent(
    HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AddToDataDefinition(
    HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID, const char* DatumName, const char* UnitsName,
    SIMCONNECT_DATATYPE DatumType, float fEpsilon, DWORD DatumID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_ClearDataDefinition(HANDLE hSimConnect,
                                                                                 SIMCONNECT_DATA_DEFINITION_ID DefineID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect,
                                                                                     SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                                     const char* EventName);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AddClientEventToNotificationGroup(
    HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, SIMCONNECT_CLIENT_EVENT_ID EventID, BOOL bMaskable);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_SetNotificationGroupPriority(
    HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, DWORD uPriority);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_RequestDataOnSimObject(
    HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID, SIMCONNECT_DATA_DEFINITION_ID DefineID,
    SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_PERIOD Period, SIMCONNECT_DATA_REQUEST_FLAG Flags, DWORD origin,
    DWORD interval, DWORD limit);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_RequestDataOnSimObjectType(
    HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID, SIMCONNECT_DATA_DEFINITION_ID DefineID,
    DWORD dwRadiusMeters, SIMCONNECT_SIMOBJECT_TYPE type);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_SetDataOnSimObject(
    HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID, SIMCONNECT_OBJECT_ID ObjectID,
    SIMCONNECT_DATA_SET_FLAG Flags, DWORD ArrayCount, DWORD cbUnitSize, void* pDataSet);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_TransmitClientEvent(
    HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
    SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, SIMCONNECT_EVENT_FLAG Flags);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AICreateNonATCAircraft(
    HANDLE hSimConnect, const char* szContainerTitle, const char* szTailNumber, SIMCONNECT_DATA_INITPOSITION InitPos,
    SIMCONNECT_DATA_REQUEST_ID RequestID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AIRemoveObject(HANDLE hSimConnect,
                                                                            SIMCONNECT_OBJECT_ID ObjectID,
                                                                            SIMCONNECT_DATA_REQUEST_ID RequestID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AIReleaseControl(HANDLE hSimConnect,
                                                                              SIMCONNECT_OBJECT_ID ObjectID,
                                                                              SIMCONNECT_DATA_REQUEST_ID RequestID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_AISetAircraftFlightPlan(
    HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID, const char* szFlightPlanPath,
    SIMCONNECT_DATA_REQUEST_ID RequestID);
SKT_SIMCONNECT_EXPORT HRESULT SKT_SIMCONNECT_CALL SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwError);
}  // extern "C"

}  // namespace skt::simconnect
