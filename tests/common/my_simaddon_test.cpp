// The my_simaddon package update and the data files against the stand-in
// update server: entries written byte for byte under checked stems, and every
// bad archive leaving the installed folder, its version and the targets as
// they were.
#include "downloads_fixture.h"

#include "common/archive_entries.h"
#include "common/utf.h"

namespace skt {
namespace {

using test::DownloadsTest;
using test::ZipFixtureEntry;

const std::string kPackage = "mysimaddon24/my_simaddon2024.zip";

class MySimaddonTest : public DownloadsTest {
protected:
    void publish(const std::string& version, const std::vector<ZipFixtureEntry>& entries) {
        server().putFile("mysimaddon24/version.json", version + "\n");
        server().putFile(kPackage, test::zipBytes(entries));
    }
    std::filesystem::path folder() const { return work.path() / "airports" / "my_simaddon"; }
    // The installed package: file name -> bytes.
    std::map<std::string, std::string> installed() const {
        std::map<std::string, std::string> files;
        for (const auto& item : std::filesystem::directory_iterator(folder())) {
            files[gf_pathToUtf8(item.path().filename())] = test::readBytes(item.path());
        }
        return files;
    }
    void installOld() {
        std::filesystem::create_directories(folder());
        test::writeBytes(folder() / "OLD.txt", "old pointer");
        mySimaddonVersion = "1.0.0";
    }
};

TEST_F(MySimaddonTest, WritesEachFileEntryByteForByteUnderItsStem) {
    publish("1.2.0", {{"EGLL.xml", "line 1\r\nline 2\nend"}, {"sub/", ""}, {"sub/KJFK.txt", "kjfk\n"}});
    installOld();
    EXPECT_TRUE(lf_updateMySimaddon());
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"EGLL.txt", "line 1\r\nline 2\nend"},
                                                               {"KJFK.txt", "kjfk\n"}}));
    EXPECT_EQ(mySimaddonVersion, "1.2.0");
    EXPECT_TRUE(logHas(gf_pathToUtf8(work.path() / "my_simaddon2024.zip") + " unzipped 2 files"));
    EXPECT_TRUE(logHas("mysimaddon has been updated to version 1.2.0"));
    EXPECT_EQ(gf_windowLines().message, "mysimaddon has been updated to version 1.2.0");
    EXPECT_EQ(workTree(), (std::set<std::string>{"airports", "airports/my_simaddon", "airports/my_simaddon/EGLL.txt",
                                                 "airports/my_simaddon/KJFK.txt"}));
}

TEST_F(MySimaddonTest, RefusedNamesAndRepeatedStemsAreSkippedAndLogged) {
    publish("1.2.0", {{"EGLL.xml", "egll"},
                      {"other/egll.txt", "a second EGLL"},
                      {"CON.xml", "device"},
                      {"sub\\com1.txt", "device"},
                      {"aux.b.xml", "device"},
                      {"bad name.xml", "blank"},
                      {"caf\xc3\xa9.xml", "not ASCII"},
                      {".hidden", "no stem"},
                      {std::string(65, 'A') + ".xml", "too long"},
                      {"../../LFPG.xml", "only its stem counts"},
                      {"a.b-c_1.xml", "inner dot"}});
    EXPECT_TRUE(lf_updateMySimaddon());
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"EGLL.txt", "egll"},
                                                               {"LFPG.txt", "only its stem counts"},
                                                               {"a.b-c_1.txt", "inner dot"}}));
    EXPECT_TRUE(logContains("entry \"other/egll.txt\" skipped, another entry already gave egll.txt"));
    for (const char* name : {"CON.xml", "sub\\com1.txt", "aux.b.xml", "bad name.xml", ".hidden"}) {
        EXPECT_TRUE(logContains(std::string("entry \"") + name + "\" skipped, its name is not")) << name;
    }
    EXPECT_TRUE(logContains(" unzipped 3 files"));
}

