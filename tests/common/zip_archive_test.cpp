#include "common/utf.h"
#include "common/zip_archive.h"
#include "platform/platform.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;

// Bytes that deflate does not shrink much, longer than two default chunks.
std::string bigContent() {
    std::string bytes(2 * ZipArchive::kDefaultChunkSize + 1000, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    fs::path zip(std::string_view name, const std::vector<test::ZipFixtureEntry>& entries) const {
        const auto path = folder.path() / gf_pathFromUtf8(name);
        test::writeZip(path, entries);
        return path;
    }
    test::TempFolder folder;
};

TEST_F(ZipArchiveTest, ListsEntriesAndReadsThemAsText) {
    const std::string binary("a\0b\r\nc\n", 7);
    ZipArchive archive(zip("pack.zip", {{"EGLL.xml", "<x/>\r\n"},
                                        {"sub/", ""},
                                        {"sub/KJFK.txt", binary, true},
                                        {"J\xC3\xB6rg.txt", "\xE2\x82\xAC"}}));
    ASSERT_TRUE(archive.open()) << archive.errorText();
    const auto entries = archive.getEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "EGLL.xml");
    EXPECT_EQ(entries[0].size, 6u);
    EXPECT_FALSE(entries[0].isDirectory());
    EXPECT_EQ(entries[1].name, "sub/");
    EXPECT_TRUE(entries[1].isDirectory());
    EXPECT_EQ(entries[3].name, "J\xC3\xB6rg.txt");

    int error = -1;
    EXPECT_EQ(archive.readAsText(entries[0], &error), "<x/>\r\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(archive.readAsText(entries[2]), binary);  // bytes as stored, nothing translated
    EXPECT_EQ(archive.readAsText(*archive.getEntry("J\xC3\xB6rg.txt")), "\xE2\x82\xAC");
    EXPECT_EQ(archive.readAsText(entries[1]), "");
    EXPECT_FALSE(archive.getEntry("missing").has_value());
}

TEST_F(ZipArchiveTest, ReadContentStreamsInChunks) {
    const std::string big = bigContent();
    ZipArchive archive(zip("setup.zip", {{"install.exe", big}}));
    ASSERT_TRUE(archive.open());
    const ZipEntry entry = archive.getEntries().at(0);
    EXPECT_EQ(entry.size, big.size());

    const auto target = folder.path() / "install_new_version.exe";
    test::writeBytes(target, "older and longer content that must go");
    EXPECT_EQ(archive.readContent(entry, target), 0);
    EXPECT_EQ(test::readBytes(target), big);

    const auto other = folder.path() / "small-chunks.bin";
    {
        auto out = platform::openFile(other, "wb");
        ASSERT_TRUE(out);
        EXPECT_EQ(archive.readContent(entry, out.get(), 7), 0);
    }
    EXPECT_EQ(test::readBytes(other), big);
}

TEST_F(ZipArchiveTest, OpensBelowNonAsciiFolder) {
    const fs::path dir = folder.path() / gf_pathFromUtf8("J\xC3\xB6rg");
    fs::create_directories(dir);
    const fs::path path = dir / gf_pathFromUtf8("d\xC3\xA4ta.zip");
    test::writeZip(path, {{"dbase.txt", "line\r\n"}});
    ZipArchive archive(path);
    ASSERT_TRUE(archive.open()) << archive.errorText();
    const auto target = dir / gf_pathFromUtf8("\xC3\xBC.txt");
    EXPECT_EQ(archive.readContent(archive.getEntries().at(0), target), 0);
    EXPECT_EQ(test::readBytes(target), "line\r\n");
}

TEST_F(ZipArchiveTest, UnopenableArchivesGiveClearErrors) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
    };
    const std::string valid = test::zipBytes({{"a.txt", "some text to compress"}});
    const std::vector<Case> cases = {
        {"missing file", ""},
        {"not a zip", "this is plain text, not an archive"},
        {"truncated", valid.substr(0, valid.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / "bad.zip";
        std::error_code ignored;
        fs::remove(path, ignored);
        if (!c.bytes.empty()) test::writeBytes(path, c.bytes);
        ZipArchive archive(path);
        EXPECT_FALSE(archive.open());
        EXPECT_FALSE(archive.isOpen());
        EXPECT_NE(archive.errorCode(), 0);
        EXPECT_FALSE(archive.errorText().empty());
        EXPECT_TRUE(archive.getEntries().empty());
        EXPECT_EQ(archive.readContent(ZipEntry{"a.txt", 1, 0}, folder.path() / "out.bin"), ZIP_ER_INVAL);
    }
    ZipArchive plain(folder.path() / "bad.zip");
    EXPECT_FALSE(plain.open());
    EXPECT_EQ(plain.errorCode(), ZIP_ER_NOZIP);
    EXPECT_EQ(plain.errorText(), "Not a zip archive");
}

TEST_F(ZipArchiveTest, DamagedEntryFailsWithCrcError) {
    const std::string content = "a stored entry whose bytes are damaged below";
    std::string bytes = test::zipBytes({{"good.txt", "fine"}, {"bad.txt", content, true}});
    const auto at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] ^= 0x20;
    const auto path = folder.path() / "damaged.zip";
    test::writeBytes(path, bytes);

    ZipArchive archive(path);
    ASSERT_TRUE(archive.open());
    const auto entries = archive.getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(archive.readAsText(entries[0]), "fine");
    int error = 0;
    EXPECT_EQ(archive.readAsText(entries[1], &error), "");
    EXPECT_EQ(error, ZIP_ER_CRC);
    EXPECT_EQ(archive.readContent(entries[1], folder.path() / "bad.txt"), ZIP_ER_CRC);
    EXPECT_EQ(archive.errorText(), "CRC error");
}

TEST_F(ZipArchiveTest, UnwritableTargetAndReopen) {
    ZipArchive archive(zip("a.zip", {{"a.txt", "A"}}));
    ASSERT_TRUE(archive.open());
    const ZipEntry entry = archive.getEntries().at(0);
    EXPECT_EQ(archive.readContent(entry, folder.path() / "missing" / "a.txt"), ZIP_ER_OPEN);
    EXPECT_EQ(archive.readContent(entry, static_cast<std::FILE*>(nullptr)), ZIP_ER_INVAL);
    archive.close();
    EXPECT_FALSE(archive.isOpen());
    ASSERT_TRUE(archive.open());
    EXPECT_EQ(archive.readAsText(entry), "A");
}

}  // namespace
}  // namespace skt
