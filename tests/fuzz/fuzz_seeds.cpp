// Writes the fuzz seeds that are made rather than checked in (files of the
// project's own writers) into <corpus folder>/<target>/, and empties the
// scratch folders the bounded runs of the tests write into.
#include "support/bgl_samples.h"
#include "support/data_files.h"
#include "support/livery_files.h"
#include "support/park_file_writer.h"
#include "support/zip_writer.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds sample inputs in memory and hands each target's list to lf_writeSeeds, which stores it in
// a folder of the target's name below this one. Main must set this path before the first call, or
// the seeds would land relative to the working folder. Where a target reads several files, one
// seed holds them joined by the separator that fuzz::inputPieces cuts at. The scratch folder is
// dealt with before any seed is written and gets none itself.
std::filesystem::path g_corpus;

// Numbers the seeds by their place in the list, so three become seed0, seed1 and seed2, and a
// later run overwrites the same names. A file that cannot be opened throws; main does not catch
// it, so the targets after it get no seeds.
void lf_writeSeeds(const std::string& target, const std::vector<std::string>& seeds) {
    const auto folder = g_corpus / target;
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const auto& bytes : seeds) {
        std::ofstream out(folder / ("seed" + std::to_string(n++)), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write the seeds of " + target);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fuzz_seeds <corpus folder> [<scratch folder> <target>...]\n";
        return 2;
    }
    g_corpus = argv[1];
    if (argc > 2) {
        // An empty folder per target for the inputs a bounded run finds.
        std::filesystem::remove_all(argv[2]);
        // Target names start at argv[3]: "corpus scratch bgl regcodes" leaves scratch/bgl and
        // scratch/regcodes, both empty. With no target named, the scratch folder stays deleted.
        for (int i = 3; i < argc; ++i) std::filesystem::create_directories(std::filesystem::path(argv[2]) / argv[i]);
    }
    using namespace skt::test;
    lf_writeSeeds("bgl", bglSampleFiles());
    lf_writeSeeds("aircraft_database", {sectionsXml(standardDbase())});
    // The codes of the second line are out of order and the last line has one of 19 characters,
    // while the regcodes target demands sorted codes of at most 12. The third line has no
    // semicolon, so no code field at all.
    const std::vector<std::string> mine{"KLM Boeing 737-800 Orange Pride;PH-BXA", "Private C172 one;N12345,N54321,D-EFGH;#",
                                        "Never this title", "A title;AB,TOOLONGREGISTRATION;"};
    const std::string aig = sectionsXml(aigRegcodes({{{"title", "DLH A321 Retro"}, {"reg", "D-AIRA"}, {"special", "true"}},
                                                     {{"title", "Dont use"}}}));
    // Must equal kPieceSeparator in fuzz_support.h, both newlines included; otherwise a target
    // would take a joined seed as one piece.
    const std::string cut = "\n--8<--\n";
    CfgSpec cfg;
    cfg.model = "B738";
    cfg.sections = {{"KLM Boeing 737-800", "KLM", "PH-BXA", "GATE_MEDIUM", "KLM", {}},
                    {"DHL 737 Freighter", "DHK", "", "CARGO", "DHL", {"// a comment"}},
                    {"B738 DLH", "DLH", {}, {}, "DLH", {}},
                    {{}, "KLM", "PH-BXB", {}, "1", {}}};
    // A copy, so that the first spec keeps its model for the UTF-16 big endian seed below. This
    // one has the same four sections but a base container in place of the model.
    CfgSpec byContainer = cfg;
    byContainer.model.reset();
    byContainer.baseContainer = "..\\Asobo_A320_NEO";
    byContainer.upperCaseHeaders = false;
    byContainer.trailingComments = false;
    lf_writeSeeds("aircraft_cfg", {encodedText(cfgLines(cfg), FixtureEncoding::utf8WithMark),
                                   encodedText(cfgLines(byContainer), FixtureEncoding::utf16LittleEndian),
                                   encodedText(cfgLines(cfg), FixtureEncoding::utf16BigEndian)});
    ParkFileText park;
    park.parameters = {{"airport_name", "London Heathrow"}, {"publisher", "stock"}, {"altitude", "83"},
                       {"Qf_real", "60"}, {"Qf_soft", "40"}, {"RT_traffic_week", "3"}};
    park.stands = {standXml("A1", 51.47, -0.45, 20, "cargo=\"false\" ramp=\"false\"",
                            {optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"10,11,12\" cs=\"KLM1007\""),
                             optionXml("reg=\"PH-BXA\" airl=\"KLM\" type=\"B738\" day=\"7\" hh=\"47\" cs=\"KLM1:KLM2\"")}),
                   standXml("A2", 51.4701, -0.45, 25), standXml("A3", 51.472, -0.451, 20, "cargo=\"true\"")};
    // Repeats stand A1 with 30 where the park file has 20, and adds M1, which the park file lacks.
    ParkFileText learned;
    learned.parameters = {{"airport_name", "London Heathrow"}, {"parking_percentage", "45"}, {"MAX_FIT", "12"}};
    learned.stands = {standXml("A1", 51.47, -0.45, 30, "radius_change=\"true\"",
                               {optionXml("reg=\"\" airl=\"DLH\" type=\"A321\" day=\"1\" hh=\"20\" cs=\"DLH4TK\"")}),
                      standXml("M1", 51.48, -0.46, 30, "manual=\"true\" cargo=\"true\" heli=\"true\"")};
    // Copied before the parameter is added, because the second and third seeds need the learned
    // file without it.
    ParkFileText handmade = learned;
    handmade.parameters.push_back({"handmade", "true"});
    // The pieces are the park file, the learned file and its .bak copy, in that order. The first
    // seed has only the park file, so the target writes no learned file; the third cuts the
    // learned file short and puts a whole one in the .bak place.
    lf_writeSeeds("park_airport", {park.text(), park.text() + cut + learned.text(),
                                   park.text() + cut + "<parkpositions><parkpos" + cut + learned.text(),
                                   park.text() + cut + handmade.text()});
    // The third seed has no separator, so its second piece is empty and the target writes an empty
    // AIG list.
    lf_writeSeeds("regcodes", {encodedText(mine, FixtureEncoding::utf8) + cut + aig,
                               encodedText(mine, FixtureEncoding::utf16LittleEndian) + cut + aig,
                               encodedText(mine, FixtureEncoding::utf16BigEndian)});
    // Besides plain archives, these hold entry names that climb out of the folder, start at a root
    // or drive, or use the Windows device name NUL.
    lf_writeSeeds("zip_flows",
                  {zipBytes({{"dbase.xml", sectionsXml(standardDbase())}}),
                   zipBytes({{"EGLL.xml", park.text()}, {"sub/", ""}, {"sub/EHAM.xml", park.text(), true},
                             {"../outside.xml", "x", true}, {"NUL.xml", "x", true}}),
                   zipBytes({{"setup_Skytender.exe", "MZ installer", true}, {"readme.txt", "read me"}}),
                   zipBytes({{"C:\\evil\\setup.exe", "MZ", true}, {"/abs/x.exe", "MZ", true}})});
    return 0;
}
