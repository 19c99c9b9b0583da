/*
 * Finds where an airport's file comes from and where its learned counterpart belongs. The source
 * is sought in a fixed order: my_thirdparty before my_simaddon, in each the .txt pointer before
 * the .xml file, and last the stock archive on the server. The answer is a path as text;
 * lf_downloadAirportFile fetches archive paths, and lf_learnedFilePath turns archive and local
 * paths into one below airports\learned. What the stock archive has is remembered per airport code
 * until lf_forgetStockProbes is called. The fixture server notes each address asked for in
 * downloads, which lets a test show that no request was made.
 */
#include "airport_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::AirportDataTest;

class AirportSourcesTest : public AirportDataTest {};

// UTF-16 little endian with its mark, from ASCII.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        // Added as a single char; the literal "\0" would count as an empty string and add nothing.
        out += '\0';
    }
    return out;
}

TEST_F(AirportSourcesTest, SourceOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // program-relative files
        bool stock;
        std::string source;
    };
    // The "\r", the blanks and the "\n" at the end are cut off, while %20 stays as it is in the
    // source.
    const std::string pointer = "archive/thirdparty/Fly%20Co/EGLL.xml\r  \n";
    const std::vector<Case> cases = {
        {"nothing", {}, false, ""},
        {"stock only", {}, true, "archive/stock/EGLL.xml"},
        {"simaddon file", {{"airports/my_simaddon/EGLL.xml", "x"}}, true, "airports\\my_simaddon\\EGLL.xml"},
        {"simaddon pointer first",
         {{"airports/my_simaddon/EGLL.xml", "x"}, {"airports/my_simaddon/EGLL.txt", "archive/simaddon/EGLL.xml"}},
         true, "archive/simaddon/EGLL.xml"},
        {"thirdparty file before simaddon",
         {{"airports/my_simaddon/EGLL.txt", "archive/simaddon/EGLL.xml"}, {"airports/my_thirdparty/EGLL.xml", "x"}},
         true, "airports\\my_thirdparty\\EGLL.xml"},
        {"thirdparty pointer first",
         {{"airports/my_thirdparty/EGLL.xml", "x"}, {"airports/my_thirdparty/EGLL.txt", pointer}}, true,
         "archive/thirdparty/Fly%20Co/EGLL.xml"},
        {"unreadable pointer falls through",
         {{"airports/my_thirdparty/EGLL.txt", ""}, {"airports/my_simaddon/EGLL.xml", "x"}}, false,
         "airports\\my_simaddon\\EGLL.xml"},
        {"pointer without l falls through", {{"airports/my_thirdparty/EGLL.txt", "none\r\n"}}, true,
         "archive/stock/EGLL.xml"},
        {"utf-16 pointer",
         {{"airports/my_simaddon/EGLL.txt", utf16("archive/s/E.xml\r\n")}},
         false, "archive/s/E.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(at("airports/my_thirdparty"));
        std::filesystem::remove_all(at("airports/my_simaddon"));
        std::filesystem::remove_all(folder.path() / "server");
        std::filesystem::create_directories(at("airports/my_thirdparty"));
        std::filesystem::create_directories(at("airports/my_simaddon"));
        // The answer about the stock archive is remembered, so the miss in "nothing" would
        // otherwise still hold in "stock only".
        lf_forgetStockProbes();
        for (const auto& [file, text] : c.files) write(file, text);
        if (c.stock) serve("MSFS/archive/stock/EGLL.xml", "<parkpositions/>");
        EXPECT_EQ(gf_airportFileSource("EGLL"), c.source);
        // Only "nothing" has neither a source nor files, so it is the one case that expects false.
        EXPECT_EQ(gf_hasAirportFile("EGLL"), !c.source.empty() || !c.files.empty());
    }
}

TEST_F(AirportSourcesTest, StockProbeIsOneDownloadPerCodeIntoAScratchFile) {
    serve("MSFS/archive/stock/EGLL.xml", "<parkpositions/>");
    g_MSFS_2020.current = false;  // the stock archive is a 2020 file all the same
    // Nine questions about two codes must cost two downloads: gf_hasAirportFile shares the answer
    // remembered for EDDF, and a miss is remembered like a hit.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lf_stockArchiveHas("EGLL"));
        EXPECT_FALSE(lf_stockArchiveHas("EDDF"));
        EXPECT_FALSE(gf_hasAirportFile("EDDF"));
    }
    EXPECT_EQ(downloads, (std::vector<std::string>{"fixture://MSFS/archive/stock/EGLL.xml",
                                                   "fixture://MSFS/archive/stock/EDDF.xml"}));
    EXPECT_FALSE(std::filesystem::exists(at("EGLL.xml")));
    EXPECT_FALSE(std::filesystem::exists(lf_filePath(kProbeFile)));
    // Device names and odd codes never become a probe.
    for (const char* code : {"CON", "NUL", "COM1", "../x", "EG LL", ""}) {
        EXPECT_EQ(gf_airportFileSource(code), "");
        EXPECT_FALSE(gf_hasAirportFile(code));
    }
    EXPECT_EQ(downloads.size(), 2u);
}

