#pragma once
// Park-airport files: three top-level elements, meta, parameters (one
// parameter element with name and value per key) and parkpositions (one
// parkpos per stand with its opt elements). The same format serves the
// archived files of the update server, the files the airport scan generates,
// hand-made files and learned files. This header holds the writer, the stand
// reader and the parameter getters.
#include "stands/park_position.h"

#include <pugixml.hpp>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skt {

// One park-airport file being written (airport scan, learned save).
struct AirportFile {
    std::string icao;
    std::string airportName;   // airport_name
    std::string bglPath;       // BGLpath
    std::string publisher;     // "simaddon", a publisher name, or "unknown"
    std::string manufacturer;
    std::string creator;
    std::string title;         // not written
    int trafficWeek = 0;       // RT_traffic_week (never written)
    int qfReal = 0;            // Qf_real
    int qfSoft = 0;            // Qf_soft
    int altitudeFt = 0;        // altitude
    std::vector<ParkPosition> stands;

    // Airport scan (scanned_airport.cpp): the publisher of the BGL file and
    // the pointer file when the server archives the airport; the generated
    // park-airport file.
    bool detectPublisherAndLink(int& archivedCount, std::string_view bglPath);
    void generateAirportFile();
};

// File kinds of the writer.
inline constexpr int kLearnedFile = 0;
inline constexpr int kGeneratedFile = 1;

// The current park airport's learned file is hand-made: it replaced the
// archived stands, and the learned save writes every stand in full.
extern std::atomic<bool> g_handmadeAirportFile;

// Meta, parameters, stands; written whole or not at all (the old file stays
// when any step fails). A learned save keeps the file it replaces as
// "<path>.bak" when that file still loads. Logs nothing; false on failure.
bool gf_saveAirportFile(const AirportFile& file, const std::filesystem::path& path, int fileKind);
bool lf_writeAirportParameters(pugi::xml_node document, const AirportFile& file, int fileKind);
// The four forms: kind 1 full attributes without options; kind 0 full with
// options for manual stands and while hand-made; the changed radius or cargo
// with options; else the id with options.
void writeParkPos(pugi::xml_node parkpositions, int fileKind, const ParkPosition& stand);
// reg, airl, type (always, so the option keeps its aircraft when a later
// database no longer knows the registration), soft, day, hh, cs.
void lf_writeStandOption(pugi::xml_node parkpos, const StandOption& option);

// Appends the stands of the document's parkpositions. A repeated id throws
// UserErrorException 94, the stands before it stay appended.
void lf_readParkPositions(const pugi::xml_document& document, std::vector<ParkPosition>& stands);
void lf_readParkPositions(const pugi::xml_document& document);  // into g_stands

// One opt element as a StandOption (kind, day, hh, callsigns split at the
// colon, registration looked up with airl and type as the fall-back); id and
// archived are left to the caller.
StandOption lf_readStandOption(pugi::xml_node opt);

// The first parameter of that key below the top-level parameters: its value;
// none without such an element; false, 0 or "" when it has no value.
std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, std::string_view key);
std::optional<int> lf_readIntParameter(const pugi::xml_document& document, std::string_view key);
std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, std::string_view key);

// The attribute as an integer, 0 when absent.
int lf_intAttribute(pugi::xml_node element, const char* name);
// airl and type, each empty when absent.
std::pair<std::string, std::string> lf_readAirlineAndType(pugi::xml_node element);
// The attribute read as the C library reads a double's leading number; 0 when absent.
double lf_doubleAttribute(pugi::xml_node element, const char* name);

}  // namespace skt
