// The database and the AIG list as the program really gets them: downloaded
// from the update server that UPDATE_SERVER names, unpacked and read. The
// server is started for the suite before any test opens Log.txt (under wine
// a file open while the server starts loses its later lines).
#include "liveries_fixture.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/exceptions.h"
#include "settings/settings.h"
#include "settings/update_settings.h"
#include "support/suite_server.h"
#include "support/update_server.h"
#include "support/zip_writer.h"

#include <gmock/gmock.h>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class DataDownloadsTest : public SuiteServerTest<LiveriesTest> {
protected:
    void SetUp() override {
        SuiteServerTest::SetUp();
        if (IsSkipped()) return;
        g_UPDATE_SERVER.set(server_->address());
        gf_installUpdateSettings();
        gf_setDataFetchersForTesting({});  // the real downloads
    }
    void TearDown() override {
        if (!server_->running()) return;
        g_UPDATE_SERVER.set(g_UPDATE_SERVER.defaultValue);
        gf_setUpdateSettings({});
        SuiteServerTest::TearDown();
    }
    void serve(std::string_view name, const std::vector<FixtureSection>& sections, const std::string& entry) {
        const fs::path archive = folder() / "served.zip";
        writeDataZip(archive, sections, entry);
        server_->putFile(name, readBytes(archive));
        fs::remove(archive);
    }
};

TEST_F(DataDownloadsTest, DatabaseAndAigListComeFromTheServer) {
    serve("dbase.zip", standardDbase(), "dbase.xml");
    serve("AIG-regcodes.zip",
          aigRegcodes({{{"title", "AIG B738 KLM"}, {"reg", "PH-BXA"}}, {{"title", "AIG never"}}}), "AIG-regcodes.xml");
    ASSERT_TRUE(gf_readDbase());
    EXPECT_EQ(server_->requestCount("dbase.zip"), 1);
    EXPECT_FALSE(fs::exists(gf_dbaseFilePath()));
    EXPECT_TRUE(gf_isKnownModel("B738"));
    EXPECT_EQ(gf_modelCategory("B744"), 3);
    EXPECT_EQ(lf_airlineOfRegistration("PH-BXA"), "KLM");

    lf_readDontUseTitles();
    EXPECT_EQ(server_->requestCount("AIG-regcodes.zip"), 1);
    EXPECT_THAT(g_dontUseTitles, ElementsAre("AIG never"));
    EXPECT_FALSE(fs::exists(g_aigRegcodesPath));
}

TEST_F(DataDownloadsTest, MissingDatabaseOnTheServerIsError23) {
    EXPECT_THROW(gf_readDbase(), SysErrorException);
    EXPECT_TRUE(g_dbaseAircraftModels.empty());
}

}  // namespace
}  // namespace skt::test
