#pragma once
// Where the database readers get their files from: the update server's
// archives, unpacked by common/downloads.h. Tests put a file in place and
// replace the fetch, so the readers run without a server.
#include <filesystem>
#include <functional>

namespace skt {

using DataFetch = std::function<bool(const std::filesystem::path& target)>;

struct DataFetchers {
    DataFetch dbase;        // dbase.zip into target
    DataFetch aigRegcodes;  // AIG-regcodes.zip into target
};

// An empty member restores the download. Not while a reader runs.
void gf_setDataFetchersForTesting(DataFetchers fetchers);

bool lf_fetchDbase(const std::filesystem::path& target);
bool lf_fetchAigRegcodes(const std::filesystem::path& target);

}  // namespace skt
