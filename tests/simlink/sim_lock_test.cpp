// The SimConnect lock between the SimConnect thread's frame sender and the
// service thread, against a simulator whose calls are slow (as the stand-in's
// are under wine): a frame lets a thread that waits for the lock in between
// two of its calls, in the same order and with the same content as ever, and
// the tick's requests to the simulator never wait for a frame.
#include "simlink/command_queues.h"
#include "simlink/sim_results.h"
#include "simlink/sim_connection.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"
#include "traffic/incoming_traffic.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skt {
namespace {

using namespace simconnect;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::mutex g_callsMutex;
std::vector<std::string> g_calls;  // the fake simulator's calls, in order
std::atomic<int> g_callMs{0};      // how long each call takes

void lf_note(std::string call) {
    std::this_thread::sleep_for(milliseconds(g_callMs.load()));
    std::lock_guard lock(g_callsMutex);
    g_calls.push_back(std::move(call));
}

HRESULT SKT_SIMCONNECT_CALL lf_setData(HANDLE, SIMCONNECT_DATA_DEFINITION_ID def, SIMCONNECT_OBJECT_ID object,
                                       SIMCONNECT_DATA_SET_FLAG, DWORD, DWORD size, void* data) {
    lf_note(fmt::format("SetData {} {} {} {}", def, object, size, static_cast<const AiPosition*>(data)->latitude));
    return 0;
}
HRESULT SKT_SIMCONNECT_CALL lf_transmit(HANDLE, SIMCONNECT_OBJECT_ID object, SIMCONNECT_CLIENT_EVENT_ID event,
                                        DWORD data, SIMCONNECT_NOTIFICATION_GROUP_ID group, SIMCONNECT_EVENT_FLAG) {
    lf_note(fmt::format("Transmit {} {} {} {}", object, event, data, group));
    return 0;
}
HRESULT SKT_SIMCONNECT_CALL lf_release(HANDLE, SIMCONNECT_OBJECT_ID object, SIMCONNECT_DATA_REQUEST_ID) {
    lf_note(fmt::format("Release {}", object));
    return 0;
}
HRESULT SKT_SIMCONNECT_CALL lf_remove(HANDLE, SIMCONNECT_OBJECT_ID object, SIMCONNECT_DATA_REQUEST_ID) {
    lf_note(fmt::format("Remove {}", object));
    return 0;
}
HRESULT SKT_SIMCONNECT_CALL lf_byType(HANDLE, SIMCONNECT_DATA_REQUEST_ID request, SIMCONNECT_DATA_DEFINITION_ID def,
                                      DWORD, SIMCONNECT_SIMOBJECT_TYPE type) {
    lf_note(fmt::format("ByType {} {} {}", request, def, static_cast<int>(type)));
    return 0;
}
HRESULT SKT_SIMCONNECT_CALL lf_onObject(HANDLE, SIMCONNECT_DATA_REQUEST_ID request, SIMCONNECT_DATA_DEFINITION_ID def,
                                        SIMCONNECT_OBJECT_ID, SIMCONNECT_PERIOD, SIMCONNECT_DATA_REQUEST_FLAG, DWORD,
                                        DWORD, DWORD) {
    lf_note(fmt::format("OnObject {} {}", request, def));
    return 0;
}

class SimLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_sc;
        savedHandle_ = g_hSimConnect.load();
        g_sc = {};
        g_sc.SetDataOnSimObject = lf_setData;
        g_sc.TransmitClientEvent = lf_transmit;
        g_sc.AIReleaseControl = lf_release;
        g_sc.AIRemoveObject = lf_remove;
        g_sc.RequestDataOnSimObjectType = lf_byType;
        g_sc.RequestDataOnSimObject = lf_onObject;
        g_hSimConnect = reinterpret_cast<HANDLE>(0x5C);
        g_simConnectFailed = false;
        g_userObjectId = 2;
        g_callMs = 0;
        clearQueues();  // what an earlier test of the program left would be sent by the frame too
        std::lock_guard lock(g_callsMutex);
        g_calls.clear();
    }
    void TearDown() override {
        clearQueues();
        g_sc = saved_;
        g_hSimConnect = savedHandle_;
    }
    static void clearQueues() {
        std::lock_guard lock(g_simConnectMutex);
        g_positionUpdates[0].clear();
        g_positionUpdates[1].clear();
        g_clientEvents.clear();
        g_aiRemovals.clear();
        g_aiCreations.clear();
    }
    static std::vector<std::string> calls() {
        std::lock_guard lock(g_callsMutex);
        return g_calls;
    }
    SimConnectCalls saved_;
    HANDLE savedHandle_ = nullptr;
};

