// gf_readApf and what it derives from the stands: numbers, overlapping
// stands and the quality factors.
#include "airportdata/park_airport_reader.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_links.h"
#include "airportdata/airport_sources.h"
#include "airportdata/airports_database.h"
#include "airportdata/learned_merge.h"
#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/text_files.h"
#include "platform/controls.h"
#include "settings/meta_section.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>

namespace skt {

// ICAO code of the park airport. It must be set before gf_readApf is called, which otherwise
// returns an error text without touching a file.
GuardedText g_parkAirportIcao;
ParkAirportPosition g_parkAirportPosition;
// Becomes true near the end of lf_takeFileIntoUse, after the stands, their numbers and the
// publisher are in place. A file that fails to load, or lacks an altitude, never gets that far.
std::atomic<bool> g_airportFileLoaded{false};
std::atomic<bool> g_parkingParamsChanged{false};

namespace {

// The file's own parameters: traffic week, publisher, altitude (which it
// must hold) and the airport's name.
void lf_readFileParameters(const pugi::xml_document& document, ParkAirportRecord& parkAirport) {
    // Runs before the stands are read, because lf_readStands needs the publisher to work out the
    // learned file's path. A missing traffic week counts as 0 and a missing publisher as empty
    // text. Only a missing altitude is fatal, and it throws while g_stands is still untouched.
    g_parkFileTrafficWeek.store(lf_readIntParameter(document, "RT_traffic_week").value_or(0));
    parkAirport.publisher = lf_readStringParameter(document, "publisher").value_or("");
    const auto altitude = lf_readIntParameter(document, "altitude");
    if (!altitude) throw UserErrorException(65, "Parameter altitude not found");
    parkAirport.altitude = *altitude;
    // The elevation is kept twice: as whole feet in the record and as a double in the global
    // position.
    g_parkAirportPosition.elevationFt = static_cast<double>(*altitude);
    parkAirport.airportName = lf_readStringParameter(document, "airport_name").value_or("");
}

// What lf_readStands hands on to lf_takeFileIntoUse. The count is copied while the stands' lock is
// held, so logging needs neither the lock nor g_stands.
struct StandsRead {
    bool handmade = false;
    std::string learnedPath;
    std::size_t standCount = 0;
};

// Without a learned file the parking percentage is the default; with one,
// the learned stand use is merged into the stands and the quality follows it.
void lf_mergeLearnedFile(ParkAirportRecord& parkAirport, QualityResult& quality, StandsRead& read) {
    // The empty path is tested first, so lf_filePath only sees a real name. The path is empty when
    // the publisher gives no usable folder name.
    if (read.learnedPath.empty() || !std::filesystem::exists(lf_filePath(read.learnedPath))) {
        g_parking_percentage.current.store(30);
        platform::enableControl(g_parking_percentage.hwnd, false);
        gf_showIntParameter(g_parking_percentage);
        gf_logIndentedF("{:24}: {}%", g_parking_percentage.name, g_parking_percentage.current.load());
    } else {
        // lf_readLearned also returns true when nothing could be loaded, so learnedNotMerged is
        // set only for a file that loaded but was refused or failed part-way. That flag is what
        // keeps a later save from overwriting it.
        parkAirport.learnedNotMerged = !lf_readLearned(read.learnedPath, parkAirport, g_stands, read.handmade);
        // Replaces the Qf_real and Qf_soft values of the airport file with factors computed from
        // g_stands as the merge left them.
        quality = lf_QualityFactor(g_stands);
        if (read.handmade) gf_logString("A handmade airport file overruled the archived file!");
    }
}

// The stands of the file with the learned merge, numbered and linked where
// they overlap. Holds the stands' lock while it changes them.
StandsRead lf_readStands(const pugi::xml_document& document, const std::string& source,
                         ParkAirportRecord& parkAirport, QualityResult& quality) {
    StandsRead read;
    // Held to the end of the function, so no other holder of the lock sees stands that are merged
    // but not yet numbered or linked.
    std::lock_guard lock(g_standsMutex);
    lf_readParkPositions(document, g_stands);
    // -1 stands for an unknown factor. When both are missing, lf_formatQualityFactor shows two
    // blanks.
    quality = gf_makeQuality(lf_readIntParameter(document, "Qf_real").value_or(-1),
                             lf_readIntParameter(document, "Qf_soft").value_or(-1));
    // Built from the original source, not from the local download copy, and remembered in the
    // record so that the learned save writes to the place the next load reads.
    read.learnedPath = lf_learnedFilePath(source, parkAirport.publisher);
    parkAirport.learnedPath = read.learnedPath;
    // Cleared here because the branch without a learned file does not set it, and the record could
    // still carry the value of an earlier load.
    parkAirport.learnedNotMerged = false;
    lf_mergeLearnedFile(parkAirport, quality, read);
    g_handmadeAirportFile.store(read.handmade);
    read.standCount = g_stands.size();
    g_standCount.store(static_cast<int>(read.standCount));
    gf_invalidateBand(Band::parking);
    int number = 0;
    // Numbers run from 1 in list order. They are given after the merge, since a hand-made file may
    // have replaced every stand, and before linking, since neighbours are stored as these numbers.
    for (auto& stand : g_stands) stand.number = ++number;
    lf_linkOverlappingStands(g_stands);
    return read;
}

// The file is the park airport's now: logged, shown and taken into use.
void lf_takeFileIntoUse(const std::string& source, const ParkAirportRecord& parkAirport, QualityResult quality,
                        const StandsRead& read) {
    // Names the learned file as the source when a hand-made file replaced the stands, otherwise
    // the source that was asked for.
    gf_log("Airport file read from \"{}\" for {}", read.handmade ? read.learnedPath : source, parkAirport.airportName);
    g_parkFileSource.set(parkAirport.publisher);
    g_parkFileHandmade.store(read.handmade);
    gf_invalidateBand(Band::parking);
    const auto qualityText = lf_formatQualityFactor(quality);
    gf_logIndentedF("{:24}: {}", "publisher", parkAirport.publisher);
    gf_logIndentedF("{:24}: {} ft", "altitude", parkAirport.altitude);
    gf_logIndentedF("{:24}: {}", "num_parkpos", read.standCount);
    gf_logIndentedF("{:24}: {}", "quality factor", qualityText);
    gf_logIndentedF("{:24}: {}", "RT traffic week", g_parkFileTrafficWeek.load());
    g_qualityFactorText.set(qualityText);
    gf_invalidateBand(Band::parking);
    g_airportFileLoaded.store(true);
    platform::enableControl(g_Flush_static.hwnd, true);
    // Clears the mark for changed parking settings, so that it counts changes from this load on.
    g_parkingParamsChanged.store(false);
    g_trafficReader.setParkElevation(parkAirport.altitude);
    gf_invalidateBand(Band::parking);
}

// The steps that need the document loaded and accepted.
std::string lf_readAcceptedFile(const pugi::xml_document& document, const std::string& source,
                                ParkAirportRecord& parkAirport, QualityResult& quality) {
    // The order matters: parameters first for the publisher, then the stands, then the publishing
    // of both. A file without stands is still taken into use, and only the returned text reports
    // it.
    lf_readFileParameters(document, parkAirport);
    const StandsRead read = lf_readStands(document, source, parkAirport, quality);
    lf_takeFileIntoUse(source, parkAirport, quality, read);
    return read.standCount > 0 ? std::string() : std::string("no stands found");
}

}  // namespace

std::string gf_readApf(const std::string& source, ParkAirportRecord& parkAirport, QualityResult& quality) {
    // Ordinary failures come back as text, and an empty string means success. The steps run from
    // fetching through loading and the meta check to lf_readAcceptedFile, so a refused document
    // changes neither g_stands nor the record.
    if (g_parkAirportIcao.get().empty()) return "gf_readApf, no park airport set";
    try {
        std::string local = source;
        // A source beginning with "airports" is a local path and is read in place. Anything else
        // is downloaded to kParkAirportCopy first, while messages and the learned path keep using
        // the original source.
        if (!source.starts_with("airports")) {
            local = std::string(kParkAirportCopy);
            if (auto error = lf_downloadAirportFile(source, lf_filePath(local)); !error.empty()) return error;
        }
        // Reset before loading, so a load that fails does not leave the hand-made mark of the
        // previous airport.
        g_handmadeAirportFile.store(false);
        pugi::xml_document document;
        std::string reason;
        if (!gf_loadXmlFile(lf_filePath(local), document, &reason)) {
            return fmt::format("{} could not be loaded: {}", source, reason);
        }
        if (!gf_checkMetaSection(document)) return fmt::format("{} but refused to load, copyright problem", source);
        return lf_readAcceptedFile(document, source, parkAirport, quality);
    } catch (const UserErrorException&) {
        // Caught ahead of the general handler so that the numbered user errors reach the caller as
        // exceptions instead of being turned into text.
        throw;
    } catch (const std::exception& e) {
        return fmt::format("exception in readApf: {}", e.what());
    }
}

QualityResult lf_QualityFactor() { return lf_QualityFactor(g_stands); }

// Scores each stand separately for real (kind 1) and soft (kind 0) options and takes the weighted
// mean of each. A stand without options of a kind adds its weight but no score, so it pulls that
// factor down.
QualityResult lf_QualityFactor(const std::vector<ParkPosition>& stands) {
    try {
        const bool anyOption = std::any_of(stands.begin(), stands.end(), [](const auto& s) { return !s.options.empty(); });
        // All bits set reads back as -1 for both factors, which means unknown. An empty stand list
        // ends here too.
        if (!anyOption) return ~QualityResult{0};
        double weights = 0.0, real = 0.0, soft = 0.0;
        for (const auto& stand : stands) {
            const double w = stand.radiusNm <= 7.0 ? 0.30000001192092896 : stand.radiusNm <= 10.0 ? 1.5 : 1.0;
            weights += w;
            for (const int kind : {1, 0}) {
                int n = 0, halfHours = 0;
                unsigned days = 0;
                for (const auto& option : stand.options) {
                    // Options with id 0 are not counted.
                    if (option.id == 0 || option.kind != kind) continue;
                    ++n;
                    // Days 1 to 7 each set one bit, so several options on the same day count as
                    // one day.
                    if (option.day >= 1 && option.day <= 7) days |= 1U << option.day;
                    // Only the low 48 bits count, one for each half hour of a day.
                    halfHours += std::popcount(option.halfHours & ((std::uint64_t{1} << 48) - 1));
                }
                if (n == 0) continue;
                // One option on one day with 4 half hours gives 10000 + 20 + 100 + 8 = 10128. The
                // caps limit a score to 10000 + 4000 + 700 + 1200 = 15900.
                const double score = 10000.0 + std::min(20 * n, 4000) + 100.0 * std::popcount(days) +
                                     2.0 * std::min(halfHours, 600);
                (kind == 1 ? real : soft) += score * w;
            }
        }
        if (!(weights > 0.0)) return 0;
        const auto factor = [weights](double sum) {
            // Scales the mean score to 0..100. If every stand scores 10128 the factor is 63.3,
            // rounded to 63; if only half of equally weighted stands do, it is 32. The highest
            // score, 15900, gives 99.
            return static_cast<int>(std::clamp(std::round(sum / weights * 0.00625), 0.0, 100.0));
        };
        return gf_makeQuality(factor(real), factor(soft));
    } catch (const std::exception& e) {
        gf_log("exception in lf_QualityFactor {}", e.what());
        return 0;
    }
}

void lf_linkOverlappingStands() { lf_linkOverlappingStands(g_stands); }

// Only appends to the neighbour lists, so they must be empty on entry, and the stands must already
// have distinct numbers. A second call on the same stands would add every link again.
void lf_linkOverlappingStands(std::vector<ParkPosition>& stands) {
    // Two stands farther apart in latitude than 60 nm per degree cannot be
    // nearer than that on the sphere, so in latitude order the search for a
    // stand's partners ends once the gap alone rules out the largest radius.
    std::vector<std::size_t> order;
    order.reserve(stands.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < stands.size(); ++i) {
        const auto& s = stands[i];
        // Stands with a non-finite value are left out and get no neighbours. A NaN latitude would
        // break the ordering std::sort relies on, and an infinite radius would keep the sweep from
        // ever stopping early.
        if (std::isfinite(s.latitude) && std::isfinite(s.longitude) && std::isfinite(s.radiusNm)) {
            order.push_back(i);
            largest = std::max(largest, s.radiusNm);
        }
    }
    std::sort(order.begin(), order.end(),
              [&stands](std::size_t a, std::size_t b) { return stands[a].latitude < stands[b].latitude; });
    // Each stand as a point on the unit sphere, in the same order: the chord
    // between two is never longer than their arc, so a pair whose chord alone
    // is too long is passed over without the haversine, which decides the rest.
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    points.reserve(order.size());
    for (const std::size_t i : order) {
        const double f = stands[i].latitude * kDegToRad, l = stands[i].longitude * kDegToRad;
        points.push_back({std::cos(f) * std::cos(l), std::cos(f) * std::sin(l), std::sin(f)});
    }
    constexpr double kNmPerDegree = 60.0;
    for (std::size_t x = 0; x < order.size(); ++x) {
        auto& a = stands[order[x]];
        // Uses the largest radius of all stands because the partners ahead are not known yet. The
        // tiny surplus keeps rounding from cutting off a pair that just overlaps.
        const double reach = (a.radiusNm + largest) * (1.0 + 1e-9) + 1e-12;
        for (std::size_t y = x + 1; y < order.size(); ++y) {
            auto& b = stands[order[y]];
            // With a radius of 0.03 and a largest radius of 0.05 the reach is 0.08 nm. A stand
            // 0.0013 degrees further north gives 1.1 x 0.0013 x 60 = 0.0858, so the search ends,
            // as all later stands lie at least as far north.
            if (1.1 * (b.latitude - a.latitude) * kNmPerDegree > reach) break;
            if (a.number == b.number) continue;
            const double dx = points[x].x - points[y].x, dy = points[x].y - points[y].y, dz = points[x].z - points[y].z;
            const double chordNm = std::sqrt(dx * dx + dy * dy + dz * dz) * kEarthRadiusNm;
            // Skips this pair only, since it compares the pair's own radii and the next stand may
            // have a larger one.
            if (chordNm * 1.1 > (a.radiusNm + b.radiusNm) * (1.0 + 1e-9) + 1e-12) continue;
            // Two radii of 0.03 nm overlap at a distance of 0.05, as 0.06 > 0.055, but not at
            // 0.055, as 0.06 < 0.0605. Both stands get the link, so the relation stays symmetric.
            if (a.radiusNm + b.radiusNm > 1.1 * gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude})) {
                a.neighbours.push_back(b.number);
                b.neighbours.push_back(a.number);
            }
        }
    }
    for (auto& stand : stands) {
        if (stand.neighbours.empty()) continue;
        // The sweep found the partners in latitude order, so the numbers still have to be sorted.
        std::sort(stand.neighbours.begin(), stand.neighbours.end());
        stand.neighbours.shrink_to_fit();
    }
}

