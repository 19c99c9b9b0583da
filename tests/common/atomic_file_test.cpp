#include "common/atomic_file.h"
#include "common/utf.h"
#include "support/directory_links.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;

// Nothing but the named files may remain: a failed or finished write leaves
// no temporary file behind.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir)) result.push_back(gf_pathToUtf8(entry.path().filename()));
    std::sort(result.begin(), result.end());
    return result;
}

TEST(AtomicFileTest, SuccessReplacesTheWholeContent) {
    test::TempFolder folder;
    const fs::path dir = folder.path() / gf_pathFromUtf8("J\xC3\xB6rg");
    fs::create_directories(dir);
    const fs::path target = dir / "parameters.xml";
    test::writeBytes(target, std::string(1000, 'o'));
    ASSERT_TRUE(gf_writeFileAtomically(target, "new\r\ncontent\n"));
    EXPECT_EQ(test::readBytes(target), "new\r\ncontent\n");
    ASSERT_TRUE(gf_writeFileAtomically(target, ""));
    EXPECT_EQ(test::readBytes(target), "");
    ASSERT_TRUE(gf_writeFileAtomically(dir / "fresh.txt", "x"));
    EXPECT_EQ(names(dir), (std::vector<std::string>{"fresh.txt", "parameters.xml"}));
}

TEST(AtomicFileTest, FailedReplaceKeepsTheOldContent) {
    test::TempFolder folder;
    // A target that cannot be replaced: a folder that holds the old data.
    const fs::path target = folder.path() / "learned";
    fs::create_directories(target);
    test::writeBytes(target / "old.txt", "old");
    EXPECT_FALSE(gf_writeFileAtomically(target, "new"));
    EXPECT_EQ(test::readBytes(target / "old.txt"), "old");
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"learned"});
}

TEST(AtomicFileTest, MissingFolderFailsWithoutCreatingAnything) {
    test::TempFolder folder;
    EXPECT_FALSE(gf_writeFileAtomically(folder.path() / "missing" / "x.txt", "x"));
    EXPECT_TRUE(names(folder.path()).empty());
}

// Bytes that come in pieces: the target changes only at the commit, and a
// writer that goes without one leaves neither its bytes nor its temporary file.
TEST(AtomicFileTest, StreamedWriteReplacesTheTargetOnlyAtItsCommit) {
    test::TempFolder folder;
    const fs::path target = folder.path() / "install_new_version.exe";
    test::writeBytes(target, "old");
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        std::fputs("first ", writer.file());
        std::fputs("second", writer.file());
        EXPECT_EQ(test::readBytes(target), "old");
        const std::string temporary = gf_pathToUtf8(writer.temporary().filename());
        EXPECT_TRUE(gf_isTemporaryFileName(temporary)) << temporary;
        EXPECT_TRUE(temporary.starts_with("install_new_version.exe.tmp")) << temporary;
        ASSERT_TRUE(writer.commit());
    }
    EXPECT_EQ(test::readBytes(target), "first second");
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        std::fputs("never committed", writer.file());
    }
    EXPECT_EQ(test::readBytes(target), "first second");
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"install_new_version.exe"});
}

TEST(AtomicFileTest, LeftTemporariesGoButAWriteUnderWayStays) {
    test::TempFolder folder;
    const fs::path dir = folder.path();
    // Every target the program writes has an extension: a user's "notes.tmp1" is no temporary of its.
    for (const char* name : {"parameters.xml.tmp3", "EGLL.xml.tmp0", "notes.tmp", "a.tmpx", ".tmp5", "a.tmp1.xml",
                             "notes.tmp1", ".profile.tmp2", "draft..tmp4"}) {
        test::writeBytes(dir / name, "x");
    }
    fs::create_directories(dir / "folder.tmp6");
    AtomicFileWriter writer(dir / "LiveriesScanned.xml");
    ASSERT_TRUE(writer.open());
    std::fputs("<liveries/>", writer.file());

    EXPECT_EQ(gf_removeLeftTemporaries(dir), 2);
    std::vector<std::string> expected{".tmp5",       "a.tmp1.xml", "a.tmpx",        ".profile.tmp2", "draft..tmp4",
                                      "folder.tmp6", "notes.tmp",  "notes.tmp1", gf_pathToUtf8(writer.temporary().filename())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(dir), expected);
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(test::readBytes(dir / "LiveriesScanned.xml"), "<liveries/>");
    EXPECT_EQ(gf_removeLeftTemporaries(dir / "missing"), 0);

    // Below the folder only when asked.
    fs::create_directories(dir / "learned" / "Fly Co");
    test::writeBytes(dir / "learned" / "Fly Co" / "EGLL.xml.tmp9", "x");
    EXPECT_EQ(gf_removeLeftTemporaries(dir), 0);
    EXPECT_EQ(gf_removeLeftTemporaries(dir, true), 1);
    EXPECT_FALSE(fs::exists(dir / "learned" / "Fly Co" / "EGLL.xml.tmp9"));
}

// A link below a removed-from folder leads out of the program's folders (a
// junction to a drive root, to the user's documents): what lies behind it is
// not the program's, whatever its name.
TEST(AtomicFileTest, LeftTemporariesBehindALinkStay) {
    test::TempFolder folder;
    const fs::path outside = folder.path() / "documents";
    const fs::path airports = folder.path() / "airports";
    fs::create_directories(outside / "sub");
    fs::create_directories(airports / "learned");
    test::writeBytes(outside / "report.xml.tmp1", "mine");
    test::writeBytes(outside / "sub" / "EGLL.xml.tmp2", "mine");
    test::writeBytes(airports / "learned" / "EGLL.xml.tmp3", "x");
    const test::DirectoryLink link(outside, airports / "learned" / "out");
    if (!link.made()) GTEST_SKIP() << link.whyNot();

    EXPECT_EQ(gf_removeLeftTemporaries(airports, true), 1);
    EXPECT_FALSE(fs::exists(airports / "learned" / "EGLL.xml.tmp3"));
    EXPECT_EQ(test::readBytes(outside / "report.xml.tmp1"), "mine");
    EXPECT_EQ(test::readBytes(outside / "sub" / "EGLL.xml.tmp2"), "mine");
}

}  // namespace
}  // namespace skt
