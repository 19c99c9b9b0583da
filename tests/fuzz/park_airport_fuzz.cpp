// A park-airport file with its learned file and the learned file's last
// good copy (three pieces of the input), loaded as the park airport is. A
// bad file is one of the loader's own errors; the stands loaded are numbered
// in order, with unique ids, finite places and radii, options of real
// half-hours, and neighbours that are other stands of the list.
// Nothing lands outside the program folder (a refused learned file is kept
// under its ".0" name beside it).
#include "fuzz/fuzz_support.h"

#include "airportdata/park_airport_reader.h"
#include "airportdata/park_airport_state.h"
#include "stands/park_position.h"

#include <cmath>
#include <set>
#include <string>

namespace {

void lf_checkStands(const std::vector<skt::ParkPosition>& stands) {
    std::set<std::string> ids;
    int number = 0;
    for (const auto& stand : stands) {
        SKT_FUZZ_CHECK(stand.number == ++number);
        SKT_FUZZ_CHECK(ids.insert(stand.id).second);
        SKT_FUZZ_CHECK(std::isfinite(stand.latitude) && std::isfinite(stand.longitude));
        SKT_FUZZ_CHECK(std::isfinite(stand.radiusNm) && stand.radiusNm >= 0.0);
        int previous = 0;
        for (const int neighbour : stand.neighbours) {
            SKT_FUZZ_CHECK(neighbour > previous && neighbour <= static_cast<int>(stands.size()));
            SKT_FUZZ_CHECK(neighbour != stand.number);
            previous = neighbour;
        }
        // A day outside 1..7 is kept as the file holds it (it matches no weekday).
        for (const auto& option : stand.options) SKT_FUZZ_CHECK(option.halfHours < (std::uint64_t{1} << 48));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static const bool ready = [] {
        fuzz::loadSampleDbase();
        g_parkAirportIcao.set("EGLL");
        return true;
    }();
    (void)ready;
    fuzz::clearProgramFolder();
    const auto pieces = fuzz::inputPieces(fuzz::inputText(data, size), 3);
    fuzz::writeInputFile("airports/my_simaddon/EGLL.xml", pieces[0]);
    if (!pieces[1].empty()) fuzz::writeInputFile("airports/learned/simaddon/EGLL.xml", pieces[1]);
    if (!pieces[2].empty()) fuzz::writeInputFile("airports/learned/simaddon/EGLL.xml.bak", pieces[2]);
    {
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    ParkAirportRecord record;
    QualityResult quality = 0;
    // After one of the loader's errors the caller empties the stands.
    bool loaded = false;
    fuzz::runExpectingProgramErrors(
        [&] { loaded = gf_readApf("airports\\my_simaddon\\EGLL.xml", record, quality).empty(); });
    std::lock_guard lock(g_standsMutex);
    if (loaded) lf_checkStands(g_stands);
    g_stands.clear();
    fuzz::checkNothingWrittenOutside();
    return 0;
}