std::string lf_formatQualityFactor(QualityResult quality) {
    const int real = gf_realQuality(quality), soft = gf_softQuality(quality);
    if (real < 0 && soft < 0) return "  ";
    // Factors 32 and 0 give "32/ 0", while a real factor of 63 gives "63" without the soft one. An
    // unknown real factor beside a soft 50 gives "-1/50".
    if (real < 45) return fmt::format("{:2}/{:2}", real, soft);
    return fmt::format("{:2}", real);
}

namespace {

struct StandSpot {
    std::string id;
    LatLon position;
};

// The stands of downloaded files, by airport code: the choice between two
// neighbouring airports runs every step on the ground, and a server file
// does not change during a run.
std::mutex g_downloadedStandsMutex;
// Guarded by g_downloadedStandsMutex. Only files that could be read are entered, so a failed
// download is tried again on the next call.
std::map<std::string, std::vector<StandSpot>, std::less<>> g_downloadedStands;

// The stands of the file, or none when it does not load or has no parkpositions.
std::optional<std::vector<StandSpot>> lf_readStandSpots(const std::filesystem::path& path) {
    pugi::xml_document document;
    if (!gf_loadXmlFile(path, document)) return std::nullopt;
    const auto parkpositions = document.child("parkpositions");
    if (!parkpositions) return std::nullopt;
    // A parkpositions element without stands gives an empty list, not none, so that result is kept
    // as well.
    std::vector<StandSpot> spots;
    for (const auto parkpos : parkpositions.children("parkpos")) {
        spots.push_back({gf_attributeAsString(parkpos, "id"),
                         {lf_doubleAttribute(parkpos, "latitude"), lf_doubleAttribute(parkpos, "longitude")}});
    }
    return spots;
}

}  // namespace

