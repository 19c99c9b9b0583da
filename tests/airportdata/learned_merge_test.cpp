/*
 * Tests how a learned airport file is merged into the stands already read from a park file, and
 * what is left of those stands when the merge fails. The fixture loads three stands into g_stands;
 * a test then writes a learned file and calls lf_readLearned, by way of merge() except where
 * memory is made to fail, and checks the stands, the handmade flag, the settings and the log. The
 * stands, the settings and the manual range are globals, so what one merge leaves behind is what
 * the next one starts from.
 */
#include "airport_fixture.h"
#include "allocation_probe.h"

#include "airportdata/learned_merge.h"
#include "traffic/injection_radius.h"

#include <gtest/gtest.h>

namespace skt::test {
namespace {

// The backslash form is what lf_readLearned gets and what the log lines are expected to repeat.
// writeLearned() puts the same file in place through the forward-slash form, so the two have to
// name one file.
constexpr const char* kLearned = "airports\\learned\\stock\\EGLL.xml";

class LearnedMergeTest : public AirportDataTest {
protected:
    // The base SetUp runs first, as the stands are read into globals the tests share. The size
    // check stops a test here if the park file was not read whole, since the tests index
    // g_stands[0] to [2] directly.
    void SetUp() override {
        AirportDataTest::SetUp();
        record.airportName = "London Heathrow";
        // The park file: A1 with one archived option, A2 and A3 bare.
        ParkFileText park;
        // The stand radius is in metres in the file and in nautical miles in ParkPosition, so the
        // 20 here is compared later as 20 * kMetresToNm. A1's option is the one that learned
        // options are matched against.
        park.stands = {standXml("A1", 51.47, -0.45, 20, "", {optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"10\"")}),
                       standXml("A2", 51.471, -0.45, 20), standXml("A3", 51.472, -0.45, 20)};
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(park.text().c_str()));
        lf_readParkPositions(document);
        ASSERT_EQ(g_stands.size(), 3u);
    }
    ParkFileText learned() const {
        ParkFileText file;
        file.parameters = {{"airport_name", "London Heathrow"}, {"publisher", "stock"}};
        return file;
    }
    void writeLearned(const ParkFileText& file) const { write("airports/learned/stock/EGLL.xml", file.text()); }
    // Drops the result of lf_readLearned; tests that use this judge a merge by its effects. The
    // path is fixed, so the learned file must be written before the call.
    void merge() { lf_readLearned(kLearned, record, g_stands, handmade); }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& s : g_stands) out.push_back(s.id);
        return out;
    }

    ParkAirportRecord record;
    // Starts true so that a false after merge() shows that the merge wrote it, not that it was
    // left alone.
    bool handmade = true;  // cleared by a merge that is not hand-made
};

// A1 holds KLM B738 on day 3 at 10. The learned option for 10,11 shares that slot and is dropped
// whole, without adding the 11; another day or the soft kind makes an option of its own. That
// gives one archived option plus two learned ones.
TEST_F(LearnedMergeTest, OptionsMergeUnlessTheStandHoldsThem) {
    auto file = learned();
    file.stands = {
        standXml("A1", 0, 0, 0, "",
                 {optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"10,11\" cs=\"KLM1\""),  // same
                  optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"4\" hh=\"10\" cs=\"TOW 1\""),      // other day
                  optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"10\" soft=\"true\"")}),  // soft
        "<parkpos id=\"A2\" radius_change=\"true\" radius=\"18.52\" cargo_change=\"true\" cargo=\"true\"/>",
        "<parkpos id=\"A3\" radius=\"99\" cargo=\"true\"/>",
        "<parkpos id=\"ZZ\"/>",
    };
    writeLearned(file);
    merge();
    EXPECT_FALSE(handmade);
    const auto& a1 = g_stands[0].options;
    ASSERT_EQ(a1.size(), 3u);
    // Added options continue the stand's own numbering: the archived one is 1, so the learned ones
    // become 2 and 3 in file order.
    EXPECT_EQ(a1[1].id, 2);
    EXPECT_EQ(a1[1].day, 4);
    EXPECT_EQ(a1[1].callsign, "TOW 1");  // learned tow movements are kept
    EXPECT_EQ(a1[1].archived, 0);
    EXPECT_EQ(a1[2].id, 3);
    EXPECT_EQ(a1[2].kind, 0);
    // 18.52 m / 1852 = 0.01 nm. The radius is taken because radius_change is set; A3 below offers
    // 99 without that flag and keeps its 20 m.
    EXPECT_NEAR(g_stands[1].radiusNm, 0.01, 1e-12);
    EXPECT_TRUE(g_stands[1].radiusChanged);
    EXPECT_TRUE(g_stands[1].cargo);
    EXPECT_TRUE(g_stands[1].cargoChanged);
    // Without the change flags radius and cargo stay.
    EXPECT_NEAR(g_stands[2].radiusNm, 20 * kMetresToNm, 1e-12);
    EXPECT_FALSE(g_stands[2].cargo || g_stands[2].radiusChanged || g_stands[2].cargoChanged);
    EXPECT_TRUE(logHas("learned stand ZZ in airports\\learned\\stock\\EGLL.xml not found?"));
    EXPECT_TRUE(logHas("Read from learned airport file: \"airports\\learned\\stock\\EGLL.xml\""));
}

