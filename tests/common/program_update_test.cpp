// The program update of the start-up against the stand-in update server: a
// newer, verified installer ends the start-up with error 99; every failure
// shows its messages, leaves no installer and no temporary file, and goes on.
#include "downloads_fixture.h"

#include "common/exceptions.h"
#include "common/utf.h"
#include "platform/hash.h"

namespace skt {
namespace {

using test::DownloadsTest;
using test::ZipFixtureEntry;

const std::string kInstallerBytes("MZ installer \0\r\n bytes\n", 24);
const std::string kArchive = "setup_Skytender_d_v10.10.0.zip";
const std::string kFailed = "The downloading/unzipping of the new version failed? Try manually via fernhollow website";
const std::string kDownloadFailed = "Downloading program installer file version 10.10.0 failed";

class ProgramUpdateTest : public DownloadsTest {
protected:
    // Publishes version 10.10.0 with an archive of these bytes and its hash.
    void publish(const std::string& archiveBytes, const std::string& hashText) {
        server().putFile("release/version.json", "10.10.0\r\n");
        server().putFile("release/" + kArchive, archiveBytes);
        server().putFile("release/" + kArchive + ".sha256", hashText);
    }
    static std::string hashLine(const std::string& bytes) {
        return platform::sha256Hex(bytes) + "  " + kArchive + "\n";
    }
    // The message of error 99, or empty when the update went on.
    std::string runUpdate() {
        try {
            lf_checkProgramUpdate();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return {};
    }
    std::string installerMessage(const std::string& version) const {
        return "New version " + version + " available. Exit here, and run as administrator:   \"" +
               gf_pathToUtf8(work.path() / "install_new_version.exe") + "\"";
    }
};

TEST_F(ProgramUpdateTest, ANewerVerifiedInstallerEndsTheStartUpWithError99) {
    struct Case {
        std::string versionFile;
        std::string version;
    };
    for (const Case& c : {Case{"10.10.0\n", "10.10.0"},
                          Case{"{\"major\": 10, \"minor\": 9, \"patch\": 4}", "10.9.4"}}) {
        SCOPED_TRACE(c.version);
        const std::string archive = "setup_Skytender_d_v" + c.version + ".zip";
        const std::string bytes = test::zipBytes({{"docs/", ""}, {"readme.txt", "read me\n"},
                                                  {"Skytender_Setup.EXE", kInstallerBytes}});
        server().putFile("release/version.json", c.versionFile);
        server().putFile("release/" + archive, bytes);
        server().putFile("release/" + archive + ".sha256", platform::sha256Hex(bytes) + "  " + archive + "\n");

        EXPECT_EQ(runUpdate(), installerMessage(c.version));
        EXPECT_EQ(test::readBytes(inWork("install_new_version.exe")), kInstallerBytes);
        EXPECT_EQ(workTree(), std::set<std::string>{"install_new_version.exe"});  // archive, hash, version gone
        const std::string archivePath = gf_pathToUtf8(work.path() / gf_pathFromUtf8(archive));
        EXPECT_TRUE(logHas("downloaded " + archivePath));
        EXPECT_TRUE(logHas(archivePath + " unzipped to " + gf_pathToUtf8(work.path() / "install_new_version.exe")));
        EXPECT_EQ(server().requestCount("release/" + archive), 1);
    }
}

// A moved or copied program folder: PROGRAM_INSTALL_PATH still names the
// folder of the previous start, the message names the installer just written.
TEST_F(ProgramUpdateTest, Error99NamesTheInstallerThatWasWritten) {
    UpdateSettings settings = server().settingsFor(work.path(), &mySimaddonVersion);
    settings.programInstallPath = [] { return std::string("C:\\Old copy\\Skytender"); };
    gf_setUpdateSettings(settings);
    const std::string bytes = test::zipBytes({{"setup.exe", kInstallerBytes}});
    publish(bytes, hashLine(bytes));
    EXPECT_EQ(runUpdate(), installerMessage("10.10.0"));
    EXPECT_EQ(test::readBytes(inWork("install_new_version.exe")), kInstallerBytes);
}

TEST_F(ProgramUpdateTest, TheSameOrAnOlderVersionDownloadsNothing) {
    for (const char* version : {"10.9.3", "9.99.99"}) {
        server().putFile("release/version.json", version);
        EXPECT_EQ(runUpdate(), "") << version;
    }
    EXPECT_EQ(server().requestCount("release/version.json"), 2);
    EXPECT_EQ(server().requests().size(), 2u);
    EXPECT_TRUE(workTree().empty());
    EXPECT_EQ(gf_windowLines().message, "");
}

TEST_F(ProgramUpdateTest, NoVersionFileIsLoggedAndTheStartUpGoesOn) {
    EXPECT_EQ(runUpdate(), "");
    EXPECT_TRUE(logHas("===> Program Version file not found?"));
    EXPECT_FALSE(logHas(kFailed));
    EXPECT_TRUE(workTree().empty());
}

TEST_F(ProgramUpdateTest, EveryFailureShowsItsMessagesAndLeavesNoInstaller) {
    const std::string good = test::zipBytes({{"readme.txt", "r"}, {"setup.exe", kInstallerBytes}});
    const std::string twoExes = test::zipBytes({{"setup.exe", kInstallerBytes}, {"tool.exe", "MZ"}});
    const std::string noExe = test::zipBytes({{"readme.txt", "r"}, {"setup.exe/", ""}});
    std::vector<ZipFixtureEntry> manyEntries{{"setup.exe", kInstallerBytes}};
    for (int i = 0; i < 64; ++i) manyEntries.push_back({"doc" + std::to_string(i) + ".txt", "d"});
    const std::string tooMany = test::zipBytes(manyEntries);
    const std::string corrupt = "PK\x03\x04 this is no archive";
    const std::string truncated = good.substr(0, good.size() / 2);
    // The installer stored as it is, one byte changed: the entry fails its check when read.
    std::string damaged = test::zipBytes({{"setup.exe", kInstallerBytes, true}});
    damaged[damaged.find("installer")] = 'X';
    struct Case {
        const char* name;
        std::string archive;
        std::string hash;
        nlohmann::json fault;  // on the archive
        bool downloadFails;
        const char* logPart;
    };
    const std::vector<Case> cases{
        {"archive not found", good, hashLine(good), {{"kind", "status"}, {"code", 404}}, true, "error: 404"},
        {"no hash published", good, "", {{"kind", "none"}}, true, "no SHA-256 of " },
        {"wrong hash", good, hashLine(good + "x"), {{"kind", "none"}}, true, "the archive is not opened"},
        {"hash not in sha256sum form", good, "sha256: " + platform::sha256Hex(good), {{"kind", "none"}}, true,
         "no SHA-256 of "},
        {"two installers", twoExes, hashLine(twoExes), {{"kind", "none"}}, false, "holds 2 installers"},
        {"no installer, a readme", noExe, hashLine(noExe), {{"kind", "none"}}, false, "holds 0 installers"},
        {"too many entries", tooMany, hashLine(tooMany), {{"kind", "none"}}, false, "lists 65 entries, more than 64"},
        {"corrupt archive", corrupt, hashLine(corrupt), {{"kind", "none"}}, false, "===> could not open "},
        {"truncated archive", truncated, hashLine(truncated), {{"kind", "none"}}, false, "===> could not open "},
        {"damaged installer", damaged, hashLine(damaged), {{"kind", "none"}}, false, "===> unzipping error code : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lf_closeLogFile();
        lf_openLogFile(logs.path() / "Log.txt");
        test::writeBytes(inWork("install_new_version.exe"), "the installer of an earlier update");
        publish(c.archive, c.hash);
        if (c.hash.empty()) server().removeFile("release/" + kArchive + ".sha256");
        server().setFault("release/" + kArchive, c.fault);

        EXPECT_EQ(runUpdate(), "");
        EXPECT_EQ(logHas(kDownloadFailed), c.downloadFails);
        EXPECT_TRUE(logHas(kFailed));
        EXPECT_EQ(gf_windowLines().message, kFailed);
        EXPECT_TRUE(logContains(c.logPart)) << c.logPart;
        EXPECT_EQ(test::readBytes(inWork("install_new_version.exe")), "the installer of an earlier update");
        EXPECT_EQ(workTree(), std::set<std::string>{"install_new_version.exe"});
    }
}

}  // namespace
}  // namespace skt
