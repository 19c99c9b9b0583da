// The stand-in's published calls of the connection and its vocabulary: open,
// close and dispatch, system events, data definitions, client events and
// their group, the packet ids.
#include "tools/simconnect_standin/world.h"

#include <fmt/format.h>

#include <cstdio>

namespace skt::standin {

// The gate that most calls pass first; the caller must already hold g_mutex. The packet id goes up
// even when the call is then refused, so after a true return lastPacketId is this call's own id,
// which the exceptions posted later carry. A positive count in failing is used up one refusal at a
// time, while zero or less refuses for good: with 2, the first call leaves 1, the second reaches
// 0, drops the entry and still fails, and the third passes.
bool lf_enter(HANDLE h, const char* call, const std::string& args) {
    auto& w = lf_world();
    if (w.traceCalls) lf_trace(args.empty() ? std::string(call) : fmt::format("{} {}", call, args));
    ++w.lastPacketId;
    if (h != kHandle || !w.open || w.quitSent) return false;
    const auto f = w.failing.find(call);
    if (f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        lf_trace(fmt::format("failed {}", call));
        return false;
    }
    return true;
}

}  // namespace skt::standin

// ---- The published calls -------------------------------------------------------------------------
namespace skt::simconnect {

using skt::standin::g_mutex;
using skt::standin::kHandle;
using skt::standin::lf_enter;
using skt::standin::lf_trace;
using skt::standin::lf_world;

extern "C" {

// Does its own checks instead of using lf_enter, which refuses while no connection is open. The
// caller's handle is nulled before the checks that follow, so a refused open leaves null there and
// kHandle is written only on success.
HRESULT SKT_SIMCONNECT_CALL SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND, DWORD, HANDLE, DWORD) {
    skt::standin::lf_startPoller();
    std::lock_guard lock(g_mutex);
    auto& w = lf_world();
    const std::string name = skt::standin::lf_text(szName);
    lf_trace(fmt::format("Open {}", skt::standin::lf_quoted(name)));
    if (phSimConnect == nullptr) return E_FAIL;
    *phSimConnect = nullptr;
    if (!w.simulatorOn) return E_FAIL;
    if (const auto f = w.failing.find("Open"); f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        lf_trace("failed Open");
        return E_FAIL;
    }
    // Clears what an earlier connection left before the new one is marked open; there is one
    // handle value and so one connection at a time.
    skt::standin::lf_dropConnection();
    w.open = true;
    w.clientName = name;
    SIMCONNECT_RECV_OPEN m{};
    // Bounded by the field's size: a longer application name is cut off and still ends in a null.
    std::snprintf(m.szApplicationName, sizeof m.szApplicationName, "%s", w.appName.c_str());
    m.dwApplicationVersionMajor = w.version[0];
    m.dwApplicationVersionMinor = w.version[1];
    m.dwApplicationBuildMajor = w.version[2];
    m.dwApplicationBuildMinor = w.version[3];
    m.dwSimConnectVersionMajor = 11;
    // The client's procedure does not run here. Messages reach it through CallDispatch, so an open
    // has to be followed by a dispatch before the client sees this one.
    skt::standin::lf_post(skt::standin::lf_message(m, SIMCONNECT_RECV_ID_OPEN));
    *phSimConnect = kHandle;
    return S_OK;
}

// Traced even when it is refused. It leaves the packet id alone, as it does not go through
// lf_enter.
HRESULT SKT_SIMCONNECT_CALL SimConnect_Close(HANDLE h) {
    std::lock_guard lock(g_mutex);
    lf_trace("Close");
    if (h != kHandle || !lf_world().open) return E_FAIL;
    skt::standin::lf_dropConnection();
    return S_OK;
}

// Hands the waiting messages to the client in two steps: under the lock the whole outbox moves
// into a local queue, then the procedure gets them in order. Messages queued while it runs land in
// the emptied outbox and wait for the next dispatch. With nothing waiting, the call succeeds
// without running the procedure.
HRESULT SKT_SIMCONNECT_CALL SimConnect_CallDispatch(HANDLE h, DispatchProc proc, void* context) {
    std::deque<skt::standin::Bytes> messages;
    {
        std::lock_guard lock(g_mutex);
        auto& w = lf_world();
        if (h != kHandle || !w.open) return E_FAIL;
        if (const auto f = w.failing.find("CallDispatch"); f != w.failing.end()) {
            if (f->second > 0 && --f->second == 0) w.failing.erase(f);
            return E_FAIL;
        }
        // Messages queued before the quit are still delivered; failure starts once the outbox is
        // empty.
        if (w.quitSent && w.outbox.empty()) return E_FAIL;  // the simulator is gone
        // Comes before the swap, so that anything it queues goes out with this same dispatch.
        skt::standin::lf_advanceRealClock();
        messages.swap(w.outbox);
        for (const auto& m : messages) {
            SIMCONNECT_RECV head{};
            // The header is copied out rather than read through a cast of the byte buffer. The ids
            // of the whole batch are traced before the first message is handed over.
            std::memcpy(&head, m.data(), sizeof head);
            lf_trace(fmt::format("dispatch {}", head.dwID));
        }
    }
    // The procedure runs without the lock: it may call back in, and so may
    // other threads while it runs.
    for (auto& m : messages) {
        // The bytes belong to the local queue, so the pointer is good only until this dispatch
        // returns; a client that needs the data later must copy it.
        proc(reinterpret_cast<SIMCONNECT_RECV*>(m.data()), static_cast<DWORD>(m.size()), context);
    }
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_SubscribeToSystemEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                              const char* SystemEventName) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(SystemEventName);
    if (!lf_enter(h, "SubscribeToSystemEvent", fmt::format("{} {}", EventID, name))) return E_FAIL;
    auto& w = lf_world();
    // Keyed by the lower-case name, so "Sim" and "SIM" are one subscription and a second one
    // replaces the event id. The order list takes an entry for each call, with the name as the
    // client wrote it.
    w.subscriptions[skt::standin::lf_lower(name)] = EventID;
    w.subscriptionOrder.emplace_back(EventID, name);
    if (skt::standin::lf_lower(name) == "sim") skt::standin::lf_postSimState();
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_UnsubscribeFromSystemEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "UnsubscribeFromSystemEvent", fmt::format("{}", EventID))) return E_FAIL;
    auto& subs = lf_world().subscriptions;
    // The map is keyed by name, so an id has to be searched for, and it may stand under several
    // names. Erasing returns the next iterator, which keeps the loop valid. An id without a
    // subscription is still a success.
    for (auto it = subs.begin(); it != subs.end();) it = it->second == EventID ? subs.erase(it) : std::next(it);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AddToDataDefinition(HANDLE h, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                                           const char* DatumName, const char* UnitsName,
                                                           SIMCONNECT_DATATYPE DatumType, float fEpsilon,
                                                           DWORD DatumID) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(DatumName);
    const std::string unit = UnitsName == nullptr ? std::string("-") : std::string(UnitsName);
    if (!lf_enter(h, "AddToDataDefinition",
                  fmt::format("{} {} {} {} {} {}", DefineID, skt::standin::lf_quoted(name),
                              skt::standin::lf_quoted(unit), static_cast<DWORD>(DatumType), fEpsilon,
                              DatumID == SIMCONNECT_UNUSED ? std::string("unused") : std::to_string(DatumID)))) {
        return E_FAIL;
    }
    // The first datum creates the definition and later ones append, so the order of these calls is
    // the order of the values in the data block. Three calls for one id give three entries, and a
    // repeated name is added again. The epsilon and the datum id go only to the trace.
    lf_world().definitions[DefineID].data.push_back({skt::standin::lf_upper(name), unit, DatumType});
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_ClearDataDefinition(HANDLE h, SIMCONNECT_DATA_DEFINITION_ID DefineID) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "ClearDataDefinition", fmt::format("{}", DefineID))) return E_FAIL;
    // Clearing an unknown definition succeeds too. Data requests that name the id afterwards get
    // an exception.
    lf_world().definitions.erase(DefineID);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_MapClientEventToSimEvent(HANDLE h, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                const char* EventName) {
    std::lock_guard lock(g_mutex);
    const std::string name = skt::standin::lf_text(EventName);
    if (!lf_enter(h, "MapClientEventToSimEvent", fmt::format("{} {}", EventID, name))) return E_FAIL;
    // Kept in the client's spelling, which TransmitClientEvent compares exactly. Mapping the same
    // id again replaces the name.
    lf_world().mappedEvents[EventID] = name;
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_AddClientEventToNotificationGroup(HANDLE h,
                                                                         SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                                         SIMCONNECT_CLIENT_EVENT_ID EventID,
                                                                         BOOL bMaskable) {
    std::lock_guard lock(g_mutex);
    if (!lf_enter(h, "AddClientEventToNotificationGroup", fmt::format("{} {} {}", GroupID, EventID, bMaskable))) {
        return E_FAIL;
    }
    lf_world().groups[GroupID].push_back(EventID);
    return S_OK;
}

HRESULT SKT_SIMCONNECT_CALL SimConnect_SetNotificationGroupPriority(HANDLE h, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                                    DWORD uPriority) {
    std::lock_guard lock(g_mutex);
    // The priority is traced but not stored; the result depends on lf_enter alone.
    if (!lf_enter(h, "SetNotificationGroupPriority", fmt::format("{} {}", GroupID, uPriority))) return E_FAIL;
    return S_OK;
}

// Must not go through lf_enter, which would raise the very number asked for. If the call before
// took id 7, this gives 7, and an exception about that call carries 7 as well, so the client can
// match them.
HRESULT SKT_SIMCONNECT_CALL SimConnect_GetLastSentPacketID(HANDLE h, DWORD* pdwError) {
    skt::standin::lf_startPoller();
    std::lock_guard lock(g_mutex);
    auto& w = lf_world();
    lf_trace("GetLastSentPacketID");
    if (h != kHandle || !w.open || pdwError == nullptr) return E_FAIL;
    if (const auto f = w.failing.find("GetLastSentPacketID"); f != w.failing.end()) {
        if (f->second > 0 && --f->second == 0) w.failing.erase(f);
        return E_FAIL;
    }
    *pdwError = w.lastPacketId;
    return S_OK;
}

}  // extern "C"

}  // namespace skt::simconnect