// A manual stand is added only if its id is new and its attributes are usable. A2 is already in
// the park file, M2 has latitude 0.0 and M3 has radius 0, so M1 alone is appended. The refused
// ones are logged and do not stop the rest of the file from merging.
TEST_F(LearnedMergeTest, ManualStands) {
    auto file = learned();
    file.stands = {
        standXml("M1", 51.48, -0.46, 30, "manual=\"true\" cargo=\"true\" heli=\"true\"",
                 {optionXml("reg=\"\" airl=\"BAW\" type=\"A319\" day=\"1\" hh=\"5\" cs=\"TOW 3\"")}),
        standXml("A2", 51.48, -0.46, 30, "manual=\"true\""),
        standXml("M2", 0.0, 0.01, 30, "manual=\"true\""),
        standXml("M3", 51.0, 1.0, 0, "manual=\"true\""),
        "<parkpos id=\"M1\" radius_change=\"true\" radius=\"40\"/>",  // a manual stand takes learned changes too
    };
    writeLearned(file);
    merge();
    EXPECT_EQ(ids(), (std::vector<std::string>{"A1", "A2", "A3", "M1"}));
    const auto& m1 = g_stands[3];
    EXPECT_TRUE(m1.manual);
    EXPECT_TRUE(m1.cargo);
    EXPECT_TRUE(m1.helipad);
    EXPECT_FALSE(m1.ramp);
    EXPECT_NEAR(m1.heading, kPi / 2, 1e-12);
    // The second M1 entry is not manual, so it is looked up like any other learned stand and finds
    // the one added earlier in the same file: 30 m becomes 40 m. This makes the order of entries
    // matter, a manual stand first and its changes after it.
    EXPECT_NEAR(m1.radiusNm, 40 * kMetresToNm, 1e-12);
    ASSERT_EQ(m1.options.size(), 1u);
    EXPECT_EQ(m1.options[0].archived, 0);
    EXPECT_EQ(m1.options[0].callsign, "TOW 3");
    EXPECT_TRUE(logHas("===> manually created standid A2 already exists in airports\\learned\\stock\\EGLL.xml"));
    EXPECT_TRUE(logHas("===> manually created standid M2 misses correct attributes in airports\\learned\\stock\\EGLL.xml"));
    EXPECT_TRUE(logHas("===> manually created standid M3 misses correct attributes in airports\\learned\\stock\\EGLL.xml"));
}

// With a handmade parameter the learned file is read as a park file would be, so the old stands go
// and nothing is merged by id. That is also why A1 comes back with its manual attribute ignored.
TEST_F(LearnedMergeTest, HandMadeFileReplacesEveryStand) {
    auto file = learned();
    file.parameters.emplace_back("handmade", "no");  // presence counts, not the value
    file.stands = {standXml("H1", 51.5, -0.4, 25, "ramp=\"true\"",
                            {optionXml("reg=\"\" airl=\"EZY\" type=\"A320\" day=\"2\" hh=\"3\" cs=\"TOW 9\""),
                             optionXml("reg=\"\" airl=\"EZY\" type=\"A320\" day=\"2\" hh=\"4\"")}),
                   "<parkpos id=\"A1\" manual=\"true\"/>"};
    writeLearned(file);
    merge();
    EXPECT_TRUE(handmade);
    EXPECT_EQ(ids(), (std::vector<std::string>{"H1", "A1"}));
    // Of H1's two options the one with the TOW callsign is left out and the other is marked
    // archived. An ordinary merge does the opposite on both points: it keeps tow movements and
    // marks what it adds as not archived.
    ASSERT_EQ(g_stands[0].options.size(), 1u);  // read as the park file's own options
    EXPECT_EQ(g_stands[0].options[0].archived, 1);
    EXPECT_FALSE(g_stands[1].manual);
    EXPECT_TRUE(logHas(fmt::format("          {:24}: no", "handmade")));
}

