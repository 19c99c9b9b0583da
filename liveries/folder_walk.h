#pragma once
// The walk of one livery folder: every aircraft.cfg below it, outside the
// branches of scenery and navigation data, read by a scan task of its own on
// a pool of as many threads as there are scan slots. The tasks' liveries are
// collected into g_liveries in the order the walk found their files, whatever
// order the tasks finish in; their titles are reserved as they are collected,
// so the first file in walk order keeps a title shared by several files.
#include "liveries/livery_data.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>

namespace skt {

// Branches whose path below the walked folder holds one of these words
// (case-sensitive) are not entered.
inline constexpr std::array<std::string_view, 9> kWalkStopWords{
        "airport", "lvfr", "mkstudios", "simwings", "fsdreamteam", "navigraph", "flytampa", "inibuilds", "_CVT_"};
// A directory whose full path text has this many bytes or more is not entered.
inline constexpr std::size_t kWalkPathLimit = 250;

// Walks the folder and appends its liveries to g_liveries; returns when every
// task it started has been collected. It throws nothing: failures are logged.
// After a stop request it starts no new task. g_liveryCount shows the count
// collected so far a few times a second.
void lf_walkLiveryFolder(int priority, const std::filesystem::path& folder);

// True when the file name is aircraft.cfg in any case.
bool lf_isLiveryFileName(const std::filesystem::path& path);
// True when the path text routes the file to the IVAO task.
bool lf_isIvaoPath(std::string_view pathText);

// Replaces the task bodies (tests only); an empty member restores the real
// one. A body releases its scan slot when it ends, as the real ones do.
using ScanTaskBody = std::function<ScanTaskResult(const std::filesystem::path&, int)>;
struct ScanTaskBodies {
    ScanTaskBody ordinary;
    ScanTaskBody ivao;
};
void gf_setScanTaskBodiesForTesting(ScanTaskBodies bodies);

}  // namespace skt
