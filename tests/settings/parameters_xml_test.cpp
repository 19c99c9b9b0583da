#include "settings/parameters_xml.h"

#include "common/utf.h"
#include "common/utilities.h"
#include "settings/settings.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace skt {
namespace {

using test::SettingsTest;
using Elements = std::vector<std::pair<std::string, std::string>>;

// The defaults of a new file in load-list order, as a first start must write them.
const Elements kNewFile = {
    {"RANDOM", "true"},
    {"AEROWINX", "false"}, {"MSFS_2020", "true"}, {"CALLSIGN_OBJECTIDS", "false"},
    {"COLLISION_USER_AIR", "true"}, {"COLLISION_USER_GND", "true"}, {"COLLISION_LIVE_PARKED_GND", "false"},
    {"SUPPRESS_STUB", "true"}, {"LOG", "true"}, {"ALWAYS_ON_TOP", "false"}, {"SCAN_LIVERIES", "true"},
    {"LIG_AUTOMATIC", "true"}, {"LIG_PRIORITIZE", "false"}, {"SCAN_AIRPORTS", "true"},
    {"LIGHT_AIRCRAFT", "true"}, {"HELICOPTERS", "true"}, {"HIGH_PERF_AIRCRAFT", "true"},
    {"NAV_LIGHTS_WHILE_PARKED", "true"}, {"AUTO_RANGE", "true"}, {"LEARN_SOFT", "true"},
    {"STRAIGHT_PBS_ONLY", "false"}, {"PARK_SOFT", "true"}, {"PARK_FAKE", "false"}, {"WEEK", "false"},
    {"INITIAL_LOAD_ONLY", "false"}, {"GUID_CHANGES", "true"},
    {"CUSTOM_PARKING_PERCENTAGE", "-1"}, {"MAIN_WINDOW_X", "400"}, {"MAIN_WINDOW_Y", "20"},
    {"LAST_EPOCH_TIME", "0"}, {"HOLDING_THRESHOLD_METERS", "250"}, {"MAX_HOLDING_MINUTES", "20"},
    {"MATCHING_DEPTH", "4"}, {"LATERAL_RANGE", "40"}, {"MAX_FIT", "47"}, {"AUTO_RANGE_ABOVE_HEIGHT", "49000"},
    {"MAX_LIVE", "-1"}, {"AIRPORT_RANGE", "20"}, {"AIRPORT_HEIGHT", "18000"}, {"CUSTOM_MAX_PARK", "-1"},
    {"AI_PACKAGE_ORDER", "1"},
    {"PROGRAM_VERSION", "10.9.3"}, {"MSFS_INSTALL_PATH", ""}, {"PORT_NUMBER", "10747"},
    {"PROGRAM_INSTALL_PATH", ""}, {"MYSIMADDON24_VERSION", ""}, {"MSFS_2024_INSTALL_PATH", ""},
    {"DESTINATION", ""},
    {"BLOCK_CALLSIGN", ""},
};

TEST_F(SettingsTest, FirstStartWritesTheDefaultsInLoadOrder) {
    g_LATERAL_RANGE.current.store(77);  // left over from an earlier run
    g_lfolder4.set("C:\\old");
    lf_loadAllParameters();

    EXPECT_EQ(fileElements(), kNewFile);
    EXPECT_EQ(fileElements().size(), 49u);
    EXPECT_EQ(g_lfolder4.value(), "");
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 40);
    EXPECT_EQ(g_injectionRadiusM.load(), 74080.0);
    // The library's default format: declaration, then one tab per level.
    EXPECT_EQ(parametersText().rfind("<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"RANDOM\" value=\"true\" />\n", 0), 0u);
    const auto path = gf_pathToUtf8(g_parametersPath);
    EXPECT_TRUE(logHas(path + " not found, default values taken:"));
    EXPECT_TRUE(logHas("\"" + path + "\" saved"));
    EXPECT_TRUE(logHas(std::string(34, '*') + " parameters " + std::string(34, '*')));
    EXPECT_TRUE(logHas(std::string(80, '*')));
    for (const auto& [key, value] : kNewFile) {
        if (key != "PROGRAM_VERSION") {
            EXPECT_TRUE(logHas(key + "=" + value)) << key;
        }
    }
    EXPECT_TRUE(logHas("PROGRAM_VERSION=10.9.3"));
    for (const auto& line : logLines()) EXPECT_EQ(line.find("version update"), std::string::npos);
}

