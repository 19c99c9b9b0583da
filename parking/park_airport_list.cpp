// The park airport list and its file airports\my_park_airports.txt.
#include "parking/park_airport_list.h"

#include "airportdata/airport_sources.h"
#include "airportdata/airports_database.h"
#include "airportdata/park_airport_state.h"
#include "common/atomic_file.h"
#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "settings/settings.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace skt {

// Keeps the park airports in a list that is read from a text file and from folder names, and
// writes single entries back to that file. The order of the list carries meaning: the front entry
// is the one that is saved and whose position is given out, so the destination and the park
// airport are moved there after a re-read. One mutex covers the list and the file work. Helpers
// that expect it held do not lock again, and messages gathered during a read are shown after it is
// released.
std::list<MyParkAirport> g_myParkAirports;
// Not recursive: code that holds it must test for a code with lf_listedLocked, since
// lf_isParkAirportListed would lock it a second time.
std::mutex g_myParkAirportsMutex;

namespace {

namespace fs = std::filesystem;

inline constexpr std::string_view kMyParkAirportsPathText = "airports\\my_park_airports.txt";

// The save depends on the difference: a missing file is started with one line, while an unreadable
// one is left alone, because writing would replace all the user's lines with that single one.
enum class ListFile { read, missing, unreadable };

// The lines of the list file in any of its encodings, without showing
// anything (the caller holds the list's lock). A file that does not exist is
// told apart from one that cannot be read (error says why).
ListFile lf_readListFile(std::vector<std::string>& lines, std::string& error) {
    const fs::path& path = g_myParkAirportsPath;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Tested before ec, because a path that does not exist may set ec as well and would then count
    // as unreadable.
    if (status.type() == fs::file_type::not_found) return ListFile::missing;
    if (ec) {
        error = ec.message();
        return ListFile::unreadable;
    }
    if (!fs::is_regular_file(status)) {
        error = "not a file";
        return ListFile::unreadable;
    }
    const TextEncoding encoding = gf_detectEncoding(path);
    if (encoding == kCannotOpen) {
        error = "cannot be opened";
        return ListFile::unreadable;
    }
    if (encoding == kUtf16LittleEndian || encoding == kUtf16BigEndian) {
        Utf16Stream stream;
        if (!lf_openUtf16Stream(stream, path)) {
            error = "cannot be opened";
            return ListFile::unreadable;
        }
        try {
            lf_readUtf16Lines(stream, lines);
        } catch (const std::exception& e) {
            // Lines read before the failure may already be in the vector; both callers ignore them
            // when the result is unreadable.
            error = e.what();
            return ListFile::unreadable;
        }
        return ListFile::read;
    }
    InputTextFile file;
    if (!file.open(path)) {
        error = "cannot be opened";
        return ListFile::unreadable;
    }
    file.readLinesToVector(lines);
    // With the mark left on, the first line's code would not match its airport. The save puts no
    // mark back, so the file loses it at the next write.
    if (encoding == kUtf8WithMark && !lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) {
        lines.front().erase(0, 3);
    }
    return ListFile::read;
}

// The caller holds the list's mutex. The comparison is exact, upper and lower case differ.
bool lf_listedLocked(std::string_view code) {
    return std::any_of(g_myParkAirports.begin(), g_myParkAirports.end(),
                       [code](const MyParkAirport& e) { return e.icao == code; });
}

// A stand name goes into "ICAO,stand" only when it cannot break the line.
bool lf_isWritableStandName(std::string_view stand) {
    return std::none_of(stand.begin(), stand.end(), [](char c) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative and would pass
        // for control characters without the cast.
        const auto u = static_cast<unsigned char>(c);
        return c == ',' || u < 0x20 || u == 0x7F;
    });
}

std::string lf_listLine(const MyParkAirport& entry) {
    return entry.stand.empty() ? entry.icao : entry.icao + "," + entry.stand;
}

