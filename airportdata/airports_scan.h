#pragma once
// The add-on airports scan: once per start-up while SCAN_AIRPORTS is on, the
// simulator's package folders are walked for BGL files with airports, each
// read in a task of its own; every airport found is linked to the server's
// archived park-airport file or generated from the scenery, learnable files
// go to TBLO, and the scan log is written to output\info.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// The entry of the start-up (its hook gf_scanAddonAirports). The roots come
// from g_airportLinks.simPackagePath. Errors of gf_removeFilesInFolder pass
// through.
void gf_scanAddonAirports();
// Walks every root, writes the scan log, runs the TBLO pass; the success flag.
bool lf_runAirportScan(const std::vector<std::string>& roots);
void lf_scanRootFolder(const std::string& root);
void lf_scanFolderForBgl(const std::filesystem::path& root);
// Paths of 250 characters or more, or with fs-base or a word of the skip list.
bool lf_isSkippedScanPath(std::string_view path);
// Removes the files directly in the folder; sub-folders stay (they are park
// airports in my_thirdparty). A failure is UserErrorException 5.
void gf_removeFilesInFolder(const std::filesystem::path& folder);

}  // namespace skt
