#pragma once
// What the two readers of a [fltsim.N] section share, the ordinary one
// (liveries/fltsim_section.h) and the IVAO one (liveries/ivao_packages.h):
// the end of a section cut off, the keys a section gives once, the form its
// parking types are kept in, and the last step, where the title is reserved
// among the file's titles and the section becomes its livery.
//
// A key given twice in one section ends the section with a report: the
// file's author meant one of two values and the reader cannot tell which.
#include "liveries/cfg_reader.h"
#include "liveries/livery_data.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// Where a section is, for its reports: the file's folder and the section's
// header line.
struct SectionPlace {
    std::string_view folder;
    std::string_view header;
};

// Removes the empty lines and the lines beginning with "//" at the end.
void lf_dropTrailingComments(std::vector<std::string>& section);
void lf_dropTrailingComments(std::vector<std::string_view>& section);

// A key a section gives once: repeats tells a line that gives it again (for
// some keys any line that mentions it), match takes the line's value.
struct OnceKey {
    std::string_view name;  // as the report names it
    bool commaReport;       // "{}, {}, has more than one {} key" instead of "{} {} has more than one {} key"
    bool (*repeats)(std::string_view line);
    bool (*match)(std::string_view line, std::string& value);
};
extern const OnceKey kTitleKey;         // another title line
extern const OnceKey kIcaoAirlineKey;   // "icao_airline" anywhere in the line
extern const OnceKey kParkingTypesKey;  // "atc_parking_types" anywhere in the line
extern const OnceKey kAtcIdKey;         // "atc_id=" anywhere in the line

enum class KeyOutcome { passed, taken, repeated };
// With current set: repeated (reported in g_incompleteSections) when the line
// gives the key again, else passed. With current empty: taken, with the value
// in text, when the matcher takes the line, else passed.
KeyOutcome lf_offerOnceKey(const OnceKey& key, const std::string& current, std::string_view line,
                           const SectionPlace& place, std::string& text);

// Parking types as both readers keep them: no blanks around the items of the
// comma list, a-z in upper case.
std::string lf_tidyParkingTypes(std::string text);

// The livery when the title is new among the file's titles (and now taken);
// none, with the title-taken report in g_incompleteSections, when another
// section of the file has it.
std::optional<ScannedLivery> lf_sectionLivery(CfgScanContext& context, const SectionPlace& place,
                                              TitleTakenWording wording, std::string_view airline, bool cargo,
                                              std::string_view title, std::string_view regcode);

}  // namespace skt
