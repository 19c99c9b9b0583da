/*
 * Saves airport files in their generated, learned and hand-made forms and checks both the XML on
 * disk and what the reader makes of it. Several tests build an AirportFile in memory, write it
 * through saveAndLoad and compare the loaded document, or pass that document to
 * lf_readParkPositions, which fills the global g_stands. The outcome depends on more than the
 * arguments: g_handmadeAirportFile, the registration table and the current settings shape it too,
 * so they are set before the call. The last tests save straight to a path and then look at the
 * .bak copy, at leftovers and at what a failed save leaves in place.
 */
#include "airport_fixture.h"

#include "common/exceptions.h"
#include "settings/parameters_xml.h"

#include "support/full_disk.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::AirportDataTest;
using test::optionXml;
using test::standXml;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Keeps document order, so comparing the result checks the order of the attributes as well as
// their values.
Attributes attributesOf(pugi::xml_node node) {
    Attributes out;
    for (const auto a : node.attributes()) out.emplace_back(a.name(), a.value());
    return out;
}

StandOption makeOption(int id, int kind, const std::string& reg = "", const std::string& cs = "",
                       const std::string& coupled = "") {
    StandOption o;
    o.airline = "KLM";
    o.model = "B738";
    o.registration = reg;
    o.callsign = cs;
    o.coupledCallsign = coupled;
    // One bit stands for one half hour: bits 14 and 15 are set, which the file writes as
    // hh="14,15".
    o.halfHours = (std::uint64_t{1} << 14) | (std::uint64_t{1} << 15);
    o.id = id;
    o.day = 3;
    o.kind = kind;
    return o;
}

ParkPosition makeStand(const std::string& id) {
    // The option with id 0 is not written, so of these three options two reach a learned file. The
    // place has more digits than the file keeps: latitude 51.4700001 becomes 51.470000, the
    // heading pi / 2 becomes 90.0 and the radius 18.52 becomes 18.5.
    ParkPosition stand(id, {makeOption(1, 1, "PH-BXA", "KLM12", "KLM13"), makeOption(0, 1), makeOption(2, 0)},
                       {51.4700001, -0.45, kPi / 2}, 18.52, false, true, true);
    return stand;
}

class AirportFileTest : public AirportDataTest {
protected:
    pugi::xml_document saveAndLoad(const AirportFile& file, int kind) {
        const auto path = at("airports/out.xml");
        // A function that returns a value cannot use ASSERT, so a failed save or load is reported
        // and the test goes on with what the document holds.
        EXPECT_TRUE(gf_saveAirportFile(file, path, kind));
        pugi::xml_document document;
        EXPECT_TRUE(gf_loadXmlFile(path, document));
        return document;
    }
    AirportFile file() {
        AirportFile f;
        f.icao = "EGLL";
        f.airportName = "London Heathrow";
        f.publisher = "stock";
        f.altitudeFt = 83;
        f.qfReal = 44;
        f.qfSoft = 10;
        return f;
    }
};

