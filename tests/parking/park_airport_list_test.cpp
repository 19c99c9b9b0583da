// The park airport list: reading my_park_airports.txt (any encoding) and the
// my_thirdparty folders, the user's stand saves, "Re-read", the destination,
// and a stand save on the SimConnect thread while the stands are reloaded.
#include "parking_fixture.h"

#include "support/data_files.h"
#include "support/park_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace skt {
namespace {

using test::FixtureEncoding;
using test::kEddf;
using test::ParkingTest;
using test::readBytes;

// Each test writes the list file, runs the reader or one of the savers, then checks two views: the
// in-memory list as entries() gives it, and the exact bytes on disk. The two may differ in order,
// because the list in memory puts the important airport first while a saved file is sorted.
class ParkAirportListTest : public ParkingTest {
protected:
    // The bytes go in as given, so each test picks its own line ends and encoding.
    void writeList(const std::string& bytes) const { write("airports/my_park_airports.txt", bytes); }
    std::string listBytes() const { return readBytes(at("airports/my_park_airports.txt")); }
    // Flattens the list for comparison. An entry without a stand gives the bare code, so "EGLL"
    // and "EGLL," in the file look the same here.
    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const auto& e : g_myParkAirports) out.push_back(e.stand.empty() ? e.icao : e.icao + "," + e.stand);
        return out;
    }
    // The savers take the first entry, so this sets what gf_saveMyParkAirport will write. The
    // coordinates are arbitrary, since a line of the file holds just a code and a stand.
    static void putFirst(const std::string& icao, const std::string& stand = "") {
        g_myParkAirports.push_front(MyParkAirport{icao, stand, 1.0, 2.0, 0.0});
    }
};

TEST_F(ParkAirportListTest, ReadingSkipsDoublesBadLinesAndUnknownCodes) {
    // One line per rule: a stand, an empty line, a double, blanks around the code with an empty
    // stand, two commas, an unknown code, and a last line without a line end.
    writeList("EDDF,V155\r\n\r\nEDDF\r\n  EGLL , \r\nLFPG,A,B\r\nXXXX,1\r\nKJFK,B7");
    // The false result does not stop the reading: KJFK comes after the unknown code and is still
    // taken.
    EXPECT_FALSE(lf_readMyParkAirports());  // XXXX is unknown
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDDF,V155", "EGLL", "KJFK,B7"}));
    EXPECT_TRUE(logHas("===> my_park_airports.txt:EDDF double, skipped"));
    EXPECT_TRUE(logHas("===> my_park_airports.txt:LFPG,A,B wrong syntax, skipped"));
    EXPECT_TRUE(logHas("airport XXXX is unknown"));
    EXPECT_EQ(message(), "airport XXXX is unknown");
    EXPECT_TRUE(logHas("3 park airports read from \"my_park_airports.txt\""));
    // The file has no coordinates; they are looked up by the airport code.
    EXPECT_DOUBLE_EQ(g_myParkAirports.front().latitude, kEddf.lat);
    EXPECT_DOUBLE_EQ(g_myParkAirports.front().distanceNm, 0.0);

    // A second read replaces the list instead of adding to it. Wrong syntax alone is logged but
    // still gives true, unlike an unknown code.
    writeList("EGLL\r\nEDDF,A,B\r\n");
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_EQ(entries(), (std::vector<std::string>{"EGLL"}));
    EXPECT_TRUE(logHas("1 park airport read from \"my_park_airports.txt\""));
}

TEST_F(ParkAirportListTest, EveryEncodingOfTheFile) {
    for (const auto encoding : {FixtureEncoding::utf8, FixtureEncoding::utf8WithMark,
                                FixtureEncoding::utf16LittleEndian, FixtureEncoding::utf16BigEndian}) {
        // The umlaut is what tells the encodings apart; plain ASCII would read the same with or
        // without a correct UTF-8 decoding. Both entries must come out as the same UTF-8 text each
        // time.
        writeList(test::encodedText({"EGLL,Gate Ä1", "KJFK"}, encoding));
        EXPECT_TRUE(lf_readMyParkAirports());
        EXPECT_EQ(entries(), (std::vector<std::string>{"EGLL,Gate Ä1", "KJFK"})) << static_cast<int>(encoding);
    }
}

