#include "traffic/flight_plans.h"

#include "common/log.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "traffic/safe_text.h"

#include <fmt/format.h>

namespace skt {

std::filesystem::path g_flightPlanFolder;
std::set<std::string> g_noMatchFound;

bool gf_createFlightPlanFolder() {
    namespace fs = std::filesystem;
    g_flightPlanFolder = g_appDataFolder / "orig_dest";
    if (!g_appDataFolder.empty() && !fs::exists(g_appDataFolder)) fs::create_directory(g_appDataFolder);
    if (!fs::exists(g_flightPlanFolder)) fs::create_directory(g_flightPlanFolder);
    return fs::exists(g_flightPlanFolder);
}

namespace {

// The recursive delete runs only on a folder that is certainly the program's
// own: an absolute path inside the absolute application-data folder. A
// relative one (no application-data folder known) would be taken from the
// current folder, wherever that is.
bool lf_insideAppData(const std::filesystem::path& folder) {
    if (!folder.is_absolute() || !g_appDataFolder.is_absolute()) return false;
    const auto relative = folder.lexically_normal().lexically_relative(g_appDataFolder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool gf_removeFlightPlanFolder() {
    namespace fs = std::filesystem;
    try {
        if (g_flightPlanFolder.empty()) return true;
        if (!lf_insideAppData(g_flightPlanFolder)) {
            gf_log("gf_removeFlightPlanFolder: \"{}\" is not inside \"{}\", not removed",
                   gf_pathToUtf8(g_flightPlanFolder), gf_pathToUtf8(g_appDataFolder));
            return false;
        }
        if (fs::exists(g_flightPlanFolder)) fs::remove_all(g_flightPlanFolder);
        return !fs::exists(g_flightPlanFolder);
    } catch (const std::exception& e) {
        gf_log("gf_removeFlightPlanFolder: {}", e.what());
        return false;
    }
}

std::filesystem::path lf_flightPlanPath(unsigned objectId) {
    return gf_pathFromUtf8(fmt::format("{}.pln", objectId));
}

std::optional<std::string> lf_flightPlanText(const FlightData& aircraft) {
    if (!gf_isPlainAirportCode(aircraft.origin) || !gf_isPlainAirportCode(aircraft.destination)) {
        return std::nullopt;
    }
    const bool ifr = aircraft.category == kCategoryBuzjets || aircraft.category == kCategoryLarge ||
                     aircraft.category == kCategoryHeavy;
    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    text += "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\"\r\n";
    text += "<FlightPlan.FlightPlan>\r\n";
    text += fmt::format("<FPType>{}</FPType>\r\n", ifr ? "IFR" : "VFR");
    text += fmt::format("<DepartureID>{}</DepartureID>\r\n", aircraft.origin);
    text += fmt::format("<DestinationID>{}</DestinationID>\r\n", aircraft.destination);
    text += "</FlightPlan.FlightPlan>\r\n";
    text += "</SimBase.Document>\r\n";
    return text;
}

bool lf_writeFlightPlan(const std::filesystem::path& path, const FlightData& aircraft) {
    const auto text = lf_flightPlanText(aircraft);
    if (!text) {
        gf_log("no flight plan for route {}->{}", gf_safeText(aircraft.origin), gf_safeText(aircraft.destination));
        return false;
    }
    auto file = platform::openFile(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(text->data(), 1, text->size(), file.get()) == text->size();
    return std::fclose(file.release()) == 0 && written;
}

void gf_logNoMatchFound() {
    if (g_noMatchFound.empty() || !g_LOG.current.load() || !gf_logIsOpen()) return;
    gf_logString("\nNo match found for: ");
    for (const auto& key : g_noMatchFound) gf_logString(key);
    gf_logString("");
}

std::vector<std::string> lf_failedLiveryLines(const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    lines.reserve(texts.size());
    for (const auto& text : texts) lines.push_back("  " + text);
    return lines;
}

}  // namespace skt
