#pragma once
// The SimConnect calls the program makes, as one table of function pointers.
// The Windows build fills it from "SimConnect.dll" in the program's own folder
// at run time; the native build fills it with the stand-in simulator it links.
#include "simlink/simconnect_api.h"

#include <string>

namespace skt {

struct SimConnectCalls {
    decltype(&simconnect::SimConnect_Open) Open = nullptr;
    decltype(&simconnect::SimConnect_Close) Close = nullptr;
    decltype(&simconnect::SimConnect_CallDispatch) CallDispatch = nullptr;
    decltype(&simconnect::SimConnect_SubscribeToSystemEvent) SubscribeToSystemEvent = nullptr;
    decltype(&simconnect::SimConnect_UnsubscribeFromSystemEvent) UnsubscribeFromSystemEvent = nullptr;
    decltype(&simconnect::SimConnect_AddToDataDefinition) AddToDataDefinition = nullptr;
    decltype(&simconnect::SimConnect_ClearDataDefinition) ClearDataDefinition = nullptr;
    decltype(&simconnect::SimConnect_MapClientEventToSimEvent) MapClientEventToSimEvent = nullptr;
    decltype(&simconnect::SimConnect_AddClientEventToNotificationGroup) AddClientEventToNotificationGroup = nullptr;
    decltype(&simconnect::SimConnect_SetNotificationGroupPriority) SetNotificationGroupPriority = nullptr;
    decltype(&simconnect::SimConnect_RequestDataOnSimObject) RequestDataOnSimObject = nullptr;
    decltype(&simconnect::SimConnect_RequestDataOnSimObjectType) RequestDataOnSimObjectType = nullptr;
    decltype(&simconnect::SimConnect_SetDataOnSimObject) SetDataOnSimObject = nullptr;
    decltype(&simconnect::SimConnect_TransmitClientEvent) TransmitClientEvent = nullptr;
    decltype(&simconnect::SimConnect_AICreateNonATCAircraft) AICreateNonATCAircraft = nullptr;
    decltype(&simconnect::SimConnect_AIRemoveObject) AIRemoveObject = nullptr;
    decltype(&simconnect::SimConnect_AIReleaseControl) AIReleaseControl = nullptr;
    decltype(&simconnect::SimConnect_AISetAircraftFlightPlan) AISetAircraftFlightPlan = nullptr;
    decltype(&simconnect::SimConnect_GetLastSentPacketID) GetLastSentPacketID = nullptr;
};

// The table; complete after a successful gf_loadSimConnect, null before.
extern SimConnectCalls g_sc;

// Fills g_sc once per process (later calls return the first result). On
// failure the text says which file or call is missing; the caller shows it.
bool gf_loadSimConnect(std::string& error);

}  // namespace skt
