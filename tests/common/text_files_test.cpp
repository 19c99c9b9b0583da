/*
 * Exercises the reading and writing of text files against real files in a temporary folder. Most
 * tests write exact bytes, run a reader or writer on them, then compare the lines, the raw bytes,
 * the return value, and for failures the message line and the log as well. Readers report through
 * their result, whereas the direct UTF-8/UTF-16 conversions throw. The log and the message line
 * are shared by the whole process, so the fixture restores both after each of its tests. A log has
 * to be closed before its content is compared.
 */
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/text_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <istream>
#include <list>
#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// UTF-16 bytes of a UTF-8 text, with an optional mark.
std::string utf16Bytes(std::string_view utf8, bool bigEndian, bool mark) {
    // Works on UTF-16 units, not characters: a character outside the basic plane arrives from
    // gf_utf8ToWide as two surrogates and gives four bytes. For example 0x20AC becomes AC 20 in
    // little endian and 20 AC in big endian.
    std::string bytes;
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    // The mark goes through the same byte order as the text, so 0xFEFF comes out as FF FE or FE
    // FF.
    if (mark) put(0xFEFF);
    for (char16_t unit : gf_utf8ToWide(utf8)) put(unit);
    return bytes;
}

// Gives each test its own folder and cleans up the global log and message line. TearDown runs
// before the members are destroyed, so a log still open in the folder is closed before the folder
// object goes.
class TextFilesTest : public ::testing::Test {
protected:
    void TearDown() override {
        // logText() may already have closed the log, and many tests never open one, hence the
        // check.
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_resetWindowLines();
    }
    fs::path file(std::string_view name) const { return folder.path() / gf_pathFromUtf8(name); }
    fs::path write(std::string_view name, std::string_view bytes) const {
        const auto path = file(name);
        test::writeBytes(path, bytes);
        return path;
    }
    // Opens a log in the folder; logText() closes it and gives its content.
    void openLog() { lf_openLogFile(folder.path() / "Log.txt"); }
    // Ends the logging: a test calls it once, after its last logged action, and keeps the string
    // if it has several things to look up.
    std::string logText() {
        lf_closeLogFile();
        return test::readBytes(folder.path() / "Log.txt");
    }

    test::TempFolder folder;
};

