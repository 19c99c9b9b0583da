/*
 * Feeds comma-separated traffic lines to the global reader and checks three results: what
 * processDatagram returns, which record lands in the incoming queue and where g_lastTrafficTime
 * stands. The tests start from the valid default Line and replace a few fields, so a changed
 * outcome can be traced to those fields. Tables hold the lines that are dropped, the values that
 * are changed or filled in, the not-reported fields and the ground rule; single tests cover the
 * gate, the data time, callsign collection and a full queue. Reader, queue, tick and clock are
 * globals that the fixture sets afresh before each test, so a test changes them only after SetUp.
 */
#include "common/geodesy.h"
#include "common/time.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>

namespace skt {
namespace {

using test::feedLine;
using test::Line;
using test::queuedRecords;

// Adds nothing to the fixture but a suite name; the parameterised classes below derive from it, so
// each table case gets its own SetUp and TearDown.
class TrafficLineTest : public test::TrafficTest {};

// The expected values are the defaults of Line, so a change to one of those defaults must be
// followed here and in the tables that rely on it.
TEST_F(TrafficLineTest, FullLineGivesEveryField) {
    EXPECT_TRUE(feedLine(Line{}.text()));
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), 1u);
    const TrafficRecord& r = records[0];
    EXPECT_EQ(r.id, 4000123u);
    EXPECT_DOUBLE_EQ(r.timestamp, 1764569340.5);
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1764569340.5);
    // Parsing leaves the airline empty although the callsign starts with BAW, and it leaves the
    // coupled callsigns empty and marked as not searched.
    EXPECT_EQ(r.ident.airline, "");
    EXPECT_EQ(r.ident.model, "A320");
    EXPECT_EQ(r.ident.origin, "EGLL");
    EXPECT_EQ(r.ident.destination, "LFPG");
    EXPECT_EQ(r.ident.callsign, "BAW123");
    EXPECT_EQ(r.ident.registration, "G-EUYA");
    EXPECT_EQ(r.ident.coupledCallsign1, "");
    EXPECT_EQ(r.ident.coupledCallsign2, "");
    EXPECT_FALSE(r.ident.coupledSearched);
    const PositionSample& s = r.sample;
    EXPECT_DOUBLE_EQ(s.latitude, 51.5);
    EXPECT_DOUBLE_EQ(s.longitude, -0.1);
    ASSERT_TRUE(s.bank.has_value());
    // The sign turns over and degrees become radians: a roll of 5 in the line is a bank of -5
    // degrees in the sample.
    EXPECT_DOUBLE_EQ(*s.bank, -5.0 * kDegToRad);
    ASSERT_TRUE(s.trueHeading.has_value());
    EXPECT_DOUBLE_EQ(*s.trueHeading, 271.0 * kDegToRad);
    // Set because the message type in field 17 is adsb_icao; with mlat there the heading is not
    // taken at all.
    EXPECT_TRUE(s.headingFromAdsb);
    EXPECT_DOUBLE_EQ(s.altitude, 5000.0);
    EXPECT_DOUBLE_EQ(s.groundSpeed, 250.0);
    // Unlike bank and true heading, the track stays in degrees.
    EXPECT_DOUBLE_EQ(s.track, 270.5);
    EXPECT_DOUBLE_EQ(s.verticalSpeed, 640.0);
    EXPECT_DOUBLE_EQ(s.trueAirspeed, 260.0);
    // The fixture sets g_tickCount to 500, and a record falls due 3000 ticks after the tick at
    // which it was read.
    EXPECT_EQ(s.dueTick, 500 + 3000);
    EXPECT_TRUE(s.airborne);
    EXPECT_FALSE(s.stop);
}

// Each of these lines is dropped; the comment names the test that drops it.
struct DropCase {
    // Becomes the last part of the test's name through caseName, so it must be unique in its table
    // and hold only letters, digits and underscores.
    const char* name;
    // Pairs of field index and new text, applied in order to a fresh default Line. An index past
    // 28 lengthens the line.
    std::vector<std::pair<std::size_t, std::string>> changes;
};

class TrafficLineDropTest : public TrafficLineTest, public ::testing::WithParamInterface<DropCase> {};

