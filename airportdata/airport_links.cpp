// The airport-file code's seams with their neutral forms, and the
// registration look-up of its stand options.
#include "airportdata/airport_links.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/downloads.h"

namespace skt {

AirportLinks g_airportLinks;

bool lf_lookUpRegistration(std::string_view registration, std::string& airline, std::string& model) {
    const std::optional<RegcodeEntry> entry = lf_lookUpRegistration(registration);  // the database's, by candidate keys
    if (!entry) return false;
    airline = entry->operatorCode.empty() ? entry->airline : entry->operatorCode;
    model = entry->model;
    return true;
}

bool lf_downloadToFile(const std::string& address, const std::filesystem::path& target) {
    if (g_airportLinks.downloadFile) return g_airportLinks.downloadFile(address, target);
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return false;
    const bool ok = gf_downloadFile(handle, address, target, false);
    gf_curlCleanup(handle);
    return ok;
}

std::string lf_airportDownloadBase(bool force2020) {
    if (g_airportLinks.downloadBaseUrl) return g_airportLinks.downloadBaseUrl(force2020);
    return gf_downloadBaseUrl(force2020);
}

}  // namespace skt
