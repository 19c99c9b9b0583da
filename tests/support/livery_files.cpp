#include "support/livery_files.h"

#include "support/temp_folder.h"

namespace skt::test {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& value, bool comment, const char* what) {
    std::string text = "\"" + value + "\"";
    if (comment) text += std::string(" ; ") + what;
    return text;
}

}  // namespace

std::vector<std::string> cfgLines(const CfgSpec& spec) {
    std::vector<std::string> lines{"[VERSION]", "major = 1", "minor = 0", ""};
    int number = 0;
    for (const auto& section : spec.sections) {
        lines.push_back((spec.upperCaseHeaders ? "[FLTSIM." : "[fltsim.") + std::to_string(number++) + "]");
        const bool c = spec.trailingComments;
        if (section.title) lines.push_back("title = " + quoted(*section.title, c, "variation name"));
        if (section.airline) lines.push_back("icao_airline = " + quoted(*section.airline, c, "operator"));
        if (section.atcId) lines.push_back("atc_id = " + quoted(*section.atcId, c, "tail number"));
        if (section.parkingTypes) lines.push_back("atc_parking_types = " + quoted(*section.parkingTypes, c, "parking"));
        if (section.texture) lines.push_back("texture = " + quoted(*section.texture, c, "texture folder"));
        lines.insert(lines.end(), section.extraLines.begin(), section.extraLines.end());
        lines.push_back("");
    }
    if (spec.baseContainer) {
        lines.push_back("[VARIATION]");
        lines.push_back("base_container = " + quoted(*spec.baseContainer, spec.trailingComments, "base aircraft"));
        lines.push_back("");
    }
    lines.push_back("[GENERAL]");
    lines.push_back("category = \"airplane\"");
    if (spec.model) lines.push_back("icao_type_designator = " + quoted(*spec.model, spec.trailingComments, "type"));
    return lines;
}

void writeCfgLines(const fs::path& path, const std::vector<std::string>& lines, FixtureEncoding encoding) {
    fs::create_directories(path.parent_path());
    writeBytes(path, encodedText(lines, encoding));
}

void writeCfg(const fs::path& path, const CfgSpec& spec, FixtureEncoding encoding) {
    writeCfgLines(path, cfgLines(spec), encoding);
}

CommunityTree writeCommunityTree(const fs::path& root) {
    CommunityTree tree;
    tree.community = root / "Community";
    tree.aig = tree.community / "aig-aitraffic-oci-beta";
    tree.fsltl = tree.community / "fsltl-traffic-base";
    tree.jf = tree.community / "justflight-aircraft-traffic-fleet";
    tree.user = tree.community / "user-aitraffic";
    tree.decoy = tree.community / "aig-aitraffic-oci_CVT_";
    tree.ivao = tree.community / "IVAO_MTL";
    const fs::path airplanes = fs::path("SimObjects") / "Airplanes";

    CfgSpec b738{"B738", std::nullopt,
                 {{"AIG B738 KLM", "KLM", "PH-BXA", "GATE_MEDIUM", {}, {}},
                  {"AIG B738 DLH", "DLH", std::nullopt, std::nullopt, {}, {}},
                  {"AIG B738 generic", "ZZZZ", "N73800", std::nullopt, {}, {}}}};
    writeCfg(tree.aig / airplanes / "AIG_B738" / "aircraft.cfg", b738, FixtureEncoding::utf8WithMark);
    CfgSpec a320{"A320", std::nullopt, {{"AIG A320 DLH", "DLH", "D-AIZA", std::nullopt, {}, {}}}};
    a320.upperCaseHeaders = false;
    writeCfg(tree.aig / airplanes / "AIG_A320" / "aircraft.cfg", a320, FixtureEncoding::utf16LittleEndian);
    tree.aigTitles = {"AIG B738 KLM", "AIG B738 DLH", "AIG B738 generic", "AIG A320 DLH"};

    tree.stopWordTitle = "Scenery static B738";
    CfgSpec scenery{"B738", std::nullopt, {{tree.stopWordTitle, "KLM", std::nullopt, std::nullopt, {}, {}}}};
    writeCfg(tree.aig / "scenery" / "airport-eham" / "aircraft.cfg", scenery);
    writeCfg(tree.aig / "navigraph-data" / "aircraft.cfg", scenery);

    CfgSpec b744{"B744", std::nullopt, {{"FSLTL B744 DHK", "DHK", std::nullopt, "CARGO", {}, {}}}};
    writeCfg(tree.fsltl / airplanes / "FSLTL_B744" / "aircraft.cfg", b744, FixtureEncoding::utf16BigEndian);
    tree.fsltlTitles = {"FSLTL B744 DHK"};

    CfgSpec e190{"E190", std::nullopt, {{"JF E190 KLM", "KLMX", std::nullopt, std::nullopt, {}, {}}}};
    writeCfg(tree.jf / airplanes / "JF_E190" / "Aircraft.CFG", e190);
    tree.jfTitles = {"JF E190 KLM"};

    CfgSpec c172{"c172", std::nullopt, {{"User C172 D-EF", std::nullopt, std::nullopt, std::nullopt, {}, {}}}};
    c172.trailingComments = false;
    writeCfg(tree.user / airplanes / "USER_C172" / "aircraft.cfg", c172);
    tree.userTitles = {"User C172 D-EF"};

    CfgSpec decoy{"B738", std::nullopt, {{"Decoy B738 KLM", "KLM", std::nullopt, std::nullopt, {}, {}}}};
    writeCfg(tree.decoy / airplanes / "AIG_B738" / "aircraft.cfg", decoy);

    const fs::path ivaoB738 = tree.ivao / airplanes / "IVAO_B738WLfa";
    CfgSpec ivao738{std::nullopt, std::nullopt,
                    {{"B738W DLH Lufthansa", std::nullopt, std::nullopt, std::nullopt, "DLH", {}},
                     {"B738W KLM missing texture", std::nullopt, std::nullopt, std::nullopt, "KLM", {}}}};
    writeCfg(ivaoB738 / "aircraft.cfg", ivao738);
    fs::create_directories(ivaoB738 / "texture.DLH");
    const fs::path ivaoA320 = tree.ivao / airplanes / "IVAO_A320";
    CfgSpec ivao320{std::nullopt, std::nullopt,
                    {{"A320 KLM Royal Dutch", std::nullopt, std::nullopt, std::nullopt, "KLM", {}}}};
    writeCfg(ivaoA320 / "aircraft.cfg", ivao320);
    fs::create_directories(ivaoA320 / "texture.KLM");
    tree.ivaoTitles = {"B738W DLH Lufthansa", "A320 KLM Royal Dutch"};
    return tree;
}

}  // namespace skt::test