TEST_F(AirportFileTest, StandFormsByFileKindAndFlags) {
    struct Case {
        const char* name;
        int kind;
        bool handmade, manual, radiusChanged, cargoChanged;
        Attributes attributes;
        int options;
    };
    const Attributes full = {{"id", "A1"},       {"latitude", "51.470000"}, {"longitude", "-0.450000"},
                             {"heading", "90.0"}, {"radius", "18.5"},        {"cargo", "true"},
                             {"ramp", "false"}};
    auto fullManual = full;
    fullManual.emplace_back("manual", "true");
    // A generated file has the whole place and no options. A learned file has the options, but the
    // whole place only for a manual stand or a hand-made airport; otherwise it has the id and just
    // the values flagged as changed, each behind its own marker attribute.
    const std::vector<Case> cases = {
        {"generated", kGeneratedFile, false, false, false, false, full, 0},
        {"generated manual", kGeneratedFile, false, true, false, false, fullManual, 0},
        {"learned manual", kLearnedFile, false, true, false, false, fullManual, 2},
        {"learned while hand-made", kLearnedFile, true, false, true, false, full, 2},
        {"learned radius", kLearnedFile, false, false, true, false,
         {{"id", "A1"}, {"radius_change", "true"}, {"radius", "18.5"}}, 2},
        {"learned cargo", kLearnedFile, false, false, false, true,
         {{"id", "A1"}, {"cargo_change", "true"}, {"cargo", "true"}}, 2},
        {"learned both", kLearnedFile, false, false, true, true,
         {{"id", "A1"}, {"radius_change", "true"}, {"radius", "18.5"}, {"cargo_change", "true"}, {"cargo", "true"}},
         2},
        {"learned plain", kLearnedFile, false, false, false, false, {{"id", "A1"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_handmadeAirportFile = c.handmade;
        auto f = file();
        auto stand = makeStand("A1");
        stand.manual = c.manual;
        stand.radiusChanged = c.radiusChanged;
        stand.cargoChanged = c.cargoChanged;
        f.stands.push_back(stand);
        const auto document = saveAndLoad(f, c.kind);
        const auto parkpos = document.child("parkpositions").child("parkpos");
        EXPECT_EQ(attributesOf(parkpos), c.attributes);
        EXPECT_EQ(std::distance(parkpos.children("opt").begin(), parkpos.children("opt").end()), c.options);
    }
}

TEST_F(AirportFileTest, HelipadCarriesNoCargo) {
    auto f = file();
    f.stands.emplace_back("H1", std::vector<StandOption>{}, StandPlace{1.0, 2.0, 0.0}, 30.0, false, false, false);
    const auto document = saveAndLoad(f, kGeneratedFile);
    const auto parkpos = document.child("parkpositions").child("parkpos");
    EXPECT_STREQ(parkpos.attribute("heli").value(), "true");
    // pugixml returns an empty attribute for a missing name, and that tests as false: cargo must
    // be absent here, not "false".
    EXPECT_FALSE(parkpos.attribute("cargo"));
    EXPECT_STREQ(parkpos.attribute("ramp").value(), "true");
}

TEST_F(AirportFileTest, OptionsAlwaysCarryTheirAircraft) {
    auto f = file();
    f.stands.push_back(makeStand("A1"));
    // The registration is known, and still airl and type are written beside it, which is what lets
    // the reading further down work after the table is cleared.
    registrations["PH-BXA"] = {"KLM", "B738", ""};
    const auto document = saveAndLoad(f, kLearnedFile);
    std::vector<Attributes> options;
    for (const auto opt : document.child("parkpositions").child("parkpos").children("opt")) {
        options.push_back(attributesOf(opt));
    }
    // Kind 0 is written as soft="true", and kind 1 has no such attribute. A pair of callsigns is
    // joined by ':', and an option without a callsign has no cs at all.
    const std::vector<Attributes> expected = {
        {{"reg", "PH-BXA"}, {"airl", "KLM"}, {"type", "B738"}, {"day", "3"}, {"hh", "14,15"}, {"cs", "KLM12:KLM13"}},
        {{"reg", ""}, {"airl", "KLM"}, {"type", "B738"}, {"soft", "true"}, {"day", "3"}, {"hh", "14,15"}},
    };
    EXPECT_EQ(options, expected);

    // A later database that no longer knows the registration still reads the aircraft.
    registrations.clear();
    lf_readParkPositions(document);
    ASSERT_EQ(g_stands.size(), 1u);
    ASSERT_EQ(g_stands[0].options.size(), 2u);
    EXPECT_EQ(g_stands[0].options[0].airline, "KLM");
    EXPECT_EQ(g_stands[0].options[0].model, "B738");
}

TEST_F(AirportFileTest, ParametersInOrderForEachKind) {
    g_MAX_LIVE.current = 25;
    g_LATERAL_RANGE.current = 30;
    g_parking_percentage.current = 45;
    auto names = [](const pugi::xml_document& d) {
        std::vector<std::string> out;
        for (const auto p : d.child("parameters").children("parameter")) out.push_back(p.attribute("name").value());
        return out;
    };
    auto f = file();
    f.publisher = "unknown";
    f.bglPath = "C:\\x.bgl";
    EXPECT_EQ(names(saveAndLoad(f, kGeneratedFile)),
              (std::vector<std::string>{"airport_name", "publisher", "altitude", "num_parkpos", "BGLpath",
                                        "manufacturer", "creator"}));
    f.publisher = "stock";
    // The bglPath is still set here, but a learned file leaves it out, along with the altitude,
    // and stores the settings instead.
    const auto learned = saveAndLoad(f, kLearnedFile);
    EXPECT_EQ(names(learned), (std::vector<std::string>{"airport_name", "publisher", "num_parkpos", "LATERAL_RANGE",
                                                        "AUTO_RANGE", "WEEK", "PARK_FAKE", "PARK_SOFT",
                                                        "parking_percentage", "INITIAL_LOAD_ONLY", "MAX_FIT",
                                                        "MAX_LIVE", "LEARN_SOFT"}));
    EXPECT_EQ(lf_readIntParameter(learned, "MAX_LIVE"), 25);
    EXPECT_EQ(lf_readBoolParameter(learned, "AUTO_RANGE"), true);
    EXPECT_EQ(lf_readStringParameter(learned, "airport_name"), "London Heathrow");
    EXPECT_EQ(lf_readIntParameter(learned, "nothing"), std::nullopt);

    g_handmadeAirportFile = true;
    // A MAX_LIVE of -1 is not written, so the name is missing from the list below; the hand-made
    // flag brings in handmade, altitude, Qf_real and Qf_soft.
    g_MAX_LIVE.current = -1;
    const auto handmade = saveAndLoad(f, kLearnedFile);
    EXPECT_EQ(names(handmade), (std::vector<std::string>{"airport_name", "publisher", "handmade", "altitude",
                                                         "num_parkpos", "Qf_real", "Qf_soft", "LATERAL_RANGE",
                                                         "AUTO_RANGE", "WEEK", "PARK_FAKE", "PARK_SOFT",
                                                         "parking_percentage", "INITIAL_LOAD_ONLY", "MAX_FIT",
                                                         "LEARN_SOFT"}));
    EXPECT_EQ(lf_readIntParameter(handmade, "Qf_real"), 44);
}

TEST_F(AirportFileTest, GettersOnMissingValues) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<parameters><parameter name=\"a\"/><parameter name=\"b\" value=\"yes\"/><parameter name=\"c\" "
        "value=\"12x\"/></parameters>"));
    // A parameter that is there without a value reads as false, 0 or empty text; one that is
    // absent gives std::nullopt, so callers can tell the two apart.
    EXPECT_EQ(lf_readBoolParameter(document, "a"), false);
    EXPECT_EQ(lf_readIntParameter(document, "a"), 0);
    EXPECT_EQ(lf_readStringParameter(document, "a"), "");
    EXPECT_EQ(lf_readBoolParameter(document, "b"), true);
    // Digits at the start are enough: "12x" reads as 12.
    EXPECT_EQ(lf_readIntParameter(document, "c"), 12);
    // Quotes in a name must stay part of the name; read as a query condition, this one would hold
    // for every parameter.
    EXPECT_EQ(lf_readStringParameter(document, "a' or '1'='1"), std::nullopt);
}