// The read takes the first line of a code and skips the later ones; the
// save sorts, which could put a later line first ("EDDF" before "EDDF,V155").
// So the later lines of a code go before the sort. Lines the read skips for
// their syntax take no code and stay as the user wrote them.
void lf_keepFirstLineOfEachCode(std::vector<std::string>& lines) {
    std::set<std::string> codes;
    std::erase_if(lines, [&codes](const std::string& line) {
        const auto pieces = gf_splitByComma(line);
        if (pieces.empty() || pieces.size() >= 3) return false;
        // The insert fails when the code was seen before, and that line goes. Of "EDDF,V155"
        // followed by "EDDF" the first stays, whatever the sort would make of them.
        return !codes.insert(pieces[0]).second;
    });
}

// gf_saveMyParkAirport with the lock held.
bool lf_saveFirstEntryLocked() {
    // Only the front entry is brought into the file; the other entries of the list are not
    // written, so airports added from folders stay out of it unless they are in front at a save.
    if (g_myParkAirports.empty()) return false;
    const MyParkAirport& entry = g_myParkAirports.front();
    if (!lf_isWritableStandName(entry.stand)) {
        gf_logMarkedF("stand \"{}\" of {} holds a comma or a control character, not written into {}", entry.stand,
                      entry.icao, kMyParkAirportsName);
        return false;
    }
    const std::string newLine = lf_listLine(entry);
    std::vector<std::string> lines;
    std::string error;
    switch (lf_readListFile(lines, error)) {
        case ListFile::missing:
            lines.assign(1, newLine);
            gf_log("{} created with {}", kMyParkAirportsName, newLine);
            break;
        case ListFile::unreadable:
            gf_logMarkedF("{} could not be read ({}), nothing written", kMyParkAirportsName, error);
            return false;
        case ListFile::read: {
            bool updated = false;
            for (auto& line : lines) {
                // The assignment is meant: it stores the result and ends the loop at the first
                // line of the code. That is the line the reading would take, and later ones are
                // removed below.
                if ((updated = lf_updateMyParkAirportStand(line, entry.icao, entry.stand))) break;
            }
            if (!updated) {
                lines.push_back(newLine);
                gf_log("{}:{} new entry", kMyParkAirportsName, newLine);
            }
            break;
        }
    }
    // Must come before the sort, while the lines still stand in the order of the file.
    lf_keepFirstLineOfEachCode(lines);
    std::sort(lines.begin(), lines.end());
    // Catches what the step above leaves in place, such as the same line of three pieces given
    // twice.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string bytes;
    for (const auto& line : lines) bytes.append(line).append("\r\n");
    if (!gf_writeFileAtomically(g_myParkAirportsPath, bytes)) {
        gf_logMarkedF("could not write {}, it keeps its old lines", kMyParkAirportsPathText);
        return false;
    }
    return true;
}

bool lf_readMyParkAirportsLocked(ParkAirportListReading& reading) {
    try {
        // The old entries go before the file is read, so after a failed read the list holds at
        // most what the folders add. A missing file is only logged and does not make the reading
        // fail.
        g_myParkAirports.clear();
        std::vector<std::string> lines;
        std::string error;
        switch (lf_readListFile(lines, error)) {
            case ListFile::missing: gf_log("{} not found", kMyParkAirportsPathText); break;
            case ListFile::unreadable:
                gf_logMarkedF("{} could not be read: {}", kMyParkAirportsPathText, error);
                reading.ok = false;
                break;
            case ListFile::read:
                for (const auto& line : lines) lf_parseMyParkAirportLine(line, reading);
                break;
        }
        // Counted before the folders are added, so the log line and the warning speak of the
        // file's entries alone.
        const std::size_t count = g_myParkAirports.size();
        if (count > 0) {
            gf_log("{} park airport{} read from \"{}\"", count, count > 1 ? "s" : "", kMyParkAirportsName);
        }
        if (count > kManyParkAirports) {
            reading.messages.push_back(fmt::format("Warning: There are a lot of airports ({}) in {}, that will cost "
                                                   "SKTD much cpu time, and may give stutters",
                                                   count, kMyParkAirportsName));
        }
        // Runs after the file's lines so that an entry with a stand is there first; a folder of
        // the same code is then skipped and cannot take its place without a stand.
        lf_addThirdPartyParkAirports();
        return reading.ok;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("lf_readMyParkAirports {}", e.what()));
        return false;
    }
}