TEST_F(SettingsTest, EveryValueReadFromAFileIsLogged) {
    lf_loadAllParameters();
    lf_closeLogFile();
    lf_openLogFile(folder.path() / "Log.txt");
    writeParameters("\t<parameter name=\"lfolder2\" value=\"D:\\Liveries\" />\n" + [] {
        std::string body;
        for (const auto& [key, value] : kNewFile) body += "\t<parameter name=\"" + key + "\" value=\"" + value + "\" />\n";
        return body;
    }());
    lf_loadAllParameters();
    EXPECT_TRUE(logHas("from \"" + gf_pathToUtf8(g_parametersPath) + "\""));
    for (const auto& [key, value] : kNewFile) EXPECT_TRUE(logHas(key + "=" + value)) << key;
    EXPECT_TRUE(logHas("lfolder2=D:\\Liveries"));
    EXPECT_FALSE(logHas("lfolder3="));  // empty livery folders are not logged
}

// One stored value, read by a fresh load of a file that holds only it.
struct ReadCase {
    const char* key;
    const char* stored;
    std::string expected;
};

std::string lf_currentText(const std::string& key) {
    const auto lists = gf_loadLists();
    std::string text = "?";
    for (auto* p : lists.plainSwitches) {
        if (p->name == key) text = p->current ? "true" : "false";
    }
    for (auto* p : lists.checkBoxes) {
        if (p->name == key) text = p->current ? "true" : "false";
    }
    for (auto* p : lists.plainIntegers) {
        if (p->name == key) text = std::to_string(p->current.load());
    }
    for (auto* p : lists.integerEdits) {
        if (p->name == key) text = std::to_string(p->current.load());
    }
    for (auto* p : lists.texts) {
        if (p->name == key) text = p->value();
    }
    for (auto* p : lists.textEdits) {
        if (p->name == key) text = p->value();
    }
    return text;
}

TEST_F(SettingsTest, StoredValuesReadByTheirKind) {
    const ReadCase cases[] = {
        {"RANDOM", "yes", "true"},         {"AEROWINX", "True", "true"},     {"LEARN_SOFT", "1", "true"},
        {"MSFS_2020", "no", "false"},      {"LOG", "0", "false"},            {"GUID_CHANGES", "False", "false"},
        {"SUPPRESS_STUB", "", "false"},    {"LATERAL_RANGE", "0x10", "16"},  {"LATERAL_RANGE", "abc", "2"},
        {"LATERAL_RANGE", "-5", "2"},      {"LATERAL_RANGE", "150", "100"},  {"LATERAL_RANGE", "1", "2"},
        {"LATERAL_RANGE", "  42", "42"},   {"MAX_LIVE", "0", "0"},           {"MAX_LIVE", "99999999999", "300"},
        {"LAST_EPOCH_TIME", "99999999999", "2147483647"},                   {"MAIN_WINDOW_X", "-40000", "-30000"},
        {"PORT_NUMBER", "49003", "49003"}, {"DESTINATION", "EDDF", "EDDF"}, {"BLOCK_CALLSIGN", "DLH4AB", "DLH4AB"},
        {"MSFS_INSTALL_PATH", "C:\\Sim &amp; Co", "C:\\Sim & Co"},
    };
    for (const auto& c : cases) {
        test::resetAllSettings();
        writeParameters(std::string("\t<parameter name=\"") + c.key + "\" value=\"" + c.stored + "\" />\n");
        lf_loadAllParameters();
        EXPECT_EQ(lf_currentText(c.key), c.expected) << c.key << " stored as " << c.stored;
    }
    EXPECT_TRUE(g_randomEnabled.load());  // RANDOM's mirror follows the last read (default true)
}

