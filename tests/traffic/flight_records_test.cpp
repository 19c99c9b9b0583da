/*
 * Checks the identity texts, the callsign rules and the building of a FlightData from a
 * FlightIdent. The text tests pin exact column widths, since the descriptions are joined from the
 * shorter forms and a changed pad shifts all that follows. The callsign tests fix what counts as
 * usable and when an airline code may be taken from it. The last tests go through makeFlightData,
 * which looks up the model's category and from it the tick counts and pitches, so they run on the
 * traffic fixture.
 */
#include "common/geodesy.h"
#include "traffic/flight_records.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skt {
namespace {

// The arguments are all strings, so a swapped pair compiles without complaint; keep the order
// airline, model, origin, destination, callsign, registration. The coupled fields stay at their
// defaults.
FlightIdent lf_ident(std::string airline, std::string model, std::string origin, std::string destination,
                     std::string callsign, std::string registration) {
    FlightIdent i;
    i.airline = std::move(airline);
    i.model = std::move(model);
    i.origin = std::move(origin);
    i.destination = std::move(destination);
    i.callsign = std::move(callsign);
    i.registration = std::move(registration);
    return i;
}

// The airline is padded to 3 characters and the model to 4, with a blank between, so "A32" gives
// "BAW A32 ". The callsign is padded to 8. The registration is padded to 8 in the full description
// but left as it is in the short one and in the no-match key.
TEST(FlightRecordsTest, TextForms) {
    const auto full = lf_ident("BAW", "A32", "EGLL", "KJFK", "BAW123", "G-EUYA");
    EXPECT_EQ(airlineModelText(full), "BAW A32 ");
    EXPECT_EQ(callsignText(full), "BAW123  ");
    EXPECT_EQ(routeText(full), "EGLL->KJFK");
    EXPECT_EQ(shortDescription(full), "BAW123   G-EUYA BAW A32 ");
    EXPECT_EQ(fullDescription(full), "BAW123   G-EUYA   EGLL->KJFK BAW A32 ");
    EXPECT_EQ(noMatchKey(full), "BAW A32  G-EUYA");

    // Missing parts become blanks of the same width, so columns still line up: no airline gives
    // four blanks before C172. A missing destination leaves the arrow and three blanks, while a
    // route with neither end is eight blanks without an arrow.
    const auto bare = lf_ident("", "C172", "LHR", "", "", "");
    EXPECT_EQ(routeText(bare), "LHR->   ");
    EXPECT_EQ(airlineModelText(bare), "    C172");
    EXPECT_EQ(fullDescription(bare), std::string(8, ' ') + " " + std::string(8, ' ') + " LHR->    " + "    C172");
    EXPECT_EQ(routeText(FlightIdent{}), std::string(8, ' '));
}

TEST(FlightRecordsTest, CategoryNames) {
    // The position in this list is the category number, so the order matters. Numbers outside 0 to
    // 5 give an empty name instead of reading past the table.
    const char* names[] = {"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
    for (int c = 0; c < kCategoryCount; ++c) EXPECT_EQ(categoryName(c), names[c]);
    EXPECT_EQ(categoryName(6), "");
    EXPECT_EQ(categoryName(-1), "");
}

// Rejected are an empty callsign, one of eight @ signs and one longer than eight characters. Eight
// ordinary characters are just accepted.
TEST(FlightRecordsTest, UsableCallsign) {
    FlightIdent i;
    EXPECT_FALSE(hasUsableCallsign(i));
    i.callsign = "@@@@@@@@";
    EXPECT_FALSE(hasUsableCallsign(i));
    i.callsign = "ABCDEFGHI";
    EXPECT_FALSE(hasUsableCallsign(i));
    i.callsign = "ABCDEFGH";
    EXPECT_TRUE(hasUsableCallsign(i));
}

// An airline code is taken only from three capital letters followed by a digit. DL4AB has a digit
// too early, dlh400 is lower case, DLHX12 has a fourth letter and DLH ends too soon. On false the
// airline already there must stay, which ZZZ shows.
TEST(FlightRecordsTest, AirlineFromCallsign) {
    for (const char* callsign : {"DL4AB", "dlh400", "DLHX12", "DLH"}) {
        FlightIdent i;
        i.airline = "ZZZ";
        i.callsign = callsign;
        EXPECT_FALSE(airlineFromCallsign(i)) << callsign;
        EXPECT_EQ(i.airline, "ZZZ");
    }
    FlightIdent i;
    i.callsign = "DLH4AB";
    EXPECT_TRUE(airlineFromCallsign(i));
    EXPECT_EQ(i.airline, "DLH");
}

// Assigning a FlightIdent replaces the identity part of the record, coupled fields included, and
// leaves the rest alone: the id 4711 set beforehand survives.
TEST(FlightRecordsTest, AssignFromIdentMovesTheStrings) {
    auto ident = lf_ident("DLH", "A320", "EDDF", "EGLL", "DLH4AB", "D-AIZA");
    ident.coupledCallsign1 = "DLH4AB";
    ident.coupledSearched = true;
    FlightData data;
    data.id = 4711;
    data = std::move(ident);
    EXPECT_EQ(data.callsign, "DLH4AB");
    EXPECT_EQ(data.coupledCallsign1, "DLH4AB");
    EXPECT_TRUE(data.coupledSearched);
    EXPECT_EQ(data.id, 4711);
    EXPECT_EQ(data.identCopy().registration, "D-AIZA");
}

class MakeFlightDataTest : public test::TrafficTest {};

TEST_F(MakeFlightDataTest, HeavyGetsItsTablesAndRandomPitches) {
    const auto data = makeFlightData(lf_ident("BAW", "B744", "EGLL", "KJFK", "BAW1", "G-CIVA"));
    EXPECT_EQ(data.category, kCategoryHeavy);
    EXPECT_EQ(data.model, "B744");
    EXPECT_DOUBLE_EQ(data.halfSpanNm, 0.0097);
    EXPECT_EQ(data.flareTicks, 450);
    EXPECT_EQ(data.onGroundTicks, 450);
    EXPECT_EQ(data.rotationTicks, 250);
    EXPECT_EQ(data.climbOutTicks, 400);
    // The pitches are stored in radians and vary by a fixed share up or down: -5 degrees times
    // 1.025 or 0.975 gives -5.125 or -4.875. The climb pitch of -12.5 varies by 5 percent, to
    // -13.125 or -11.875. Either value may come up, so both are accepted.
    const double rotation = data.rotationPitch * kRadToDeg;
    EXPECT_TRUE(std::abs(rotation - -5.125) < 1e-9 || std::abs(rotation - -4.875) < 1e-9) << rotation;
    const double climb = data.climbPitch * kRadToDeg;
    EXPECT_TRUE(std::abs(climb - -12.5 * 1.05) < 1e-9 || std::abs(climb - -12.5 * 0.95) < 1e-9) << climb;
    EXPECT_EQ(data.staticCgFt, 0.0);
    EXPECT_EQ(data.turnStep, 0.0);
    EXPECT_TRUE(data.liveryTitle.empty());
    EXPECT_FALSE(data.cargo);
}

// A model that isn't in the database is no error. It falls back to Light and so gets that
// category's shorter times, 250 flare ticks where a Heavy has 450.
TEST_F(MakeFlightDataTest, UnknownModelIsLight) {
    const auto data = makeFlightData(lf_ident("", "XXXX", "", "", "N123", ""));
    EXPECT_EQ(data.category, kCategoryLight);
    EXPECT_EQ(data.flareTicks, 250);
    EXPECT_EQ(data.climbOutTicks, 200);
}

}  // namespace
}  // namespace skt
