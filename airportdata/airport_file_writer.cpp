// Writing park-airport files: the airport parameters, the settings snapshot
// of learned files, and the four forms of a stand.
#include "airportdata/airport_file.h"

#include "common/atomic_file.h"
#include "common/geodesy.h"
#include "common/text_files.h"
#include "platform/platform.h"
#include "settings/meta_section.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace skt {

// Builds a park-airport document in memory and puts it on disk as the last step.
// gf_saveAirportFile adds the meta section, then the parameters, then one parkpos per stand, and
// for a learned file backs up the old one before replacing it. The file kind and
// g_handmadeAirportFile together decide which parameters and how much of each stand are written.
// Both the parameter step and the stand step read that flag, so it has to keep its value for the
// whole save.
std::atomic<bool> g_handmadeAirportFile{false};

namespace {

// append_attribute does not look for an existing attribute of that name, so each name may be set
// only once per element.
void lf_setAttribute(pugi::xml_node node, const char* name, const std::string& value) {
    node.append_attribute(name).set_value(value.c_str());
}

// Converts back to the file's units: a heading of 1.5708 radians is written as 90.0, and a radius
// of 0.01 nautical miles, 18.52 metres, as 18.5. Rounding can produce a heading of 360.0, for
// example from 359.97 degrees. fmt writes a decimal point whatever the locale.
void lf_writeFullStand(pugi::xml_node parkpos, const ParkPosition& stand) {
    lf_setAttribute(parkpos, "latitude", fmt::format("{:.6f}", stand.latitude));
    lf_setAttribute(parkpos, "longitude", fmt::format("{:.6f}", stand.longitude));
    lf_setAttribute(parkpos, "heading", fmt::format("{:.1F}", stand.heading * kRadToDeg));
    lf_setAttribute(parkpos, "radius", fmt::format("{:.1F}", stand.radiusNm * kNmToMetres));
    // A helipad gets heli in place of cargo, so its cargo flag does not reach the file.
    if (stand.helipad) {
        lf_setAttribute(parkpos, "heli", "true");
    } else {
        lf_setAttribute(parkpos, "cargo", stand.cargo ? "true" : "false");
    }
    lf_setAttribute(parkpos, "ramp", stand.ramp ? "true" : "false");
    if (stand.manual) lf_setAttribute(parkpos, "manual", "true");
}

void lf_writeOptions(pugi::xml_node parkpos, const ParkPosition& stand) {
    for (const auto& option : stand.options) lf_writeStandOption(parkpos, option);
}

// The whole content of the file; false when it cannot be opened or read.
bool lf_readBytes(const std::filesystem::path& path, std::string& bytes) {
    auto file = platform::openFile(path, "rb");
    if (!file) return false;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. On false,
    // bytes may already hold the part read so far.
    return std::ferror(file.get()) == 0;
}

// The file a learned save replaces is kept as "<path>.bak", but only while it
// still loads: a torn or corrupt file must not push out the last good copy.
// The copy is written whole or not at all, as the file itself is: the reader
// falls back to it exactly when the file is torn, so a full disk or a kill
// during the copy must leave the old copy as it was.
void lf_keepLearnedBackup(const std::filesystem::path& path) {
    // The error_code form keeps a file-system error from throwing. On a first save there is no
    // file yet, and so nothing to back up.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::string bytes;
    if (!lf_readBytes(path, bytes)) return;
    pugi::xml_document old;
    // load_buffer parses a copy of its own, so bytes stays unchanged and the backup gets exactly
    // the content that was just checked.
    if (!old.load_buffer(bytes.data(), bytes.size()) || !old.document_element()) return;
    auto backup = path;
    // Appends to the whole name: EDDF.xml becomes EDDF.xml.bak, where replace_extension would lose
    // the .xml.
    backup += ".bak";
    // The result is not passed on: a backup that cannot be written does not stop the save.
    gf_writeFileAtomically(backup, bytes);
}

}  // namespace

// An option with id 0 leaves no element at all; the reader numbers its options from 1, so those it
// loaded are written.
void lf_writeStandOption(pugi::xml_node parkpos, const StandOption& option) {
    if (option.id == 0) return;
    auto opt = parkpos.append_child("opt");
    lf_setAttribute(opt, "reg", option.registration);
    lf_setAttribute(opt, "airl", option.airline);
    lf_setAttribute(opt, "type", option.model);
    // Only kind 0 gets the attribute; the reader turns soft into kind 0 and everything else into
    // kind 1.
    if (option.kind == 0) lf_setAttribute(opt, "soft", "true");
    lf_setAttribute(opt, "day", fmt::format("{}", option.day));
    lf_setAttribute(opt, "hh", lf_bitsetToHours(option.halfHours));
    std::string cs = option.callsign;
    // Callsign AB1 with coupled AB2 becomes "AB1:AB2". With an empty callsign the colon still
    // leads, ":AB2", which keeps the coupled one in second place.
    if (!option.coupledCallsign.empty()) cs += ":" + option.coupledCallsign;
    if (!cs.empty()) lf_setAttribute(opt, "cs", cs);
}