TEST_F(ParkAirportListTest, ThirdPartyFoldersAreParkAirportsToo) {
    // EDDF is in the file as well and must not be doubled, and ZZZZ is no known airport, so two of
    // the four folders are added. An unknown folder name does not make the read fail. KJFK.xml is
    // a file, not a folder, and gives no entry.
    for (const char* name : {"LFPG", "EDDF", "ZZZZ", "EGLL"}) std::filesystem::create_directories(at("airports/my_thirdparty") / name);
    write("airports/my_thirdparty/KJFK.xml", "<x/>");
    writeList("EDDF\r\n");
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDDF", "EGLL", "LFPG"}));
    EXPECT_TRUE(logHas("2 park airports added from my_thirdparty folder(-s) "));

    // Without the text file EDDF is no longer a double, so it now counts as added from its folder:
    // EDDF and EGLL make two again.
    std::filesystem::remove(at("airports/my_park_airports.txt"));
    std::filesystem::remove(at("airports/my_thirdparty/LFPG"));
    EXPECT_TRUE(lf_readMyParkAirports());  // a missing file is no error
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDDF", "EGLL"}));
    EXPECT_TRUE(logHas("airports\\my_park_airports.txt not found"));
    EXPECT_TRUE(logHas("2 park airports added from my_thirdparty folder(-s) "));
    // With EDDF alone left, the log line must switch to the singular.
    std::filesystem::remove(at("airports/my_thirdparty/EGLL"));
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_TRUE(logHas("1 park airport added from my_thirdparty folder(-s) "));
}

TEST_F(ParkAirportListTest, SavingTheStandRewritesTheLineSortedWithoutDoubles) {
    // The file before the save, the entry put first, then the exact bytes and the log line
    // expected after it.
    struct Case {
        std::string before, icao, stand, after, logLine;
    };
    // An empty stand leaves the comma in place ("KJFK,"). Line ends become CR LF, and a code is
    // matched without its blanks, so " KJFK ,A1" is replaced. Other lines are kept and sorted with
    // their blanks, which is why " LFPG" comes before KJFK in the last case.
    const Case cases[] = {
        {"KJFK\r\n", "KJFK", "B7", "KJFK,B7\r\n", "my_park_airports.txt:KJFK,B7 updated stand"},
        {"KJFK,B7\r\n", "KJFK", "", "KJFK,\r\n", "my_park_airports.txt:KJFK, updated stand"},
        {"LFPG\nEGLL\nEGLL\n", "EDDF", "", "EDDF\r\nEGLL\r\nLFPG\r\n", "my_park_airports.txt:EDDF new entry"},
        {"LFPG\r\n KJFK ,A1\r\n", "KJFK", "A2", "KJFK,A2\r\nLFPG\r\n", "my_park_airports.txt:KJFK,A2 updated stand"},
        // Each code keeps the line the read takes, its first; a line the read
        // skips for its syntax stays.
        {"EDDF,V155\r\nEDDF\r\n", "KJFK", "", "EDDF,V155\r\nKJFK\r\n", "my_park_airports.txt:KJFK new entry"},
        {"EGLL,B2\r\nEGLL,A1\r\n", "EGLL", "C3", "EGLL,C3\r\n", "my_park_airports.txt:EGLL,C3 updated stand"},
        {"LFPG,A,B\r\n LFPG\r\n", "KJFK", "", " LFPG\r\nKJFK\r\nLFPG,A,B\r\n", "my_park_airports.txt:KJFK new entry"},
    };
    for (const auto& c : cases) {
        writeList(c.before);
        // Entries of the case before must go, or they would stay behind the new first one.
        g_myParkAirports.clear();
        putFirst(c.icao, c.stand);
        EXPECT_TRUE(gf_saveMyParkAirport());
        EXPECT_EQ(listBytes(), c.after) << c.before;
        EXPECT_TRUE(logHas(c.logLine)) << c.logLine;
    }
    // Read back, the reserved stand is still there.
    writeList("EDDF,V155\r\nEDDF\r\n");
    g_myParkAirports.clear();
    putFirst("KJFK");
    EXPECT_TRUE(gf_saveMyParkAirport());
    // If the save kept the bare EDDF too, sorting would put it ahead of "EDDF,V155", and this read
    // would take it as the first and lose the stand.
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDDF,V155", "KJFK"}));
    // With no file there is nothing to merge: the save creates one that holds just its own entry.
    std::filesystem::remove(at("airports/my_park_airports.txt"));
    g_myParkAirports.clear();
    putFirst("EDDF", "A5");
    EXPECT_TRUE(gf_saveMyParkAirport());
    EXPECT_EQ(listBytes(), "EDDF,A5\r\n");
    EXPECT_TRUE(logHas("my_park_airports.txt created with EDDF,A5"));
}