TEST_F(MySimaddonTest, AnUpToDatePackageDownloadsNothingUnlessItsFolderIsGone) {
    publish("1.0.0", {{"EGLL.xml", "new"}});
    installOld();
    EXPECT_FALSE(lf_mySimaddonMissing());
    EXPECT_FALSE(lf_updateMySimaddon());
    EXPECT_EQ(server().requestCount(kPackage), 0);
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"OLD.txt", "old pointer"}}));

    std::filesystem::remove_all(folder());
    EXPECT_TRUE(lf_mySimaddonMissing());
    EXPECT_TRUE(lf_updateMySimaddon());
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"EGLL.txt", "new"}}));
    EXPECT_EQ(mySimaddonVersion, "1.0.0");

    // Deleted by the user, then made again, empty, by the start-up's folders.
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    EXPECT_TRUE(lf_mySimaddonMissing());
    EXPECT_TRUE(lf_updateMySimaddon());
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"EGLL.txt", "new"}}));
}

TEST_F(MySimaddonTest, ABadArchiveLeavesTheFolderAndItsVersion) {
    const std::string good = test::zipBytes({{"EGLL.xml", "egll"}, {"KJFK.xml", std::string(3000, 'k')}});
    std::string damaged = test::zipBytes({{"EGLL.xml", "egll"}, {"KJFK.xml", "kjfk pointer", true}});
    damaged[damaged.find("kjfk pointer")] = 'X';
    struct Case {
        const char* name;
        std::string archive;
        nlohmann::json fault;
        const char* logPart;
    };
    const std::vector<Case> cases{
        {"not found", good, {{"kind", "status"}, {"code", 404}}, "error: 404"},
        {"not an archive", "PK\x03\x04 no archive", {}, "===> could not open "},
        {"truncated", good.substr(0, good.size() - 30), {}, "===> could not open "},
        {"damaged entry", damaged, {}, "entry \"KJFK.xml\" could not be unpacked"},
        {"oversized entry", test::zipBytes({{"EGLL.xml", "egll"}, {"BIG.xml", std::string((4u << 20) + 1, 'b')}}), {},
         "entry \"BIG.xml\" could not be unpacked (1000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installOld();
        server().putFile("mysimaddon24/version.json", "2.0.0");
        server().putFile(kPackage, c.archive);
        server().setFault(kPackage, c.fault.is_null() ? nlohmann::json::object() : c.fault);
        EXPECT_FALSE(lf_updateMySimaddon());
        EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"OLD.txt", "old pointer"}}));
        EXPECT_EQ(mySimaddonVersion, "1.0.0");
        EXPECT_EQ(workTree(), (std::set<std::string>{"airports", "airports/my_simaddon", "airports/my_simaddon/OLD.txt"}));
        EXPECT_TRUE(logContains(c.logPart)) << c.logPart;
        EXPECT_FALSE(logContains("mysimaddon has been updated"));
    }
}

// Every entry refused, or none at all: no file written is a failed update,
// so the installed folder and its version stay and a later start tries again.
TEST_F(MySimaddonTest, APackageThatGivesNoFileIsAFailedUpdate) {
    const std::vector<std::vector<ZipFixtureEntry>> packages{
        {{"CON.xml", "device"}, {"bad name.xml", "blank"}, {"sub/", ""}}, {{"only/", ""}}};
    for (const auto& entries : packages) {
        SCOPED_TRACE(entries.front().name);
        installOld();
        publish("2.0.0", entries);
        EXPECT_FALSE(lf_updateMySimaddon());
        EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"OLD.txt", "old pointer"}}));
        EXPECT_EQ(mySimaddonVersion, "1.0.0");
        EXPECT_TRUE(logContains("my_simaddon2024.zip holds no file this program writes: "));
        EXPECT_FALSE(logContains("mysimaddon has been updated"));
        EXPECT_EQ(workTree(), (std::set<std::string>{"airports", "airports/my_simaddon", "airports/my_simaddon/OLD.txt"}));
    }
}

