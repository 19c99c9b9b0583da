// Reading park-airport files: the stands with their options, and the
// parameters by key.
#include "airportdata/airport_file.h"

#include "airportdata/airport_links.h"
#include "common/exceptions.h"
#include "common/geodesy.h"
#include "common/utilities.h"
#include "settings/parameters_xml.h"

#include <cstdlib>
#include <iterator>
#include <unordered_set>

namespace skt {

// Turns a loaded park-airport document into stands and single parameter values.
// lf_readParkPositions walks the parkpos elements and has lf_readStandOption build each option,
// which asks the aircraft database first and uses the file's own attributes as the fall-back. The
// parameter getters work independently of the stands and find their element by key. Nothing here
// opens a file; the caller passes in the parsed document.
int lf_intAttribute(pugi::xml_node element, const char* name) { return element.attribute(name).as_int(0); }

// Text that does not start with a number also gives 0, so a caller cannot tell it from an absent
// attribute.
double lf_doubleAttribute(pugi::xml_node element, const char* name) {
    const auto attribute = element.attribute(name);
    if (!attribute) return 0.0;
    return std::strtod(attribute.value(), nullptr);
}

std::pair<std::string, std::string> lf_readAirlineAndType(pugi::xml_node element) {
    return {gf_attributeAsString(element, "airl"), gf_attributeAsString(element, "type")};
}

StandOption lf_readStandOption(pugi::xml_node opt) {
    StandOption option;
    option.callsign = gf_splitAtColon(gf_attributeAsString(opt, "cs"), option.coupledCallsign);
    option.registration = gf_attributeAsString(opt, "reg");
    // A found record wins as a whole: its airline and model replace what the file says, even where
    // one of them is empty.
    if (!lf_lookUpRegistration(option.registration, option.airline, option.model)) {
        std::tie(option.airline, option.model) = lf_readAirlineAndType(opt);
    }
    option.kind = gf_attributeAsBool(opt, "soft") ? 0 : 1;
    option.day = lf_intAttribute(opt, "day");
    option.halfHours = lf_hours2bitset(gf_attributeAsString(opt, "hh"));
    return option;
}

// Appends only, and compares ids only within this document. Two stands without an id count as a
// repeat, since both read as the empty id.
void lf_readParkPositions(const pugi::xml_document& document, std::vector<ParkPosition>& stands) {
    const auto parkpositions = document.child("parkpositions");
    if (!parkpositions) return;
    std::unordered_set<std::string> seen;
    for (const auto parkpos : parkpositions.children("parkpos")) {
        std::string id = gf_attributeAsString(parkpos, "id");
        if (!seen.insert(id).second) {
            throw UserErrorException(94, "Parking position " + id + " appears more than once?");
        }
        // The file holds the heading in degrees and the stand keeps radians, so 180 becomes about
        // 3.1416.
        const StandPlace place{lf_doubleAttribute(parkpos, "latitude"), lf_doubleAttribute(parkpos, "longitude"),
                               lf_doubleAttribute(parkpos, "heading") * kDegToRad};
        const double radius = lf_doubleAttribute(parkpos, "radius");
        const bool heli = gf_attributeAsBool(parkpos, "heli");
        const bool ramp = gf_attributeAsBool(parkpos, "ramp");
        const bool cargo = gf_attributeAsBool(parkpos, "cargo");
        std::vector<StandOption> options;
        const auto all = parkpos.children("opt");
        options.reserve(static_cast<std::size_t>(std::distance(all.begin(), all.end())));
        // Ids start at 1 because lf_writeStandOption drops an option with id 0.
        int next = 1;
        for (const auto opt : all) {
            // The test includes the space, so "TOWER1" is kept. A skipped option uses up no id: of
            // three options with a tow in the middle, the others get 1 and 2.
            auto option = lf_readStandOption(opt);
            // Tow movements are no parking.
            if (option.callsign.starts_with("TOW ")) continue;
            option.id = next++;
            option.archived = 1;
            options.push_back(std::move(option));
        }
        options.shrink_to_fit();
        // The three flags are passed negated: cargo="true" hands over false.
        stands.emplace_back(std::move(id), std::move(options), place, radius, !cargo, !ramp, !heli);
    }
}

void lf_readParkPositions(const pugi::xml_document& document) { lf_readParkPositions(document, g_stands); }

// An empty optional means the key is missing, which lets a caller tell that from a stored false.
std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, std::string_view key) {
    const auto element = gf_findParameterElement(document, key);
    if (!element) return std::nullopt;
    return gf_attributeAsBool(element, "value");
}

std::optional<int> lf_readIntParameter(const pugi::xml_document& document, std::string_view key) {
    const auto element = gf_findParameterElement(document, key);
    if (!element) return std::nullopt;
    return element.attribute("value").as_int(0);
}

std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, std::string_view key) {
    const auto element = gf_findParameterElement(document, key);
    if (!element) return std::nullopt;
    return gf_attributeAsString(element, "value");
}

}  // namespace skt