// Both checks are needed: a closed gate also leaves the queue empty, but feedLine then returns
// true. False means that the line itself was refused.
TEST_P(TrafficLineDropTest, LineIsDropped) {
    Line line;
    for (const auto& [index, value] : GetParam().changes) line.set(index, value);
    EXPECT_FALSE(feedLine(line.text()));
    EXPECT_TRUE(queuedRecords().empty());
}

// Many cases sit just past a limit whose last good value passes in the value table below. The PC
// clock stands at 1764569340 and a day is 86400 s, so 1764655740 still passes and 1764655741 is
// dropped. OutsideRadius lies 1.05 degrees, about 63 nm, north of the user at 51.45, with the
// radius at 40 nm. The id 4294967296 is 2^32, one more than 32 bits hold.
INSTANTIATE_TEST_SUITE_P(
    Reasons, TrafficLineDropTest,
    ::testing::Values(
        DropCase{"RegistrationNullFromSourceF", {{11, "null"}, {15, "F"}}},
        DropCase{"RegistrationTooLongFromSourceF", {{11, "ABCDEFGHIJKLM"}, {15, "F"}}},
        DropCase{"LatitudeAbove90", {{2, "90.5"}}},
        DropCase{"LongitudeBelow180", {{3, "-180.5"}}},
        DropCase{"LatitudeNan", {{2, "nan"}}},
        DropCase{"LongitudeInf", {{3, "inf"}}},
        DropCase{"LatitudeLeadingBlank", {{2, " 51.5"}}},
        DropCase{"LatitudePlus", {{2, "+51.5"}}},
        DropCase{"LatitudeEmpty", {{2, ""}}},
        DropCase{"NoPositionBox", {{2, "0.0005"}, {3, "0.01"}}},
        DropCase{"OutsideRadius", {{2, "52.5"}}},
        DropCase{"EmitterEmpty", {{28, ""}}},
        DropCase{"EmitterB1", {{28, "B1"}}},
        DropCase{"EmitterB2", {{28, "B2"}}},
        DropCase{"EmitterB4", {{28, "B4"}}},
        DropCase{"EmitterC1", {{28, "C1"}}},
        DropCase{"EmitterC2", {{28, "C2"}}},
        DropCase{"ModelNull", {{10, "null"}}},
        DropCase{"ModelZero", {{10, "0"}}},
        DropCase{"ModelZZZZ", {{10, "ZZZZ"}}},
        DropCase{"ModelEmpty", {{10, ""}}},
        DropCase{"ModelTooLong", {{10, "A320N"}}},
        DropCase{"ModelGRND", {{10, "GRND"}}},
        DropCase{"ModelGLID", {{10, "GLID"}}},
        DropCase{"ModelSERV", {{10, "SERV"}}},
        DropCase{"ModelBALL", {{10, "BALL"}}},
        DropCase{"ModelPARA", {{10, "PARA"}}},
        DropCase{"ModelSHIP", {{10, "SHIP"}}},
        DropCase{"ModelEMER", {{10, "EMER"}}},
        DropCase{"TrueHeadingAbove360", {{25, "360.5"}}},
        DropCase{"TrueHeadingNoNumber", {{25, "north"}}},
        DropCase{"IdUpTo10000", {{1, "10000"}}},
        DropCase{"IdTwelveWithLetters", {{1, "12abc"}}},
        DropCase{"IdStartsWithLetter", {{1, "A40621"}}},
        DropCase{"IdHexTail", {{1, "40621D"}}},
        DropCase{"IdAbove32Bits", {{1, "4294967296"}}},
        DropCase{"GroundSpeedNegative", {{8, "-5"}}},
        DropCase{"GroundSpeedNan", {{8, "nan"}}},
        DropCase{"AltitudeNoNumber", {{4, "high"}}},
        DropCase{"CallsignTow", {{9, "TOW 123"}}},
        DropCase{"CallsignErarmtr0", {{9, "ERARMTR0"}}},
        DropCase{"NoRegistrationNoCallsign", {{9, "null"}, {11, "null"}}},
        DropCase{"NoRegistrationCallsignWithAt", {{9, "BA@12"}, {11, "null"}}},
        DropCase{"TrackNoNumber", {{7, "west"}}},
        DropCase{"VerticalSpeedEmpty", {{5, ""}}},
        DropCase{"VerticalSpeedInf", {{5, "-inf"}}},
        DropCase{"RollBeyond90", {{23, "95"}}},
        DropCase{"RollBeyondMinus90", {{23, "-90.5"}}},
        DropCase{"RollNoNumber", {{23, "level"}}},
        DropCase{"AirspeedNoNumber", {{20, "fast"}}},
        DropCase{"DataTimeNoNumber", {{14, "now"}}},
        // The data time becomes the program's clock: only a day either way of the PC clock.
        DropCase{"DataTimeADayAndASecondAhead", {{14, "1764655741"}}},
        DropCase{"DataTimeADayAndASecondBehind", {{14, "1764482939"}}},
        DropCase{"DataTimeBeyondTheIntegers", {{14, "1e300"}}},
        DropCase{"DataTimeNegative", {{14, "-1764569340"}}},
        // Values the motion code cannot fly.
        DropCase{"GroundSpeedAbove1500", {{8, "1500.5"}}},
        DropCase{"GroundSpeedHuge", {{8, "1e300"}}},
        DropCase{"TrackAbove360", {{7, "360.5"}}},
        DropCase{"TrackNegative", {{7, "-0.5"}}},
        DropCase{"VerticalSpeedAbove20000", {{5, "20001"}}},
        DropCase{"VerticalSpeedBelowMinus20000", {{5, "-20001"}}},
        DropCase{"AirspeedNegativeOtherThanMinusOne", {{20, "-2"}}},
        DropCase{"AirspeedAbove1500", {{20, "1501"}}},
        // Only a whole "null" is not reported, and only in the airspeed, roll and heading.
        DropCase{"AirspeedNullWithText", {{20, "nullx"}}},
        DropCase{"RollNullUpperCase", {{23, "NULL"}}},
        DropCase{"HeadingNullAfterABlank", {{25, " null"}}},
        DropCase{"IdNull", {{1, "null"}}},
        DropCase{"LatitudeNull", {{2, "null"}}},
        DropCase{"LongitudeNull", {{3, "null"}}},
        DropCase{"AltitudeNull", {{4, "null"}}},
        DropCase{"VerticalSpeedNull", {{5, "null"}}},
        DropCase{"TrackNull", {{7, "null"}}},
        DropCase{"GroundSpeedNull", {{8, "null"}}},
        DropCase{"DataTimeNull", {{14, "null"}}}),
    test::caseName<DropCase>);

