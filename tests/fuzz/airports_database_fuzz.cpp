// The airports database and its names file (two pieces of the input): a bad
// file is UserErrorException 88 and leaves the table empty; a table read is
// sorted so that every airport in it is found by its code.
#include "fuzz/fuzz_support.h"

#include "airportdata/airports_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    fuzz::clearProgramFolder();
    const auto pieces = fuzz::inputPieces(fuzz::inputText(data, size), 2);
    fuzz::writeInputFile("input/airports_msfs.xml", pieces[0]);
    fuzz::writeInputFile("input/airports_msfs_names.xml", pieces[1]);
    g_airports.clear();
    g_airportsLoaded = false;
    g_airportNames.clear();
    fuzz::runExpectingProgramErrors([] { gf_readAirportsDatabase(); });
    SKT_FUZZ_CHECK(g_airportsLoaded || g_airports.empty());
    for (const auto& airport : g_airports) {
        const auto found = gf_findAirport(airport.code);
        SKT_FUZZ_CHECK(found && found->code == airport.code);
        gf_closestAirport(airport.latitude, airport.longitude);
        gf_airportDisplayName(airport);
    }
    lf_readAirportNames();
    return 0;
}