// Both files fail only after they parsed as XML: one on a repeated id, the other on its meta data.
// The stands are not reset between the cases, so the second one also relies on the first having
// left them untouched.
TEST_F(LearnedMergeTest, FileNotMergedWholeLeavesTheStandsAndIsCopied) {
    struct Case {
        const char* name;
        ParkFileText file;
        const char* logged;
    };
    auto duplicate = learned();
    duplicate.parameters.emplace_back("handmade", "true");
    duplicate.stands = {standXml("H1", 51.5, -0.4, 25), standXml("H1", 51.5, -0.4, 25), standXml("H2", 51.5, -0.4, 25)};
    auto refused = learned();
    refused.withMeta = false;
    refused.stands = {"<parkpos id=\"A2\" radius_change=\"true\" radius=\"99\"/>"};
    const std::vector<Case> cases = {
        {"repeated id in a hand-made file", duplicate,
         "exception in lf_readLearned: 94: Parking position H1 appears more than once?"},
        {"meta refused", refused, "===> meta data incorrect?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the copy made by an earlier case could stand in for the one this case has
        // to make. The copy is compared byte for byte with the file that was refused.
        std::filesystem::remove(at("airports/learned/stock/EGLL.0.xml"));
        // Set back to true each time, because the case before has cleared it. The duplicate case
        // carries the handmade parameter and must still end with false, as its stands were not
        // taken over.
        handmade = true;
        writeLearned(c.file);
        merge();
        EXPECT_FALSE(handmade);
        EXPECT_EQ(ids(), (std::vector<std::string>{"A1", "A2", "A3"}));
        EXPECT_NEAR(g_stands[1].radiusNm, 20 * kMetresToNm, 1e-12);
        EXPECT_TRUE(logHas(c.logged));
        EXPECT_EQ(test::readBytes(at("airports/learned/stock/EGLL.0.xml")), c.file.text());
    }
}

// The memory runs out part-way through the merge: whichever allocation
// fails, after how many stands took their learned changes, the stands are
// left as the park file gave them (a stand merged twice, a manual stand and
// option lists that grew all undone), until the first run that merges whole.
TEST_F(LearnedMergeTest, AMergeThatFailsPartWayLeavesTheStandsAsTheyWere) {
    auto file = learned();
    file.stands = {
        standXml("A1", 0, 0, 0, "",
                 {optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"4\" hh=\"10\" cs=\"KLM2\""),
                  optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"5\" hh=\"11\" cs=\"KLM3\"")}),
        "<parkpos id=\"A2\" radius_change=\"true\" radius=\"40\" cargo_change=\"true\" cargo=\"true\"/>",
        standXml("M1", 51.48, -0.46, 30, "manual=\"true\"",
                 {optionXml("reg=\"\" airl=\"BAW\" type=\"A319\" day=\"1\" hh=\"5\"")}),
        standXml("A1", 0, 0, 60, "radius_change=\"true\"",
                 {optionXml("reg=\"\" airl=\"DLH\" type=\"A320\" day=\"6\" hh=\"12\" cs=\"DLH4\"")}),
        standXml("A3", 0, 0, 0, "cargo_change=\"true\" cargo=\"true\"",
                 {optionXml("reg=\"\" airl=\"EZY\" type=\"A320\" day=\"2\" hh=\"3\" cs=\"EZY5\"")}),
    };
    writeLearned(file);
    const std::vector<ParkPosition> original = g_stands;
    // Options are compared by count alone, which is enough here because the learned file can only
    // add to them. Radii are compared exactly: a restored value has to be the old one, not a
    // recomputed one close to it.
    auto sameAsOriginal = [&original] {
        if (g_stands.size() != original.size()) return ::testing::AssertionFailure() << g_stands.size() << " stands";
        for (std::size_t i = 0; i < original.size(); ++i) {
            const auto &now = g_stands[i], &was = original[i];
            if (now.id != was.id || now.radiusNm != was.radiusNm || now.radiusChanged != was.radiusChanged ||
                now.cargo != was.cargo || now.cargoChanged != was.cargoChanged || now.manual != was.manual ||
                now.options.size() != was.options.size()) {
                return ::testing::AssertionFailure() << "stand " << was.id << " changed";
            }
        }
        return ::testing::AssertionSuccess();
    };
    // Built before the probe is armed, so that making this string is not among the allocations
    // that can fail.
    const std::string path = kLearned;
    int failedRuns = 0;
    // Run n lets the n-th allocation fail, so n walks through the merge one allocation at a time.
    // There is no upper bound: the loop ends with the first run in which no allocation failed,
    // when n has passed the last one.
    for (std::uint64_t n = 1;; ++n) {
        // Needed for each run, since a run that survived its failure has merged and would hand
        // grown stands to the next.
        g_stands = original;
        test::gf_failAllocation(n);
        const bool merged = lf_readLearned(path, record, g_stands, handmade);
        // The flag is read and the probe then disarmed with 0 before any assertion, so that
        // building a test message can neither trip the probe nor change the answer.
        const bool failed = test::gf_allocationFailed();
        test::gf_failAllocation(0);
        if (!failed) {
            EXPECT_TRUE(merged);
            break;
        }
        // A failure some step of the reading swallows may still merge.
        if (merged) continue;
        ++failedRuns;
        ASSERT_TRUE(sameAsOriginal()) << "allocation " << n;
    }
    // Guards against a loop that proves nothing, for instance if the probe never fired or the
    // reading swallowed nearly every failure.
    EXPECT_GT(failedRuns, 10);
    // The run that merged whole took every change.
    EXPECT_EQ(ids(), (std::vector<std::string>{"A1", "A2", "A3", "M1"}));
    // One archived option, two from the first A1 entry and one from the second make 4. The second
    // entry also carries the radius of 60 m.
    EXPECT_EQ(g_stands[0].options.size(), 4u);
    EXPECT_NEAR(g_stands[0].radiusNm, 60 * kMetresToNm, 1e-12);
    EXPECT_TRUE(g_stands[1].cargo && g_stands[2].cargo);
}

