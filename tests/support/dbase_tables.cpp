#include "support/dbase_tables.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"

#include <algorithm>
#include <array>

namespace skt::test {

void fillDbase(const std::vector<DbaseModel>& models,
               const std::vector<std::pair<std::string, RegcodeEntry>>& registrations) {
    lf_clearDbaseTables();
    const std::array<CodeSet*, 6> categories{nullptr,           &g_dbaseBuzjetModels,          &g_dbaseLargeModels,
                                             &g_dbaseHeavyModels, &g_dbaseHighPerformanceModels, &g_dbaseRotorcraftModels};
    for (const auto& m : models) {
        g_dbaseAircraftModels.insert(m.model);
        if (CodeSet* set = categories.at(static_cast<std::size_t>(m.category))) set->insert(m.model);
        if (m.halfSpanNm) {
            g_wingspans.emplace(m.model, *m.halfSpanNm);
            g_maxHalfSpan = std::max(g_maxHalfSpan, *m.halfSpanNm);
        }
    }
    if (!g_wingspans.empty()) lf_averageHalfSpans();
    for (const auto& [key, entry] : registrations) g_dbaseRegcodes.insert_or_assign(key, entry);
    lf_collectPrivateRegcodes();
}

void addDbaseRegistration(const std::string& key, RegcodeEntry entry) {
    g_dbaseRegcodes.insert_or_assign(key, std::move(entry));
    lf_collectPrivateRegcodes();
}

}  // namespace skt::test
