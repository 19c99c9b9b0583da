// The liveries cache (output/LiveriesScanned.xml), read at every start that
// does not scan: a bad file is one of the cache's own errors; liveries read
// and written again read back the same.
#include "fuzz/fuzz_support.h"

#include "liveries/liveries_cache.h"
#include "liveries/livery_data.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    fuzz::clearProgramFolder();
    fuzz::writeInputFile("output/LiveriesScanned.xml", fuzz::inputText(data, size));
    g_liveries.clear();
    bool read = false;
    fuzz::runExpectingProgramErrors([&] {
        lf_readLiveriesScanned();
        read = true;
    });
    if (read) {
        const std::vector<LiveryData> first = g_liveries;
        std::filesystem::remove("output/LiveriesScanned.xml");
        lf_writeLiveriesScanned();
        g_liveries.clear();
        lf_readLiveriesScanned();
        SKT_FUZZ_CHECK(g_liveries == first);
    }
    fuzz::checkNothingWrittenOutside();
    return 0;
}
