#pragma once
// Writers of installed AI aircraft for the liveries scan: aircraft.cfg files
// in the forms real packages use (section names in either case, quoted values
// with trailing comments, missing keys, base_container instead of a type, each
// encoding the reader accepts), and a Community folder with the four kinds of
// AI traffic package, a decoy, branches the walk must not enter and an IVAO
// model-matching package with its texture folders.
#include "support/data_files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skt::test {

// One [fltsim.N] section; a key without a value is not written.
struct FltsimSpec {
    std::optional<std::string> title;
    std::optional<std::string> airline;       // icao_airline
    std::optional<std::string> atcId;         // atc_id
    std::optional<std::string> parkingTypes;  // atc_parking_types
    std::optional<std::string> texture;
    std::vector<std::string> extraLines;      // written after the keys
};

struct CfgSpec {
    std::optional<std::string> model;          // icao_type_designator in [GENERAL]
    std::optional<std::string> baseContainer;  // in [VARIATION], e.g. "..\\Asobo_A320_NEO"
    std::vector<FltsimSpec> sections;          // numbered 0, 1, 2 ...
    bool upperCaseHeaders = true;              // [FLTSIM.0] or [fltsim.0]
    bool trailingComments = true;              // "value" ; comment
};

// The file's lines, without line ends.
std::vector<std::string> cfgLines(const CfgSpec& spec);
// Writes the lines (CR LF) in the encoding; creates the folders.
void writeCfgLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   FixtureEncoding encoding = FixtureEncoding::utf8);
void writeCfg(const std::filesystem::path& path, const CfgSpec& spec, FixtureEncoding encoding = FixtureEncoding::utf8);

// A Community folder as the automatic scan finds it. Models and airlines are
// those of standardDbase().
struct CommunityTree {
    std::filesystem::path community;
    std::filesystem::path aig;    // aig-aitraffic-oci-beta: B738 (3 liveries, UTF-8 with mark), A320 (UTF-16 LE)
    std::filesystem::path fsltl;  // fsltl-traffic-base: B744 cargo (UTF-16 BE)
    std::filesystem::path jf;     // justflight-aircraft-traffic-fleet: E190
    std::filesystem::path user;   // user-aitraffic: C172 by base_container-free type, private
    std::filesystem::path decoy;  // aig-aitraffic-oci_CVT_: never to be scanned
    std::filesystem::path ivao;   // IVAO_MTL: B738 in IVAO_B738WLfa, A320 in IVAO_A320
    // Titles each package gives, in file order within a file.
    std::vector<std::string> aigTitles, fsltlTitles, jfTitles, userTitles, ivaoTitles;
    // A title in a branch the walk must not enter (scenery, navigation data).
    std::string stopWordTitle;
};
CommunityTree writeCommunityTree(const std::filesystem::path& root);

}  // namespace skt::test
