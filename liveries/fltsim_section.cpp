/*
 * Gathers title, airline, registration and parking types line by line, then judges them together.
 * Each line goes through lf_offerLine, which passes a matched value to the code for its key; a
 * skip outcome ends the section at once. A missing airline is settled only after the last line,
 * from the registration and the model's category, so the keys may stand in any order. That step
 * reads context.model, which must be set before a section is handed in. The working values last
 * for one call, while the context carries what the file's sections share.
 */
#include "liveries/fltsim_section.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "liveries/cfg_matchers.h"
#include "liveries/regcode_files.h"
#include "liveries/scan_report_lists.h"
#include "liveries/section_reading.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <exception>

namespace skt {

namespace {

constexpr int kLargeCategory = 2;
constexpr int kHeavyCategory = 3;

// Decides whether a section without an airline may still become a private livery: models of these
// two categories may not.
bool lf_isLargeOrHeavy(std::string_view model) {
    const int category = gf_modelCategory(model);
    return category == kLargeCategory || category == kHeavyCategory;
}

// The working values of one section.
struct SectionValues {
    // An empty string stands for "not given"; the tests after the last line look at nothing else.
    std::string title;
    std::string airline;
    std::string regcode;
    std::string parkingTypes;
};

// skip gives up the whole section; next also covers a rejected airline or registration, which
// costs only that value.
enum class LineOutcome { next, skip };

LineOutcome lf_takeTitle(SectionValues& values, std::string_view text) {
    values.title = gf_trim(text);
    // The first two names match anywhere in the title, case-sensitively; "-STUB" counts only at
    // its end and only while the setting is on.
    if (values.title.find("FenixA320") != std::string::npos || values.title.find("PMDG 737") != std::string::npos ||
        (g_SUPPRESS_STUB.current.load() && values.title.ends_with("-STUB"))) {
        return LineOutcome::skip;
    }
    return LineOutcome::next;
}

LineOutcome lf_takeAirline(SectionValues& values, std::string text, std::string_view pathText,
                           std::string_view header) {
    gf_tidyCommaList(text);
    // A four-character code loses a final X or C before the lookup: "DLHC" is looked up as "DLH",
    // while "DLHA" stays whole and is tested as it is.
    if (text.size() == 4 && (text[3] == 'X' || text[3] == 'C')) text.resize(3);
    if (!text.empty() && lf_isIcaoAirline(text)) {
        values.airline = std::move(text);
        return LineOutcome::next;
    }
    // Reached only when the lookup does not know the code; this one drops the section without an
    // invalid-airline report.
    if (text == "RFO") return LineOutcome::skip;
    lf_reportInvalidAirline(text, pathText, header);
    // The section goes on as if it named no airline, so lf_settleMissingAirline can still find one
    // from the registration.
    values.airline.clear();
    return LineOutcome::next;
}

// The registration of an atc_id value; regcode is left empty when the value
// names no single good code.
void lf_takeAtcId(SectionValues& values, std::string value) {
    // Everything from the first semicolon on is dropped: "D-ABCD;old" leaves "D-ABCD".
    if (const auto semicolon = value.find(';'); semicolon != std::string::npos) value.erase(semicolon);
    // The whole value is held here during the checks so that the messages can show it.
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
        // size() counts bytes, so a character outside ASCII uses up more than one of the twelve.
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
        // Several good codes name no single aircraft: "D-ABCD,D-ABCE" passes the checks above, yet
        // counts as no registration.
        values.regcode.clear();
    }
}

// The keys in their order; the first that takes the line ends the work on it.
LineOutcome lf_offerLine(SectionValues& values, std::string_view line, const SectionPlace& place,
                         std::string_view pathText) {
    std::string text;
    KeyOutcome outcome = lf_offerOnceKey(kTitleKey, values.title, line, place, text);
    if (outcome == KeyOutcome::repeated) return LineOutcome::skip;
    if (outcome == KeyOutcome::taken) return lf_takeTitle(values, text);
    outcome = lf_offerOnceKey(kIcaoAirlineKey, values.airline, line, place, text);
    if (outcome == KeyOutcome::repeated) return LineOutcome::skip;
    if (outcome == KeyOutcome::taken) return lf_takeAirline(values, std::move(text), pathText, place.header);
    outcome = lf_offerOnceKey(kParkingTypesKey, values.parkingTypes, line, place, text);
    if (outcome == KeyOutcome::repeated) return LineOutcome::skip;
    if (outcome == KeyOutcome::taken) {
        values.parkingTypes = lf_tidyParkingTypes(std::move(text));
        return LineOutcome::next;
    }
    outcome = lf_offerOnceKey(kAtcIdKey, values.regcode, line, place, text);
    if (outcome == KeyOutcome::repeated) return LineOutcome::skip;
    if (outcome == KeyOutcome::taken) lf_takeAtcId(values, std::move(text));
    return LineOutcome::next;
}

// The airline of a section that names none: from its registration, or
// "PVT"; false (reported) when a Large or Heavy model gets no airline.
bool lf_settleMissingAirline(SectionValues& values, const CfgScanContext& context, const SectionPlace& place) {
    // With neither airline nor registration there is nothing to look up, so the model's category
    // alone decides; a private livery then takes its registration from the title.
    if (values.regcode.empty()) {
        if (lf_isLargeOrHeavy(context.model)) {
            lf_reportIncompleteSection(
                    fmt::format("\"{}\" \"{}\" has no airline and no regcode info", place.folder, place.header));
            return false;
        }
        values.airline = g_privateAirline;
        values.regcode = lf_privateRegcodeInTitle(values.title);
        return true;
    }
    // A record without an airline names no operator: such a regcode counts as
    // one the database does not know.
    values.airline = lf_airlineOfRegistration(values.regcode);
    if (!values.airline.empty()) return true;
    if (lf_isLargeOrHeavy(context.model)) {
        lf_reportIncompleteSection(
                fmt::format("\"{}\" \"{}\" has no airline and its regcode is not in my dbase (very old liv?)",
                            place.folder, place.header));
        return false;
    }
    // The unknown registration is kept here, unlike in the branch above, which had none to keep.
    values.airline = g_privateAirline;
    return true;
}

}  // namespace

