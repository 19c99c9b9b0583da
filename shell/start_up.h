#pragma once
// The first half of every run of the service thread, at process start and
// after every restart: the program's folder, the start-up checks (settings,
// version, folders, updates, aircraft database, simulator installation path,
// RealTraffic on this PC, the controls, airports database), the liveries,
// the add-on airports, the park airports, the destination, the window layer
// and the automatic radius; then the service runner takes over. The work of
// the liveries, airports and parking subsystems goes through the start-up
// hooks (shell/startup_hooks.h); this sequence fixes the order and the
// conditions.
#include "settings/parameter.h"

#include <atomic>
#include <filesystem>

namespace skt {

// The aircraft database has been read in this process (never cleared).
extern std::atomic<bool> g_dbaseLoaded;
// MAX_LIVE as the user set it, copied at every start-up check.
extern std::atomic<int> g_userMaxLive;

// The body of the service thread; every exception is reported as "lf_startUpSKTD".
void lf_startUpSKTD();
// The start-up checks; skt::UserErrorException 99 (new program) or 150 (no
// installation path), and what the steps raise.
void lf_startUpChecks();
// Creates each missing program folder, parents first.
void lf_createFolders();
// A value longer than 9 characters that ends in "\Community" loses it and is saved.
void stripCommunitySuffix(StringParameter& installPath);

// The installation path setting of the simulator MSFS_2020 selects.
StringParameter& lf_selectedInstallPath();

// RealTraffic's installation marker: InsideSystems\RealTraffic.jar in the
// roaming application data.
std::filesystem::path lf_realTrafficMarkerPath();

}  // namespace skt
