#pragma once
// BGL files on disk for the add-on airports scan: the extension test, the
// cheap pre-test that keeps files without an airport section out of the
// tasks, and the body of one scan task, which reads its file once and hands
// its airport records on (scanned_airport.h).
#include "airportdata/bgl_records.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace skt {

// ".BGL" or ".bgl" exactly.
bool lf_isBglExtension(std::string_view extension);
// More than 14 bytes, a section count S with 56 + 20 x S below the file size,
// and an entry of type 3 in the section table. Reads the header and the
// table only; false when the file cannot be opened.
bool lf_hasAirportSection(const std::filesystem::path& path);
// The whole file as an image; none when it cannot be opened or read.
std::optional<BglImage> lf_readBglImage(const std::filesystem::path& path);
// One scan task: reads the file and processes its airport records. Releases
// its scan slot on every way out; an error is logged ("Exception in
// lf_toParkingPositions: <path>") and thrown on to the waiting walk.
void lf_toParkingPositions(const std::filesystem::path& path);

}  // namespace skt
