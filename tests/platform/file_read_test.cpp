// Files and folders opened by the system's own calls tell what the C
// library's streams and the directory iterator tell.
#include "platform/file_read.h"
#include "platform/platform.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace skt {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, ReadsTheBytesAndFailsAsFopenDoes) {
    test::TempFolder folder;
    const std::string bytes(100000, 'x');
    test::writeBytes(folder.path() / "a.bin", bytes);
    platform::InputFile file;
    ASSERT_TRUE(file.open(folder.path() / "a.bin"));
    EXPECT_EQ(file.size(), bytes.size());
    std::string read(bytes.size() + 10, '\0');
    EXPECT_EQ(file.read(read.data(), read.size()), bytes.size());  // fewer only at the end
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    EXPECT_EQ(file.read(read.data(), read.size()), 0u);

    // A missing file: the same error as the stream's open.
    EXPECT_FALSE(file.open(folder.path() / "missing.bin"));
    const int error = platform::lastError();
    EXPECT_FALSE(platform::openFile(folder.path() / "missing.bin", "rb"));
    EXPECT_EQ(error, platform::lastError());
}

TEST(FolderOpenError, SameCodeAsTheDirectoryIterator) {
    test::TempFolder folder;
    test::writeBytes(folder.path() / "file.bin", "x");
    for (const fs::path& path : {folder.path(), folder.path() / "missing", folder.path() / "file.bin"}) {
        SCOPED_TRACE(path.string());
        std::error_code iterator;
        fs::directory_iterator probe(path, iterator);
        const std::error_code opened = platform::folderOpenError(path);
        EXPECT_EQ(opened, iterator);
        EXPECT_EQ(opened.message(), iterator.message());
    }
}

}  // namespace
}  // namespace skt
