// UPDATE_SERVER: the user's to add to parameters.xml, read when there, never
// written, logged without credentials; and the update operations reading the
// settings they are bound to.
#include "settings_fixture.h"

#include "common/downloads.h"
#include "settings/update_settings.h"

namespace skt {
namespace {

using test::SettingsTest;

class UpdateSettingsTest : public SettingsTest {
protected:
    void TearDown() override {
        g_UPDATE_SERVER.set("");
        gf_setUpdateSettings({});
        SettingsTest::TearDown();
    }
    bool fileHasUpdateServer() const {
        for (const auto& [key, value] : fileElements()) {
            if (key == "UPDATE_SERVER") return true;
        }
        return false;
    }
};

TEST_F(UpdateSettingsTest, ANewFileHoldsNoUpdateServer) {
    g_UPDATE_SERVER.set("https://left.over.example/");
    lf_loadAllParameters();
    EXPECT_EQ(fileElements().size(), 49u);
    EXPECT_FALSE(fileHasUpdateServer());
    EXPECT_EQ(g_UPDATE_SERVER.value(), "");

    lf_loadAllParameters();  // the file exists now: still not added
    EXPECT_EQ(fileElements().size(), 49u);
    EXPECT_FALSE(fileHasUpdateServer());
}

TEST_F(UpdateSettingsTest, AnUpdateServerInTheFileIsReadKeptAndLoggedWithoutCredentials) {
    writeParameters("\t<parameter name=\"UPDATE_SERVER\" value=\"https://user:secret@updates.example.org/\" />\n");
    lf_loadAllParameters();
    EXPECT_EQ(g_UPDATE_SERVER.value(), "https://user:secret@updates.example.org/");
    EXPECT_TRUE(logHas("UPDATE_SERVER=https://updates.example.org/"));
    EXPECT_NE(parametersText().find("secret"), std::string::npos);  // the user's file keeps its text
    for (const auto& line : logLines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(UpdateSettingsTest, TheUpdateOperationsReadTheBoundSettings) {
    gf_installUpdateSettings();
    g_UPDATE_SERVER.set("https://updates.example.org");
    g_MSFS_2020.current.store(true);
    EXPECT_EQ(gf_downloadBaseUrl(false), "https://updates.example.org/downloads/MSFS/");
    g_MSFS_2020.current.store(false);
    EXPECT_EQ(gf_downloadBaseUrl(false), "https://updates.example.org/downloads/MSFS2024/");

    const UpdateSettings settings = gf_updateSettings();
    settings.saveMySimaddonVersion("1.4.2");
    EXPECT_EQ(g_MYSIMADDON24_VERSION.value(), "1.4.2");
    EXPECT_EQ(settings.mySimaddonFolder, g_mySimaddonFolder);
    EXPECT_EQ(settings.installerPath, g_installerPath);
    g_PROGRAM_INSTALL_PATH.set("C:\\Skytender");
    EXPECT_EQ(settings.programInstallPath(), "C:\\Skytender");
}

}  // namespace
}  // namespace skt
