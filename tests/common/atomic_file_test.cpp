#include "common/atomic_file.h"
#include "common/utf.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace skt