// The XML breaks off inside an attribute, so it cannot be parsed at all. Such a file is first
// saved as *.0.xml and then replaced, for this merge only, by the .bak beside it. If there is no
// .bak the stands stay as they are.
TEST_F(LearnedMergeTest, CorruptFileIsCopiedAndItsLastGoodCopyMerged) {
    const std::string torn = "<?xml version=\"1.0\"?>\n<meta><info name=\"author\" val";
    write("airports/learned/stock/EGLL.xml", torn);
    merge();  // no last good copy yet: nothing merged, no throw
    EXPECT_EQ(test::readBytes(at("airports/learned/stock/EGLL.0.xml")), torn);
    EXPECT_TRUE(logContains("airports\\learned\\stock\\EGLL.xml found, but could not be loaded, saved as *.0.xml: "));
    EXPECT_EQ(g_stands[1].options.size(), 0u);

    auto good = learned();
    good.stands = {standXml("A2", 0, 0, 0, "", {optionXml("reg=\"\" airl=\"KLM\" type=\"B738\" day=\"5\" hh=\"7\"")})};
    write("airports/learned/stock/EGLL.xml.bak", good.text());
    merge();
    EXPECT_EQ(g_stands[1].options.size(), 1u);
    EXPECT_TRUE(logHas("merging its last good copy \"airports\\learned\\stock\\EGLL.xml.bak\" instead"));
    EXPECT_TRUE(logHas("Read from learned airport file: \"airports\\learned\\stock\\EGLL.xml.bak\""));
    EXPECT_EQ(test::readBytes(at("airports/learned/stock/EGLL.xml")), torn);  // the file itself stays
}

