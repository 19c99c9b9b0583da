#pragma once
// Turns the scanned liveries into the tables matching reads, once per
// process: the index, the airline and model tables, the registration codes,
// the similar models and the category reports. g_liveries is always freed.
//
// gf_emptyLiveryTables is the one place that empties those tables. It runs
// on the service thread before a build, or in the restart's reset once the
// run's threads have ended; never on the user-interface thread, and never
// while an aircraft or a creation request holds a title.
#include <atomic>

namespace skt {

extern std::atomic<bool> g_liveriesProcessed;

void lf_processScannedLiveries();

// Every table of the index, the registration codes and the similar models
// emptied, and g_liveriesProcessed cleared.
void gf_emptyLiveryTables();

// Only the flag: the next start-up builds again, from emptied tables. Safe
// on any thread.
void lf_clearLiveriesProcessedFlag();

}  // namespace skt
