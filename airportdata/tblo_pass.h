#pragma once
// Airports to be learned offline: after the add-on airports scan, the third
// party park-airport files it generated are copied to the TBLO folder when
// the server's stock archive holds a well-learned file of the airport and the
// generated file tells who published the scenery; the user is asked to send
// that folder to the maker. Runs on the start-up thread.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// Where the pass asks the user to mail the zipped TBLO folder.
inline constexpr std::string_view kSupportMailAddress = "airports@skytender.example";

// The pass; file-system errors are raised.
void lf_runTbloPass();
// Stems of 4 characters of the regular *.xml files (any case) in my_thirdparty.
std::vector<std::string> lf_listThirdpartyAirportFiles();
// The file's "publisher" parameter; empty when the file does not parse or
// has none.
std::string lf_readPublisherParameter(const std::filesystem::path& path);
// Empty when the publisher lets the file go to TBLO; else a short reason.
std::string lf_unknownPublisherInfo(const std::filesystem::path& path);
// The 2020 stock archive's file of the airport has a quality factor and a
// WEEK above 15. One download into a scratch file of ours.
bool lf_suitableForOfflineLearning(std::string_view icao);
// Removes the regular files of TBLO left by earlier scans.
void lf_clearTbloFolder();

}  // namespace skt
