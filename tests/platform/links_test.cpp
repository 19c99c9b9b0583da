// The link test and the resolved path on real folder links (a junction or
// symbolic link on Windows, wine's Unix links under wine).
#include "platform/links.h"
#include "support/directory_links.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace skt::platform {
namespace {

namespace fs = std::filesystem;

TEST(LinksTest, LinkIsSeenAndResolvedPlainEntriesAreNot) {
    const test::TempFolder temp;
    const fs::path target = temp.path() / "target";
    fs::create_directories(target / "inner");
    test::writeBytes(target / "file.txt", "x");
    const test::DirectoryLink link(target, temp.path() / "link");
    if (!link.made()) GTEST_SKIP() << link.whyNot();

    std::error_code error;
    EXPECT_TRUE(isLink(temp.path() / "link", error));
    EXPECT_FALSE(error) << error.message();
    for (const fs::path& plain : {target, target / "file.txt", temp.path() / "link" / "inner"}) {
        EXPECT_FALSE(isLink(plain, error)) << plain;
        EXPECT_FALSE(error) << plain << ": " << error.message();
    }
    EXPECT_FALSE(isLink(temp.path() / "missing", error));
    EXPECT_TRUE(error);

    const fs::path resolvedTarget = resolvedPath(target, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(resolvedTarget.is_absolute());
    EXPECT_EQ(resolvedPath(temp.path() / "link", error), resolvedTarget);
    EXPECT_EQ(resolvedPath(temp.path() / "link" / "inner", error), resolvedTarget / "inner");
    EXPECT_TRUE(resolvedPath(temp.path() / "missing", error).empty());
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace skt::platform