TEST_F(ParkAirportListTest, AListThatCannotBeReadIsNeverReplaced) {
    // A line that is no UTF-16 stops the reading of the file: the user's
    // list stays as it is, nothing is written.
    std::string bytes = test::encodedText({"EGLL,B7"}, FixtureEncoding::utf16LittleEndian);
    // The first two bytes are 0xD800, a high surrogate, and a line end follows where its low half
    // must be. The length is given because the literal contains null bytes and would otherwise end
    // at the first.
    bytes += std::string("\x00\xD8\r\x00\n\x00", 6);
    // A good KJFK line after the bad one, which a rewrite from a partial read would lose. The F is
    // written as \x46 because "\x00F" would be taken as one hex escape.
    bytes += std::string("K\x00J\x00\x46\x00K\x00\r\x00\n\x00", 12);
    writeList(bytes);
    putFirst("EDDF", "A5");
    EXPECT_FALSE(gf_saveMyParkAirport());
    // Compared byte for byte, so a change of the mark or of the encoding would show as well.
    EXPECT_EQ(listBytes(), bytes);
    EXPECT_TRUE(logContains("===> my_park_airports.txt could not be read ("));
    EXPECT_FALSE(lf_readMyParkAirports());
    EXPECT_TRUE(logContains("===> airports\\my_park_airports.txt could not be read: "));
}

TEST_F(ParkAirportListTest, StandNamesThatWouldBreakTheLineAreNotWritten) {
    writeList("EDDF,A1\r\n");
    // A comma would give the line two commas, which the next read skips as wrong syntax. A line
    // feed would split it into two lines. The tab stands for the other control characters.
    for (const char* stand : {"A,2", "A\n2", "A\t2"}) {
        g_myParkAirports.clear();
        putFirst("EDDF", stand);
        EXPECT_FALSE(gf_saveMyParkAirport());
        EXPECT_EQ(listBytes(), "EDDF,A1\r\n");
    }
    EXPECT_TRUE(logContains("holds a comma or a control character, not written into my_park_airports.txt"));
}

TEST_F(ParkAirportListTest, AFailedRewriteIsLogged) {
    // With the folder gone the file cannot be created, which forces the write to fail.
    std::filesystem::remove_all(at("airports"));
    putFirst("EDDF");
    EXPECT_FALSE(gf_saveMyParkAirport());
    EXPECT_TRUE(logHas("===> could not write airports\\my_park_airports.txt, it keeps its old lines"));
}

TEST_F(ParkAirportListTest, DestinationGoesFirst) {
    writeList("EGLL,B7\r\nLFPG\r\n");
    ASSERT_TRUE(lf_readMyParkAirports());
    // LFPG is already listed, so it moves to the front and the position passed here is ignored.
    // The file needs no new line and keeps its bytes.
    gf_setDestinationParkAirport("LFPG", 9.0, 9.0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"LFPG", "EGLL,B7"}));
    EXPECT_DOUBLE_EQ(g_myParkAirports.front().latitude, 49.0097);  // kept as it was
    EXPECT_EQ(listBytes(), "EGLL,B7\r\nLFPG\r\n");
    // KJFK is new: it takes the position passed in and gets a line in the file. Memory has it
    // first, the file has it in sorted order.
    gf_setDestinationParkAirport("KJFK", 40.0, -73.0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"KJFK", "LFPG", "EGLL,B7"}));
    EXPECT_DOUBLE_EQ(g_myParkAirports.front().latitude, 40.0);
    EXPECT_EQ(listBytes(), "EGLL,B7\r\nKJFK\r\nLFPG\r\n");
    // The position comes from the first entry, here the destination just set; an empty list gives
    // no value.
    EXPECT_EQ(gf_nearestParkAirportPosition()->lon, -73.0);
    g_myParkAirports.clear();
    EXPECT_FALSE(gf_nearestParkAirportPosition().has_value());
}