TEST_F(AirportSourcesTest, HostilePointerLinesAreNotUsed) {
    // The rules by example: the path must start with archive/ and end in .xml, and it may hold no
    // ".", ".." or empty part, no backslash, no '?' or '#' and no control character.
    const std::vector<std::string> hostile = {
        "archive/../../../x.xml",  "archive/stock/../../x.xml", "archive//stock/EGLL.xml",
        "archive/./stock/EGLL.xml", "archive\\..\\x.xml",       "archive/stock/EGLL.xml?x=.xml",
        "archive/stock/EGLL.xml#.xml", "archive/st\x01ock/EGLL.xml", "/etc/passwd.xml",
        "https://elsewhere/archive/EGLL.xml", "airports/my_thirdparty/EGLL.xml", "archive/stock/EGLL.txt",
    };
    for (const auto& line : hostile) {
        SCOPED_TRACE(line);
        write("airports/my_thirdparty/EGLL.txt", line + "\r\n");
        std::string read = "unchanged";
        EXPECT_FALSE(lf_readPointerFile(at("airports/my_thirdparty/EGLL.txt"), read));
        EXPECT_EQ(read, "unchanged");
        // No stock file is served here, so nothing stands behind the refused pointer and the
        // source is empty.
        EXPECT_EQ(gf_airportFileSource("EGLL"), "");
    }
    EXPECT_TRUE(logContains("does not name an archived airport file, not used"));
    for (const char* line : {"archive/simaddon/EGLL.xml", "archive/thirdparty/Fly%20Co/EGLL.xml"}) {
        write("airports/my_thirdparty/EGLL.txt", std::string(line) + "  \r\n");
        std::string read;
        EXPECT_TRUE(lf_readPointerFile(at("airports/my_thirdparty/EGLL.txt"), read));
        EXPECT_EQ(read, line);
    }
}

TEST_F(AirportSourcesTest, DownloadEditionAndFailureText) {
    serve("MSFS/archive/simaddon/EGLL.xml", "a");
    serve("MSFS2024/archive/thirdparty/Woodstock/EGLL.xml", "b");
    serve("MSFS/archive/thirdparty/Woodstock/EGLL.xml", "wrong edition");
    // With the setting off, third-party archive files come from MSFS2024/, but the simaddon file
    // still comes from MSFS/. The "wrong edition" file is there to show up if the choice goes
    // wrong.
    g_MSFS_2020.current = false;
    const auto local = at("airports/park_airport.xml");
    // An empty result means success; otherwise the result is the error text, which is logged as
    // well.
    EXPECT_EQ(lf_downloadAirportFile("archive/simaddon/EGLL.xml", local), "");
    EXPECT_EQ(test::readBytes(local), "a");
    EXPECT_EQ(lf_downloadAirportFile("archive/thirdparty/Woodstock/EGLL.xml", local), "");
    EXPECT_EQ(test::readBytes(local), "b");
    EXPECT_EQ(lf_downloadAirportFile("archive/stock/KJFK.xml", local),
              "failed to download: \"fixture://MSFS/archive/stock/KJFK.xml\"");
    EXPECT_TRUE(logHas("failed to download: \"fixture://MSFS/archive/stock/KJFK.xml\""));
    // A path that could leave the server's base is never asked for.
    const auto count = downloads.size();
    EXPECT_NE(lf_downloadAirportFile("archive/../secret.xml", local), "");
    // The fixture server notes an address before it checks anything, so an unchanged count means
    // nothing was asked for.
    EXPECT_EQ(downloads.size(), count);
}

TEST_F(AirportSourcesTest, LearnedPaths) {
    struct Case {
        const char* source;
        const char* publisher;
        const char* learned;
    };
    // For archive sources the third-party folder comes from the path, with %20 decoded, and not
    // from the publisher; for local third-party files it is the publisher. Characters such as ':',
    // '*' and '\' become '_', and trailing dots and blanks go, so "..\..\x" ends up as the single
    // folder name ".._.._x". A name that is empty, ".." or a device name such as CON or nul.txt
    // gives no path at all.
    const std::vector<Case> cases = {
        {"archive/stock/EGLL.xml", "stock", "airports\\learned\\stock\\EGLL.xml"},
        {"archive/simaddon/EGLL.xml", "simaddon", "airports\\learned\\simaddon\\EGLL.xml"},
        {"archive/thirdparty/Fly%20Co/EGLL.xml", "Fly Co", "airports\\learned\\thirdparty\\Fly Co\\EGLL.xml"},
        {"archive/thirdparty/CON/EGLL.xml", "x", ""},
        {"archive/thirdparty/a%20:b*/EGLL.xml", "x", "airports\\learned\\thirdparty\\a _b_\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "P", "airports\\learned\\thirdparty\\P\\EGLL.xml"},
        {"airports/my_thirdparty/EGLL.xml", "P", "airports\\learned\\thirdparty\\P\\EGLL.xml"},
        {"airports\\my_thirdparty2024\\EGLL.xml", "P", "airports\\learned\\thirdparty\\P\\EGLL.xml"},
        {"airports\\my_simaddon\\EGLL.xml", "simaddon", "airports\\learned\\simaddon\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "..\\..\\x", "airports\\learned\\thirdparty\\.._.._x\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "..", ""},
        {"airports\\my_thirdparty\\EGLL.xml", "C:", "airports\\learned\\thirdparty\\C_\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "nul.txt", ""},
        {"airports\\my_thirdparty\\EGLL.xml", "Publisher. ", "airports\\learned\\thirdparty\\Publisher\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "", ""},
        {"", "P", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.publisher);
        EXPECT_EQ(lf_learnedFilePath(c.source, c.publisher), c.learned);
    }
}

}  // namespace
}  // namespace skt
