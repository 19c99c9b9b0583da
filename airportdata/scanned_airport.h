#pragma once
// What an airport record found by the add-on airports scan contributes to the
// park-airport files: a pointer file to the server's archived file when the
// publisher is known and archived, else (or when the scenery has more stands
// than the archive) a park-airport file generated from the scenery's stands.
// A 2024 airport record that cannot be read becomes a TBLO entry. Runs on the
// scan tasks; publisher detection and linking are one task at a time.
#include "airportdata/airport_file.h"
#include "airportdata/bgl_records.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

extern std::mutex g_publisherMutex;

// airports/my_simaddon, airports/my_thirdparty, TBLO (working folder).
std::filesystem::path lf_mySimaddonPath();
std::filesystem::path lf_myThirdpartyPath();
std::filesystem::path lf_tbloPath();

// The reader's lines to the scan log and Log.txt.
BglLog lf_scanLogSinks();

// One airport record (byte offset and size in bytes) with a valid code.
void lf_processAirportRecord(std::uint64_t record, const BglImage& image, std::int32_t recordSize,
                             const std::string& icao, std::string_view bglPath);
// The stand reading: name, altitude and stands of the record into the file
// (icao and bglPath set); repeated ids get their final names.
void lf_readScannedStands(const BglImage& image, std::uint64_t record, std::int32_t recordSize, AirportFile& file);

std::optional<std::string> lf_simaddonArchivePath(std::string_view icao);
bool lf_linkSimaddon(std::string_view icao);
std::optional<std::string> lf_thirdpartyArchivePath(std::string_view publisher, std::string_view icao,
                                                    int& archivedCount);
bool lf_linkThirdparty(std::string_view publisher, std::string_view icao, int& archivedCount);

// The publisher's name as one URL path segment: blanks as "%20", as stored
// pointers and the server have them, and every other byte a path segment
// does not allow (and '%') percent-encoded.
std::string lf_urlPathSegment(std::string_view text);

// Stands g12, g12a .. g12f by radius, largest first, as g12, g12a ...
void lf_resolveDuplicateStandIds(AirportFile& file);

// A 2024 airport record: its code from the file's stem, the manifest's title
// or the path; a TBLO entry when it cannot be linked.
void lf_handleUnrecognisedAirport(std::string_view bglPath);

}  // namespace skt