TEST_F(AirportFileTest, WrittenStandsReadBackWithTheirOptions) {
    auto f = file();
    f.stands.push_back(makeStand("A1"));
    auto second = makeStand("B2");
    second.cargo = false;
    f.stands.push_back(second);
    // Without the flag a learned file would carry just the ids and options of these stands, and
    // there would be no position, radius or cargo to read back.
    g_handmadeAirportFile = true;  // the full form with options
    const auto document = saveAndLoad(f, kLearnedFile);
    lf_readParkPositions(document);
    ASSERT_EQ(g_stands.size(), 2u);
    const auto& s = g_stands[0];
    EXPECT_EQ(s.id, "A1");
    // The values come back as rounded in the file: 51.47 and 18.5 m, not 51.4700001 and 18.52 m.
    EXPECT_NEAR(s.latitude, 51.47, 1e-9);
    EXPECT_NEAR(s.heading, kPi / 2, 1e-9);
    EXPECT_NEAR(s.radiusNm, 18.5 * kMetresToNm, 1e-12);
    EXPECT_TRUE(s.cargo);
    EXPECT_FALSE(s.ramp);
    EXPECT_FALSE(g_stands[1].cargo);
    ASSERT_EQ(s.options.size(), 2u);  // the option with id 0 was not written
    EXPECT_EQ(s.options[0].callsign, "KLM12");
    EXPECT_EQ(s.options[0].coupledCallsign, "KLM13");
    EXPECT_EQ(s.options[0].halfHours, (std::uint64_t{1} << 14) | (std::uint64_t{1} << 15));
    EXPECT_EQ(s.options[1].kind, 0);
    EXPECT_EQ(s.options[1].id, 2);
    EXPECT_EQ(s.options[1].archived, 1);
}