bool lf_isCargoParking(std::string_view parkingTypes) {
    // GATE outweighs CARGO: "RAMP,CARGO" is cargo, "GATE,CARGO" is not, and neither is an empty
    // text.
    return parkingTypes.find("CARGO") != std::string_view::npos && parkingTypes.find("GATE") == std::string_view::npos;
}

std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string>& section) {
    lf_dropTrailingComments(section);
    // The views point into the caller's strings, which must stay unchanged until the call below
    // returns.
    std::vector<std::string_view> lines(section.begin(), section.end());
    return lf_procesFltSimSection(context, lines);
}

std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string_view>& section) {
    try {
        lf_dropTrailingComments(section);
        // A section of nothing but empty and comment lines ends up empty here; front() below needs
        // at least one line.
        if (section.empty()) return std::nullopt;
        const SectionPlace place{context.folder, section.front()};
        SectionValues values;
        for (const auto& line : section) {
            if (lf_offerLine(values, line, place, context.pathText) == LineOutcome::skip) return std::nullopt;
        }
        if (values.title.empty()) {
            lf_reportIncompleteSection(fmt::format("{} {} misses title", place.folder, place.header));
            return std::nullopt;
        }
        if (lf_isDontUseTitle(values.title)) return std::nullopt;
        // Must come before the next test: a generic livery carries no registration, and its
        // airline is already set, so none is looked up.
        if (values.airline == g_genericAirline) values.regcode.clear();
        if (values.airline.empty() && !lf_settleMissingAirline(values, context, place)) return std::nullopt;
        return lf_sectionLivery(context, place, TitleTakenWording::ordinary, values.airline,
                                lf_isCargoParking(values.parkingTypes), values.title, values.regcode);
    } catch (const std::exception& e) {
        gf_log("exception in lf_procesFltSimSection: {}, file: {}", e.what(), context.pathText);
        // Rethrown after logging, so that the caller cannot mistake a failure for a section that
        // merely gave no livery.
        throw;
    }
}

}  // namespace skt
