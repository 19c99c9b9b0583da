// The learned airport file save.
#include "parking/learned_save.h"

#include "airportdata/airport_sources.h"
#include "airportdata/park_airport_reader.h"
#include "airportdata/park_airport_state.h"
#include "common/clock.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/time.h"
#include "parking/parking_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace skt {

namespace {

namespace fs = std::filesystem;

// Creates the missing folders of the learned file's path one level at a
// time (the publisher's folder on its first save), so that a failure names
// "create_directory".
void lf_createLearnedFolder(const fs::path& file) {
    fs::path folder;
    for (const auto& part : file.parent_path()) {
        folder /= part;
        std::error_code ec;
        if (fs::is_directory(folder, ec)) continue;
        if (!fs::create_directory(folder, ec) && !fs::is_directory(folder)) {
            if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
            throw fs::filesystem_error("create_directory", folder, ec);
        }
    }
}

// hh:mm:ss of now, as the classic UTC text has it after its first 11 characters.
std::string lf_timeOfDay() { return gf_utcTimeText(gf_pcClockSeconds()).substr(11, 8); }

}  // namespace

AirportFile lf_learnedAirportFile() {
    AirportFile file;
    file.icao = g_parkAirportIcao.get();
    file.airportName = g_parkAirportRecord.airportName;
    file.publisher = g_parkAirportRecord.publisher;
    file.altitudeFt = g_parkAirportRecord.altitude;
    file.trafficWeek = 0;
    const bool handmade = g_handmadeAirportFile.load();
    if (handmade) {
        const QualityResult quality = lf_QualityFactor();
        file.qfReal = gf_realQuality(quality);
        file.qfSoft = gf_softQuality(quality);
        file.stands = g_stands;
        return file;
    }
    for (auto& stand : g_stands) {
        std::erase_if(stand.options, [](const StandOption& o) { return o.archived == 1; });
        if (!stand.options.empty() || stand.manual || stand.radiusChanged || stand.cargoChanged) {
            file.stands.push_back(stand);
        }
    }
    return file;
}

void lf_saveLearnedAirportFile() {
    const std::string time = lf_timeOfDay();
    const bool handmade = g_handmadeAirportFile.load();
    std::string pathText = g_parkAirportRecord.learnedPath;
    bool saved = false;
    if (pathText.empty()) {
        // The load found no usable folder name for the publisher, so nothing
        // can be written where it would be read again.
        pathText = fmt::format("{}\\thirdparty\\{}\\{}.xml", kLearnedFolder, g_parkAirportRecord.publisher,
                               g_parkAirportIcao.get());
        gf_logMarkedF("publisher \"{}\" is no usable folder name, the learned file is not saved",
                      g_parkAirportRecord.publisher);
    } else if (g_parkAirportRecord.learnedNotMerged) {
        // What it holds never reached the stands; written over, it would
        // keep only this visit's learning.
        gf_logMarkedF("\"{}\" was not merged when the airport was loaded, it is not replaced", pathText);
    } else {
        const fs::path path = lf_filePath(pathText);
        lf_createLearnedFolder(path);
        saved = gf_saveAirportFile(lf_learnedAirportFile(), path, kLearnedFile);
    }
    const int updates = g_learnedUpdates.load();
    if (saved) {
        gf_showMessage(fmt::format("{}{} \"{}\" saved with {} update{} {}", time, handmade ? " handmade" : "", pathText,
                                   updates, updates == 1 || updates < 0 ? "" : "s",
                                   g_parkingParamsChanged.load() ? "and one or more parameter changes" : ""),
                       true);
    } else {
        gf_showMessage(fmt::format("{} saving \"{}\" did not succeed", time, pathText), true);
    }
    g_learnedUpdates.store(0);
    g_parkingParamsChanged.store(false);
}

}  // namespace skt
