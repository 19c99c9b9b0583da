#include "simlink/simconnect_library.h"

#include "common/log.h"

#include <fmt/format.h>

#include <mutex>

#if defined(_WIN32)
#include "platform/dynamic_library.h"
#endif

namespace skt {

SimConnectCalls g_sc;

namespace {

std::once_flag g_loadOnce;
bool g_loaded = false;
std::string g_loadError;

#if defined(_WIN32)
// Kept for the life of the process and never unloaded: the calls in g_sc
// point into it, and threads of the library may run until the process ends.
platform::DynamicLibrary& g_library = *new platform::DynamicLibrary;

template <typename F>
bool lf_bind(F& slot, const char* name, std::string& missing) {
    slot = reinterpret_cast<F>(g_library.symbol(name));
    if (slot == nullptr && missing.empty()) missing = name;
    return slot != nullptr;
}

void lf_load() {
    std::string error;
    g_library = platform::DynamicLibrary::openBesideProgram("SimConnect.dll", error);
    if (!g_library.isOpen()) {
        g_loadError = fmt::format("SimConnect.dll could not be loaded ({})", error);
        return;
    }
    std::string missing;
    SimConnectCalls calls;
    lf_bind(calls.Open, "SimConnect_Open", missing);
    lf_bind(calls.Close, "SimConnect_Close", missing);
    lf_bind(calls.CallDispatch, "SimConnect_CallDispatch", missing);
    lf_bind(calls.SubscribeToSystemEvent, "SimConnect_SubscribeToSystemEvent", missing);
    lf_bind(calls.UnsubscribeFromSystemEvent, "SimConnect_UnsubscribeFromSystemEvent", missing);
    lf_bind(calls.AddToDataDefinition, "SimConnect_AddToDataDefinition", missing);
    lf_bind(calls.ClearDataDefinition, "SimConnect_ClearDataDefinition", missing);
    lf_bind(calls.MapClientEventToSimEvent, "SimConnect_MapClientEventToSimEvent", missing);
    lf_bind(calls.AddClientEventToNotificationGroup, "SimConnect_AddClientEventToNotificationGroup", missing);
    lf_bind(calls.SetNotificationGroupPriority, "SimConnect_SetNotificationGroupPriority", missing);
    lf_bind(calls.RequestDataOnSimObject, "SimConnect_RequestDataOnSimObject", missing);
    lf_bind(calls.RequestDataOnSimObjectType, "SimConnect_RequestDataOnSimObjectType", missing);
    lf_bind(calls.SetDataOnSimObject, "SimConnect_SetDataOnSimObject", missing);
    lf_bind(calls.TransmitClientEvent, "SimConnect_TransmitClientEvent", missing);
    lf_bind(calls.AICreateNonATCAircraft, "SimConnect_AICreateNonATCAircraft", missing);
    lf_bind(calls.AIRemoveObject, "SimConnect_AIRemoveObject", missing);
    lf_bind(calls.AIReleaseControl, "SimConnect_AIReleaseControl", missing);
    lf_bind(calls.AISetAircraftFlightPlan, "SimConnect_AISetAircraftFlightPlan", missing);
    lf_bind(calls.GetLastSentPacketID, "SimConnect_GetLastSentPacketID", missing);
    if (!missing.empty()) {
        g_loadError = fmt::format("SimConnect.dll lacks the call {}", missing);
        return;
    }
    g_sc = calls;
    g_loaded = true;
}
#else
// The native build links the stand-in simulator in place of the DLL.
void lf_load() {
    using namespace simconnect;
    g_sc = SimConnectCalls{&SimConnect_Open,
                           &SimConnect_Close,
                           &SimConnect_CallDispatch,
                           &SimConnect_SubscribeToSystemEvent,
                           &SimConnect_UnsubscribeFromSystemEvent,
                           &SimConnect_AddToDataDefinition,
                           &SimConnect_ClearDataDefinition,
                           &SimConnect_MapClientEventToSimEvent,
                           &SimConnect_AddClientEventToNotificationGroup,
                           &SimConnect_SetNotificationGroupPriority,
                           &SimConnect_RequestDataOnSimObject,
                           &SimConnect_RequestDataOnSimObjectType,
                           &SimConnect_SetDataOnSimObject,
                           &SimConnect_TransmitClientEvent,
                           &SimConnect_AICreateNonATCAircraft,
                           &SimConnect_AIRemoveObject,
                           &SimConnect_AIReleaseControl,
                           &SimConnect_AISetAircraftFlightPlan,
                           &SimConnect_GetLastSentPacketID};
    g_loaded = true;
}
#endif

}  // namespace

bool gf_loadSimConnect(std::string& error) {
    std::call_once(g_loadOnce, [] {
        lf_load();
        if (!g_loaded) gf_logMarked(g_loadError);
    });
    if (!g_loaded) error = g_loadError;
    return g_loaded;
}

}  // namespace skt
