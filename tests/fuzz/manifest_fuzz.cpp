// A scenery package's manifest.json, read by the publisher detection of the
// add-on airports scan: a bad manifest is logged and gives no publisher, and
// the publisher found is always one the aircraft database names, or
// "unknown".
#include "fuzz/fuzz_support.h"

#include "aircraftdb/aircraft_database.h"
#include "airportdata/publisher_detection.h"
#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "common/utf.h"

#include <mutex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static const bool ready = [] {
        g_publishers = {{"Orbx", "orbx", "FullTerrain"}, {"Aerosoft", "aerosoft.*airport"}};
        return true;
    }();
    (void)ready;
    fuzz::clearProgramFolder();
    const auto package = fuzz::programFolder() / "Community" / "egll-heathrow-pack";
    fuzz::writeInputFile(package / "manifest.json", fuzz::inputText(data, size));
    const std::string bgl = gf_pathToUtf8(package / "scenery" / "EGLL" / "airport.bgl");
    PublisherInfo info;
    {
        std::lock_guard lock(g_publisherMutex);
        info = lf_findPublisher(bgl);
    }
    SKT_FUZZ_CHECK(info.publisher == "unknown" || info.publisher == "Orbx" || info.publisher == "Aerosoft");
    std::lock_guard lock(g_scanLogMutex);
    g_scanLog.clear();
    return 0;
}
