#pragma once
// The objects this program made in the simulator, as the SimConnect thread
// knows them. A creation the traffic manager gave up may still be confirmed
// by a slow simulator: its object is claimed by no aircraft and would stand
// frozen where it was made for the rest of the session. So the creations
// whose pending entry was aged out are kept as given up, and an object that
// later reports one of their tails is removed at once. Every object matched
// to a creation is remembered until its removal is sent or the simulator
// reports it gone, so that the close removes whatever is left of them,
// confirmed late or not. All of it belongs to the SimConnect thread (a
// restart forgets the objects once that thread has ended, but keeps the
// given-up creations: an object still confirmed for one is removed in the
// next run).
#include "simlink/command_queues.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skt {

// Given-up creations, oldest first; at most kGivenUpLimit are kept.
extern std::vector<PendingCreation> g_givenUpCreations;
inline constexpr std::size_t kGivenUpLimit = 256;
// Objects made by this program whose removal has not been sent.
extern std::vector<std::uint32_t> g_ownObjects;
// While the close removes what is left: a creation matched now is removed
// instead of being handed to the traffic manager, which no longer runs.
extern bool g_closingSweep;
// How long the close waits for creations still on their way (milliseconds).
extern std::atomic<int> g_closeSweepLimitMs;

void lf_giveUpPendingCreation(PendingCreation creation);
void lf_rememberOwnObject(std::uint32_t objectId);
void lf_forgetOwnObject(std::uint32_t objectId);
// The object goes with the next frame's removals (takes g_simConnectMutex).
void lf_removeUnclaimedObject(std::uint32_t objectId);
// At the close: every remembered object not yet asked to be removed is queued
// for removal (takes g_simConnectMutex); the number queued.
std::size_t lf_queueRemovalOfOwnObjects();

// The close: creations still pending are given up.
void lf_giveUpAllPendingCreations();
// Restart: the objects of the closed connection forgotten.
void lf_forgetOwnObjects();
// Everything emptied (a test's fresh start).
void gf_resetOwnObjects();

}  // namespace skt
