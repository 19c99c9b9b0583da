#pragma once
// The airport-file code's two seams: the download step, which tests point at
// a folder in place of the update server, and the simulator's package
// folders, which come from the selected install path of the shell above.
// Each field is set by the program when it wires its services (and by tests
// with fakes); an unset field is neutral: downloads go through
// gf_downloadFile and gf_downloadBaseUrl, and the add-on scan has no roots.
// The aircraft database, the injection radius and the traffic reader lie
// below this folder and are called directly.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

struct AirportLinks {
    // One download of address into target; true when it succeeded.
    std::function<bool(const std::string& address, const std::filesystem::path& target)> downloadFile;
    // The server's airport-file base: edition folder "MSFS/" (2020, or forced) or "MSFS2024/".
    std::function<std::string(bool force2020)> downloadBaseUrl;
    // The selected simulator's install path joined with a relative path
    // ("Official", "Community"): the add-on airports scan's roots. Unset,
    // the scan has no roots.
    std::function<std::filesystem::path(std::string_view relative)> simPackagePath;
};

extern AirportLinks g_airportLinks;

// The registration's airline (its operator when it has one) and model from
// the aircraft database; false when the registration is empty or unknown.
bool lf_lookUpRegistration(std::string_view registration, std::string& airline, std::string& model);
// Through the hook, else gf_downloadFile on a handle of its own.
bool lf_downloadToFile(const std::string& address, const std::filesystem::path& target);
std::string lf_airportDownloadBase(bool force2020);

}  // namespace skt
