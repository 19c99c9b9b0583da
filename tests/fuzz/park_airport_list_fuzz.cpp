// The park airport list (airports\my_park_airports.txt), which the user
// edits and the program rewrites. A second save of the first entry leaves
// the file as the first one wrote it, and the file saved reads back to the
// entries read before.
#include "fuzz/fuzz_support.h"

#include "airportdata/airports_database.h"
#include "parking/park_airport_list.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace {

std::set<std::pair<std::string, std::string>> lf_entries() {
    std::lock_guard lock(skt::g_myParkAirportsMutex);
    std::set<std::pair<std::string, std::string>> entries;
    for (const auto& entry : skt::g_myParkAirports) entries.emplace(entry.icao, entry.stand);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static const bool ready = [] {
        g_airports = {{"EDDF", "FRA", 50.03, 8.57, 364.0F}, {"EGLL", "LHR", 51.47, -0.46, 83.0F},
                      {"EHAM", "AMS", 52.31, 4.76, -11.0F}, {"KJFK", "JFK", 40.64, -73.78, 13.0F}};
        g_airportsLoaded = true;
        return true;
    }();
    (void)ready;
    fuzz::clearProgramFolder();
    const auto list = fuzz::programFolder() / "airports" / std::string(kMyParkAirportsName);
    fuzz::writeInputFile(list, fuzz::inputText(data, size));
    lf_readMyParkAirports();
    const auto read = lf_entries();
    if (!read.empty() && gf_saveMyParkAirport()) {
        const std::string saved = fuzz::readWholeFile(list);
        gf_saveMyParkAirport();
        SKT_FUZZ_CHECK(fuzz::readWholeFile(list) == saved);
        lf_readMyParkAirports();
        SKT_FUZZ_CHECK(lf_entries() == read);
    }
    fuzz::checkNothingWrittenOutside();
    return 0;
}