// A learned file carries the settings it was recorded with, and a merge applies them to the
// current values. Those missing from the file do not keep their present value: MAX_LIVE goes from
// 40 to -1 in the first half, and parking_percentage from 150 to 30 in the second.
TEST_F(LearnedMergeTest, SettingsSnapshot) {
    g_manualRange = 25;  // the user's own radius, kept while AUTO_RANGE was on
    g_autoRangeNear = true;

    auto file = learned();
    file.parameters.insert(file.parameters.end(), {{"LEARN_SOFT", "false"}, {"LATERAL_RANGE", "500"},
                                                   {"AUTO_RANGE", "false"}, {"PARK_FAKE", "true"}, {"WEEK", "true"},
                                                   {"PARK_SOFT", "false"}, {"parking_percentage", "150"},
                                                   {"INITIAL_LOAD_ONLY", "true"}, {"MAX_FIT_WEEK", "20"}});
    g_MAX_LIVE.current = 40;
    writeLearned(file);
    merge();
    EXPECT_FALSE(g_LEARN_SOFT.current);
    EXPECT_EQ(g_MAX_LIVE.current, -1);
    // The file's 500 is limited to 100, as the log shows, but AUTO_RANGE goes off in this merge
    // and the user's 25 then takes its place. The injection radius follows the final 25.
    EXPECT_EQ(g_LATERAL_RANGE.current, 25);  // back to the user's radius
    EXPECT_FALSE(g_AUTO_RANGE.current);
    EXPECT_TRUE(g_PARK_FAKE.current && g_WEEK.current && g_INITIAL_LOAD_ONLY.current);
    EXPECT_FALSE(g_PARK_SOFT.current);
    EXPECT_EQ(g_parking_percentage.current, 150);  // as stored
    EXPECT_EQ(g_MAX_FIT.current, 20);
    // MAX_FIT counts half hours and is shown as (n + 1) / 2 hours, so 20 gives 10.5 and 12 gives
    // 6.5. MAX_FIT_WEEK is used only when MAX_FIT is missing; the second file has both and ends
    // with 12.
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current, 10.5F);
    EXPECT_DOUBLE_EQ(g_injectionRadiusNm.load(), 25.0);
    EXPECT_FALSE(g_autoRangeNear);
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 100", "LATERAL_RANGE")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: 20 (max number of half hours, is 10.5 hrs decimal)", "MAX_FIT")));
    EXPECT_TRUE(logHas(fmt::format("          {:24}: false", "LEARN_SOFT")));
    // Nothing of it reaches parameters.xml.
    EXPECT_FALSE(std::filesystem::exists(g_parametersPath));

    // AUTO_RANGE on: the file's radius is kept as the user's, and the
    // automatic one follows the user aircraft (in the air, no park airport
    // listed: 40 nm).
    file = learned();
    file.parameters.insert(file.parameters.end(), {{"MAX_LIVE", "999"}, {"LATERAL_RANGE", "10"},
                                                   {"AUTO_RANGE", "true"}, {"MAX_FIT", "12"}, {"MAX_FIT_WEEK", "20"}});
    writeLearned(file);
    merge();
    EXPECT_EQ(g_MAX_LIVE.current, 300);
    EXPECT_EQ(g_parking_percentage.current, 30);
    EXPECT_EQ(g_MAX_FIT.current, 12);
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current, 6.5F);
    EXPECT_EQ(g_manualRange.load(), 10);
    EXPECT_DOUBLE_EQ(g_injectionRadiusNm.load(), 40.0);
    EXPECT_DOUBLE_EQ(g_injectionRadiusM.load(), 40.0 * 1852.0);
    EXPECT_EQ(g_LATERAL_RANGE.current, 40);
    EXPECT_FALSE(g_autoRangeNear);
    // Leaves the process-wide range at 40 instead of the 10 taken from the file.
    g_manualRange = 40;
}

TEST(LearnedCopyName, DotBeforeTheExtension) {
    EXPECT_EQ(lf_unloadableCopyPath("airports\\learned\\stock\\EGLL.xml"), "airports\\learned\\stock\\EGLL.0.xml");
    // Only a dot in the file name marks an extension. The one in the folder a.b does not count, so
    // .0 goes at the end.
    EXPECT_EQ(lf_unloadableCopyPath("a.b\\EGLL"), "a.b\\EGLL.0");
}

// The range is 0 to 47 half hours: 99 becomes 47, shown as (47 + 1) / 2 = 24 hours, and -3 becomes
// 0, shown as 0.5.
TEST(MaxFit, ClampedAndShownInHours) {
    lf_setMaxFit(99);
    EXPECT_EQ(g_MAX_FIT.current, 47);
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current, 24.0F);
    lf_setMaxFit(-3);
    EXPECT_EQ(g_MAX_FIT.current, 0);
    EXPECT_FLOAT_EQ(g_MAX_FIT_FL.current, 0.5F);
    // Both values are global and are put back for later tests. The hours need a line of their own,
    // after the call, because lf_setMaxFit overwrites them too.
    lf_setMaxFit(g_MAX_FIT.defaultValue);
    g_MAX_FIT_FL.current = g_MAX_FIT_FL.defaultValue;
}

}  // namespace
}  // namespace skt::test
