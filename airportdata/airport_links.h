#pragma once
// What the airport-file code needs of other subsystems that it must not link
// to directly: the registration database, the injection radius and the
// traffic reader, and the download step. Each field is set by the program
// when it wires its services (and by tests with fakes); an unset field is
// neutral: no registration is known, the radius and the reader are left
// alone, and downloads go through gf_downloadFile and gf_downloadBaseUrl.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

// The database entry of a registration.
struct RegistrationEntry {
    std::string airline;
    std::string model;
    std::string operatorCode;  // replaces the airline when not empty
};

struct AirportLinks {
    // The entry of the first candidate key of the registration found in the
    // aircraft database; empty when none is.
    std::function<std::optional<RegistrationEntry>(std::string_view registration)> findRegistration;
    // The user's own LATERAL_RANGE while AUTO_RANGE is on: read and kept.
    std::function<int()> manualRange;
    std::function<void(int nm)> keepManualRange;
    // The automatic injection radius, computed now.
    std::function<void()> autoRange;
    // Injection radius and LATERAL_RANGE from nm.
    std::function<void(int nm)> setInjectionRange;
    // AUTO_RANGE is on and the radius is exactly 10 nm.
    std::function<void(bool near)> setAutoRangeNear;
    // The park airport's elevation for the traffic reader's on-ground rule.
    std::function<void(double feet, bool valid)> setParkElevation;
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

// The registration's airline (its operator when it has one) and model; false
// when the registration is empty or unknown.
bool lf_lookUpRegistration(std::string_view registration, std::string& airline, std::string& model);
// Through the hook, else gf_downloadFile on a handle of its own.
bool lf_downloadToFile(const std::string& address, const std::filesystem::path& target);
std::string lf_airportDownloadBase(bool force2020);

}  // namespace skt