// With 28 fields the last index is 27, so the emitter category at index 28 is absent.
TEST_F(TrafficLineTest, ShortLineIsDroppedBeforeTheDataTime) {
    Line line;
    line.fields.resize(28);
    EXPECT_FALSE(feedLine(line.text()));
    // Still zero, so the field count is checked before the data time is stored. A truncated line
    // therefore cannot move the clock.
    EXPECT_EQ(g_lastTrafficTime.load(), 0.0);
    // A final comma adds no field.
    EXPECT_FALSE(feedLine(line.text() + ","));
    EXPECT_TRUE(queuedRecords().empty());
}

// Only the leading text differs from a valid line, so it alone gets the datagram refused.
TEST_F(TrafficLineTest, VehicleDatagramIsIgnored) {
    EXPECT_FALSE(feedLine(Line{}.set(0, "rt VEH").text()));
    EXPECT_TRUE(queuedRecords().empty());
}

// The return value tells that the line was parsed, not that it was queued: with the gate closed it
// is still true. The new time is 659 s ahead of the PC clock, well inside the window of a day.
TEST_F(TrafficLineTest, ClosedGateDropsButTheDataTimeAdvances) {
    gf_setAcceptTraffic(false);
    EXPECT_TRUE(feedLine(Line{}.set(14, "1764569999").text()));
    EXPECT_TRUE(queuedRecords().empty());
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1764569999.0);
}

// The first line gives the clock a known value that the wild ones must not replace. 1864569340 is
// a plausible number but 100 million seconds ahead; 9.3e18 is just above the largest signed 64-bit
// integer, about 9.22e18.
TEST_F(TrafficLineTest, DataTimeOutsideTheWindowLeavesTheClockAlone) {
    ASSERT_TRUE(feedLine(Line{}.text()));
    for (const char* wild : {"1e300", "9.3e18", "1864569340", "0"}) {
        EXPECT_FALSE(feedLine(Line{}.set(14, wild).text())) << wild;
        EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1764569340.5) << wild;
    }
}

