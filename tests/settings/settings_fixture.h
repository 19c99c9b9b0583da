#pragma once
// A private application-data folder and log for each test, every setting back
// at its default, and the controls of the settings created on a hidden host
// window so that what the loader shows can be checked.
#include "common/log.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace skt::test {

inline void resetAllSettings() {
    const auto lists = gf_loadLists();
    for (auto* p : lists.plainSwitches) p->current.store(p->defaultValue);
    for (auto* p : lists.checkBoxes) p->current.store(p->defaultValue);
    for (auto* p : lists.plainIntegers) p->current.store(p->defaultValue);
    for (auto* p : lists.integerEdits) p->current.store(p->defaultValue);
    for (auto* p : lists.texts) p->set(p->defaultValue);
    for (auto* p : lists.textEdits) p->set(p->defaultValue);
    g_parking_percentage.current.store(g_parking_percentage.defaultValue);
    g_MAX_FIT_FL.current.store(g_MAX_FIT_FL.defaultValue);
    g_ALL_INSTALL_PATH.set({});
    g_CALLSIGN_2_OBJECTID.set({});
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllSettings();
        savedAppData_ = g_appDataFolder;
        gf_setAppDataFolder(folder.path());
        lf_openLogFile(folder.path() / "Log.txt");
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_setAppDataFolder(savedAppData_);
        resetAllSettings();
    }

    std::vector<std::string> logLines() const { return readLines(folder.path() / "Log.txt"); }
    bool logHas(const std::string& line) const {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string parametersText() const { return readBytes(g_parametersPath); }
    void writeParameters(const std::string& body) {
        writeBytes(g_parametersPath, "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }
    // name and value of every parameter element of the file, in order.
    std::vector<std::pair<std::string, std::string>> fileElements() const {
        pugi::xml_document document;
        EXPECT_TRUE(gf_loadXmlFile(g_parametersPath, document));
        std::vector<std::pair<std::string, std::string>> out;
        for (auto e : document.child("parameters").children("parameter")) {
            out.emplace_back(e.attribute("name").value(), e.attribute("value").value());
        }
        return out;
    }

    TempFolder folder;

private:
    std::filesystem::path savedAppData_;
};

}  // namespace skt::test