TEST_F(SettingsTest, LoadingKeepsTheFileAndAppendsWhatIsMissing) {
    writeParameters(
        "\t<parameter name=\"LATERAL_RANGE\" value=\"150\" />\n"
        "\t<parameter name=\"LATERAL_RANGE\" value=\"30\" />\n"
        "\t<parameter name=\"lfolder3\" value=\"\" />\n"
        "\t<parameter name=\"lfolder5\" value=\"E:\\AI\" />\n"
        "\t<parameter name=\"RANDOM\" value=\"false\" />\n"
        "\t<parameter name=\"PROGRAM_VERSION\" value=\"10.9.3\" />\n");
    lf_loadAllParameters();

    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 100);  // the first of two duplicates, clamped
    EXPECT_EQ(g_injectionRadiusNm.load(), 100.0);
    EXPECT_FALSE(g_RANDOM.current.load());
    EXPECT_FALSE(g_randomEnabled.load());
    EXPECT_EQ(g_lfolder5.value(), "E:\\AI");
    EXPECT_TRUE(logHas("Parameter lfolder3 removed"));
    EXPECT_FALSE(logHas("Parameter lfolder4 removed"));

    const auto elements = fileElements();
    ASSERT_GE(elements.size(), 5u);
    // What the file held stays in its order, unclamped; missing keys follow at the end.
    EXPECT_EQ(elements[0], (std::pair<std::string, std::string>{"LATERAL_RANGE", "150"}));
    EXPECT_EQ(elements[1], (std::pair<std::string, std::string>{"LATERAL_RANGE", "30"}));
    EXPECT_EQ(elements[2], (std::pair<std::string, std::string>{"lfolder5", "E:\\AI"}));
    EXPECT_EQ(elements[3], (std::pair<std::string, std::string>{"RANDOM", "false"}));
    EXPECT_EQ(elements.size(), 51u);  // five kept (lfolder3 gone), 46 appended
    EXPECT_NE(std::find(elements.begin(), elements.end(), std::pair<std::string, std::string>{"MAX_LIVE", "-1"}),
              elements.end());
    for (const auto& [key, value] : elements) EXPECT_NE(key, "lfolder3");

    // A single save changes only the first duplicate's value.
    g_LATERAL_RANGE.current.store(55);
    g_LATERAL_RANGE.save();
    const auto after = fileElements();
    EXPECT_EQ(after[0].second, "55");
    EXPECT_EQ(after[1].second, "30");
    EXPECT_EQ(after.size(), elements.size());
    for (std::size_t i = 2; i < after.size(); ++i) EXPECT_EQ(after[i], elements[i]);
    EXPECT_TRUE(logHas("LATERAL_RANGE=55"));
}

TEST_F(SettingsTest, FileWithoutParametersRootTakesDefaultsAndASaveAddsTheRoot) {
    test::writeBytes(g_parametersPath, "<?xml version=\"1.0\"?>\n<other />\n");
    g_MAX_LIVE.current.store(12);
    lf_loadParameters(gf_loadLists());
    EXPECT_EQ(g_MAX_LIVE.current.load(), -1);
    g_MAX_LIVE.current.store(12);
    g_MAX_LIVE.save();
    pugi::xml_document document;
    ASSERT_TRUE(gf_loadXmlFile(g_parametersPath, document));
    EXPECT_TRUE(document.child("other"));
    EXPECT_EQ(gf_attributeAsString(gf_findParameterElement(document, "MAX_LIVE"), "value"), "12");
}

TEST_F(SettingsTest, SingleSaveIntoAMissingFileWritesOnlyThatSetting) {
    g_BLOCK_CALLSIGN.setAndSave("DLH4AB");
    EXPECT_EQ(fileElements(), (Elements{{"BLOCK_CALLSIGN", "DLH4AB"}}));
    EXPECT_TRUE(logHas("BLOCK_CALLSIGN=DLH4AB"));
}

TEST_F(SettingsTest, SavesFromTwoThreadsLoseNothing) {
    lf_loadAllParameters();
    const auto saveMany = [](IntParameter& p, int first) {
        for (int i = 0; i < 40; ++i) {
            p.current.store(first + i);
            p.save();
        }
    };
    std::thread a(saveMany, std::ref(g_MAIN_WINDOW_X), 100);
    std::thread b(saveMany, std::ref(g_MAIN_WINDOW_Y), 200);
    a.join();
    b.join();
    const auto elements = fileElements();
    EXPECT_EQ(elements.size(), 49u);
    EXPECT_NE(std::find(elements.begin(), elements.end(), std::pair<std::string, std::string>{"MAIN_WINDOW_X", "139"}), elements.end());
    EXPECT_NE(std::find(elements.begin(), elements.end(), std::pair<std::string, std::string>{"MAIN_WINDOW_Y", "239"}), elements.end());
}