TEST_F(ParkAirportListTest, UserStandIsSavedAtTheParkAirportOnly) {
    writeList("EDDF,A1\r\nEGLL\r\n");
    ASSERT_TRUE(lf_readMyParkAirports());
    gf_saveParkAirportStand("A1");  // unchanged: no write
    EXPECT_FALSE(logContains("updated stand"));
    // EDDF is both the first entry and the park airport, so the stand changes in memory and in the
    // file.
    gf_saveParkAirportStand("V7");
    EXPECT_EQ(listBytes(), "EDDF,V7\r\nEGLL\r\n");
    EXPECT_EQ(g_myParkAirports.front().stand, "V7");
    // EGLL moves to the front while the park airport stays EDDF, so the next save has no matching
    // first entry and must leave the file alone.
    gf_setDestinationParkAirport("EGLL", 0, 0);
    gf_saveParkAirportStand("V8");  // the first entry is not the park airport
    EXPECT_EQ(listBytes(), "EDDF,V7\r\nEGLL\r\n");
}

// Starts with V1 reserved at the park airport LFPG while the file already asks for V2, so a
// re-read has one change to take over. Tests then break one condition at a time to see that change
// held back.
class RecheckTest : public ParkAirportListTest {
protected:
    void SetUp() override {
        ParkAirportListTest::SetUp();
        // The park airport is not the alphabetically first line of the file.
        g_parkAirportIcao.set("LFPG");
        addStand("V1", kEddf, 20).reserved = true;
        addStand("V2", from(kEddf, 90, 60), 20);
        g_reservedStand.set("V1");
        ParkingHooks hooks;
        // Records the reserved stand at the moment of the call, so a hook that ran before the
        // switch would show V1 instead of V2.
        hooks.removeStaticAtReservedStand = [this] { removedAt.push_back(g_reservedStand.get()); };
        gf_setParkingHooks(hooks);
        writeList("EDDF\r\nLFPG,V2\r\n");
    }
    std::vector<std::string> removedAt;
};

TEST_F(RecheckTest, AChangedReservedStandIsTakenOver) {
    std::string text;
    EXPECT_TRUE(gf_recheckParkAirports(true, text));
    EXPECT_EQ(text, "reserved stand changed from \"V1\" to \"V2\"");
    EXPECT_EQ(g_reservedStand.get(), "V2");
    EXPECT_FALSE(g_stands[0].reserved);
    EXPECT_TRUE(g_stands[1].reserved);
    EXPECT_TRUE(g_reservedStandValid.load());
    EXPECT_EQ(removedAt, std::vector<std::string>{"V2"});
    // The file lists EDDF first. The park airport has to be moved back to the front, because
    // gf_saveParkAirportStand writes nothing when another airport is first.
    EXPECT_EQ(entries(), (std::vector<std::string>{"LFPG,V2", "EDDF"}));  // first again, for the stand saves

    text.clear();
    // The stand now matches the file, so a second run reports no change and does not call the hook
    // again.
    EXPECT_TRUE(gf_recheckParkAirports(true, text));
    EXPECT_EQ(text, "park airports and stands are okay");
    EXPECT_EQ(removedAt.size(), 1u);
}