// The swap's second rename fails: the old folder is put back.
TEST_F(MySimaddonTest, AFailedSwapPutsTheOldFolderBack) {
    installOld();
    publish("2.0.0", {{"EGLL.xml", "egll"}});
    gf_setMySimaddonRenameForTesting([](const std::filesystem::path& from, const std::filesystem::path& to,
                                        std::error_code& error) {
        if (gf_pathToUtf8(from.filename()) == "my_simaddon.new") {
            error = std::make_error_code(std::errc::permission_denied);
            return;
        }
        std::filesystem::rename(from, to, error);
    });
    EXPECT_FALSE(lf_updateMySimaddon());
    gf_setMySimaddonRenameForTesting({});
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"OLD.txt", "old pointer"}}));
    EXPECT_EQ(mySimaddonVersion, "1.0.0");
    EXPECT_TRUE(logContains("could not be replaced: "));
    EXPECT_EQ(workTree(), (std::set<std::string>{"airports", "airports/my_simaddon", "airports/my_simaddon/OLD.txt"}));
}

// A kill between the two renames leaves my_simaddon.old and a whole
// my_simaddon.new: the next start finishes the swap from the new package.
TEST_F(MySimaddonTest, AKillBetweenTheRenamesIsFinishedAtTheNextStart) {
    struct Killed {};
    installOld();
    publish("2.0.0", {{"EGLL.xml", "egll"}});
    gf_setMySimaddonRenameForTesting([](const std::filesystem::path& from, const std::filesystem::path& to,
                                        std::error_code& error) {
        if (gf_pathToUtf8(from.filename()) == "my_simaddon.new") throw Killed{};
        std::filesystem::rename(from, to, error);
    });
    EXPECT_THROW(lf_updateMySimaddon(), Killed);
    gf_setMySimaddonRenameForTesting({});
    EXPECT_FALSE(std::filesystem::exists(folder()));
    lf_finishMySimaddonSwap();
    EXPECT_EQ(installed(), (std::map<std::string, std::string>{{"EGLL.txt", "egll"}}));
    EXPECT_EQ(workTree(), (std::set<std::string>{"airports", "airports/my_simaddon", "airports/my_simaddon/EGLL.txt"}));
    EXPECT_TRUE(logContains("my_simaddon finished from "));
}

// What a start finds beside my_simaddon after a cut: forward from a whole
// ".new", else back from ".old"; the leftovers go once my_simaddon is there.
TEST_F(MySimaddonTest, AStartFinishesOrUndoesACutSwap) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::string> files;  // relative to airports, each holding its own name
        std::map<std::string, std::string> after;
        const char* logPart;
    };
    const std::vector<Case> cases{
        {"killed between the renames", {"my_simaddon.old/OLD.txt", "my_simaddon.new/NEW.txt"}, {{"NEW.txt", "my_simaddon.new/NEW.txt"}}, "finished from"},
        {"first install, killed before its rename", {"my_simaddon.new/NEW.txt"}, {{"NEW.txt", "my_simaddon.new/NEW.txt"}}, "finished from"},
        {"killed while unpacking, old moved away", {"my_simaddon.old/OLD.txt", "my_simaddon.part/HALF.txt"}, {{"OLD.txt", "my_simaddon.old/OLD.txt"}}, "restored from"},
        {"an empty new folder is no package", {"my_simaddon.old/OLD.txt", "my_simaddon.new/"}, {{"OLD.txt", "my_simaddon.old/OLD.txt"}}, "restored from"},
        {"in place, leftovers beside it", {"my_simaddon/CUR.txt", "my_simaddon.old/OLD.txt", "my_simaddon.new/NEW.txt", "my_simaddon.part/HALF.txt"}, {{"CUR.txt", "my_simaddon/CUR.txt"}}, nullptr},
    };
    const fs::path airports = work.path() / "airports";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(airports);
        for (const auto& file : c.files) {
            fs::create_directories((airports / file).parent_path());
            if (!file.ends_with("/")) test::writeBytes(airports / file, file);
        }
        lf_closeLogFile();
        lf_openLogFile(logs.path() / "Log.txt");
        lf_finishMySimaddonSwap();
        EXPECT_EQ(installed(), c.after);
        std::set<std::string> expected{"airports", "airports/my_simaddon"};
        for (const auto& [name, bytes] : c.after) expected.insert("airports/my_simaddon/" + name);
        EXPECT_EQ(workTree(), expected);
        if (c.logPart) EXPECT_TRUE(logContains(c.logPart)) << c.logPart;
    }
    fs::remove_all(airports);
    lf_finishMySimaddonSwap();  // nothing there: nothing made
    EXPECT_TRUE(workTree().empty());
}