void writeParkPos(pugi::xml_node parkpositions, int fileKind, const ParkPosition& stand) {
    auto parkpos = parkpositions.append_child("parkpos");
    lf_setAttribute(parkpos, "id", stand.id);
    // A generated stand ends here, so options it may carry are not written.
    if (fileKind == kGeneratedFile) {
        lf_writeFullStand(parkpos, stand);
        return;
    }
    if (stand.manual || g_handmadeAirportFile.load()) {
        lf_writeFullStand(parkpos, stand);
    } else {
        // Only differences are stored for an unchanged archived stand, so its position is not in
        // the learned file. The two changes are independent, and a stand can carry both pairs of
        // attributes.
        if (stand.radiusChanged) {
            lf_setAttribute(parkpos, "radius_change", "true");
            lf_setAttribute(parkpos, "radius", fmt::format("{:.1F}", stand.radiusNm * kNmToMetres));
        }
        if (stand.cargoChanged) {
            lf_setAttribute(parkpos, "cargo_change", "true");
            lf_setAttribute(parkpos, "cargo", stand.cargo ? "true" : "false");
        }
    }
    lf_writeOptions(parkpos, stand);
}

// Every step runs only while ok is still true, so the first failure ends the appending and is what
// the caller gets. The elements added before it stay in the document, which must then be
// discarded.
bool lf_writeAirportParameters(pugi::xml_node document, const AirportFile& file, int fileKind) {
    auto parameters = document.append_child(kParametersElement);
    if (!parameters) return false;
    const bool handmade = g_handmadeAirportFile.load();
    bool ok = gf_appendParameterElement(parameters, "airport_name", file.airportName) &&
              gf_appendParameterElement(parameters, "publisher", file.publisher);
    if (ok && handmade) ok = gf_appendBoolParameterElement(parameters, "handmade", true);
    // The altitude goes along wherever the stands are written in full for the whole file.
    if (ok && (handmade || fileKind == kGeneratedFile)) {
        ok = gf_appendIntParameterElement(parameters, "altitude", file.altitudeFt);
    }
    if (ok) ok = gf_appendIntParameterElement(parameters, "num_parkpos", static_cast<int>(file.stands.size()));
    if (ok && handmade) {
        ok = gf_appendIntParameterElement(parameters, "Qf_real", file.qfReal) &&
             gf_appendIntParameterElement(parameters, "Qf_soft", file.qfSoft);
    }
    // Without a known publisher, the path, manufacturer and creator are what the file can say
    // about its origin.
    if (ok && file.publisher == "unknown") {
        ok = gf_appendParameterElement(parameters, "BGLpath", file.bglPath) &&
             gf_appendParameterElement(parameters, "manufacturer", file.manufacturer) &&
             gf_appendParameterElement(parameters, "creator", file.creator);
    }
    // A learned file also carries the settings in force at the save. Each value is loaded on its
    // own, so a setting changed meanwhile may appear beside older ones.
    if (ok && fileKind == kLearnedFile) {
        ok = gf_appendIntParameterElement(parameters, g_LATERAL_RANGE.name, g_LATERAL_RANGE.current.load()) &&
             gf_appendBoolParameterElement(parameters, g_AUTO_RANGE.name, g_AUTO_RANGE.current.load()) &&
             gf_appendBoolParameterElement(parameters, g_WEEK.name, g_WEEK.current.load()) &&
             gf_appendBoolParameterElement(parameters, g_PARK_FAKE.name, g_PARK_FAKE.current.load()) &&
             gf_appendBoolParameterElement(parameters, g_PARK_SOFT.name, g_PARK_SOFT.current.load()) &&
             gf_appendIntParameterElement(parameters, g_parking_percentage.name,
                                          g_parking_percentage.current.load()) &&
             gf_appendBoolParameterElement(parameters, g_INITIAL_LOAD_ONLY.name,
                                           g_INITIAL_LOAD_ONLY.current.load()) &&
             gf_appendIntParameterElement(parameters, g_MAX_FIT.name, g_MAX_FIT.current.load());
        // A negative g_MAX_LIVE is left out, so a reader finds no such parameter instead of a
        // negative number.
        if (ok && g_MAX_LIVE.current.load() >= 0) {
            ok = gf_appendIntParameterElement(parameters, g_MAX_LIVE.name, g_MAX_LIVE.current.load());
        }
        if (ok) ok = gf_appendBoolParameterElement(parameters, g_LEARN_SOFT.name, g_LEARN_SOFT.current.load());
    }
    return ok;
}

bool gf_saveAirportFile(const AirportFile& file, const std::filesystem::path& path, int fileKind) {
    pugi::xml_document document;
    if (!gf_writeMetaSection(document)) return false;
    if (!lf_writeAirportParameters(document, file, fileKind)) return false;
    auto parkpositions = document.append_child("parkpositions");
    if (!parkpositions) return false;
    for (const auto& stand : file.stands) writeParkPos(parkpositions, fileKind, stand);
    // Has to come before the write, which replaces the very file being backed up. It also comes
    // after all the building steps, so a failure in those leaves both the file and its backup
    // untouched.
    if (fileKind == kLearnedFile) lf_keepLearnedBackup(path);
    return gf_writeXmlDocument(document, path);
}

}  // namespace skt