TEST_F(RecheckTest, NothingChangesUnlessEveryConditionHolds) {
    // Runs a re-read that must succeed, report nothing changed, keep V1 and leave the hook
    // uncalled.
    const auto unchanged = [this](const char* what) {
        std::string text;
        EXPECT_TRUE(gf_recheckParkAirports(true, text)) << what;
        EXPECT_EQ(text, "park airports and stands are okay") << what;
        EXPECT_EQ(g_reservedStand.get(), "V1") << what;
        EXPECT_TRUE(removedAt.empty()) << what;
    };
    // Each state is put back before the next is broken, so one condition at a time holds back the
    // switch to V2.
    g_userDataValid = false;
    unchanged("user data");
    g_userDataValid = true;
    g_staticParkingBusy = true;
    unchanged("busy");
    g_staticParkingBusy = false;
    g_userStandText.set("V9");
    unchanged("at a stand");
    g_userStandText.clear();
    // From here the states are all in order and the file alone decides: no stand, the same stand,
    // or no line for the park airport.
    writeList("EDDF\r\nLFPG\r\n");
    unchanged("no stand");
    writeList("EDDF\r\nLFPG,V1\r\n");
    unchanged("same stand");
    writeList("EDDF,V2\r\n");
    unchanged("not listed");
    writeList("LFPG,V2\r\n");
    std::string text;
    // The file asks for V2 again and every state allows it, so the false flag is what keeps the
    // stand from changing.
    EXPECT_TRUE(gf_recheckParkAirports(false, text));
    EXPECT_EQ(text, "park airports and stands are okay");
    writeList("LFPG,V2\r\nQQQQ\r\n");
    // The unknown code makes the read fail. V1 is kept although the line for LFPG itself is good.
    EXPECT_FALSE(gf_recheckParkAirports(true, text));
    EXPECT_EQ(g_reservedStand.get(), "V1");
}

TEST_F(RecheckTest, TheDestinationStaysFirstAfterARereadWithoutAParkAirport) {
    // With no park airport the destination decides which entry is moved to the front; the others
    // keep the order of the file.
    g_parkAirportIcao.clear();
    g_DESTINATION.set("LFPG");
    writeList("EDDF\r\nEGLL\r\nLFPG\r\n");
    std::string text;
    EXPECT_TRUE(gf_recheckParkAirports(true, text));
    EXPECT_EQ(entries(), (std::vector<std::string>{"LFPG", "EDDF", "EGLL"}));
}

// The SimConnect thread stores the user's stand while the service thread
// empties and reloads the stands, as leaving and loading the airport do.
TEST_F(ParkAirportListTest, StandSavesWhileTheStandsAreReloaded) {
    test::ParkFileText file;
    file.parameters = {{"airport_name", "Frankfurt"}, {"publisher", "stock"}, {"altitude", "364"}};
    // 40 stands, 9 degrees apart, fill a circle of 200 m around the airport, about 31 m from one
    // to the next.
    for (int i = 0; i < 40; ++i) {
        const LatLon p = from(kEddf, 9.0 * i, 200);
        file.stands.push_back(test::standXml(fmt::format("S{}", i), p.lat, p.lon, 20));
    }
    write("airports/my_thirdparty/EDDF.xml", file.text());
    writeList("EDDF\r\nEGLL\r\n");
    ASSERT_TRUE(lf_readMyParkAirports());
    g_stands.clear();

    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread simConnect([&] {
        int turn = 0;
        while (!done.load()) {
            // The user stands 5 m outside a stand and moves on by one each turn, so the saved name
            // keeps changing and the file is really rewritten.
            const LatLon user = from(kEddf, 9.0 * (turn++ % 40), 205);
            // The name is held as a string of its own, so the save does not depend on a stand that
            // the other thread may be deleting. It is empty while no stands are loaded, and that
            // turn is skipped.
            const std::string name = gf_nearestStandName(user);
            if (!name.empty()) {
                gf_saveParkAirportStand(name);
                ++saves;
            }
        }
    });
    for (int i = 0; i < 25; ++i) {
        {
            // The lock covers the emptying alone and is released before the file is read, which
            // leaves the other thread a gap in which it meets an empty list.
            std::lock_guard lock(g_standsMutex);
            g_stands.clear();
        }
        ParkAirportRecord record;
        QualityResult quality = 0;
        EXPECT_EQ(gf_readApf("airports\\my_thirdparty\\EDDF.xml", record, quality), "");
    }
    while (saves.load() < 10) std::this_thread::yield();
    // Set after at least ten saves have happened, so the test cannot pass without them. The stands
    // remain loaded after the loop, so the wait comes to an end.
    done = true;
    simConnect.join();
    // Read after the join, when no save can be half done. Which stand was saved last depends on
    // timing, so just the start and the end of the file are checked.
    const std::string bytes = listBytes();
    EXPECT_TRUE(bytes.starts_with("EDDF,S")) << bytes;
    EXPECT_TRUE(bytes.ends_with("\r\nEGLL\r\n")) << bytes;
}

}  // namespace
}  // namespace skt