// The model is judged after the data time is stored, so GRND costs the record but not the time.
// Moving the model test ahead of the store would break this.
TEST_F(TrafficLineTest, DroppedLineAfterTheDataTimeStillAdvancesIt) {
    EXPECT_FALSE(feedLine(Line{}.set(14, "1764570000").set(10, "GRND").text()));
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1764570000.0);
}

TEST_F(TrafficLineTest, BoxIsOnlyNorthEastOfZero) {
    // With the user at zero both positions are well inside the radius, about 0.6 nm away, so only
    // the box can tell them apart.
    g_trafficReader.setUserPosition({0.0, 0.0});
    // Both coordinates are slightly positive, which the parser takes as no position. The next line
    // differs only in the sign of its latitude and passes.
    EXPECT_FALSE(feedLine(Line{}.set(2, "0.0005").set(3, "0.01").text()));
    EXPECT_TRUE(feedLine(Line{}.set(2, "-0.0005").set(3, "0.01").text()));
}

// Values of passing lines that the parser changes or fills.
struct ValueCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> changes;
    // Receives the one queued record. It runs only after the test has made sure that there is
    // exactly one.
    std::function<void(const TrafficRecord&)> check;
};

class TrafficLineValueTest : public TrafficLineTest, public ::testing::WithParamInterface<ValueCase> {};

// The ASSERTs stop the test when the line was dropped, as records[0] would otherwise read from an
// empty vector.
TEST_P(TrafficLineValueTest, RecordHoldsTheValue) {
    Line line;
    for (const auto& [index, value] : GetParam().changes) line.set(index, value);
    ASSERT_TRUE(feedLine(line.text()));
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), 1u);
    GetParam().check(records[0]);
}