TEST_F(TextFilesTest, LinesSplitAtLineFeedWithCrDropped) {
    struct Case {
        const char* bytes;
        Lines lines;
    };
    // A line feed ends a line and does not start another, so "a\r\nb\n" gives two lines and "\n"
    // gives one empty line. Text after the last line feed still counts as a line.
    const std::vector<Case> cases = {
        {"one", {"one"}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\rb\r\n\r", {"a\rb", "\r"}},  // only the CR before a LF belongs to the line end
        {"\xEF\xBB\xBFx\n", {"\xEF\xBB\xBFx"}},  // bytes unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TextFile text(write("lines.txt", c.bytes));
        const Lines* lines = text.readLines(4);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(*lines, c.lines);

        InputTextFile input;
        ASSERT_TRUE(input.open(text.path()));
        // The entry put in beforehand shows that readLines appends. Were the list cleared first,
        // pop_front() would take away a real line and the comparison would fail.
        std::list<std::string> list{"before"};
        input.readLines(list);
        // Reaching the end of the file must not leave the stream in a failed state, even when the
        // last line has no line feed.
        EXPECT_TRUE(input.good());
        list.pop_front();
        EXPECT_EQ(Lines(list.begin(), list.end()), c.lines);
    }
}

TEST_F(TextFilesTest, EmptyOrMissingFileGivesNoLines) {
    // An empty file gives a null pointer, not an empty list, so a caller of TextFile must test the
    // pointer and cannot tell empty from missing by it.
    EXPECT_EQ(TextFile(write("empty.txt", "")).readLines(10), nullptr);
    EXPECT_EQ(TextFile(file("missing.txt")).readLines(10), nullptr);
    InputTextFile input;
    EXPECT_FALSE(input.open(file("missing.txt")));
    Lines lines;
    EXPECT_FALSE(gf_readLinesByEncoding(0, file("missing.txt"), lines));
    EXPECT_FALSE(gf_readLinesByEncoding(1, file("missing.txt"), lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextFilesTest, WritingUsesCrLfAndNeverDoublesIt) {
    const auto path = file("out.txt");
    // With true a line end is added after the text, so the final "c" becomes "c\r\n". The CR LF
    // already after "b" is kept as it is, while the bare line feed after "a" gains a CR.
    ASSERT_TRUE(gf_writeTextFile("a\nb\r\nc", path, true));
    EXPECT_EQ(test::readBytes(path), "a\r\nb\r\nc\r\n");
    ASSERT_TRUE(gf_writeTextFile("short", path, false));  // truncates
    EXPECT_EQ(test::readBytes(path), "short");

    // A line feed inside an element is expanded too, so these four strings become five lines in
    // the file.
    ASSERT_TRUE(gf_writeLines({"x", "", "y\nz", "J\xC3\xB6rg"}, path));
    EXPECT_EQ(test::readBytes(path), "x\r\n\r\ny\r\nz\r\nJ\xC3\xB6rg\r\n");
    // No lines still means a write: the file is emptied, not left with its earlier content.
    ASSERT_TRUE(gf_writeLines({}, path));
    EXPECT_EQ(test::readBytes(path), "");

    {
        // The inner scope destroys the stream before the bytes are read back, as nothing here
        // closes it explicitly.
        OutputTextFile out;
        ASSERT_TRUE(out.open(path));
        out << "first" << '\n' << "second\r";  // a CR LF split over two writes stays one line end
        out << "\nthird " << 42 << "\n";
    }
    EXPECT_EQ(test::readBytes(path), "first\r\nsecond\r\nthird 42\r\n");
}

TEST_F(TextFilesTest, WritingIntoMissingFolderFails) {
    const auto path = folder.path() / "no-such-folder" / "x.txt";
    EXPECT_FALSE(gf_writeTextFile("x", path, true));
    EXPECT_FALSE(gf_writeLines({"x"}, path));
    OutputTextFile out;
    EXPECT_FALSE(out.open(path));
    // Closing a stream that never opened reports failure as well, so a caller that checks only
    // close() still notices.
    EXPECT_FALSE(out.close());
}

TEST_F(TextFilesTest, DetectEncodingByWholeMark) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
    };
    // A mark counts only when all its bytes are there: FF alone, or EF BB without BF, is ordinary
    // content. An empty file opens normally and so gives kNoByteOrderMark, not kCannotOpen.
    const std::vector<Case> cases = {
        {"", kNoByteOrderMark},
        {"\xFF", kNoByteOrderMark},
        {"ab", kNoByteOrderMark},
        {"\xFF\xFE", kUtf16LittleEndian},
        {"\xFE\xFF\x00x", kUtf16BigEndian},
        {"\xEF\xBB\xBF", kUtf8WithMark},
        {"\xEF\xBB\xBFtext\r\n", kUtf8WithMark},
        {"\xEF\xBB", kNoByteOrderMark},
        {"\xEF\xBB\x41", kNoByteOrderMark},  // no mark: the first line keeps its bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(gf_detectEncoding(write("enc.txt", c.bytes)), c.encoding);
    }
}

TEST_F(TextFilesTest, DetectEncodingOfMissingFileLogsAndGives5) {
    openLog();
    const auto path = file("missing.cfg");
    EXPECT_EQ(gf_detectEncoding(path), kCannotOpen);
    // Error 2 is the system's code for a file that does not exist. The line is searched for within
    // the log, since the log holds other text around it.
    const std::string line = "cannot open file " + gf_pathToUtf8(path) + " for character encoding, err: 2\r\n";
    EXPECT_NE(logText().find(line), std::string::npos);
}

TEST_F(TextFilesTest, Utf16FilesGiveTheLinesOfTheirUtf8Twin) {
    // The title holds characters of two, three and four UTF-8 bytes. The last one needs a
    // surrogate pair in UTF-16, so the readers must join two units to give back the same four
    // bytes.
    const std::string text = "[fltsim.0]\r\ntitle=J\xC3\xB6rg \xE2\x82\xAC \xF0\x9D\x84\x9E\r\n\r\nlast";
    Lines twin;
    ASSERT_TRUE(gf_readLinesByEncoding(0, write("utf8.cfg", text), twin));
    ASSERT_EQ(twin.size(), 4u);
    EXPECT_EQ(twin[2], "");

    struct Case {
        const char* name;
        bool bigEndian;
        bool mark;
    };
    // The same text is stored in three ways and each must match the UTF-8 lines. The case without
    // a mark also shows that the big endian reader keeps the first unit when it is not a mark.
    for (const Case& c : {Case{"le", false, true}, Case{"be", true, true}, Case{"be without mark", true, false}}) {
        SCOPED_TRACE(c.name);
        const auto path = write("utf16.cfg", utf16Bytes(text, c.bigEndian, c.mark));
        Lines lines;
        // Without a mark the detection says 0; the UTF-16 reader is asked directly.
        EXPECT_TRUE(gf_readLinesByEncoding(c.mark ? gf_detectEncoding(path) : kUtf16BigEndian, path, lines));
        EXPECT_EQ(lines, twin);
    }
}

TEST_F(TextFilesTest, Utf16MarkAloneGivesNoLines) {
    const auto path = write("mark.cfg", "\xFF\xFE");
    ASSERT_EQ(gf_detectEncoding(path), kUtf16LittleEndian);
    Lines lines;
    // A file with nothing after its mark is a successful read of no lines, so true together with
    // an empty list is a valid outcome.
    EXPECT_TRUE(gf_readLinesByEncoding(kUtf16LittleEndian, path, lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextFilesTest, Utf8MarkIsRemovedOnlyWhenWhole) {
    Lines lines{"kept"};
    // The literal is split after BF because a hex escape takes as many hex digits as follow, and
    // the "f" of "first" would be read as one. The entry "kept" shows that lines are appended.
    ASSERT_TRUE(gf_readLinesByEncoding(kUtf8WithMark, write("bom.cfg", "\xEF\xBB\xBF" "first\r\nsecond\r\n"), lines));
    EXPECT_EQ(lines, (Lines{"kept", "first", "second"}));

    lines.clear();
    // The caller claims a mark, but the third byte is 41 and not BF. The reader compares all three
    // bytes itself and removes none of them.
    ASSERT_TRUE(gf_readLinesByEncoding(kUtf8WithMark, write("fake.cfg", "\xEF\xBB\x41rest\n"), lines));
    EXPECT_EQ(lines, Lines{"\xEF\xBB\x41rest"});
}

TEST_F(TextFilesTest, UnconvertibleUtf16LineIsShownAndEndsTheRead) {
    openLog();
    std::string bytes = utf16Bytes("ok\r\n", false, true);
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. In little endian the units are D800, CR and LF, so the damage lies within one complete
    // line.
    bytes += std::string("\x00\xD8\r\x00\n\x00", 6);  // a lone high surrogate
    bytes += utf16Bytes("after\r\n", false, false);
    Lines lines;
    // Lines converted before the bad one stay in the list although the result is false. "after" is
    // valid text but is not reached, so a caller must not take a filled list for a complete file.
    EXPECT_FALSE(gf_readLinesByEncoding(kUtf16LittleEndian, write("bad.cfg", bytes), lines));
    EXPECT_EQ(lines, Lines{"ok"});
    // 1113 is the Windows code for text that has no Unicode translation; the conversion exceptions
    // carry the same number.
    const std::string message = "conversion from error from utf16 to utf8, code: 1113";
    EXPECT_EQ(gf_windowLines().message, message);
    EXPECT_NE(logText().find(message + "\r\n"), std::string::npos);
}

TEST_F(TextFilesTest, Utf16StreamOnAnOpenFileReadsWhole) {
    Utf16Stream stream;
    ASSERT_TRUE(stream.open(platform::openFile(write("u16.txt", utf16Bytes("a\nb", false, true)), "rb")));
    Lines lines;
    // The mark is consumed by the reader, so the first line is "a" without a leading U+FEFF.
    // Afterwards readFailed() separates a normal end from a read error.
    EXPECT_TRUE(lf_readUtf16Lines(stream, lines));
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    EXPECT_FALSE(stream.readFailed());
}

#if !defined(_WIN32)
// A read that fails is no end of the file: the readers report it. (The
// Windows C library takes a read of a write-only file for its end, and a
// folder does not open there: natively only.)
TEST_F(TextFilesTest, AFailedReadIsAFailureNotAShortFile) {
    // A file open for writing only cannot be read: every read fails.
    const auto path = write("written.txt", "line 1\nline 2\n");
    {
        // Mode "ab" leaves the content in place, where "wb" would empty the file. With two lines
        // on disk, a getline that gives nothing can only come from the refused read, and
        // readFailed() has to say so.
        detail::FileReadBuffer buffer;
        buffer.attach(platform::openFile(path, "ab"));
        std::istream in(&buffer);
        std::string line;
        EXPECT_FALSE(std::getline(in, line));
        EXPECT_TRUE(buffer.readFailed());
        buffer.detach();
    }
    {
        Utf16Stream stream;
        ASSERT_TRUE(stream.open(platform::openFile(path, "ab")));
        Lines lines;
        // The file still holds its two lines here, so an empty list must come with false.
        EXPECT_FALSE(lf_readUtf16Lines(stream, lines));
        EXPECT_TRUE(lines.empty());
    }
}

// Natively a folder opens for reading and its reads fail: each reader by path
// gives a failure, never an empty success.
TEST_F(TextFilesTest, ReadersByPathReportAFailedRead) {
    openLog();
    const auto dir = folder.path() / "a folder";
    fs::create_directory(dir);
    EXPECT_EQ(TextFile(dir).readLines(4), nullptr);
    InputTextFile input;
    // Opening the folder succeeds and the error appears only at the first read. A successful
    // open() therefore proves nothing about the content, and the result of the read must be
    // checked too.
    ASSERT_TRUE(input.open(dir));
    Lines lines;
    EXPECT_FALSE(input.readLinesToVector(lines));
    EXPECT_TRUE(input.bad());
    for (const int encoding : {0, 1, 2, 3}) {
        lines.clear();
        // Resetting the message in each round makes each encoding produce its own text; otherwise
        // the one left by the round before would satisfy the check.
        gf_resetWindowLines();
        EXPECT_FALSE(gf_readLinesByEncoding(encoding, dir, lines)) << encoding;
        EXPECT_EQ(gf_windowLines().message, "read error in file \"" + gf_pathToUtf8(dir) + "\"") << encoding;
    }
    EXPECT_NE(logText().find("read error in file"), std::string::npos);
}
#endif

TEST(Utf8ConversionTest, RoundTripAndEmpty) {
    const std::string utf8 = "J\xC3\xB6rg \xE2\x82\xAC \xF0\x9D\x84\x9E";
    const std::u16string wide = gf_utf8ToWide(utf8);
    // The 14 UTF-8 bytes become 9 units: seven characters of one unit each, and the last as a
    // surrogate pair.
    EXPECT_EQ(wide, u"J\u00F6rg \u20AC \U0001D11E");
    EXPECT_EQ(gf_wideToUtf8(wide), utf8);
    EXPECT_TRUE(gf_utf8ToWide("").empty());
    EXPECT_TRUE(gf_wideToUtf8(u"").empty());
}

TEST(Utf8ConversionTest, InvalidInputThrowsWithCodeAndDirection) {
    try {
        // C3 announces a two-byte character, but 28 is no continuation byte. FAIL() is reached
        // only if the call returns normally.
        gf_utf8ToWide("\xC3\x28");
        FAIL() << "no exception";
    } catch (const win32::Utf8ConversionException& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
        EXPECT_EQ(e.errorCode(), 1113);
        // The direction is 0 for UTF-8 to UTF-16 and 1 for the way back, which tells the two
        // failures apart although they share the error code.
        EXPECT_EQ(e.direction(), 0);
    }
    try {
        // DC00 is a low surrogate with no high one before it, so it stands for no character.
        gf_wideToUtf8(std::u16string{u'a', 0xDC00});
        FAIL() << "no exception";
    } catch (const win32::Utf8ConversionException& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-16 sequence found in input string.");
        EXPECT_EQ(e.errorCode(), 1113);
        EXPECT_EQ(e.direction(), 1);
    }
}

TEST_F(TextFilesTest, SaveXmlDocumentWritesDefaultFormatAndLogs) {
    pugi::xml_document document;
    auto root = document.append_child("Settings");
    root.append_child("Item").append_attribute("name") = "J\xC3\xB6rg";
    openLog();
    const auto path = file("parameters.xml");
    // Older content shows that saving replaces the file.
    test::writeBytes(path, "old");
    ASSERT_TRUE(gf_saveXmlDocument(document, path));
    // The layout is pugixml's default: a declaration, tab indents and bare line feeds. This file
    // does not get the CR LF of the text writers.
    EXPECT_EQ(test::readBytes(path), "<?xml version=\"1.0\"?>\n<Settings>\n\t<Item name=\"J\xC3\xB6rg\" />\n</Settings>\n");

    const auto unwritable = folder.path() / "missing" / "parameters.xml";
    EXPECT_FALSE(gf_saveXmlDocument(document, unwritable));
    // Read once after both saves, because logText() closes the log and a later save could not add
    // its line.
    const std::string log = logText();
    EXPECT_NE(log.find("\"" + gf_pathToUtf8(path) + "\" saved\r\n"), std::string::npos);
    EXPECT_NE(log.find("could not save to \"" + gf_pathToUtf8(unwritable) + "\"\r\n"), std::string::npos);
}

TEST_F(TextFilesTest, RemoveFileIfExists) {
    // True means that no such file is left, so a file that was missing from the start counts as
    // success.
    EXPECT_TRUE(gf_removeFileIfExists(file("missing.txt")));
    const auto path = write("present.txt", "x");
    EXPECT_TRUE(gf_removeFileIfExists(path));
    EXPECT_FALSE(fs::exists(path));
    fs::create_directories(folder.path() / "full");
    test::writeBytes(folder.path() / "full" / "f", "x");
    // The file inside is what makes the removal fail: std::filesystem would delete an empty folder
    // without complaint. This error is thrown and not returned as false.
    EXPECT_THROW(gf_removeFileIfExists(folder.path() / "full"), fs::filesystem_error);
}

TEST_F(TextFilesTest, CountFilesCountsRegularFilesOnly) {
    EXPECT_EQ(gf_countFiles(folder.path() / "missing"), 0);
    const auto dir = file("J\xC3\xB6rg");
    fs::create_directories(dir / "sub");
    test::writeBytes(dir / "a.txt", "a");
    test::writeBytes(dir / gf_pathFromUtf8("\xC3\xA9t\xC3\xA9.txt"), "b");
    test::writeBytes(dir / "sub" / "inner.txt", "c");
    // The two are the text files directly in the folder. "sub" is not a file, and inner.txt is not
    // counted because the count does not descend.
    EXPECT_EQ(gf_countFiles(dir), 2);

    // An entry whose status cannot be read is no file, and costs no more
    // than itself (the reader of the folder reports it).
    std::error_code error;
    // The link points to itself, so following it to find its type ends in an error.
    fs::create_symlink("loop", dir / "loop", error);
    // Creating links may be refused by the system; the checks above have run by then, and only the
    // last one is skipped.
    if (error) GTEST_SKIP() << "no symbolic link: " << error.message();
    EXPECT_EQ(gf_countFiles(dir), 2);
}

TEST(KnownFolderPathTest, FollowsThePlatformFolder) {
    const fs::path roaming = gf_knownFolderPath(platform::kCsidlAppData);
    EXPECT_FALSE(roaming.empty());
    EXPECT_EQ(gf_pathToUtf8(roaming), gf_wideToUtf8(platform::knownFolder(platform::kCsidlAppData)));
    // -1 names no folder, and the answer is an empty path, which callers have to test for.
    EXPECT_TRUE(gf_knownFolderPath(-1).empty());
}

// Non-ASCII folder and file names keep their characters through the UTF-8 text
// form, and are written, detected and read like others.
TEST_F(TextFilesTest, NonAsciiFolderRoundTrip) {
    const std::string folderUtf8 = gf_pathToUtf8(folder.path()) + "/J\xC3\xB6rg";
    const fs::path dir = gf_pathFromUtf8(folderUtf8);
    fs::create_directories(dir);
    bool found = false;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        // The name comes from the folder listing, so this checks what was really created and not
        // just the path that was asked for.
        found = found || gf_pathToUtf8(entry.path().filename()) == "J\xC3\xB6rg";
    }
    EXPECT_TRUE(found);

    // The literal is split because the "e" would otherwise be read as a further hex digit of 9F.
    const fs::path path = dir / gf_pathFromUtf8("Stra\xC3\x9F" "e.cfg");
    EXPECT_EQ(gf_pathFromUtf8(gf_pathToUtf8(path)), path);
    // The writer adds no mark itself. Here it is simply the start of the first line, which the
    // detection then recognizes and the reader removes.
    ASSERT_TRUE(gf_writeLines({"\xEF\xBB\xBFk\xC3\xA4se", "two"}, path));
    EXPECT_EQ(gf_detectEncoding(path), kUtf8WithMark);
    Lines lines;
    ASSERT_TRUE(gf_readLinesByEncoding(kUtf8WithMark, path, lines));
    EXPECT_EQ(lines, (Lines{"k\xC3\xA4se", "two"}));
    EXPECT_EQ(gf_countFiles(dir), 1);
    EXPECT_TRUE(gf_removeFileIfExists(path));
    EXPECT_EQ(gf_countFiles(dir), 0);
}

}  // namespace
}  // namespace skt
