// The learned-file merge: settings snapshot, hand-made replacement, manual
// stands and learned options, applied to the stands in place and undone
// unless the whole file was merged.
#include "airportdata/learned_merge.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_links.h"
#include "airportdata/airport_sources.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "settings/meta_section.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "traffic/injection_radius.h"

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace skt {
namespace {

// Brings a learned airport file into force over the stands that were read from the park file. The
// document is loaded, from its ".bak" if need be, its meta section is checked and its settings are
// applied; after that the stands are either replaced whole by a handmade file or merged one
// element at a time. Settings are applied before the stands and stay applied if the merge fails,
// whereas changes to the stands are rolled back from saved values. A file that cannot be used is
// first copied under its ".0" name.
void lf_logSetting(std::string_view key, const auto& value) { gf_logIndentedF("{:24}: {}", key, value); }

void lf_applyCheckBox(const pugi::xml_document& document, CheckBoxParameter& setting) {
    // A parameter that is absent leaves the setting and its check box as they are.
    if (const auto value = lf_readBoolParameter(document, setting.name)) {
        setting.current.store(*value);
        gf_showCheckBoxParameter(setting);
        lf_logSetting(setting.name, *value);
    }
}

void lf_applyLateralRange(const pugi::xml_document& document) {
    if (const auto value = lf_readIntParameter(document, g_LATERAL_RANGE.name)) {
        // The value returned by set, not the one in the document, goes on to the radius. Nautical
        // miles and metres are stored together so that the two globals agree.
        const int nm = g_LATERAL_RANGE.set(*value);
        g_injectionRadiusNm.store(nm);
        g_injectionRadiusM.store(nm * kNmToMetres);
        gf_showIntParameter(g_LATERAL_RANGE);
        platform::enableControl(g_LATERAL_RANGE.hwnd, true);
        lf_logSetting(g_LATERAL_RANGE.name, nm);
    }
}

void lf_applyAutoRange(const pugi::xml_document& document) {
    const auto value = lf_readBoolParameter(document, g_AUTO_RANGE.name);
    if (!value) return;
    g_AUTO_RANGE.current.store(*value);
    gf_showCheckBoxParameter(g_AUTO_RANGE);
    lf_logSetting(g_AUTO_RANGE.name, *value);
    if (*value) {
        // The range in force is saved before gf_autoRange runs, because switching the automatic
        // range off sets the range from g_manualRange.
        g_manualRange = g_LATERAL_RANGE.current.load();
        gf_autoRange();
        platform::enableControl(g_LATERAL_RANGE.hwnd, false);
    } else {
        platform::enableControl(g_LATERAL_RANGE.hwnd, true);
        gf_setInjectionRange(g_LATERAL_RANGE.set(g_manualRange.load()));
        gf_clearMessage();
    }
    gf_showIntParameter(g_LATERAL_RANGE);
    // True only when the automatic range is on and the radius is exactly 10; switching it off
    // clears the flag.
    g_autoRangeNear = *value && g_injectionRadiusNm.load() == 10.0;
}

// The per-airport settings of the learned file, in force (not saved) while
// the airport is the park airport.
void lf_applySettingsSnapshot(const pugi::xml_document& document) {
    lf_applyCheckBox(document, g_LEARN_SOFT);
    if (const auto value = lf_readIntParameter(document, g_MAX_LIVE.name)) {
        lf_logSetting(g_MAX_LIVE.name, g_MAX_LIVE.set(*value));
    } else {
        // Unlike the check boxes, a missing limit does not keep its earlier value but becomes -1;
        // the parking percentage below likewise falls back to 30.
        g_MAX_LIVE.current.store(-1);
    }
    gf_showIntParameter(g_MAX_LIVE);
    // The lateral range must come first: the automatic range saves it as the manual one and, when
    // on, disables the control that this call enables.
    lf_applyLateralRange(document);
    lf_applyAutoRange(document);
    lf_applyCheckBox(document, g_PARK_FAKE);
    lf_applyCheckBox(document, g_WEEK);
    lf_applyCheckBox(document, g_PARK_SOFT);
    if (const auto value = lf_readIntParameter(document, g_parking_percentage.name)) {
        g_parking_percentage.current.store(*value);
        lf_logSetting(g_parking_percentage.name, *value);
    } else {
        g_parking_percentage.current.store(30);
    }
    gf_showIntParameter(g_parking_percentage);
    lf_applyCheckBox(document, g_INITIAL_LOAD_ONLY);
    if (const auto value = lf_readIntParameter(document, g_MAX_FIT.name)) {
        lf_setMaxFit(*value);
    } else if (const auto week = lf_readIntParameter(document, "MAX_FIT_WEEK")) {
        lf_setMaxFit(*week);
    }
}

// Options of a learned stand: learned (archived 0), numbered from next, tow
// movements kept.
std::vector<StandOption> lf_readLearnedOptions(pugi::xml_node parkpos, int next) {
    std::vector<StandOption> options;
    const auto all = parkpos.children("opt");
    // The children form a linked list, so counting them takes a pass of its own, made to reserve
    // the space once.
    options.reserve(static_cast<std::size_t>(std::distance(all.begin(), all.end())));
    for (const auto opt : parkpos.children("opt")) {
        auto option = lf_readStandOption(opt);
        // Replaces whatever id the element carried: starting from 1, three options become 1, 2 and
        // 3. The counter is a copy, so the caller's number does not move.
        option.id = next++;
        option.archived = 0;
        options.push_back(std::move(option));
    }
    return options;
}

void lf_addManualStand(pugi::xml_node parkpos, const std::string& id, const std::string& path,
                       std::vector<ParkPosition>& stands, std::unordered_map<std::string, std::size_t>& byId) {
    // Covers stands of the park file as well as manual ones added earlier in the same merge, since
    // each added stand is entered in the map below.
    if (byId.contains(id)) {
        gf_logMarkedF("manually created standid {} already exists in {}", id, path);
        return;
    }
    const StandPlace place{lf_doubleAttribute(parkpos, "latitude"), lf_doubleAttribute(parkpos, "longitude"),
                           lf_doubleAttribute(parkpos, "heading") * kDegToRad};
    const double radius = lf_doubleAttribute(parkpos, "radius");
    if (!gf_isValidPosition({place.latitude, place.longitude}) || radius == 0.0) {
        gf_logMarkedF("manually created standid {} misses correct attributes in {}", id, path);
        return;
    }
    const auto options = lf_readLearnedOptions(parkpos, 1);
    lf_appendStand(stands, id, options, place, radius, !gf_attributeAsBool(parkpos, "cargo"),
                   !gf_attributeAsBool(parkpos, "ramp"), !gf_attributeAsBool(parkpos, "heli"));
    // Relies on lf_appendStand having put the new stand at the end. The map holds indexes, not
    // pointers, because appending may move the stands in memory.
    stands.back().manual = true;
    byId.emplace(id, stands.size() - 1);
}

// What a merge changes in a stand, as it was before: a merge that fails
// part-way is undone from these, without a copy of every stand.
struct StandBefore {
    std::size_t index;
    double radiusNm;
    bool radiusChanged;
    bool cargo;
    bool cargoChanged;
    // A count is enough, because a merge only appends options; undoing it means cutting the list
    // back to this length.
    std::size_t options;
};

void lf_mergeStands(const pugi::xml_document& document, const std::string& path, std::vector<ParkPosition>& stands) {
    const std::size_t standCount = stands.size();
    std::vector<StandBefore> before;
    try {
        // The first stand of an id takes its learned element.
        std::unordered_map<std::string, std::size_t> byId;
        byId.reserve(stands.size() * 2);
        for (std::size_t i = 0; i < stands.size(); ++i) byId.emplace(stands[i].id, i);
        for (const auto parkpos : document.child("parkpositions").children("parkpos")) {
            const std::string id = gf_attributeAsString(parkpos, "id");
            if (gf_attributeAsBool(parkpos, "manual")) {
                lf_addManualStand(parkpos, id, path, stands, byId);
            } else if (const auto found = byId.find(id); found != byId.end()) {
                ParkPosition& stand = stands[found->second];
                // Saved before the merge call, so that an exception halfway through this very
                // stand is undone as well.
                before.push_back({found->second, stand.radiusNm, stand.radiusChanged, stand.cargo, stand.cargoChanged,
                                  stand.options.size()});
                mergeLearnedStand(parkpos, id, stand);
            } else {
                gf_log("learned stand {} in {} not found?", id, path);
            }
        }
    } catch (...) {
        // Latest first, so a stand merged twice gets its first state back.
        for (auto b = before.rbegin(); b != before.rend(); ++b) {
            ParkPosition& stand = stands[b->index];
            stand.radiusNm = b->radiusNm;
            stand.radiusChanged = b->radiusChanged;
            stand.cargo = b->cargo;
            stand.cargoChanged = b->cargoChanged;
            // Example: a stand with 3 options grows to 5 and then to 6, leaving saved counts of 3
            // and 5. Going backwards cuts to 5 and then to 3; forwards, the second cut would start
            // past the end.
            stand.options.erase(stand.options.begin() + static_cast<std::ptrdiff_t>(b->options), stand.options.end());
        }
        // Manual stands go last, since a saved index may point at one that was added and then
        // merged into by a later element.
        stands.erase(stands.begin() + static_cast<std::ptrdiff_t>(standCount), stands.end());
        throw;
    }
}

// The learned file as it was, under its ".0" name, before a save replaces it.
void lf_keepUnmergedCopy(const std::string& path) {
    const auto file = lf_filePath(path);
    // A missing file is no error, as there is nothing to keep. A failed copy throws, and
    // lf_readLearned then returns false.
    if (!std::filesystem::exists(file)) return;
    const auto copy = lf_unloadableCopyPath(path);
    if (!platform::copyFileOver(file, lf_filePath(copy))) {
        throw std::runtime_error(fmt::format("\"{}\" could not be copied to \"{}\"", path, copy));
    }
}

}  // namespace

std::string lf_unloadableCopyPath(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    const auto dot = path.rfind('.');
    // A dot in a folder name does not count as an extension: "a.b/park" becomes "a.b/park.0",
    // while "a/park.xml" becomes "a/park.0.xml".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".0";
    return path.substr(0, dot) + ".0" + path.substr(dot);
}

void lf_setMaxFit(int n) {
    const int halfHours = g_MAX_FIT.set(n);
    // The float setting follows from the half hours: 4 gives 4 * 0.5 + 0.5 = 2.5.
    g_MAX_FIT_FL.set(static_cast<float>(halfHours * 0.5 + 0.5));
    gf_showFloatParameter(g_MAX_FIT_FL);
    gf_logIndentedF("{:24}: {} (max number of half hours, is {} hrs decimal)", g_MAX_FIT.name, halfHours,
                    gf_formatOneDecimal(g_MAX_FIT_FL.current.load()));
}

bool mergeLearnedStand(pugi::xml_node parkpos, std::string_view learnedId, ParkPosition& stand) {
    if (stand.id != learnedId) return false;
    // Radius and cargo are taken over only when their change flag is set; otherwise the values of
    // the park file stay. The file gives the radius in metres, the stand holds nautical miles.
    if (gf_attributeAsBool(parkpos, "radius_change")) {
        stand.radiusNm = lf_doubleAttribute(parkpos, "radius") * kMetresToNm;
        stand.radiusChanged = true;
    }
    if (gf_attributeAsBool(parkpos, "cargo_change")) {
        stand.cargo = gf_attributeAsBool(parkpos, "cargo");
        stand.cargoChanged = true;
    }
    // Numbering goes on from the last option, which is taken to have the highest id: after 7 comes
    // 8. The ids from 0 given by the next line are temporary and are replaced before an option is
    // added.
    int next = stand.options.empty() ? 1 : stand.options.back().id + 1;
    auto learned = lf_readLearnedOptions(parkpos, 0);
    stand.options.reserve(stand.options.size() + learned.size());
    for (auto& option : learned) {
        bool known = false;
        // The list searched includes options added earlier in this loop, so an option that occurs
        // twice in the learned file is added once, and a known one uses up no number.
        for (const auto& held : stand.options) {
            if (lf_sameStandOption(held, option)) {
                known = true;
                break;
            }
        }
        if (known) continue;
        option.id = next++;
        stand.options.push_back(std::move(option));
    }
    return true;
}

bool lf_readLearned(const std::string& path, const ParkAirportRecord& parkAirport,
                    std::vector<ParkPosition>& stands, bool& handmade) {
    handmade = false;
    try {
        pugi::xml_document document;
        std::string reason;
        std::string used = path;
        if (!gf_loadXmlFile(lf_filePath(path), document, &reason)) {
            lf_keepUnmergedCopy(path);
            gf_log("{} found, but could not be loaded, saved as *.0.xml: {}", path, reason);
            const auto backup = path + ".bak";
            document.reset();
            // With neither file loadable the result is true, the stands are untouched and handmade
            // is false; the copy made above keeps the unreadable file.
            if (!gf_loadXmlFile(lf_filePath(backup), document)) return true;
            gf_log("merging its last good copy \"{}\" instead", backup);
            used = backup;
        }
        gf_log("Read from learned airport file: \"{}\"", used);
        if (!gf_checkMetaSection(document)) {
            // When the backup is in use, the main file was already copied after its failed load,
            // so no second copy is made.
            if (used == path) lf_keepUnmergedCopy(path);
            return false;
        }
        const auto learnedName = lf_readStringParameter(document, "airport_name").value_or("");
        // A different name only brings up a warning; the merge goes on.
        if (learnedName != parkAirport.airportName) {
            gf_showMessage(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file "
                                       "airport name: \"{}\"",
                                       learnedName, parkAirport.airportName),
                           true);
        }
        lf_applySettingsSnapshot(document);

        // Handmade stands are read into a list of their own and swapped in only when complete, so
        // an exception while reading leaves the given stands as they were.
        std::vector<ParkPosition> merged;
        bool madeByHand = false;
        try {
            // The presence of the parameter decides, not its text, which is only logged.
            if (const auto value = lf_readStringParameter(document, "handmade")) {
                lf_readParkPositions(document, merged);
                gf_logIndentedF("{:24}: {}", "handmade", *value);
                madeByHand = true;
            } else {
                lf_mergeStands(document, used, stands);  // undone when it throws
            }
        } catch (const std::exception& e) {
            // Not merged whole: the stands stay as the park file gave them.
            gf_log("exception in lf_readLearned: {}", e.what());
            if (used == path) lf_keepUnmergedCopy(path);
            return false;
        }
        if (madeByHand) stands.swap(merged);
        handmade = madeByHand;
        return true;
    } catch (const std::exception& e) {
        // Also catches a failed copy thrown from inside the inner handler. By then the stands are
        // back in their earlier state, and handmade is still false.
        gf_log("exception in lf_readLearned: {}", e.what());
        return false;
    }
}

}  // namespace skt