// An airspeed of -1 is filled in from the altitude: 180 kt at 2000 ft, 220 at 5000, 250 at 10000,
// 350 at 15000 and 20000, then 430 from 20001, so 20000 still belongs to the lower step. A
// reported 0 is a real value and is kept. Some fields of a passing line are emptied instead of
// costing the line: a 13-letter registration does so here, but drops the line when the source is
// F.
INSTANTIATE_TEST_SUITE_P(
    Fields, TrafficLineValueTest,
    ::testing::Values(
        ValueCase{"RegistrationNullPassesWithOtherSource", {{11, "null"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.ident.registration, ""); }},
        ValueCase{"RegistrationLongerThan12IsNone", {{11, "ABCDEFGHIJKLM"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.ident.registration, ""); }},
        ValueCase{"CallsignWithAtBecomesEmpty", {{9, "BA@12"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.ident.callsign, ""); }},
        ValueCase{"CallsignNullIsEmpty", {{9, "null"}}, [](const TrafficRecord& r) { EXPECT_EQ(r.ident.callsign, ""); }},
        ValueCase{"OriginAndDestinationNull", {{12, "null"}, {13, "null"}},
                  [](const TrafficRecord& r) {
                      EXPECT_EQ(r.ident.origin, "");
                      EXPECT_EQ(r.ident.destination, "");
                  }},
        ValueCase{"TrueHeadingZeroGivesTrack360", {{25, "0"}, {7, ""}},
                  [](const TrafficRecord& r) {
                      // North is held as a full turn, not as 0, so the track taken from it is 360.
                      EXPECT_DOUBLE_EQ(*r.sample.trueHeading, kTwoPi);
                      // The heading is in radians and the track in degrees, so the value taken
                      // over is compared with a small tolerance.
                      EXPECT_NEAR(r.sample.track, 360.0, 1e-9);
                  }},
        ValueCase{"TrackZeroTakesTheHeading", {{25, "90"}, {7, "0"}},
                  [](const TrafficRecord& r) { EXPECT_NEAR(r.sample.track, 90.0, 1e-9); }},
        ValueCase{"NegativeHeadingIsNone", {{25, "-1"}},
                  [](const TrafficRecord& r) {
                      // A negative heading counts as not reported: the line passes, without a
                      // heading and without the ADS-B mark.
                      EXPECT_FALSE(r.sample.trueHeading.has_value());
                      EXPECT_FALSE(r.sample.headingFromAdsb);
                  }},
        ValueCase{"HeadingOnlyForAdsbIcao", {{17, "mlat"}, {25, "north"}},
                  [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.trueHeading.has_value()); }},
        ValueCase{"RollMinusOneIsNone", {{23, "-1"}}, [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.bank); }},
        ValueCase{"RollZeroIsNone", {{23, "0"}}, [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.bank); }},
        ValueCase{"RollTenGivesBankMinusTen", {{23, "10"}},
                  [](const TrafficRecord& r) { EXPECT_DOUBLE_EQ(*r.sample.bank, -10.0 * kDegToRad); }},
        ValueCase{"Airspeed15000", {{20, "-1"}, {4, "15000"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 350.0); }},
        ValueCase{"Airspeed2000", {{20, "-1"}, {4, "2000"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 180.0); }},
        ValueCase{"Airspeed5000", {{20, "-1"}, {4, "5000"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 220.0); }},
        ValueCase{"Airspeed10000", {{20, "-1"}, {4, "10000"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 250.0); }},
        ValueCase{"Airspeed20000", {{20, "-1"}, {4, "20000"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 350.0); }},
        ValueCase{"Airspeed20001", {{20, "-1"}, {4, "20001"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 430.0); }},
        ValueCase{"TextAfterANumberIsIgnored", {{8, "250kt"}, {4, "5000ft"}},
                  [](const TrafficRecord& r) {
                      // A number is read up to the first character that does not belong to it, so
                      // 250kt gives 250. Text in front, even a blank, drops the line instead.
                      EXPECT_EQ(r.sample.groundSpeed, 250.0);
                      EXPECT_EQ(r.sample.altitude, 5000.0);
                  }},
        ValueCase{"DataTimeADayAhead", {{14, "1764655740"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.timestamp, 1764655740.0); }},
        ValueCase{"DataTimeADayBehind", {{14, "1764482940"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.timestamp, 1764482940.0); }},
        ValueCase{"RangeLimitsPass", {{8, "1500"}, {7, "360"}, {5, "-20000"}, {20, "1500"}},
                  [](const TrafficRecord& r) {
                      // The limits themselves are allowed: 1500 passes here while 1500.5 is in the
                      // drop table, and likewise -20000 against -20001.
                      EXPECT_EQ(r.sample.groundSpeed, 1500.0);
                      EXPECT_EQ(r.sample.track, 360.0);
                      EXPECT_EQ(r.sample.verticalSpeed, -20000.0);
                      EXPECT_EQ(r.sample.trueAirspeed, 1500.0);
                  }},
        ValueCase{"AirspeedZeroPasses", {{20, "0"}}, [](const TrafficRecord& r) { EXPECT_EQ(r.sample.trueAirspeed, 0.0); }},
        ValueCase{"FieldsBeyond28AreNotRead", {{29, "extra"}, {40, "more"}},
                  [](const TrafficRecord& r) { EXPECT_EQ(r.id, 4000123u); }},
        ValueCase{"ControlCharactersAreReplaced", {{9, "BA\x01\x7f" "1"}, {12, "EG\nLL"}},
                  [](const TrafficRecord& r) {
                      // One question mark stands for each control character, so the length stays
                      // the same. The callsign literal is split before its final 1 because a hex
                      // escape would otherwise swallow that digit.
                      EXPECT_EQ(r.ident.callsign, "BA??1");
                      EXPECT_EQ(r.ident.origin, "EG?LL");
                  }},
        ValueCase{"LongTextsAreCut", {{9, std::string(100, 'C')}, {13, std::string(100, 'D')}},
                  [](const TrafficRecord& r) {
                      // Callsign and destination are cut to 32 characters and the line is kept,
                      // whereas a model of five characters drops it.
                      EXPECT_EQ(r.ident.callsign, std::string(32, 'C'));
                      EXPECT_EQ(r.ident.destination, std::string(32, 'D'));
                  }}),
    test::caseName<ValueCase>);

// The true airspeed, the roll and the true heading are often not reported:
// RealTraffic then sends "null" there, and the line stands for the same
// aircraft as with the field's own not-reported number. Each line here must
// give exactly the record of its reference line.
struct NotReportedCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> changes;
    // The same line written with the number that means not reported, such as -1 for the airspeed.
    // Other changes, such as the altitude, must be repeated here, or the two records differ for
    // another reason.
    std::vector<std::pair<std::size_t, std::string>> reference;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const NotReportedCase& c, std::ostream* out) { *out << c.name; }
};

