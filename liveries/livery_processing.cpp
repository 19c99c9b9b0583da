// The order of the table builds after a scan or a cache read.
#include "liveries/livery_processing.h"

#include "common/display.h"
#include "common/log.h"
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/pickable_titles.h"
#include "liveries/regcode_titles.h"
#include "liveries/similar_models.h"
#include "traffic/flight_records.h"

#include <vector>

namespace skt {

// Turns g_liveries into the tables that matching reads, in a fixed order because later builds use
// what earlier ones filled. The flag g_liveriesProcessed decides between a full build and a skip.
// Clearing it makes the next call start again from emptied tables, and both paths end by releasing
// g_liveries.
std::atomic<bool> g_liveriesProcessed{false};

void gf_emptyLiveryTables() {
    // The views go before the index they point into.
    lf_clearPickableTitles();
    lf_clearSimilarModels();
    lf_clearRegcodeTables();
    lf_clearLiveryIndexTables();
    g_liveriesProcessed = false;
}

void lf_clearLiveriesProcessedFlag() { g_liveriesProcessed = false; }

void lf_processScannedLiveries() {
    if (g_liveriesProcessed.load()) {
        gf_log("Processing scanned liveries skipped; already done in previous start-up");
    } else {
        // Needed even when only the flag was cleared: codes left in g_regcodeTitles would make the
        // in-line codes of a rebuild look already in use.
        gf_emptyLiveryTables();
        gf_log("\nProcessing scanned liveries");
        g_liveryCount = static_cast<std::int64_t>(g_liveries.size());
        gf_invalidateBand(Band::status);
        lf_buildLiveryIndex();
        lf_buildAirlineModelTables();
        // In-line codes go in before the files' codes, because the first keep an existing entry
        // and the second replace it.
        lf_writeInlineRegcodeClashes();
        lf_processRegcodeFiles();
        gf_log("{} registration codes", g_regcodeTitles.size());
        lf_buildModelTables();
        lf_buildPickableTitles();
        gf_log("{} airlines, {} pax aircraft models and {} cargo aircraft models", g_liveryIndex.size(),
               g_modelTitles[0].size(), g_modelTitles[1].size());
        lf_buildSimilarModels();
        lf_reportGenericLiveries();
        for (int category = 0; category < kCategoryCount; ++category) lf_reportCategory(category);
        g_liveriesProcessed = true;
    }
    // The swap also gives back the capacity, which clear() would keep.
    std::vector<LiveryData>().swap(g_liveries);
}

}  // namespace skt