TEST_F(SettingsTest, TornFileFallsBackToTheLastGoodCopy) {
    writeParameters("\t<parameter name=\"lfolder0\" value=\"D:\\My Liveries\" />\n"
                    "\t<parameter name=\"MAX_LIVE\" value=\"120\" />\n");
    lf_loadAllParameters();
    ASSERT_TRUE(std::filesystem::exists(gf_parametersBackupPath()));

    const std::string good = parametersText();
    const std::string torn = good.substr(0, good.size() / 2);
    test::writeBytes(g_parametersPath, torn);
    test::resetAllSettings();
    lf_loadAllParameters();

    EXPECT_EQ(g_lfolder0.value(), "D:\\My Liveries");
    EXPECT_EQ(g_MAX_LIVE.current.load(), 120);
    EXPECT_EQ(test::readBytes(gf_parametersBadPath()), torn);  // kept for the user
    EXPECT_EQ(fileElements().size(), 50u);                   // whole again, lfolder0 included
    EXPECT_TRUE(logHas("===> settings taken from the last good copy \"" + gf_pathToUtf8(gf_parametersBackupPath()) + "\""));
    EXPECT_FALSE(logHas(gf_pathToUtf8(g_parametersPath) + " not found, default values taken:"));

    // A single save into a torn file builds on the last good copy too.
    test::writeBytes(g_parametersPath, torn);
    g_MAX_LIVE.current.store(7);
    g_MAX_LIVE.save();
    const auto elements = fileElements();
    EXPECT_EQ(elements.size(), 50u);
    EXPECT_EQ(elements.front(), (std::pair<std::string, std::string>{"lfolder0", "D:\\My Liveries"}));
}

TEST_F(SettingsTest, ASaveIntoAGarbledFileKeepsTheChangesOfThisRun) {
    lf_loadAllParameters();
    g_MAX_LIVE.current.store(120);
    g_MAX_LIVE.save();
    EXPECT_EQ(test::readBytes(gf_parametersBackupPath()), parametersText());  // every save refreshes the copy

    test::writeBytes(g_parametersPath, "garbage");
    g_MAIN_WINDOW_X.current.store(55);
    g_MAIN_WINDOW_X.save();

    const auto elements = fileElements();
    EXPECT_EQ(elements.size(), 49u);
    const auto has = [&elements](const char* key, const char* value) {
        return std::find(elements.begin(), elements.end(), std::pair<std::string, std::string>{key, value}) !=
               elements.end();
    };
    EXPECT_TRUE(has("MAX_LIVE", "120"));  // the earlier change of this run survives
    EXPECT_TRUE(has("MAIN_WINDOW_X", "55"));
    EXPECT_EQ(test::readBytes(gf_parametersBadPath()), "garbage");
    EXPECT_TRUE(logHas("===> settings taken from the last good copy \"" + gf_pathToUtf8(gf_parametersBackupPath()) + "\""));
}

TEST_F(SettingsTest, UnreadableFileWithoutCopyTakesDefaultsAndIsKept) {
    test::writeBytes(g_parametersPath, "");
    g_MAX_LIVE.current.store(5);
    lf_loadAllParameters();
    EXPECT_EQ(g_MAX_LIVE.current.load(), -1);
    EXPECT_EQ(fileElements().size(), 49u);
    EXPECT_TRUE(std::filesystem::exists(gf_parametersBadPath()));
    EXPECT_TRUE(logHas(gf_pathToUtf8(g_parametersPath) + " not found, default values taken:"));
}