class NotReportedTest : public TrafficLineTest, public ::testing::WithParamInterface<NotReportedCase> {
protected:
    // Feeds one changed line and returns its record. The queue is emptied first, so a test can
    // call this twice and find exactly one record each time.
    static TrafficRecord recordOf(const std::vector<std::pair<std::size_t, std::string>>& changes) {
        {
            // The inner block ends this lock before queuedRecords takes the same mutex.
            std::lock_guard lock(g_incomingMutex);
            g_incomingTraffic.clear();
        }
        Line line;
        for (const auto& [index, value] : changes) line.set(index, value);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
        // only in a function that returns void.
        EXPECT_TRUE(feedLine(line.text())) << line.text();
        const auto records = queuedRecords();
        EXPECT_EQ(records.size(), 1u) << line.text();
        // After a failed line an empty record is returned, so the comparison goes on without
        // reading past the end.
        return records.empty() ? TrafficRecord{} : records[0];
    }
};

// Doubles are compared exactly: both records come from the same calculation on the same inputs, so
// even the last bit must agree.
TEST_P(NotReportedTest, GivesTheRecordOfTheNotReportedValue) {
    const TrafficRecord got = recordOf(GetParam().changes);
    const TrafficRecord want = recordOf(GetParam().reference);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.timestamp, want.timestamp);
    EXPECT_EQ(got.ident.model, want.ident.model);
    EXPECT_EQ(got.ident.callsign, want.ident.callsign);
    EXPECT_EQ(got.ident.registration, want.ident.registration);
    const PositionSample& g = got.sample;
    const PositionSample& w = want.sample;
    EXPECT_EQ(g.bank.has_value(), w.bank.has_value());
    // A bank in radians stays within about 1.6 either way, so -99 cannot be mistaken for a real
    // one. The same holds for the heading, which is at most two pi.
    EXPECT_EQ(g.bank.value_or(-99.0), w.bank.value_or(-99.0));
    EXPECT_EQ(g.trueHeading.has_value(), w.trueHeading.has_value());
    EXPECT_EQ(g.trueHeading.value_or(-99.0), w.trueHeading.value_or(-99.0));
    EXPECT_EQ(g.headingFromAdsb, w.headingFromAdsb);
    EXPECT_EQ(g.track, w.track);
    EXPECT_EQ(g.trueAirspeed, w.trueAirspeed);
    EXPECT_EQ(g.altitude, w.altitude);
    EXPECT_EQ(g.airborne, w.airborne);
    EXPECT_EQ(g.groundSpeed, w.groundSpeed);
    EXPECT_EQ(g.verticalSpeed, w.verticalSpeed);
    EXPECT_EQ(g.latitude, w.latitude);
    EXPECT_EQ(g.longitude, w.longitude);
    // Equal because nothing in the test moves g_tickCount between the two lines.
    EXPECT_EQ(g.dueTick, w.dueTick);
}

// With a true heading, a track of 0 is replaced by that heading; without one there is nothing to
// take, so the 0 must stay. An empty track passes even then, while the text null in that field
// drops the line.
INSTANTIATE_TEST_SUITE_P(
    Fields, NotReportedTest,
    ::testing::Values(
        // The airspeed by altitude: 220 kt at 5000 ft, 350 at 15000, 430 above 20000.
        NotReportedCase{"AirspeedNull", {{20, "null"}}, {{20, "-1"}}},
        NotReportedCase{"AirspeedNullAt15000", {{20, "null"}, {4, "15000"}}, {{20, "-1"}, {4, "15000"}}},
        NotReportedCase{"AirspeedNullAt30000", {{20, "null"}, {4, "30000"}}, {{20, "-1"}, {4, "30000"}}},
        // No bank, as with -1 and 0.
        NotReportedCase{"RollNull", {{23, "null"}}, {{23, "-1"}}},
        NotReportedCase{"RollNullIsAsZero", {{23, "null"}}, {{23, "0"}}},
        // No true heading, as with a negative one; the track is the line's own.
        NotReportedCase{"HeadingNull", {{25, "null"}}, {{25, "-1"}}},
        NotReportedCase{"HeadingNullKeepsATrackOfZero", {{25, "null"}, {7, "0"}}, {{25, "-5"}, {7, "0"}}},
        NotReportedCase{"HeadingNullEmptyTrack", {{25, "null"}, {7, ""}}, {{25, "-1"}, {7, ""}}},
        NotReportedCase{"AllThreeNull", {{20, "null"}, {23, "null"}, {25, "null"}},
                        {{20, "-1"}, {23, "-1"}, {25, "-1"}}}),
    test::caseName<NotReportedCase>);

