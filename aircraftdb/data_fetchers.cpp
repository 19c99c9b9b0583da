/*
 * Sends each fetch to the replacement in g_fetchers when one is set, otherwise to the real
 * download, and hands the result back unchanged.
 */
#include "aircraftdb/data_fetchers.h"

#include "common/downloads.h"

#include <utility>

namespace skt {
namespace {
DataFetchers g_fetchers;
}  // namespace

void gf_setDataFetchersForTesting(DataFetchers fetchers) { g_fetchers = std::move(fetchers); }

bool lf_fetchDbase(const std::filesystem::path& target) {
    return g_fetchers.dbase ? g_fetchers.dbase(target) : gf_updateDbase(target);
}

bool lf_fetchAigRegcodes(const std::filesystem::path& target) {
    return g_fetchers.aigRegcodes ? g_fetchers.aigRegcodes(target) : gf_updateAigRegcodes(target);
}

}  // namespace skt