TEST_F(MySimaddonTest, NoVersionInfoEndsTheUpdate) {
    EXPECT_FALSE(lf_updateMySimaddon());
    EXPECT_TRUE(logHas("===> No mysimaddon version info found at the SKTD server?"));
    EXPECT_EQ(server().requestCount(kPackage), 0);
    EXPECT_TRUE(workTree().empty());
}

TEST(ArchiveEntryNames, StemsAreCheckedBeforeTheyNameAFile) {
    EXPECT_EQ(gf_entryStem("EGLL.xml"), "EGLL");
    EXPECT_EQ(gf_entryStem("sub/dir\\KJFK.txt"), "KJFK");
    EXPECT_EQ(gf_entryStem("a.b.c"), "a.b");
    EXPECT_EQ(gf_entryStem("noext"), "noext");
    EXPECT_EQ(gf_entryStem("folder/.hidden"), "");
    for (const char* ok : {"EGLL", "a.b", "x-y_z9", "CONSOLE", "COM10", "LPT", "NULL"}) {
        EXPECT_TRUE(gf_isAcceptableStem(ok)) << ok;
    }
    for (const char* bad : {"", "CON", "con", "Nul.x", "COM1", "lpt9", "AUX", "PRN.y", ".a", "a.", "a b", "a/b", "a:b",
                            "caf\xc3\xa9"}) {
        EXPECT_FALSE(gf_isAcceptableStem(bad)) << bad;
    }
    EXPECT_TRUE(gf_isAcceptableStem(std::string(64, 'a')));
    EXPECT_FALSE(gf_isAcceptableStem(std::string(65, 'a')));
}

// ---- Data files -------------------------------------------------------------------------------

class DataFilesTest : public DownloadsTest {
protected:
    struct Kind {
        const char* name;
        bool (*update)(const std::filesystem::path&);
    };
    static std::vector<Kind> kinds() { return {{"dbase", &gf_updateDbase}, {"AIG-regcodes", &gf_updateAigRegcodes}}; }
};

TEST_F(DataFilesTest, TheArchivedFileIsWrittenByteForByteOverTheTarget) {
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string content = "<?xml version=\"1.0\"?>\n<root>\r\n</root>\n";
        server().putFile(std::string(kind.name) + ".zip", test::zipBytes({{"data/", ""}, {"data/file.xml", content}}));
        const auto target = inWork("target.xml");
        test::writeBytes(target, "the previous file");
        EXPECT_TRUE(kind.update(target));
        EXPECT_EQ(test::readBytes(target), content);
        EXPECT_EQ(workTree(), std::set<std::string>{"target.xml"});  // the archive is gone
    }
}

TEST_F(DataFilesTest, AFailedDownloadOrArchiveIsLoggedAndLeavesNoFile) {
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string archive = std::string(kind.name) + ".zip";
        const auto target = inWork("target.xml");

        server().removeFile(archive);
        test::writeBytes(target, "the previous file");
        EXPECT_FALSE(kind.update(target));
        EXPECT_TRUE(logHas(std::string("===> downloading ") + kind.name + " failed?"));
        EXPECT_EQ(test::readBytes(target), "the previous file");  // nothing came: the target stays

        std::vector<ZipFixtureEntry> seventeen;
        for (int i = 0; i < 17; ++i) seventeen.push_back({"file" + std::to_string(i) + ".xml", "x"});
        for (const std::string& bad : {std::string("PK no archive"), test::zipBytes({{"only a folder/", ""}}),
                                       test::zipBytes(seventeen)}) {
            server().putFile(archive, bad);
            EXPECT_FALSE(kind.update(target));
            EXPECT_TRUE(logHas(std::string("===> unzipping ") + kind.name + " failed?"));
            EXPECT_TRUE(workTree().empty());
        }
        EXPECT_TRUE(logContains("lists 17 entries, more than 16"));
    }
}

}  // namespace
}  // namespace skt
