// An AI aircraft's aircraft.cfg (any encoding), read as an ordinary package
// and as an IVAO model-matching package. The liveries of one file have
// titles, each once, and the one known model of the file; what the file
// cannot give goes to the report lists only.
#include "fuzz/fuzz_support.h"

#include "aircraftdb/aircraft_database.h"
#include "common/scan_slots.h"
#include "liveries/cfg_reader.h"
#include "liveries/ivao_packages.h"
#include "liveries/scan_report_lists.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

void lf_checkLiveries(const skt::ScanTaskResult& result, int priority) {
    std::set<std::string> titles;
    for (const auto& found : result) {
        const auto& livery = found.livery;
        SKT_FUZZ_CHECK(!livery.title.empty());
        SKT_FUZZ_CHECK(titles.insert(livery.title).second);
        SKT_FUZZ_CHECK(skt::gf_isKnownModel(livery.model));
        SKT_FUZZ_CHECK(livery.model == result.front().livery.model);
        SKT_FUZZ_CHECK(livery.priority == priority);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    namespace fs = std::filesystem;
    static const bool ready = (fuzz::loadSampleDbase(), true);
    (void)ready;
    fuzz::clearProgramFolder();
    const auto text = fuzz::inputText(data, size);
    const fs::path plain = fuzz::programFolder() / "Community" / "aig-aitraffic-oci-beta" / "SimObjects" / "Airplanes" /
                           "AIG_B738" / "aircraft.cfg";
    fuzz::writeInputFile(plain, text);
    gf_takeScanSlot();
    lf_checkLiveries(lf_searchLiveriesinFile(plain, 3), 3);

    const fs::path ivaoFolder = fuzz::programFolder() / "Community" / "IVAO_MTL" / "SimObjects" / "Airplanes" / "IVAO_B738";
    fuzz::writeInputFile(ivaoFolder / "aircraft.cfg", text);
    for (const char* texture : {"texture.KLM", "texture.DLH", "texture.1"}) fs::create_directories(ivaoFolder / texture);
    gf_takeScanSlot();
    lf_checkLiveries(lf_searchIvaoLiveriesInFile(ivaoFolder / "aircraft.cfg", 2), 2);
    lf_clearScanCollections();
    fuzz::checkNothingWrittenOutside();
    return 0;
}
