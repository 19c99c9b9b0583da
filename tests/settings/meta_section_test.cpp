#include "settings/meta_section.h"

#include "common/clock.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

class MetaSectionTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        gf_setPcClockForTesting([] { return std::int64_t{1764569340}; });  // Dec 01, 2025
    }
    void TearDown() override {
        gf_setPcClockForTesting({});
        SettingsTest::TearDown();
    }
    static bool check(const char* xml) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(xml));
        return gf_checkMetaSection(document);
    }
    int incorrectLines() const {
        int n = 0;
        for (const auto& line : logLines()) n += line == "===> meta data incorrect?";
        return n;
    }
};

TEST_F(MetaSectionTest, WrittenSectionComesFirstAndPassesTheCheck) {
    for (const bool msfs2020 : {true, false}) {
        g_MSFS_2020.current.store(msfs2020);
        pugi::xml_document document;
        ASSERT_TRUE(gf_writeMetaSection(document));
        document.append_child("stands");
        EXPECT_STREQ(document.first_child().name(), "meta");
        std::vector<std::pair<std::string, std::string>> records;
        for (auto info : document.child("meta").children()) {
            EXPECT_STREQ(info.name(), "info");
            EXPECT_STREQ(info.first_attribute().name(), "name");
            records.emplace_back(info.attribute("name").value(), info.attribute("value").value());
        }
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"author", "Skytender"},
            {"version", "10.9.3"},
            {"date", "Dec 01, 2025"},
            {"copyright", g_meta_copyright.defaultValue},
            {"MSFS", msfs2020 ? "2020" : "2024"},
        };
        EXPECT_EQ(records, expected);
        EXPECT_TRUE(gf_checkMetaSection(document));
        EXPECT_EQ(g_meta_version.value(), "10.9.3");
        EXPECT_EQ(g_meta_date.value(), "Dec 01, 2025");
    }
    EXPECT_FALSE(gf_writeMetaSection(pugi::xml_node()));
    EXPECT_EQ(incorrectLines(), 0);
}

TEST_F(MetaSectionTest, CheckLooksForAuthorDateAndVersionOnly) {
    struct Case {
        const char* xml;
        bool passes;
    };
    const Case cases[] = {
        {"<meta><info name='author' value='x'/><info name='date' value=''/><info name='version' value='1'/></meta>", true},
        {"<meta><info name='version' value='1'/><info name='other'/><info name='date' value='d'/>"
         "<info name='author' value='a'/></meta>", true},
        {"<meta><info name='author' value='a'/><info name='version' value='1'/></meta>", false},  // no date
        {"<root><meta><info name='author'/><info name='date'/><info name='version'/></meta></root>", false},
        {"<stands/>", false},
    };
    int failures = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(check(c.xml), c.passes) << c.xml;
        failures += c.passes ? 0 : 1;
        EXPECT_EQ(incorrectLines(), failures) << c.xml;  // one line per failed check
    }
    // The check stopped at the missing date: version was not read then.
    check("<meta><info name='version' value='7'/></meta>");
    EXPECT_EQ(g_meta_author.value(), "");
    g_meta_version.set("untouched");
    check("<meta><info name='author' value='a'/><info name='version' value='7'/></meta>");
    EXPECT_EQ(g_meta_version.value(), "untouched");
}

TEST_F(MetaSectionTest, RecordWithoutValueReadsEmpty) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<meta><info name='author'/><info name='author' value='second'/></meta>"));
    g_meta_author.set("old");
    EXPECT_TRUE(lf_readMetaInfo(document, g_meta_author));
    EXPECT_EQ(g_meta_author.value(), "");
    EXPECT_FALSE(lf_readMetaInfo(document, g_meta_MSFS));
}

}  // namespace
}  // namespace skt