void lf_forgetDownloadedStands() {
    std::lock_guard lock(g_downloadedStandsMutex);
    g_downloadedStands.clear();
}

// 100 nm is both the answer for every failure and the search limit. standId is written only when a
// stand is nearer than that, and otherwise keeps the caller's value.
double gf_readDestApfForClosestStand(const Airport& airport, LatLon position, std::string& standId) {
    try {
        const auto source = gf_airportFileSource(airport.code);
        if (source.empty()) return 100.0;
        std::optional<std::vector<StandSpot>> spots;
        if (source.starts_with("airports")) {
            // Local files are read afresh on each call; only downloaded ones are kept.
            spots = lf_readStandSpots(lf_filePath(source));
        } else {
            {
                // Locked for the lookup alone, and the list is copied out, so the download and the
                // distance search run without holding the mutex.
                std::lock_guard lock(g_downloadedStandsMutex);
                if (const auto known = g_downloadedStands.find(airport.code); known != g_downloadedStands.end()) {
                    spots = known->second;
                }
            }
            if (!spots) {
                const auto local = lf_filePath(kClosestStandCopy);
                if (!lf_downloadAirportFile(source, local).empty()) return 100.0;
                spots = lf_readStandSpots(local);
                if (spots) {
                    std::lock_guard lock(g_downloadedStandsMutex);
                    // emplace leaves an existing entry alone, so if another thread stored the same
                    // airport meanwhile, its list stays.
                    g_downloadedStands.emplace(airport.code, *spots);
                }
            }
        }
        if (!spots) {
            gf_removeFileIfExists(lf_filePath(kClosestStandCopy));
            return 100.0;
        }
        double best = 100.0;
        for (const auto& spot : *spots) {
            const double d = gf_distanceNm(position, spot.position);
            // The strict comparison keeps the first of equally near stands, and a NaN distance
            // never wins.
            if (d < best) {
                best = d;
                standId = spot.id;
            }
        }
        return best;
    } catch (const std::exception& e) {
        gf_log("exception in gf_readDestApfForClosestStand: {}", e.what());
        return 100.0;
    }
}

}  // namespace skt
