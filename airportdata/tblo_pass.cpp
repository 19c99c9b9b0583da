// The TBLO pass of the add-on airports scan and its small file readers.
#include "airportdata/tblo_pass.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_links.h"
#include "airportdata/airport_sources.h"
#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "common/ascii_case.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/platform.h"

#include <pugixml.hpp>

#include <optional>

namespace skt {
namespace {

// The stock file of the probe goes to a scratch file of ours, never to a
// file named by the code in the program folder.
constexpr std::string_view kTbloProbeFile = "airports\\tblo_probe.tmp";

// False when the file cannot be opened and also when its content does not parse; callers cannot
// tell the two apart.
bool lf_load(const std::filesystem::path& path, pugi::xml_document& document) {
    auto file = platform::openFile(path, "rb");
    if (!file) return false;
    std::string bytes;
    char block[8192];
    while (true) {
        const auto got = std::fread(block, 1, sizeof block, file.get());
        bytes.append(block, got);
        // A short block marks the end: 20000 bytes arrive as 8192, 8192 and 3616. A file of
        // exactly 8192 bytes needs a second read, which returns 0.
        if (got < sizeof block) break;
    }
    return document.load_buffer(bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::string> lf_listThirdpartyAirportFiles() {
    std::vector<std::string> list;
    list.reserve(512);
    const auto folder = lf_myThirdpartyPath();
    // A folder that cannot be listed holds nothing to learn; an entry whose
    // status cannot be read is passed over.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code status;
        if (!it->is_regular_file(status)) continue;
        const auto stem = gf_pathToUtf8(it->path().stem());
        // The size is counted in UTF-8 bytes, so a stem with a non-ASCII letter is longer than it
        // looks. The stem is listed in its own case.
        if (gf_asciiUpper(gf_pathToUtf8(it->path().extension())) == ".XML" && stem.size() == 4) {
            list.push_back(stem);
        }
    }
    return list;
}

std::string lf_readPublisherParameter(const std::filesystem::path& path) {
    pugi::xml_document document;
    if (!lf_load(path, document)) return {};
    return lf_readStringParameter(document, "publisher").value_or(std::string());
}

std::string lf_unknownPublisherInfo(const std::filesystem::path& path) {
    pugi::xml_document document;
    if (!lf_load(path, document)) return fmt::format("\"{}\" not found", gf_pathToUtf8(path));
    // A missing parameter also differs from "unknown", so such a file may go to TBLO just like one
    // with a named publisher.
    if (lf_readStringParameter(document, "publisher") != std::optional<std::string>("unknown")) return {};
    const auto manufacturer = lf_readStringParameter(document, "manufacturer");
    const auto creator = lf_readStringParameter(document, "creator");
    // With an unknown publisher, one manifest name of at least 4 bytes is enough: "abcd" lets the
    // file go, while "abc" with no creator returns the reason text.
    if ((manufacturer && manufacturer->size() >= 4) || (creator && creator->size() >= 4)) return {};
    return fmt::format("{}={}, {}={}", "manufacturer", manufacturer.value_or(""), "creator", creator.value_or(""));
}

bool lf_suitableForOfflineLearning(std::string_view icao) {
    const auto address = lf_airportDownloadBase(true) + std::string(kStockArchive) + lf_xmlFileName(icao);
    const auto scratch = lf_filePath(kTbloProbeFile);
    pugi::xml_document document;
    // The parse runs only after a successful download, so a scratch file left from an earlier
    // airport is not mistaken for this one's.
    const bool read = lf_downloadToFile(address, scratch) && lf_load(scratch, document);
    // Removed on success and failure alike; the parsed document lives in memory and is still read
    // below.
    gf_removeFileIfExists(scratch);
    if (!read) {
        gf_logMarkedF("{} Not suitable for offline learning", icao);
        return false;
    }
    const auto real = lf_readIntParameter(document, "Qf_real");
    const auto soft = lf_readIntParameter(document, "Qf_soft");
    const auto week = lf_readIntParameter(document, "WEEK");
    // One factor of 0 or more is enough, but WEEK is required: 16 passes, while 15 or a missing
    // WEEK does not.
    return ((real && *real >= 0) || (soft && *soft >= 0)) && week && *week > 15;
}

void lf_clearTbloFolder() {
    const auto folder = lf_tbloPath();
    std::error_code ec;
    // A missing folder means there is nothing to clear and is not an error.
    if (!std::filesystem::is_directory(folder, ec)) return;
    // Every file that can go goes; the first failure is the caller's to log.
    std::optional<std::filesystem::filesystem_error> failure;
    for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code error;
        // Subfolders and their contents stay. A file that cannot be removed does not stop the
        // loop.
        if (it->is_regular_file(error)) std::filesystem::remove(it->path(), error);
        if (error && !failure) failure.emplace("remove", it->path(), error);
    }
    // A failure to list the folder is reported only when no single entry failed before it.
    if (ec && !failure) failure.emplace("directory_iterator", folder, ec);
    if (failure) throw *failure;
}

// Works from a list of names taken beforehand, since it deletes files from the very folder that
// was listed. An empty list ends it before the TBLO folder is made or anything is logged.
void lf_runTbloPass() {
    const auto list = lf_listThirdpartyAirportFiles();
    if (list.empty()) return;
    std::error_code ignored;  // a folder that cannot be made fails the copies, which are logged
    std::filesystem::create_directories(lf_tbloPath(), ignored);
    int copied = 0;
    for (const auto& icao : list) {
        const auto source = lf_myThirdpartyPath() / gf_pathFromUtf8(lf_xmlFileName(icao));
        // This one publisher's KMCI file is deleted instead of copied, and before the check below
        // spends a download on it.
        if (icao == "KMCI" && lf_readPublisherParameter(source) == "TropicalSim") {
            gf_removeFileIfExists(source);
            continue;
        }
        if (!lf_suitableForOfflineLearning(icao)) continue;
        if (!lf_unknownPublisherInfo(source).empty()) continue;
        const auto target = lf_tbloPath() / gf_pathFromUtf8(lf_xmlFileName(icao));
        if (platform::copyFileOver(source, target)) {
            gf_log("{} copied to {}", icao, gf_pathToUtf8(target));
            ++copied;
            // A pointer beside the generated file means the airport is also linked to an archive.
            // Once the copy is in TBLO, the generated file goes and the pointer remains. Without a
            // pointer the generated file stays, being the airport's only one here.
            if (std::filesystem::exists(lf_myThirdpartyPath() / gf_pathFromUtf8(lf_txtFileName(icao)), ignored)) {
                gf_removeFileIfExists(source);
            }
        } else {
            gf_logMarkedF("\"{}\" failed to copy \"{}\"", gf_pathToUtf8(source), gf_pathToUtf8(target));
        }
    }
    if (copied == 0) {
        gf_logString("All your third party airports are done, no off line learning needed.");
        return;
    }
    // Added rather than assigned, because the scan tasks have already counted the entries they
    // wrote for unrecognised airports.
    g_tbloAirportCount += copied;
    gf_logString("\n");
    // The folder's path is relative to the working folder; the user needs the full one to find it.
    gf_log("Please zip the folder {} and mail it to {}",
           gf_pathToUtf8(std::filesystem::absolute(lf_tbloPath(), ignored)), kSupportMailAddress);
}

}  // namespace skt
