// The aircraft database as the update server delivers it (temp2.xml, codes
// scrambled): a bad file is one of the database's own errors, and a file
// read gives sizes the stand fit and the collision checks can compute with.
#include "fuzz/fuzz_support.h"

#include "aircraftdb/aircraft_database.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    fuzz::clearProgramFolder();
    fuzz::writeInputFile("temp2.xml", fuzz::inputText(data, size));
    lf_clearDbaseTables();
    bool read = false;
    fuzz::runExpectingProgramErrors([&] { read = lf_readDbaseFile("temp2.xml"); });
    if (read) {
        for (const auto& [model, halfSpan] : g_wingspans) {
            SKT_FUZZ_CHECK(std::isfinite(halfSpan) && halfSpan >= 0.0 && halfSpan <= g_maxHalfSpan);
            SKT_FUZZ_CHECK(gf_isKnownModel(model));
        }
        for (const double halfSpan : g_defaultHalfSpans) SKT_FUZZ_CHECK(std::isfinite(halfSpan) && halfSpan >= 0.0);
        for (const auto& group : g_similarTypeGroups) SKT_FUZZ_CHECK(std::is_sorted(group.begin(), group.end()));
    }
    return 0;
}
