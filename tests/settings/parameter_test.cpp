#include "settings/parameter.h"

#include "common/utf.h"
#include "common/utilities.h"
#include "platform/controls.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace skt {
namespace {

// The controls of the settings created on a hidden host window.
class ParameterControlTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        host = platform::createControlHost();
        ASSERT_NE(host, nullptr);
        const auto lists = gf_loadLists();
        for (auto* p : lists.checkBoxes) p->createControl(host, nullptr, 5);
        for (auto* p : lists.integerEdits) {
            if (p != &g_MAX_FIT) p->createEditControl(host, nullptr, 217, 34, 0);
        }
        g_BLOCK_CALLSIGN.createEditControl(host, nullptr, 217, 100, 0);
        g_MAX_FIT_FL.createEditControl(host, nullptr, 566, 24, 0);
        g_Re_read.createControl(host, nullptr, 758, 90);
    }
    void TearDown() override {
        platform::destroyControlHost(host);
        const auto lists = gf_loadLists();
        for (auto* p : lists.checkBoxes) p->hwnd = nullptr;
        for (auto* p : lists.integerEdits) p->hwnd = nullptr;
        g_BLOCK_CALLSIGN.hwnd = nullptr;
        g_MAX_FIT_FL.hwnd = nullptr;
        g_Re_read.hwnd = nullptr;
        SettingsTest::TearDown();
    }
    static std::string shown(const ParameterControl& p) { return gf_wideToUtf8(platform::controlText(p.hwnd, 511)); }

    platform::WindowHandle host = nullptr;
};

