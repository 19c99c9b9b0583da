// Scanned airport records to pointer files, generated park-airport files and
// TBLO entries.
#include "airportdata/scanned_airport.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "airportdata/airport_sources.h"
#include "airportdata/airports_database.h"
#include "airportdata/publisher_detection.h"
#include "airportdata/scan_log.h"
#include "common/ascii_case.h"
#include "common/atomic_file.h"
#include "common/log.h"
#include "common/safe_path.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>

namespace skt {

// Turns what the scan finds in a scenery file into one of three results: a pointer file to an
// archived park-airport file, a park-airport file generated from the scenery's own stands, or a
// TBLO entry. A readable record enters at lf_processAirportRecord, which links first and then
// reads stands only where they can still matter. An unreadable one enters at
// lf_handleUnrecognisedAirport, which must first find a code. Both go through
// AirportFile::detectPublisherAndLink, which holds this mutex from the publisher search to the
// written pointer, while stand reading and generating run outside it.
std::mutex g_publisherMutex;

namespace {

// The pointer line written whole or not at all, so a reader never sees half
// a line and of two tasks the later stands; false (logged) when it could not
// be.
bool lf_writePointerFile(const std::filesystem::path& folder, std::string_view icao, const std::string& line) {
    std::error_code ignored;  // a folder that cannot be made fails the write, which is logged
    std::filesystem::create_directories(folder, ignored);
    const auto path = folder / gf_pathFromUtf8(lf_txtFileName(icao));
    if (gf_writeFileAtomically(path, line + "\r\n")) return true;
    lf_appendScanLog(fmt::format("{}pointer file {} could not be written, {} not linked", "===> ",
                                 gf_pathToUtf8(path), icao));
    return false;
}

// The file name's stem of a path text ('\' or '/').
std::string_view lf_stemOf(std::string_view path) {
    // With no separator the whole text is the name. Only the last dot cuts, and a leading dot does
    // not: "a/KSEA.v2.bgl" gives "KSEA.v2", ".bgl" stays ".bgl".
    const auto slash = path.find_last_of("\\/");
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    return name;
}

// A manifest text inside one line of a TBLO entry.
std::string lf_oneLine(std::string text) {
    // Each break becomes one blank, so the length stays the same and a CR LF pair leaves two
    // blanks. A break left in would split the entry's second line.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

std::filesystem::path lf_mySimaddonPath() { return std::filesystem::path("airports") / "my_simaddon"; }
std::filesystem::path lf_myThirdpartyPath() { return std::filesystem::path("airports") / "my_thirdparty"; }
std::filesystem::path lf_tbloPath() { return gf_pathFromUtf8(g_tbloName); }

BglLog lf_scanLogSinks() {
    return BglLog{[](const std::string& line) { lf_appendScanLog(line); },
                  [](const std::string& line) { gf_logString(line); }};
}

// Works byte by byte, so a UTF-8 character of two bytes gives two escapes: "A é/B" becomes
// "A%20%C3%A9%2FB". Because '/' is escaped too, a publisher's name cannot add a level to the
// archive path.
std::string lf_urlPathSegment(std::string_view text) {
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Bytes above 0x7F may be negative as char; unsigned, they format as exactly two hex
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || kAllowed.find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

void lf_processAirportRecord(std::uint64_t record, const BglImage& image, std::int32_t recordSize,
                             const std::string& icao, std::string_view bglPath) {
    // The code names files (pointer, generated file, TBLO): a decoded COM1 or
    // LPT1 would open a device on Windows.
    if (!lf_isUsableAirportCode(icao)) {
        lf_appendScanLog(fmt::format("{}airport code \"{}\" in {} is no usable file name, skipped", "===> ", icao,
                                     bglPath));
        return;
    }
    // Counts records with a usable code before anything is linked or written, so an airport found
    // in two files counts twice.
    ++g_scanAirportsFound;
    AirportFile file;
    file.icao = icao;
    int archived = 0;
    const bool linked = file.detectPublisherAndLink(archived, bglPath);
    // Under 2024 a link settles the airport and its stands are not read. Under 2020 the stands of
    // a linked airport are read as well, to compare their number with the archive's.
    if (!g_MSFS_2020.current && linked) return;
    lf_readScannedStands(image, record, recordSize, file);
    const auto n = static_cast<int>(file.stands.size());
    // With 40 archived positions, 45 scenery stands give a generated file beside the pointer,
    // while 40 or fewer leave the pointer alone. A linked "simaddon" airport never gets a
    // generated file. Without a link, archived is 0, so for other publishers a single stand
    // already counts as more.
    const bool more = n > archived && file.publisher != "simaddon";
    if (more) lf_appendScanLog(fmt::format("{}{} has {} parkpos while archived one has {}", "===> ", icao, n, archived));
    if (!linked || more) file.generateAirportFile();
}

void lf_readScannedStands(const BglImage& image, std::uint64_t record, std::int32_t recordSize, AirportFile& file) {
    // An airport missing from the name table is no error: it goes on with an empty name.
    const auto name = g_airportNames.find(file.icao);
    file.airportName = name == g_airportNames.end() ? std::string() : name->second;
    BglAirportStands read;
    lf_readAirportStands(image, record, recordSize, file.airportName, file.bglPath, read, lf_scanLogSinks());
    file.altitudeFt = read.altitudeFt;
    file.stands.reserve(file.stands.size() + read.stands.size());
    for (auto& stand : read.stands) {
        // The last three arguments are handed over inverted: a cargo, ramp or helipad stand passes
        // false in its place.
        auto& added = file.stands.emplace_back(std::move(stand.id), std::vector<StandOption>{},
                                               StandPlace{stand.latitude, stand.longitude, stand.heading},
                                               stand.radiusMetres, !stand.cargo, !stand.ramp, !stand.helipad);
        added.duplicateId = stand.duplicateId;
    }
    // Must come after the loop, since the renaming ranks all stands sharing an id by radius and
    // needs the complete list with its duplicateId marks.
    if (read.idsRepeated) lf_resolveDuplicateStandIds(file);
}

// Fills the file's path and publisher fields even when no link results; generateAirportFile and
// the TBLO text use them afterwards. archivedCount leaves as 0 unless a third-party airport was
// matched and linked.
bool AirportFile::detectPublisherAndLink(int& archivedCount, std::string_view path) {
    std::lock_guard lock(g_publisherMutex);
    archivedCount = 0;
    bglPath = std::string(path);
    auto info = lf_findPublisher(bglPath);
    publisher = std::move(info.publisher);
    manufacturer = std::move(info.manufacturer);
    creator = std::move(info.creator);
    title = std::move(info.title);
    bool linked = false;
    // A "simaddon" is looked up in its own airport set, a listed publisher in the third-party
    // lists. For "unknown" no link is tried, which leaves the airport to generation or TBLO.
    if (publisher == "simaddon") {
        linked = lf_linkSimaddon(icao);
    } else if (publisher != "unknown") {
        linked = lf_linkThirdparty(publisher, icao, archivedCount);
    }
    // Only ever raised here: a failed link must not erase the success of another task.
    if (linked) g_airportScanSucceeded = true;
    return linked;
}

std::optional<std::string> lf_simaddonArchivePath(std::string_view icao) {
    if (g_simaddon20Airports.find(icao) != g_simaddon20Airports.end()) {
        return "archive/simaddon/" + lf_xmlFileName(icao);
    }
    lf_appendScanLog(fmt::format("{} does not exist as simaddon", icao));
    return std::nullopt;
}

bool lf_linkSimaddon(std::string_view icao) {
    // The archive path is checked first, so an airport outside the set leaves no pointer file
    // behind.
    const auto path = lf_simaddonArchivePath(icao);
    if (!path || !lf_writePointerFile(lf_mySimaddonPath(), icao, *path)) return false;
    lf_appendScanLog(fmt::format("{} airport {} linked to {}", "simaddon", icao, *path));
    return true;
}

std::optional<std::string> lf_thirdpartyArchivePath(std::string_view publisher, std::string_view icao,
                                                    int& archivedCount) {
    // The name is percent-encoded only inside the path; the comparison with the list below uses it
    // as it came.
    const auto path = "archive/thirdparty/" + lf_urlPathSegment(publisher) + "/" + lf_xmlFileName(icao);
    const auto& list = g_MSFS_2020.current ? g_thirdparties20 : g_thirdparties24;
    for (const auto& entry : list) {
        // An entry of the right publisher that lacks the airport does not end the search: a later
        // entry of the same name is still tried.
        if (entry.publisher != publisher) continue;
        // archivedCount is handed to the matcher, the only place in this function through which
        // the caller's count can change.
        const auto match = gf_numberAfterPrefix(publisher, icao, archivedCount);
        if (std::find_if(entry.airports.begin(), entry.airports.end(), match) != entry.airports.end()) return path;
    }
    lf_appendScanLog(fmt::format("thirdparty {} {} does not exist", publisher, icao));
    return std::nullopt;
}

bool lf_linkThirdparty(std::string_view publisher, std::string_view icao, int& archivedCount) {
    const auto path = lf_thirdpartyArchivePath(publisher, icao, archivedCount);
    if (!path) return false;
    // The publisher becomes the learned file's folder later: a name that
    // cannot be one folder is not linked.
    if (!gf_safePathComponent(publisher)) {
        lf_appendScanLog(fmt::format("{}publisher \"{}\" cannot name a folder, {} not linked", "===> ", publisher, icao));
        archivedCount = 0;
        return false;
    }
    if (!lf_writePointerFile(lf_myThirdpartyPath(), icao, *path)) {
        // The airport was matched, so a count may already be set. Back at 0, it keeps the caller
        // from comparing the stands with an archive that was not linked.
        archivedCount = 0;
        return false;
    }
    lf_appendScanLog(fmt::format("thirdparty airport {} linked to {}", icao, *path));
    return true;
}

void AirportFile::generateAirportFile() {
    // An airport without stands gives neither a file nor a log line, even when it was not linked.
    if (stands.empty()) return;
    // For a known publisher the path is cut to start at the first "Community":
    // "D:/sim/Community/pkg/a.bgl" becomes "Community/pkg/a.bgl". An unknown publisher keeps the
    // full path. The member itself changes, so the saved file sees the cut path.
    if (publisher != "unknown") {
        const auto community = bglPath.find("Community");
        if (community != std::string::npos) bglPath = bglPath.substr(community);
    }
    // Files of an "unknown" publisher go to the third-party folder too, where the TBLO pass later
    // looks for them.
    const auto folder = publisher == "simaddon" ? lf_mySimaddonPath() : lf_myThirdpartyPath();
    const auto n = stands.size();
    const auto h = std::count_if(stands.begin(), stands.end(), [](const ParkPosition& s) { return s.helipad; });
    auto line = fmt::format("Generated {}: {} position{}", lf_xmlFileName(icao), n, n >= 2 ? "s" : "");
    if (h >= 1) line += fmt::format(", of which {} helipad{}", h, gf_plural(h));
    lf_appendScanLog(std::move(line));
    // Ids compare as text, so "g10" comes before "g2"; stands with equal ids keep their reading
    // order.
    std::stable_sort(stands.begin(), stands.end(),
                     [](const ParkPosition& a, const ParkPosition& b) { return a.id < b.id; });
    std::error_code ignored;  // a folder that cannot be made fails the save, which is logged
    std::filesystem::create_directories(folder, ignored);
    const auto path = folder / gf_pathFromUtf8(lf_xmlFileName(icao));
    // Whole or nothing: when two files give the same airport, the later save stands.
    if (gf_saveAirportFile(*this, path, kGeneratedFile)) {
        g_airportScanSucceeded = true;
    } else {
        lf_appendScanLog(fmt::format("{}Generating {} did not succeed", "===> ", gf_pathToUtf8(path)));
    }
}

// Handles one group of ids per round until no stand is marked. Radii of 20, 36 and 28 m under g12,
// g12a and g12b end as g12b, g12 and g12a: the stands keep their places in the list and only the
// ids move.
void lf_resolveDuplicateStandIds(AirportFile& file) {
    auto& stands = file.stands;
    while (true) {
        const auto first =
            std::find_if(stands.begin(), stands.end(), [](const ParkPosition& s) { return s.duplicateId; });
        if (first == stands.end()) return;
        // Drops the last character, so a marked "g12a" gives the base "g12". It has to be a copy,
        // because the loop below overwrites the id it comes from.
        const std::string base = first->id.substr(0, first->id.empty() ? 0 : first->id.size() - 1);
        struct Note {
            std::size_t stand;
            double radiusMetres;
        };
        std::vector<Note> notes;
        for (std::size_t i = 0; i < stands.size(); ++i) {
            const auto& id = stands[i].id;
            // The group is the base itself and the base plus one letter from a to f. For "g12"
            // that takes in "g12c" but neither "g120" nor "g12ab".
            const bool member = id == base || (id.size() == base.size() + 1 && id.starts_with(base) &&
                                               id.back() >= 'a' && id.back() <= 'f');
            if (!member) continue;
            // Clearing the mark on the whole group is what brings the outer loop to its end; it
            // relies on the marked stand being a member of its own group.
            stands[i].duplicateId = false;
            // A placeholder only: the last loop gives each noted stand its final id.
            stands[i].id = fmt::format("tendo{}", notes.size() + 1);
            notes.push_back({i, stands[i].radiusNm * kNmToMetres});
        }
        // Stands of equal radius keep their order in the list, so the same scenery gives the same
        // ids each time.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note& a, const Note& b) { return a.radiusMetres > b.radiusMetres; });
        for (std::size_t k = 0; k < notes.size(); ++k) {
            // The largest stand takes the bare base, k = 1 gives 'a', k = 2 gives 'b'.
            stands[notes[k].stand].id = k == 0 ? base : base + static_cast<char>('a' + (k - 1));
        }
    }
}

// Tries three sources for the code, stopping at the first that gives one: the file's stem, the
// start of the manifest's title, a tag in the path. Without a manifest the search ends after the
// stem, and the path is not tried.
void lf_handleUnrecognisedAirport(std::string_view bglPath) {
    lf_appendScanLog(fmt::format("\n==> Not recognised airport {}", bglPath));
    std::string code = gf_asciiUpper(lf_stemOf(bglPath));
    // Four characters alone are not enough, as any short file name would pass; the code must also
    // be a known airport.
    if (code.size() == 4 && gf_findAirport(code)) {
        lf_appendScanLog(fmt::format("Not recognised airport has ICAO code \"{}\" as BGL stem", code));
    } else {
        code.clear();
        const auto manifest = lf_searchManifest(bglPath);
        if (!manifest) return;
        // The title must begin with the code, in the same case; the first airport in table order
        // wins.
        for (const auto& airport : g_airports) {
            if (manifest->title.starts_with(airport.code)) {
                code = airport.code;
                lf_appendScanLog(fmt::format("Not recognised airport has ICAO \"{}\" in title \"{}\" of manifest", code,
                                             manifest->title));
                break;
            }
        }
        if (code.empty()) {
            for (const auto& airport : g_airports) {
                if (lf_pathHasIcaoTag(bglPath, airport)) {
                    code = airport.code;
                    lf_appendScanLog(fmt::format("Not recognised airport has ICAO \"{}\" in BGL path \"{}\"", code,
                                                 bglPath));
                    break;
                }
            }
        }
        if (code.empty()) {
            lf_appendScanLog(fmt::format("==================> Not recognised airport lost ... \"{}\"", bglPath));
            return;
        }
    }
    AirportFile file;
    file.icao = code;
    int archived = 0;
    const bool linked = file.detectPublisherAndLink(archived, bglPath);
    // A sim add-on gets no TBLO entry even when it could not be linked.
    if (linked || file.publisher == "simaddon") return;
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(lf_tbloPath(), ignored);
    const auto name = lf_xmlFileName(code);
    // Two lines: the scenery's path, then code, publisher and manifest texts, flattened so that
    // they stay on one line.
    const auto text = std::string(bglPath) + "\n" +
                      lf_oneLine(fmt::format("{} by {}, title: {} crea: {} manu: {}", code, file.publisher,
                                             file.title, file.creator, file.manufacturer));
    if (!gf_writeTextFile(text, lf_tbloPath() / gf_pathFromUtf8(name), true)) {
        lf_appendScanLog(fmt::format("{}TBLO entry {} could not be written", "===> ", name));
        return;
    }
    lf_appendScanLog(fmt::format("==> TBLO entry {} created ", name));
    // Counted only once the entry is written; the TBLO pass adds its copies to the same counter.
    ++g_tbloAirportCount;
}

}  // namespace skt