// After a re-read the file's order holds: the destination, and then the park
// airport (the user is there), go first again, so that the airborne choice
// tests the destination and the user's stand saves reach the park airport.
void lf_restoreFrontEntriesLocked(const std::string& destination, const std::string& parkAirport) {
    // The later move ends up in front, hence the park airport comes second. With A, B, C in the
    // file, destination C and park airport B, the list becomes C, A, B and then B, C, A. An empty
    // or unlisted code changes nothing.
    for (const std::string* code : {&destination, &parkAirport}) {
        if (code->empty()) continue;
        const auto found = std::find_if(g_myParkAirports.begin(), g_myParkAirports.end(),
                                        [code](const MyParkAirport& e) { return e.icao == *code; });
        if (found != g_myParkAirports.end()) g_myParkAirports.splice(g_myParkAirports.begin(), g_myParkAirports, found);
    }
}

void lf_showMessages(const ParkAirportListReading& reading) {
    for (const auto& message : reading.messages) gf_showMessage(message, true);
}

}  // namespace

bool lf_readMyParkAirports() {
    ParkAirportListReading reading;
    bool ok = false;
    {
        // The inner block releases the mutex before the messages are shown.
        std::lock_guard lock(g_myParkAirportsMutex);
        ok = lf_readMyParkAirportsLocked(reading);
    }
    lf_showMessages(reading);
    return ok;
}

// Takes "EDDF" or "EDDF,V155" and appends an entry with the position from the airport database;
// the caller holds the mutex. An unknown airport makes the whole reading fail, though the
// remaining lines are still parsed. Wrong syntax and doubles are only logged.
void lf_parseMyParkAirportLine(const std::string& line, ParkAirportListReading& reading) {
    const auto pieces = gf_splitByComma(line);
    if (pieces.empty()) return;
    if (pieces.size() >= 3) {
        gf_logMarked(fmt::format("{}:{} wrong syntax, skipped", kMyParkAirportsName, line));
        return;
    }
    const auto airport = gf_findAirport(pieces[0]);
    if (!airport) {
        reading.messages.push_back(fmt::format("airport {} is unknown", pieces[0]));
        reading.ok = false;
        return;
    }
    if (lf_listedLocked(pieces[0])) {
        gf_logMarked(fmt::format("{}:{} double, skipped", kMyParkAirportsName, pieces[0]));
        return;
    }
    g_myParkAirports.push_back(
        MyParkAirport{pieces[0], pieces.size() == 2 ? pieces[1] : std::string(), airport->latitude, airport->longitude, 0.0});
}

// Each subfolder named after a known airport adds an entry without a stand; other names are passed
// over silently. The caller holds the mutex and catches what the file system calls here may throw.
void lf_addThirdPartyParkAirports() {
    const fs::path folder = lf_filePath(kMyThirdpartyFolder);
    if (!fs::is_directory(folder)) return;
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.is_directory()) names.push_back(gf_pathToUtf8(item.path().filename()));
    }
    // Directory iteration has no specified order; sorting gives the added airports the same order
    // at each read.
    std::sort(names.begin(), names.end());
    int added = 0;
    for (const auto& name : names) {
        if (lf_listedLocked(name)) continue;
        const auto airport = gf_findAirport(name);
        if (!airport) continue;
        g_myParkAirports.push_back(MyParkAirport{name, {}, airport->latitude, airport->longitude, 0.0});
        ++added;
    }
    if (added > 0) {
        gf_log("{} park airport{} added from my_thirdparty folder(-s) ", added, gf_plural(added));
    }
}

bool lf_isParkAirportListed(std::string_view code) {
    std::lock_guard lock(g_myParkAirportsMutex);
    return lf_listedLocked(code);
}

bool gf_saveMyParkAirport() {
    std::lock_guard lock(g_myParkAirportsMutex);
    return lf_saveFirstEntryLocked();
}

// Rewrites the line in place and returns true when it belongs to the code, even if the stand is
// the same: "EDDF,V155" with stand A12 becomes "EDDF,A12". Otherwise the line is left untouched.
bool lf_updateMyParkAirportStand(std::string& line, std::string_view code, std::string_view stand) {
    const auto pieces = gf_splitByComma(line);
    // A line of three pieces is skipped by the reading: the entry is another line.
    if (pieces.empty() || pieces.size() > 2 || pieces[0] != code) return false;
    line = fmt::format("{},{}", code, stand);
    gf_log("{}:{},{} updated stand", kMyParkAirportsName, pieces[0], stand);
    return true;
}