TEST_F(SimLockTest, AFrameOfSlowSendsLetsAWaitingThreadInBetweenTwoCalls) {
    for (std::uint32_t id = 3000; id < 3040; ++id) {
        g_positionFill->push_back({AiPosition{50.0 + (id - 3000) / 100.0, 8.0, 0, 0, 0, 1000, 0, 200}, id});
    }
    gf_publishPositionUpdates();
    gf_queueClientEvent(3000, EVT_FLAPS_SET, 3072);
    lf_queueRemoveObject(3001);
    g_callMs = 20;  // a frame of 44 calls: close to a second
    auto frame = std::async(std::launch::async, [] { lf_onFrame(); });
    // The frame is sending once its first call is made (a fixed sleep was
    // too short for a slow thread start on a loaded machine under wine).
    for (const auto end = Clock::now() + std::chrono::seconds(2); calls().empty() && Clock::now() < end;) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_FALSE(calls().empty()) << "the frame never started";
    const auto start = Clock::now();
    gf_queueClientEvent(3002, EVT_GEAR_SET, 1);  // a tick's command meanwhile
    const auto waited = Clock::now() - start;
    frame.get();
    // One call of 20 ms at most, with room for a loaded machine; the whole
    // frame would be about 900 ms.
    EXPECT_LT(waited, milliseconds(300)) << "waited for the whole frame";

    // The frame's calls, in their order and with their content; the command
    // that came meanwhile waits for the next frame.
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 44u);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(sent[i], fmt::format("SetData 402 {} 64 {}", 3000 + i, 50.0 + static_cast<double>(i) / 100.0));
    }
    EXPECT_EQ(sent[40], "Release 3000");
    EXPECT_EQ(sent[41], fmt::format("Transmit 3000 {} 3072 301", static_cast<int>(EVT_FLAPS_SET)));
    EXPECT_EQ(sent[42], "Release 3000");
    EXPECT_EQ(sent[43], "Remove 3001");
    std::lock_guard lock(g_simConnectMutex);
    ASSERT_EQ(g_clientEvents.size(), 1u);
    EXPECT_EQ(g_clientEvents[0].objectId, 3002u);
    EXPECT_TRUE(g_aiRemovals.empty());
    EXPECT_TRUE(g_positionSend->empty());
}

// The 1-in-20 tick asks for the aircraft in range, the 1-in-100 for the user
// aircraft: the SimConnect thread makes both after its next dispatch, so the
// tick does not wait while the lock is held (nor for the simulator's answer).
TEST_F(SimLockTest, TheTicksRequestsDoNotWaitForABusyLock) {
    gf_resetTraffic();
    g_tickCount = 1000;  // a multiple of 20 and of 100
    std::promise<void> release;
    std::promise<void> held;
    auto holder = std::async(std::launch::async, [&] {
        std::lock_guard busy(g_simConnectMutex);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    g_frameRate = 30.0f;  // the positions of a tick that finds the lock busy are dropped
    auto ticks = std::async(std::launch::async, [] {
        gf_trafficTick();
        gf_trafficTick();
    });
    const bool done = ticks.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the tick waited for the lock";
    EXPECT_TRUE(calls().empty());
    release.set_value();
    holder.get();
    ticks.get();
    if (!done) return;
    lf_sendHandedOverRequests();  // the SimConnect thread, after its dispatch: each request once
    lf_sendHandedOverRequests();
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], fmt::format("ByType {} {} {}", static_cast<int>(REQ_NEARBY_AIRCRAFT),
                                   static_cast<int>(DEF_NEARBY_AIRCRAFT),
                                   static_cast<int>(SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT)));
    EXPECT_EQ(sent[1], fmt::format("ByType {} {} {}", static_cast<int>(REQ_NEARBY_AIRCRAFT),
                                   static_cast<int>(DEF_NEARBY_AIRCRAFT),
                                   static_cast<int>(SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER)));
    EXPECT_EQ(sent[2], fmt::format("OnObject {} {}", static_cast<int>(REQ_USER_AIRCRAFT),
                                   static_cast<int>(DEF_USER_AIRCRAFT)));
    gf_resetTraffic();
}

}  // namespace
}  // namespace skt
