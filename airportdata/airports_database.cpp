// The airports database and the lookups over it.
#include "airportdata/airports_database.h"

#include "airportdata/airport_sources.h"
#include "airportdata/park_airport_reader.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/utf.h"
#include "settings/parameters_xml.h"
#include "stands/number_texts.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>

namespace skt {

// Loads the airport table once and answers lookups by code and by position from it. The reader
// fills a local vector, sorts it by code and swaps it in; the code lookup is a binary search that
// relies on that order, while the position lookup scans the whole table. The name map is filled
// separately, and the add-on scan clears it when it ends.
std::vector<Airport> g_airports;
bool g_airportsLoaded = false;
std::unordered_map<std::string, std::string> g_airportNames;

namespace {

std::string g_airportsInputFolder = "input";

std::string lf_inputFile(std::string_view name) { return g_airportsInputFolder + "\\" + std::string(name); }

}  // namespace

// Call this before the first successful read: once the table is loaded, gf_readAirportsDatabase
// returns early and a new folder no longer affects it.
void gf_setAirportsInputFolder(const std::string& folder) { g_airportsInputFolder = folder; }

bool gf_readAirportsDatabase() {
    // A file that loaded but gave no usable airport also counts as read, so later calls return
    // false without opening it again. After an exception the flag is still false and the next call
    // retries.
    if (g_airportsLoaded) return !g_airports.empty();
    // Read aside and swap in on success: a failed read leaves no half table
    // that the next start-up would read onto again.
    std::vector<Airport> airports;
    airports.reserve(44000);
    try {
        const auto path = lf_inputFile("airports_msfs.xml");
        pugi::xml_document document;
        std::string reason;
        if (!gf_loadXmlFile(lf_filePath(path), document, &reason)) {
            throw std::runtime_error(fmt::format("{} not loaded {}", path, reason));
        }
        const auto root = document.child("airports");
        if (!root) throw std::runtime_error(path + " not found");
        for (const auto element : root.children("airport")) {
            Airport airport;
            airport.altitude = lf_stof(element.attribute("alt").value());
            airport.latitude = lf_stod(element.attribute("lat").value());
            airport.longitude = lf_stod(element.attribute("lon").value());
            airport.iata = element.attribute("iata").value();
            airport.code = element.attribute("code").value();
            // Codes name files and folders (pointer files, learned files).
            if (!lf_isUsableAirportCode(airport.code)) {
                gf_logMarkedF("airport code \"{}\" in {} is no usable file name, skipped", airport.code, path);
                continue;
            }
            airports.push_back(std::move(airport));
        }
        // Stable, so airports sharing a code keep their file order and gf_findAirport returns the
        // one listed first.
        std::stable_sort(airports.begin(), airports.end(),
                         [](const Airport& a, const Airport& b) { return a.code < b.code; });
        gf_log("{} airports read from \"{}\"", airports.size(), path);
        airports.shrink_to_fit();
    } catch (const std::exception& e) {
        throw UserErrorException(88, e.what());
    }
    g_airports.swap(airports);
    g_airportsLoaded = true;
    return !g_airports.empty();
}

bool lf_readAirportNames() {
    const auto path = lf_inputFile("airports_msfs_names.xml");
    pugi::xml_document document;
    if (gf_loadXmlFile(lf_filePath(path), document)) {
        for (const auto element : document.child("AirportNames").children("airport")) {
            // try_emplace keeps the first name when an ICAO code occurs twice.
            g_airportNames.try_emplace(element.attribute("ICAO").value(), element.attribute("name").value());
        }
    }
    gf_log("{} airport names read from \"{}\"", g_airportNames.size(), path);
    return !g_airportNames.empty();
}

std::optional<Airport> gf_findAirport(std::string_view code) {
    // Finds the first code not less than the one asked for, which may be a different airport: with
    // EGLC and EGLL in the table, EGLK lands on EGLL, hence the equality check below.
    const auto found = std::lower_bound(g_airports.begin(), g_airports.end(), code,
                                        [](const Airport& a, std::string_view c) { return a.code < c; });
    if (found == g_airports.end() || found->code != code) return std::nullopt;
    return *found;
}

std::optional<Airport> gf_closestAirport(double latitude, double longitude) {
    const LatLon here{latitude, longitude};
    const Airport* closest = nullptr;
    const Airport* neighbour = nullptr;
    // Any start value above the 5 nm limit works, so the first airport in range is accepted.
    double best = 100.0;
    for (const auto& airport : g_airports) {
        const double d = gf_distanceNm(here, {airport.latitude, airport.longitude});
        // The neighbour is the previous closest, set only when a later airport is nearer.
        // Distances of 4 then 2 nm make the first the neighbour; 2 then 4 leave none, and the
        // stand files are not read.
        if (d <= 5.0 && d < best) {
            if (closest != nullptr) neighbour = closest;
            closest = &airport;
            best = d;
        }
    }
    if (closest == nullptr) return std::nullopt;
    if (neighbour == nullptr) return *closest;
    gf_log("Airport {} is closest, neighbour is {}", closest->code, neighbour->code);
    std::string closestStand, neighbourStand;
    const double closestDistance = gf_readDestApfForClosestStand(*closest, here, closestStand);
    const double neighbourDistance = gf_readDestApfForClosestStand(*neighbour, here, neighbourStand);
    // A tie stays with the airport whose own position is nearer.
    if (closestDistance <= neighbourDistance) return *closest;
    // Distances are in nautical miles of 1852 m, so 0.05 is logged as 93 meters.
    gf_log("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
           closest->code, neighbourStand, neighbour->code, neighbourDistance * 1852.0);
    return *neighbour;
}

std::string gf_airportDisplayName(const Airport& airport) {
    // An empty code with IATA code LHR gives "? (LHR)".
    std::string text = airport.code.empty() ? std::string("?") : airport.code;
    if (!airport.iata.empty()) text += " (" + airport.iata + ")";
    return text;
}

bool lf_pathHasIcaoTag(std::string_view path, const Airport& airport) {
    // The hyphens keep a code from matching inside a longer word.
    const auto tag = fmt::format("-{}-", airport.code);
    if (path.find(tag) != std::string_view::npos) return true;
    std::string lowered = tag;
    for (auto& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Only the all-lowercase form is tried besides the code as stored, so "-Egll-" does not match
    // EGLL.
    return path.find(lowered) != std::string_view::npos;
}

}  // namespace skt