// Reads the list again and, with apply set, moves the stand reservation to the one now listed for
// the park airport. When the reading fails it returns false with message unchanged, but the list
// has been replaced by then.
bool gf_recheckParkAirports(bool apply, std::string& message) {
    const std::string destination = g_DESTINATION.value();
    const std::string parkAirport = g_parkAirportIcao.get();
    ParkAirportListReading reading;
    bool ok = false;
    std::optional<std::string> parkStand;  // the park airport's entry's stand, when it is listed
    {
        std::lock_guard lock(g_myParkAirportsMutex);
        ok = lf_readMyParkAirportsLocked(reading);
        lf_restoreFrontEntriesLocked(destination, parkAirport);
        // The restore has just put the park airport in front if it is listed, so looking at the
        // front entry is enough. The stand is copied because the list may change once the mutex is
        // released.
        if (!parkAirport.empty() && !g_myParkAirports.empty() && g_myParkAirports.front().icao == parkAirport) {
            parkStand = g_myParkAirports.front().stand;
        }
    }
    lf_showMessages(reading);
    if (!ok) return false;

    const std::string reserved = g_reservedStand.get();
    // The reservation changes only while the user data is valid, static parking is not busy and
    // g_userStandText is empty. A listed airport without a stand leaves the present reservation
    // alone.
    if (apply && g_userDataValid.load() && !g_staticParkingBusy.load() && parkStand && g_userStandText.empty() &&
        !parkStand->empty() && *parkStand != reserved) {
        message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", reserved, *parkStand);
        if (!reserved.empty()) {
            // The old stand is released first, otherwise two stands would carry the reserved flag.
            if (ParkPosition* old = lf_standByName(reserved)) old->reserved = false;
        }
        // Set before the static aircraft is removed, as that call is given no stand name.
        g_reservedStand.set(*parkStand);
        lf_removeStaticAtReservedStand();
        ParkPosition* now = lf_standByName(*parkStand);
        if (now != nullptr) now->reserved = true;
        // A name that matches no stand is still kept as the reserved stand, but marked as not
        // valid.
        g_reservedStandValid.store(now != nullptr);
        gf_invalidateBand(Band::parking);
    }
    if (message.empty()) message = "park airports and stands are okay";
    return true;
}

void gf_setDestinationParkAirport(std::string_view icao, double latitude, double longitude) {
    std::lock_guard lock(g_myParkAirportsMutex);
    const auto found = std::find_if(g_myParkAirports.begin(), g_myParkAirports.end(),
                                    [icao](const MyParkAirport& e) { return e.icao == icao; });
    // An airport already listed only moves to the front; its stand stays and the file is not
    // written.
    if (found != g_myParkAirports.end()) {
        g_myParkAirports.splice(g_myParkAirports.begin(), g_myParkAirports, found);
        return;
    }
    // Goes in at the front because the save below writes the front entry.
    g_myParkAirports.push_front(MyParkAirport{std::string(icao), {}, latitude, longitude, 0.0});
    lf_saveFirstEntryLocked();
}

void gf_saveParkAirportStand(const std::string& standName) {
    const std::string parkAirport = g_parkAirportIcao.get();
    std::lock_guard lock(g_myParkAirportsMutex);
    if (g_myParkAirports.empty() || parkAirport.empty()) return;
    MyParkAirport& first = g_myParkAirports.front();
    // Does nothing unless the park airport is in front, since the save would otherwise write
    // another airport's entry. An unchanged stand costs no file write.
    if (first.icao != parkAirport || first.stand == standName) return;
    // Changed before the save, which takes the stand from the list. If the save fails, the new
    // stand still holds in memory until the next read.
    first.stand = standName;
    lf_saveFirstEntryLocked();
}

std::optional<LatLon> gf_nearestParkAirportPosition() {
    std::lock_guard lock(g_myParkAirportsMutex);
    if (g_myParkAirports.empty()) return std::nullopt;
    // Takes the front entry without comparing distances, so the answer depends on the order the
    // list has at the call.
    return LatLon{g_myParkAirports.front().latitude, g_myParkAirports.front().longitude};
}

}  // namespace skt
