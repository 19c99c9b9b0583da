// A file read once into views must give what the encoding test followed by
// the line reader gives: the same lines, the same failures, the same texts
// on the message line and in the log.
#include "common/clock.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/text_files.h"
#include "common/text_lines.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string utf16(std::u16string_view units, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

class TextLinesTest : public ::testing::Test {
protected:
    // A fixed clock: the logs' time lines are alike.
    void SetUp() override { gf_setPcClockForTesting([] { return std::int64_t{1764569340}; }); }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_resetWindowLines();
        gf_setPcClockForTesting({});
    }
    fs::path write(std::string_view bytes) const {
        const auto path = folder.path() / "file.cfg";
        test::writeBytes(path, bytes);
        return path;
    }
    // The log of one read.
    std::string logOf(const std::function<void()>& read) {
        const auto log = folder.path() / "Log.txt";
        lf_openLogFile(log);
        read();
        lf_closeLogFile();
        return test::readBytes(log);
    }

    test::TempFolder folder;
};

TEST_F(TextLinesTest, SameLinesAndOutcomeAsTheTwoPassRead) {
    const std::string s = std::string(1, '\0');
    const std::vector<std::string> cases{
            "",
            "\n",
            "\r\n",
            "one",
            "one\r",            // a last line without line feed keeps its CR
            "one\r\ntwo\n\nthree\r\r\n",
            "a" + s + "b\nc",   // NUL bytes are bytes
            "\xEF\xBB\xBF",     // the mark alone: one empty line
            "\xEF\xBB\xBF\r\nx",
            "\xEF\xBB",         // no whole mark: the bytes stay
            "\xEF\xBB\x41rest\n",
            "\xFF\xFE",
            "\xFF\xFE" + utf16(u"[fltsim.0]\r\ntitle=J\u00f6rg \u20ac\r\n\r\nlast\r", false),
            "\xFE\xFF" + utf16(u"first\nsecond\r\n", true) + "\x41",  // an odd last byte is no unit
            "\xFF\xFE" + utf16(u"ok\r\n", false) + utf16(u"\xD800\r\nafter", false),  // lone surrogate
            "\xFE\xFF" + utf16(u"\xDC00", true),
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const auto path = write(bytes);
        Lines twoPass;
        bool twoPassOk = false;
        const std::string twoPassLog = logOf([&] {
            const auto encoding = gf_detectEncoding(path);
            twoPassOk = encoding != kCannotOpen && gf_readLinesByEncoding(encoding, path, twoPass);
        });
        const std::string twoPassMessage = gf_windowLines().message;
        gf_resetWindowLines();

        TextLines once;
        bool onceOk = false;
        const std::string onceLog = logOf([&] { onceOk = once.read(path); });
        EXPECT_EQ(onceOk, twoPassOk);
        EXPECT_EQ(onceLog, twoPassLog);
        EXPECT_EQ(gf_windowLines().message, twoPassMessage);
        if (twoPassOk) EXPECT_EQ(Lines(once.lines().begin(), once.lines().end()), twoPass);
        if (!onceOk) EXPECT_TRUE(once.lines().empty());
        gf_resetWindowLines();
    }
}

TEST_F(TextLinesTest, MissingFileAndFolderFailAsTheTwoPassRead) {
    for (const fs::path& path : {folder.path() / "missing.cfg", folder.path()}) {
        SCOPED_TRACE(path.string());
        Lines lines;
        const std::string twoPassLog = logOf([&] {
            const auto encoding = gf_detectEncoding(path);
            if (encoding != kCannotOpen) gf_readLinesByEncoding(encoding, path, lines);
        });
        const std::string twoPassMessage = gf_windowLines().message;
        gf_resetWindowLines();
        TextLines once;
        const std::string onceLog = logOf([&] { EXPECT_FALSE(once.read(path)); });
        EXPECT_EQ(onceLog, twoPassLog);
        EXPECT_EQ(gf_windowLines().message, twoPassMessage);
    }
}

TEST_F(TextLinesTest, LongFileIsReadWhole) {
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 20000; ++i) {
        expected.push_back("line " + std::to_string(i));
        bytes += expected.back() + "\r\n";
    }
    TextLines once;
    ASSERT_TRUE(once.read(write(bytes)));
    EXPECT_EQ(Lines(once.lines().begin(), once.lines().end()), expected);
}

}  // namespace
}  // namespace skt