// Checks the values themselves, where the table above only shows that two spellings agree; a wrong
// default shared by both would pass there.
TEST_F(TrafficLineTest, NotReportedFieldsGiveTheirDefaults) {
    // A multilateration-like line: none of the three reported.
    ASSERT_TRUE(feedLine(Line{}.set(20, "null").set(23, "null").set(25, "null").set(4, "15000").text()));
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), 1u);
    const PositionSample& s = records[0].sample;
    EXPECT_EQ(s.trueAirspeed, 350.0);
    EXPECT_FALSE(s.bank.has_value());
    EXPECT_FALSE(s.trueHeading.has_value());
    EXPECT_FALSE(s.headingFromAdsb);
    EXPECT_DOUBLE_EQ(s.track, 270.5);

    // On the ground at the park airport: the airspeed of altitude 0.
    g_trafficReader.setUserPosition({51.47, -0.46});
    ASSERT_TRUE(feedLine(Line{}
                             .set(2, "51.4706")
                             .set(3, "-0.4619")
                             .set(4, "0")
                             .set(8, "10")
                             .set(20, "null")
                             .set(23, "null")
                             .set(25, "null")
                             .text()));
    const auto both = queuedRecords();
    // The queue was not cleared in between, so the ground line's record is the second one.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_FALSE(both[1].sample.airborne);
    EXPECT_EQ(both[1].sample.trueAirspeed, 180.0);
    EXPECT_FALSE(both[1].sample.bank.has_value());
    EXPECT_FALSE(both[1].sample.trueHeading.has_value());
}

// The ground rule near the park airport, with the line at the airport itself.
struct GroundCase {
    // In feet above sea level, not above the airport; the rule works on the difference to
    // parkElevation.
    double altitude;
    // Without a value the rule reckons with -1000 ft, so an altitude of 300 counts as 1300 ft up
    // and is airborne at 100 kt.
    std::optional<double> parkElevation;
    double groundSpeed;
    bool airborne;
};

// Its table gives no name function, so the cases are numbered by position and a case put in the
// middle renumbers those after it.
class GroundRuleTest : public TrafficLineTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundRuleTest, AltitudeAndSpeedDecide) {
    const auto& c = GetParam();
    g_trafficReader.setParkElevation(c.parkElevation);
    g_trafficReader.setUserPosition({51.47, -0.46});
    // A roll of 10 gives a bank only to airborne lines.
    ASSERT_TRUE(feedLine(Line{}
                             .set(2, "51.4706")
                             .set(3, "-0.4619")
                             .set(4, fmt::format("{}", c.altitude))
                             .set(8, fmt::format("{}", c.groundSpeed))
                             .set(23, "10")
                             .text()));
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sample.airborne, c.airborne);
    EXPECT_EQ(records[0].sample.bank.has_value(), c.airborne);
    if (!c.airborne) {
        // A ground record carries altitude 0, not the reported one: the first case sends 300 and
        // gets 0.
        EXPECT_EQ(records[0].sample.altitude, 0.0);
    }
}

// The higher the aircraft is above the airport, the slower it must be to count as on the ground.
// At 340 ft over an elevation of 260 it is 80 ft up, where 80 kt is ground and 81 kt is airborne;
// at 120 ft the change comes between 43 and 44 kt. The last case is only 50 ft up at 40 kt, which
// would be ground if its altitude were inside the band.
INSTANTIATE_TEST_SUITE_P(Cases, GroundRuleTest,
                         ::testing::Values(GroundCase{300, 260.0, 100, false},   // 40 ft up at 100 kt
                                           GroundCase{300, 260.0, 130, true},    // the same at 130 kt
                                           GroundCase{340, 260.0, 80, false},    // 80 ft, 80 kt
                                           GroundCase{340, 260.0, 81, true},
                                           GroundCase{380, 260.0, 43, false},    // 120 ft, 43 kt
                                           GroundCase{380, 260.0, 44, true},
                                           GroundCase{381, 260.0, 40, true},     // 121 ft
                                           GroundCase{200, 260.0, 200, false},   // below the airport
                                           GroundCase{300, std::nullopt, 100, true},  // elevation unknown: -1000
                                           GroundCase{-20, std::nullopt, 0, false},
                                           GroundCase{20000, 260.0, 30, false},  // slow at any height
                                           GroundCase{14000, 13950.0, 40, true}));  // 14000 is out of the band