TEST_F(SettingsTest, VersionChanges) {
    struct Case {
        const char* stored;
        bool update;
    };
    for (const Case c : {Case{"10.8.0", true}, Case{"9.99.99", true}, Case{"11.0.0", false}, Case{"10.9.3", false}}) {
        test::resetAllSettings();
        writeParameters(std::string("\t<parameter name=\"PROGRAM_VERSION\" value=\"") + c.stored + "\" />\n"
                        "\t<parameter name=\"SCAN_LIVERIES\" value=\"false\" />\n"
                        "\t<parameter name=\"SCAN_AIRPORTS\" value=\"false\" />\n");
        lf_loadAllParameters();
        EXPECT_EQ(g_PROGRAM_VERSION.value(), "10.9.3") << c.stored;
        EXPECT_EQ(g_SCAN_LIVERIES.current.load(), c.update) << c.stored;
        EXPECT_EQ(g_SCAN_AIRPORTS.current.load(), c.update) << c.stored;
        const auto elements = fileElements();
        EXPECT_EQ(elements[0], (std::pair<std::string, std::string>{"PROGRAM_VERSION", "10.9.3"}));
        EXPECT_EQ(elements[1].second, c.update ? "true" : "false");
        EXPECT_EQ(elements[2].second, c.update ? "true" : "false");
        EXPECT_EQ(logHas(std::string("This is a version update from ") + c.stored + " -> 10.9.3"), c.update);
    }
}

TEST_F(SettingsTest, VersionUpdateDeletesTheOldInstaller) {
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    test::writeBytes(g_installerPath, "MZ");
    writeParameters("\t<parameter name=\"PROGRAM_VERSION\" value=\"10.8.0\" />\n");
    lf_loadAllParameters();
    EXPECT_FALSE(std::filesystem::exists(g_installerPath));
    std::filesystem::current_path(saved);
}

TEST_F(SettingsTest, NonAsciiProfileFolderLoadsAndSaves) {
    const auto profile = folder.path() / gf_pathFromUtf8("J\xC3\xB6rg \xE6\x97\xA5\xE6\x9C\xAC") / "Skytender";
    std::filesystem::create_directories(profile);
    gf_setAppDataFolder(profile);
    lf_loadAllParameters();
    g_lfolder1.setAndSave("C:\\Users\\J\xC3\xB6rg\\Liveries");
    test::resetAllSettings();
    lf_loadAllParameters();
    EXPECT_EQ(g_lfolder1.value(), "C:\\Users\\J\xC3\xB6rg\\Liveries");
    EXPECT_TRUE(std::filesystem::exists(profile / "parameters.xml.bak"));
    EXPECT_TRUE(logHas("from \"" + gf_pathToUtf8(profile / "parameters.xml") + "\""));
}

TEST(ParameterXmlTest, HelpersOnNodesAndKeys) {
    pugi::xml_document document;
    auto root = document.append_child("parameters");
    EXPECT_TRUE(gf_appendIntParameterElement(root, "A", -3));
    EXPECT_TRUE(gf_appendBoolParameterElement(root, "x' or '1'='1", true));
    EXPECT_TRUE(gf_appendParameterElement(document, "top", "1"));  // a document is a valid parent
    EXPECT_FALSE(gf_appendParameterElement(pugi::xml_node(), "B", "1"));
    EXPECT_FALSE(gf_appendParameterElement(root.append_child(pugi::node_pcdata), "C", "1"));

    // Keys are compared as values: quotes in them select only their own element.
    EXPECT_EQ(gf_attributeAsString(gf_findParameterElement(document, "x' or '1'='1"), "value"), "true");
    EXPECT_FALSE(gf_findParameterElement(document, "x"));
    EXPECT_FALSE(gf_findParameterElement(document, "top"));  // not below parameters
    EXPECT_EQ(gf_attributeAsString(gf_findParameterElement(document, "A"), "value"), "-3");

    EXPECT_EQ(gf_attributeAsString(pugi::xml_node(), "value"), "");
    EXPECT_EQ(gf_attributeAsString(root.first_child(), "missing"), "");
    EXPECT_FALSE(gf_attributeAsBool(root.first_child(), "missing"));
    EXPECT_TRUE(lf_isLiveryFolderKey("my_lfolder12"));
    EXPECT_FALSE(lf_isLiveryFolderKey("LFOLDER1"));
}

}  // namespace
}  // namespace skt