TEST_F(AirportFileTest, ReaderRulesForOptions) {
    registrations["PH-BXA"] = {"KLM", "B738", "TRA"};
    registrations["G-EUPA"] = {"BAW", "A319", ""};
    pugi::xml_document document;
    // Five options go in and four come out: the one with the callsign "TOW 12" is left out. PH-BXA
    // has its own airline and model in the table, and these win over the XXX and YYY of the file.
    const std::string text =
        "<parkpositions><parkpos id=\"A1\" latitude=\"1\" longitude=\"2\" radius=\"18.52\">" +
        optionXml("reg=\"\" airl=\"DLH\" type=\"A320\" cs=\"A1:B2\" day=\"2\" hh=\"1\"") +
        optionXml("reg=\"\" airl=\"DLH\" type=\"A320\" cs=\"TOW 12\" hh=\"2\"") +
        optionXml("reg=\"PH-BXA\" airl=\"XXX\" type=\"YYY\" cs=\"A1:B2:C3\" soft=\"true\"") +
        optionXml("reg=\"G-EUPA\" cs=\"A1:\"") + optionXml("reg=\"N1\" airl=\"UAL\" type=\"B77W\"") +
        "</parkpos></parkpositions>";
    ASSERT_TRUE(document.load_string(text.c_str()));
    lf_readParkPositions(document);
    ASSERT_EQ(g_stands.size(), 1u);
    const auto& o = g_stands[0].options;
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].callsign, "A1");
    EXPECT_EQ(o[0].coupledCallsign, "B2");
    EXPECT_EQ(o[0].day, 2);
    EXPECT_EQ(o[0].kind, 1);
    EXPECT_EQ(o[1].id, 2);  // the tow movement took no number
    EXPECT_EQ(o[1].airline, "TRA");  // the operator replaces the airline
    EXPECT_EQ(o[1].model, "B738");
    // Two callsigns make a pair. With three, as in "A1:B2:C3", only the first is kept and the
    // coupled one stays empty.
    EXPECT_EQ(o[1].callsign, "A1");
    EXPECT_EQ(o[1].coupledCallsign, "");
    EXPECT_EQ(o[1].kind, 0);
    EXPECT_EQ(o[1].day, 0);
    EXPECT_EQ(o[2].airline, "BAW");
    EXPECT_EQ(o[2].coupledCallsign, "");
    EXPECT_EQ(o[3].airline, "UAL");  // unknown registration: airl and type
    EXPECT_EQ(o[3].model, "B77W");
    // The file gives metres and the stand holds nautical miles: 18.52 / 1852 = 0.01.
    EXPECT_NEAR(g_stands[0].radiusNm, 0.01, 1e-12);
}

TEST_F(AirportFileTest, RepeatedStandIdIsError94) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<parkpositions><parkpos id=\"A1\"/><parkpos id=\"A2\"/><parkpos id=\"A1\"/><parkpos id=\"A3\"/>"
        "</parkpositions>"));
    try {
        lf_readParkPositions(document);
        FAIL();
    } catch (const UserErrorException& e) {
        EXPECT_STREQ(e.what(), "94: Parking position A1 appears more than once?");
    }
    // Reading stops at the second A1: the first A1 and A2 stay in g_stands, and A3 is never
    // reached.
    EXPECT_EQ(g_stands.size(), 2u);
}