TEST(ParameterTest, ConstructionAndClamping) {
    StringParameter port("PORT", "10747");
    EXPECT_EQ(port.defaultValue, "10747");
    EXPECT_EQ(port.minValue, "10747");
    EXPECT_EQ(port.maxValue, "10747");
    EXPECT_EQ(port.value(), "10747");
    IntParameter range("R", 40, 2, 100);
    EXPECT_EQ(range.set(150), 100);
    EXPECT_EQ(range.set(-5), 2);
    EXPECT_EQ(range.set(55), 55);
    FloatParameter fit("F", 24.0f, 0.5f, 24.0f);
    EXPECT_FALSE(fit.set(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(fit.current.load(), 24.0f);
    EXPECT_TRUE(fit.set(0.2f));
    EXPECT_EQ(fit.current.load(), 0.5f);
    EXPECT_TRUE(fit.set(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(fit.current.load(), 24.0f);
}

TEST(ParameterTest, TableHoldsEverySettingOnce) {
    const auto lists = gf_loadLists();
    EXPECT_EQ(lists.plainSwitches.size(), 1u);
    EXPECT_EQ(lists.checkBoxes.size(), 25u);
    EXPECT_EQ(lists.plainIntegers.size(), 6u);
    EXPECT_EQ(lists.integerEdits.size(), 9u);
    EXPECT_EQ(lists.texts.size(), 17u);
    EXPECT_EQ(lists.textEdits.size(), 1u);
    EXPECT_EQ(lists.texts.back(), &g_DESTINATION);
    // Control ids are unique, so a click reaches one setting.
    for (const std::uint16_t id : {32790, 32829, 32838, 32858, 32855, 32848, 32853, 32774}) {
        ASSERT_NE(gf_findParameterControl(id), nullptr) << id;
        EXPECT_EQ(gf_findParameterControl(id)->controlId, id);
    }
    EXPECT_EQ(gf_findParameterControl(1), nullptr);
    for (const IntParameter* p : lists.integerEdits) {
        EXPECT_GE(p->defaultValue, p->minValue) << p->name;
        EXPECT_LE(p->defaultValue, p->maxValue) << p->name;
    }
}

TEST_F(ParameterControlTest, ControlsComeUpAsCreated) {
    EXPECT_TRUE(platform::isButtonChecked(g_MSFS_2020.hwnd));
    EXPECT_FALSE(platform::isButtonChecked(g_AEROWINX.hwnd));
    EXPECT_TRUE(platform::isControlEnabled(g_MSFS_2020.hwnd));
    EXPECT_EQ(gf_wideToUtf8(platform::controlText(g_Re_read.hwnd, 511)), "Re-read");
    EXPECT_FALSE(platform::isControlEnabled(g_Re_read.hwnd));
    EXPECT_FALSE(platform::isControlEnabled(g_LATERAL_RANGE.hwnd));
    EXPECT_EQ(shown(g_LATERAL_RANGE), "");
    EXPECT_EQ(g_MAX_FIT.hwnd, nullptr);
    gf_showIntParameter(g_MAX_FIT);  // no control: nothing happens
}

TEST_F(ParameterControlTest, EditBoxIsSubclassed) {
    auto* proc = +[](int) { return 0; };
    g_ALL_INSTALL_PATH.createEditControl(host, nullptr, 111, 1200, reinterpret_cast<platform::WindowProcedure>(proc));
    ASSERT_NE(g_ALL_INSTALL_PATH.hwnd, nullptr);
    EXPECT_NE(g_ALL_INSTALL_PATH.savedWndProc, 0);
    EXPECT_EQ(platform::controlProcedure(g_ALL_INSTALL_PATH.hwnd), reinterpret_cast<platform::WindowProcedure>(proc));
    // The edit box's own procedure goes back before the box dies with its host.
    platform::subclassControl(g_ALL_INSTALL_PATH.hwnd, g_ALL_INSTALL_PATH.savedWndProc);
    g_ALL_INSTALL_PATH.hwnd = nullptr;
}

TEST_F(ParameterControlTest, ValuesShownInTheirBoxes) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case c : {Case{24.0f, "24"}, Case{0.5f, "0.5"}, Case{3.5f, "3.5"}}) {
        g_MAX_FIT_FL.current.store(c.value);
        gf_showFloatParameter(g_MAX_FIT_FL);
        EXPECT_EQ(shown(g_MAX_FIT_FL), c.text);
    }
    g_MAX_LIVE.current.store(-1);
    gf_showIntParameter(g_MAX_LIVE);
    EXPECT_EQ(shown(g_MAX_LIVE), "-1");
    g_BLOCK_CALLSIGN.set("D\xC3\x9CH");
    gf_showStringParameter(g_BLOCK_CALLSIGN);
    EXPECT_EQ(shown(g_BLOCK_CALLSIGN), "D\xC3\x9CH");
    g_BLOCK_CALLSIGN.set("bad \xC3\x28");  // no UTF-16 form: logged, the box keeps its text
    gf_showStringParameter(g_BLOCK_CALLSIGN);
    EXPECT_EQ(shown(g_BLOCK_CALLSIGN), "D\xC3\x9CH");
    EXPECT_TRUE(logHas("Invalid UTF-8 sequence found in input string."));
    lf_clearEditControl(g_BLOCK_CALLSIGN.controlId);
    EXPECT_EQ(shown(g_BLOCK_CALLSIGN), "");
}

TEST_F(ParameterControlTest, ShowingFromAnotherThreadIsPostedNotSent) {
    g_LATERAL_RANGE.current.store(77);
    std::thread service([] {
        gf_showIntParameter(g_LATERAL_RANGE);
        g_AEROWINX.current.store(true);
        gf_showCheckBoxParameter(g_AEROWINX);
    });
    service.join();  // returns although this thread served no message meanwhile
    EXPECT_EQ(shown(g_LATERAL_RANGE), "");
    EXPECT_FALSE(platform::isButtonChecked(g_AEROWINX.hwnd));
    platform::processQueuedControlChanges();
    EXPECT_EQ(shown(g_LATERAL_RANGE), "77");
    EXPECT_TRUE(platform::isButtonChecked(g_AEROWINX.hwnd));
}

TEST_F(ParameterControlTest, ToggleFlipsOnlyItsOwnBoxAndSaves) {
    lf_loadAllParameters();
    EXPECT_FALSE(lf_toggleCheckBoxParameter(host, g_AEROWINX.controlId, g_LOG));
    EXPECT_TRUE(g_LOG.current.load());
    EXPECT_TRUE(platform::isButtonChecked(g_LOG.hwnd));

    EXPECT_TRUE(lf_toggleCheckBoxParameter(host, g_LOG.controlId, g_LOG));
    EXPECT_FALSE(g_LOG.current.load());
    EXPECT_FALSE(platform::isButtonChecked(g_LOG.hwnd));
    EXPECT_EQ(gf_attributeAsString(
                  [] {
                      static pugi::xml_document document;
                      gf_loadXmlFile(g_parametersPath, document);
                      return gf_findParameterElement(document, "LOG");
                  }(),
                  "value"),
              "false");
    EXPECT_TRUE(logHas("LOG=false"));

    g_RANDOM.current.store(false);
    gf_saveBoolParameter(g_RANDOM);
    EXPECT_FALSE(g_randomEnabled.load());
    g_RANDOM.current.store(true);
    gf_saveBoolParameter(g_RANDOM);
    EXPECT_TRUE(g_randomEnabled.load());
}

TEST_F(ParameterControlTest, LoaderShowsStoredValues) {
    writeParameters("\t<parameter name=\"AEROWINX\" value=\"true\" />\n"
                    "\t<parameter name=\"MSFS_2020\" value=\"false\" />\n"
                    "\t<parameter name=\"AIRPORT_RANGE\" value=\"25\" />\n"
                    "\t<parameter name=\"BLOCK_CALLSIGN\" value=\"KLM12\" />\n"
                    "\t<parameter name=\"DESTINATION\" value=\"EDDF\" />\n");
    g_DESTINATION.createEditControl(host, nullptr, 217, 50, 0);
    lf_loadAllParameters();
    EXPECT_TRUE(platform::isButtonChecked(g_AEROWINX.hwnd));
    EXPECT_FALSE(platform::isButtonChecked(g_MSFS_2020.hwnd));
    EXPECT_EQ(shown(g_AIRPORT_RANGE), "25");
    EXPECT_EQ(shown(g_MATCHING_DEPTH), "4");
    EXPECT_EQ(shown(g_BLOCK_CALLSIGN), "KLM12");
    EXPECT_EQ(shown(g_DESTINATION), "");  // its box is filled elsewhere
    EXPECT_EQ(g_DESTINATION.value(), "EDDF");
    g_DESTINATION.hwnd = nullptr;
}

}  // namespace
}  // namespace skt