TEST_F(TrafficLineTest, GroundLinesCountOnlyAtTheParkAirport) {
    // Plain auto copies the line; set returns a reference into the temporary, which is gone after
    // this statement. The copy is const, so the later change is made on another copy.
    const auto ground = Line{}.set(4, "0").set(8, "10");  // 51.5, -0.1: 14 nm from EGLL
    EXPECT_FALSE(feedLine(ground.text()));
    // With no park airport known, a ground line is refused even at a position that counts as
    // ground in the table above.
    test::g_fakes.park.reset();
    g_trafficReader.setUserPosition({51.47, -0.46});
    EXPECT_FALSE(feedLine(Line{ground}.set(2, "51.4706").set(3, "-0.4619").text()));
    EXPECT_TRUE(queuedRecords().empty());
}

// The limit is 3000 ft above the park airport and is itself allowed: 83 + 3000 = 3083 passes and
// 3084 is dropped. Once the airport file is not loaded the limit no longer applies, and 9000 ft
// passes.
TEST_F(TrafficLineTest, NearAutoRangeDropsLinesHighAboveTheParkAirport) {
    g_trafficReader.setParkElevation(83.0);
    g_autoRangeNear = true;
    test::g_fakes.airportFileLoaded = true;
    EXPECT_FALSE(feedLine(Line{}.set(4, "3084").text()));
    EXPECT_TRUE(feedLine(Line{}.set(4, "3083").text()));
    test::g_fakes.airportFileLoaded = false;
    EXPECT_TRUE(feedLine(Line{}.set(4, "9000").text()));
}

// The callsign is collected after the radius test but before the model test, so DLH4AB stays
// although its line is dropped. FAR1 is about 93 nm north of the user and is left out, as are the
// null callsign and the one with an at sign.
TEST_F(TrafficLineTest, CollectsCallsignsInsideTheRadiusAlsoOfDroppedLines) {
    g_trafficReader.startCollectingCallsigns();
    feedLine(Line{}.set(9, "DLH4AB").set(10, "GRND").text());  // dropped after collection
    feedLine(Line{}.set(9, "FAR1").set(2, "53").text());       // outside the radius
    feedLine(Line{}.set(9, "null").text());
    feedLine(Line{}.set(9, "AB@1").text());
    feedLine(Line{}.set(9, "BAW9").text());
    // Taking the names also ends the collection, so LATE1 is not kept and the second call returns
    // an empty set.
    const auto names = g_trafficReader.takeCollectedCallsigns();
    EXPECT_EQ(names, (std::set<std::string>{"BAW9", "DLH4AB"}));
    feedLine(Line{}.set(9, "LATE1").text());
    EXPECT_TRUE(g_trafficReader.takeCollectedCallsigns().empty());
}

// The whole log text is compared before and after, so a line of any wording would fail the test.
TEST_F(TrafficLineTest, BadLinesLeaveNoLogLine) {
    const auto before = logText();
    feedLine(Line{}.set(2, "nan").text());
    feedLine(Line{}.set(1, "x").text());
    EXPECT_EQ(logText(), before);
}

// Records go straight to the queue function, past the parser. Two more than the limit are added,
// so ids 10001 and 10002 must go and the first one left is 10003.
TEST_F(TrafficLineTest, FullQueueDropsTheOldestWithALogLine) {
    for (std::size_t i = 0; i < kIncomingTrafficLimit + 2; ++i) {
        TrafficRecord r;
        r.id = static_cast<std::uint32_t>(10001 + i);
        gf_queueIncomingRecord(r);
    }
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), kIncomingTrafficLimit);
    // The rest in the order they came.
    for (std::size_t i = 0; i < records.size(); ++i) {
        // ASSERT stops at the first wrong id; a shifted queue would otherwise report every record.
        ASSERT_EQ(records[i].id, 10003u + i) << i;
    }
    EXPECT_NE(logText().find("incoming traffic queue full: oldest record dropped (1 so far)"), std::string::npos);
    // Two records were dropped but only the first drop is logged, so a queue that stays full does
    // not flood the log.
    EXPECT_EQ(logText().find("(2 so far)"), std::string::npos);
}

}  // namespace
}  // namespace skt
