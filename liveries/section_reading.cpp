/*
 * Reads single lines of an aircraft.cfg section and turns the collected values into a livery.
 * lf_offerOnceKey tests a line against one of the OnceKey descriptions, and lf_sectionLivery
 * builds the result from the values handed to it. Repeated keys and taken titles are reported
 * through lf_reportIncompleteSection.
 */
#include "liveries/section_reading.h"

#include "common/ascii_case.h"
#include "common/utilities.h"
#include "liveries/cfg_matchers.h"
#include "liveries/scan_report_lists.h"

#include <fmt/format.h>

namespace skt {

namespace {

// Works from the end and stops at the first other line, so blank and comment lines between keys
// stay.
template <typename Line>
void lf_dropTrailingCommentLines(std::vector<Line>& section) {
    while (!section.empty() && (section.back().empty() || section.back().starts_with("//"))) section.pop_back();
}

bool lf_isTitleLine(std::string_view line) {
    std::string ignored;
    return lf_matchTitle(line, ignored);
}

bool lf_mentionsIcaoAirline(std::string_view line) { return line.find("icao_airline") != std::string_view::npos; }

}  // namespace

void lf_dropTrailingComments(std::vector<std::string>& section) { lf_dropTrailingCommentLines(section); }

void lf_dropTrailingComments(std::vector<std::string_view>& section) { lf_dropTrailingCommentLines(section); }

const OnceKey kTitleKey{"title", false, lf_isTitleLine, lf_matchTitle};
const OnceKey kIcaoAirlineKey{"icao_airline", false, lf_mentionsIcaoAirline, lf_matchIcaoAirline};
const OnceKey kParkingTypesKey{"atc_parking_types", false, lf_hasAtcParkingTypesKey, lf_matchAtcParkingTypes};
const OnceKey kAtcIdKey{"atc_id", true, lf_hasAtcIdKey, lf_matchAtcId};

// current is the value found so far. While it is empty the line goes to match together with text;
// once it is set, the line is only tested for being the same key again, and a hit gives a report
// and the outcome repeated.
KeyOutcome lf_offerOnceKey(const OnceKey& key, const std::string& current, std::string_view line,
                           const SectionPlace& place, std::string& text) {
    if (current.empty()) return key.match(line, text) ? KeyOutcome::taken : KeyOutcome::passed;
    if (!key.repeats(line)) return KeyOutcome::passed;
    lf_reportIncompleteSection(
            key.commaReport ? fmt::format("{}, {}, has more than one {} key", place.folder, place.header, key.name)
                            : fmt::format("{} {} has more than one {} key", place.folder, place.header, key.name));
    return KeyOutcome::repeated;
}

std::string lf_tidyParkingTypes(std::string text) {
    gf_tidyCommaList(text);
    return gf_asciiUpper(text);
}

// No livery from lf_makeLiveryData is reported as a title already taken, in the form wording
// selects; the caller gets nullopt.
std::optional<ScannedLivery> lf_sectionLivery(CfgScanContext& context, const SectionPlace& place,
                                              TitleTakenWording wording, std::string_view airline, bool cargo,
                                              std::string_view title, std::string_view regcode) {
    auto livery = lf_makeLiveryData(context.priority, airline, context.model, cargo, title, regcode,
                                    context.fileTitles);
    if (!livery) {
        lf_reportIncompleteSection(lf_titleTakenReport(wording, place.folder, place.header, title));
        return std::nullopt;
    }
    return ScannedLivery{std::move(*livery), std::string(place.header), wording};
}

}  // namespace skt
