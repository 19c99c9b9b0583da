#include "liveries/fltsim_section.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "liveries/cfg_matchers.h"
#include "liveries/regcode_files.h"
#include "liveries/scan_report_lists.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace skt {

namespace {

constexpr int kLargeCategory = 2;
constexpr int kHeavyCategory = 3;

bool lf_isLargeOrHeavy(std::string_view model) {
    const int category = gf_modelCategory(model);
    return category == kLargeCategory || category == kHeavyCategory;
}

void lf_reportSection(std::string line) { lf_addScanReportLine(g_incompleteSections, std::move(line)); }

bool lf_isDontUseTitle(std::string_view title) {
    return std::find(g_dontUseTitles.begin(), g_dontUseTitles.end(), title) != g_dontUseTitles.end();
}

// The working values of one section.
struct SectionValues {
    std::string title;
    std::string airline;
    std::string regcode;
    std::string parkingTypes;
};

enum class LineOutcome { next, skip };

// The registration of an atc_id value; regcode is left empty when the value
// names no single good code.
void lf_takeAtcId(SectionValues& values, std::string value) {
    if (const auto semicolon = value.find(';'); semicolon != std::string::npos) value.erase(semicolon);
    values.regcode = value;
    const auto pieces = gf_splitByComma(value);
    if (pieces.empty()) {
        gf_log("invalid atc_id={} ==> in: {}", values.regcode, values.title);
        return;
    }
    for (const auto& piece : pieces) {
        if (piece.empty()) {
            gf_log("empty regcode in {} {}", values.title, values.regcode);
            values.regcode.clear();
            return;
        }
        if (piece.size() > 12) {
            gf_log("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?", piece, values.title);
            values.regcode.clear();
            return;
        }
        if (piece.find('*') != std::string::npos) {
            gf_logMarked(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", values.title, piece));
            values.regcode.clear();
            return;
        }
    }
    if (pieces.size() == 1) {
        values.regcode = pieces.front();
    } else {
        values.regcode.clear();
    }
}

LineOutcome lf_offerLine(SectionValues& values, std::string_view line, std::string_view folder,
                         std::string_view header, std::string_view pathText) {
    // Title.
    std::string text;
    if (lf_matchTitle(line, text)) {
        if (!values.title.empty()) {
            lf_reportSection(fmt::format("{} {} has more than one title key", folder, header));
            return LineOutcome::skip;
        }
        values.title = gf_trim(text);
        if (values.title.find("FenixA320") != std::string::npos || values.title.find("PMDG 737") != std::string::npos ||
            (g_SUPPRESS_STUB.current.load() && values.title.ends_with("-STUB"))) {
            return LineOutcome::skip;
        }
        return LineOutcome::next;
    }
    // Airline.
    if (!values.airline.empty()) {
        if (line.find("icao_airline") != std::string_view::npos) {
            lf_reportSection(fmt::format("{} {} has more than one ", folder, header) + "icao_airline" + " key");
            return LineOutcome::skip;
        }
    } else if (lf_matchIcaoAirline(line, text)) {
        gf_tidyCommaList(text);
        if (text.size() == 4 && (text[3] == 'X' || text[3] == 'C')) text.resize(3);
        if (!text.empty() && lf_isIcaoAirline(text)) {
            values.airline = std::move(text);
            return LineOutcome::next;
        }
        if (text == "RFO") return LineOutcome::skip;
        lf_reportInvalidAirline(text, pathText, header);
        values.airline.clear();
        return LineOutcome::next;
    }
    // Parking types.
    if (!values.parkingTypes.empty()) {
        if (lf_hasAtcParkingTypesKey(line)) {
            lf_reportSection(fmt::format("{} {} has more than one atc_parking_types key", folder, header));
            return LineOutcome::skip;
        }
    } else if (lf_matchAtcParkingTypes(line, text)) {
        gf_tidyCommaList(text);
        values.parkingTypes = lf_upperAscii(text);
        return LineOutcome::next;
    }
    // Registration.
    if (!values.regcode.empty()) {
        if (lf_hasAtcIdKey(line)) {
            lf_reportSection(fmt::format("{}, {}, has more than one atc_id key", folder, header));
            return LineOutcome::skip;
        }
    } else if (lf_matchAtcId(line, text)) {
        lf_takeAtcId(values, std::move(text));
    }
    return LineOutcome::next;
}

}  // namespace

namespace {

template <typename Line>
void lf_dropTrailingCommentLines(std::vector<Line>& section) {
    while (!section.empty() && (section.back().empty() || section.back().starts_with("//"))) section.pop_back();
}

}  // namespace

void lf_dropTrailingComments(std::vector<std::string>& section) { lf_dropTrailingCommentLines(section); }

void lf_dropTrailingComments(std::vector<std::string_view>& section) { lf_dropTrailingCommentLines(section); }

bool lf_isCargoParking(std::string_view parkingTypes) {
    return parkingTypes.find("CARGO") != std::string_view::npos && parkingTypes.find("GATE") == std::string_view::npos;
}

std::string lf_titleTakenReport(std::string_view folder, std::string_view header, std::string_view title) {
    return fmt::format("{} {} title \"{}\" already exists", folder, header, title);
}

std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string>& section) {
    lf_dropTrailingComments(section);
    std::vector<std::string_view> lines(section.begin(), section.end());
    return lf_procesFltSimSection(context, lines);
}

std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string_view>& section) {
    try {
        lf_dropTrailingComments(section);
        if (section.empty()) return std::nullopt;
        const std::string_view header = section.front();
        const std::string& folder = context.folder;
        SectionValues values;
        for (const auto& line : section) {
            if (lf_offerLine(values, line, folder, header, context.pathText) == LineOutcome::skip) return std::nullopt;
        }
        if (values.title.empty()) {
            lf_reportSection(fmt::format("{} {} misses title", folder, header));
            return std::nullopt;
        }
        if (lf_isDontUseTitle(values.title)) return std::nullopt;
        if (values.airline == g_genericAirline) values.regcode.clear();
        if (values.airline.empty() && values.regcode.empty()) {
            if (lf_isLargeOrHeavy(context.model)) {
                lf_reportSection(fmt::format("\"{}\" \"{}\" has no airline and no regcode info", folder, header));
                return std::nullopt;
            }
            values.airline = g_privateAirline;
            values.regcode = lf_privateRegcodeInTitle(values.title);
        } else if (values.airline.empty()) {
            // A record without an airline names no operator: such a regcode
            // counts as one the database does not know.
            values.airline = lf_airlineOfRegistration(values.regcode);
            if (values.airline.empty()) {
                if (lf_isLargeOrHeavy(context.model)) {
                    lf_reportSection(fmt::format(
                            "\"{}\" \"{}\" has no airline and its regcode is not in my dbase (very old liv?)", folder,
                            header));
                    return std::nullopt;
                }
                values.airline = g_privateAirline;
            }
        }
        const bool cargo = lf_isCargoParking(values.parkingTypes);
        auto livery = lf_makeLiveryData(context.priority, values.airline, context.model, cargo, values.title,
                                        values.regcode, context.fileTitles);
        if (!livery) {
            lf_reportSection(lf_titleTakenReport(folder, header, values.title));
            return std::nullopt;
        }
        return ScannedLivery{std::move(*livery), lf_titleTakenReport(folder, header, values.title)};
    } catch (const std::exception& e) {
        gf_log("exception in lf_procesFltSimSection: {}, file: {}", e.what(), context.pathText);
        throw;
    }
}

}  // namespace skt