TEST_F(AirportFileTest, LearnedSaveKeepsTheReplacedFileWhenItStillLoads) {
    const auto path = at("airports/learned/stock/EGLL.xml");
    auto backup = path;
    backup += ".bak";
    auto f = file();
    f.airportName = "first";
    ASSERT_TRUE(gf_saveAirportFile(f, path, kLearnedFile));
    // There was no file to replace yet, so the first save leaves no copy.
    EXPECT_FALSE(std::filesystem::exists(backup));
    f.airportName = "second";
    ASSERT_TRUE(gf_saveAirportFile(f, path, kLearnedFile));
    EXPECT_NE(test::readBytes(backup).find("first"), std::string::npos);

    // A torn file is replaced, but does not push out the last good copy.
    test::writeBytes(path, "<?xml version=\"1.0\"?>\n<meta><info name=\"au");
    f.airportName = "third";
    ASSERT_TRUE(gf_saveAirportFile(f, path, kLearnedFile));
    // The copy is still the one made by the second save; the text "second" itself was lost when
    // the torn content overwrote it.
    EXPECT_NE(test::readBytes(backup).find("first"), std::string::npos);
    EXPECT_NE(test::readBytes(path).find("third"), std::string::npos);
}

#if !defined(_WIN32)
// A full disk, made by a limit on the size of files the process may write:
// the file a save replaces is bigger than the limit, so its copy cannot be
// written whole; the last good copy stays as it was, and the new file, which
// fits, is written.
TEST_F(AirportFileTest, AFullDiskLeavesTheLastGoodCopyAsItWas) {
    const auto path = at("airports/learned/stock/EGLL.xml");
    auto backup = path;
    backup += ".bak";
    auto f = file();
    f.airportName = "first" + std::string(3000, 'x');
    ASSERT_TRUE(gf_saveAirportFile(f, path, kLearnedFile));
    // The padding makes this file bigger than the 2048 bytes allowed later, so copying it to the
    // backup cannot succeed; "third" has no padding and fits.
    f.airportName = "second" + std::string(3000, 'x');
    ASSERT_TRUE(gf_saveAirportFile(f, path, kLearnedFile));
    const std::string lastGood = test::readBytes(backup);
    ASSERT_NE(lastGood.find("first"), std::string::npos);

    f.airportName = "third";
    bool saved = false;
    {
        // The block ends the life of full before the checks run; saved is declared outside it to
        // carry the result out.
        const test::FullDisk full(2048);
        ASSERT_TRUE(full.active());
        saved = gf_saveAirportFile(f, path, kLearnedFile);
    }

    EXPECT_TRUE(saved);
    EXPECT_EQ(test::readBytes(backup), lastGood);
    EXPECT_NE(test::readBytes(path).find("third"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(at("airports/learned/stock"))) {
        EXPECT_TRUE(entry.path().filename() == "EGLL.xml" || entry.path().filename() == "EGLL.xml.bak")
            << entry.path();  // no temporary file left behind
    }
}
#endif

TEST_F(AirportFileTest, FailedSaveWritesNothing) {
    auto f = file();
    // The save does not create the missing folder; it fails and leaves none behind.
    EXPECT_FALSE(gf_saveAirportFile(f, at("airports/missing/EGLL.xml"), kLearnedFile));
    EXPECT_FALSE(std::filesystem::exists(at("airports/missing")));
    // A target that cannot be replaced keeps what it was.
    std::filesystem::create_directories(at("airports/learned/stock/EGLL.xml/inside"));
    // The target path is a folder with something in it, which a file cannot replace.
    EXPECT_FALSE(gf_saveAirportFile(f, at("airports/learned/stock/EGLL.xml"), kGeneratedFile));
    EXPECT_TRUE(std::filesystem::is_directory(at("airports/learned/stock/EGLL.xml/inside")));
    for (const auto& entry : std::filesystem::directory_iterator(at("airports/learned/stock"))) {
        EXPECT_EQ(entry.path().filename(), "EGLL.xml");  // no temporary file left behind
    }
}

}  // namespace
}  // namespace skt
