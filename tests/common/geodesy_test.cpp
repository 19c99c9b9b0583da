#include "common/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skt {
namespace {

TEST(GeodesyTest, DistanceOnTheArcMinuteSphere) {
    EXPECT_EQ(gf_distanceNm({51.47, -0.45}, {51.47, -0.45}), 0.0);
    EXPECT_NEAR(gf_distanceNm({10.0, 20.0}, {11.0, 20.0}), 60.0, 1e-9);
    EXPECT_NEAR(gf_distanceNm({0.0, 0.0}, {0.0, 1.0}), 60.0, 1e-9);
    EXPECT_NEAR(gf_distanceNm({0.0, 0.0}, {0.0, 180.0}), kPi * kEarthRadiusNm, 1e-6);
}

TEST(GeodesyTest, NearlyAntipodalPointsGiveNoNan) {
    // Rounding lifts the haversine's intermediate above 1 for these.
    const LatLon cases[][2] = {{{0.0, 0.0}, {0.0, 180.0}},
                               {{51.0579, 115.3749}, {-51.0579, -64.6251}},
                               {{55.6452, 6.7242}, {-55.6452, -173.2758}},
                               {{-21.9656, -55.1049}, {21.9656, 124.8951}}};
    for (const auto& c : cases) {
        const double d = gf_distanceNm(c[0], c[1]);
        EXPECT_FALSE(std::isnan(d)) << c[0].lat << "," << c[0].lon;
        EXPECT_NEAR(d, kPi * kEarthRadiusNm, 1e-3);
    }
}

TEST(GeodesyTest, InitialBearingOfTheFourDirections) {
    EXPECT_NEAR(gf_initialBearing({0, 0}, {0, 1}), kPi / 2, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {1, 0}), 0.0, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {-1, 0}), kPi, 1e-12);
    EXPECT_NEAR(gf_initialBearing({0, 0}, {0, -1}), 3 * kPi / 2, 1e-12);
    for (const LatLon to : {LatLon{1e-12, -1}, LatLon{-1e-12, 1e-15}, LatLon{5, -1e-13}}) {
        const double b = gf_initialBearing({0, 0}, to);
        EXPECT_GE(b, 0.0);
        EXPECT_LT(b, kTwoPi);
    }
}

TEST(GeodesyTest, DestinationPoint) {
    const LatLon north = gf_destinationPoint({0, 0}, 0.0, kFeetPerNm);
    EXPECT_NEAR(north.lat, 1.0 / 60, 1e-12);
    EXPECT_NEAR(north.lon, 0.0, 1e-12);

    // Going there and back agrees with distance and bearing.
    const LatLon start{47.45, 8.56};
    const double bearing = 2.1;
    const LatLon end = gf_destinationPoint(start, bearing, 25 * kFeetPerNm);
    EXPECT_NEAR(gf_distanceNm(start, end), 25.0, 1e-9);
    EXPECT_NEAR(gf_initialBearing(start, end), bearing, 1e-9);
}

TEST(GeodesyTest, DestinationLongitudeWrapsAcrossTheDateLine) {
    const LatLon east = gf_destinationPoint({0, 179.9}, kPi / 2, 12 * kFeetPerNm);
    EXPECT_NEAR(east.lon, -179.9, 1e-9);
    const LatLon west = gf_destinationPoint({0, -179.9}, 3 * kPi / 2, 12 * kFeetPerNm);
    EXPECT_NEAR(west.lon, 179.9, 1e-9);
}

TEST(GeodesyTest, AngleDifferenceIsTheShortestSignedTurn) {
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {0.1, 6.2, 6.1 - kTwoPi},  // left across north
        {6.2, 0.1, kTwoPi - 6.1},
        {1.0, 1.0, 0.0},
        {1.0, 2.0, 1.0},
        {2.0, 1.0, -1.0},
        {0.0, kPi, kPi},   // exactly half a turn: + from the smaller angle
        {kPi, 0.0, -kPi},
        {NAN, 1.0, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(gf_angleDifference(c.a, c.b), c.expected, 1e-12) << c.a << " " << c.b;
}

// A quarter circle of radius 100 m: from the origin heading north, ending
// 100 m north and 100 m east heading east.
TaxiCurve lf_quarterTurn() {
    TaxiCurve curve;
    curve.originLat = 51.0;
    curve.originLon = -0.5;
    curve.startValue = 0.0;
    curve.endNorth = 100.0;
    curve.endEast = 100.0;
    curve.endValue = 1.0;
    curve.controlEast = 0.0;
    curve.controlNorth = 100.0;
    return curve;
}

TEST(TaxiCurveTest, StartAndEndOfTheCurve) {
    const TaxiCurve curve = lf_quarterTurn();
    LatLon p;
    double heading = -1;
    ASSERT_TRUE(curve.positionAt(0.0, p, heading));
    EXPECT_DOUBLE_EQ(p.lat, 51.0);
    EXPECT_DOUBLE_EQ(p.lon, -0.5);
    EXPECT_NEAR(heading, 0.0, 1e-12);  // towards the control point, due north

    ASSERT_TRUE(curve.positionAt(1.0, p, heading));
    EXPECT_NEAR(p.lat, 51.0 + 100.0 / kTaxiMetresPerDegree, 1e-12);
    EXPECT_NEAR(p.lon, -0.5 + 100.0 / (std::cos(51.0 * kDegToRad) * kTaxiMetresPerDegree), 1e-12);
    EXPECT_NEAR(heading, kPi / 2, 1e-12);  // from the control point to the end, due east
}

TEST(TaxiCurveTest, MidpointAndHeadingRange) {
    TaxiCurve curve = lf_quarterTurn();
    curve.startValue = 10.0;
    curve.endValue = 20.0;
    LatLon p;
    double heading = 0;
    ASSERT_TRUE(curve.positionAt(15.0, p, heading));
    // u = 0.5: east 25 m, north 75 m, heading north-east.
    EXPECT_NEAR((p.lat - 51.0) * kTaxiMetresPerDegree, 75.0, 1e-9);
    EXPECT_NEAR((p.lon + 0.5) * std::cos(51.0 * kDegToRad) * kTaxiMetresPerDegree, 25.0, 1e-9);
    EXPECT_NEAR(heading, kPi / 4, 1e-12);

    // A curve bending to the west keeps its heading within 0..two pi.
    curve.endEast = -100.0;
    ASSERT_TRUE(curve.positionAt(20.0, p, heading));
    EXPECT_NEAR(heading, 3 * kPi / 2, 1e-12);
}

TEST(TaxiCurveTest, UnsetOrOutsideTheSpanGivesFalse) {
    const TaxiCurve curve = lf_quarterTurn();
    LatLon p{1, 2};
    double heading = 7;
    EXPECT_FALSE(curve.positionAt(-1e-9, p, heading));
    EXPECT_FALSE(curve.positionAt(1.0 + 1e-9, p, heading));
    EXPECT_FALSE(curve.positionAt(NAN, p, heading));
    EXPECT_FALSE(TaxiCurve{}.positionAt(0.5, p, heading));  // unset by default
    TaxiCurve halfSet = curve;
    halfSet.controlNorth = NAN;
    EXPECT_FALSE(halfSet.positionAt(0.5, p, heading));
    TaxiCurve emptySpan = curve;
    emptySpan.endValue = emptySpan.startValue;
    EXPECT_FALSE(emptySpan.positionAt(0.0, p, heading));
    EXPECT_EQ(p.lat, 1);
    EXPECT_EQ(p.lon, 2);
    EXPECT_EQ(heading, 7);
}

TEST(GeodesyTest, FormatLatLon) {
    EXPECT_EQ(gf_formatLatLon({51.5, -0.25}), "51.500000,-0.250000");
    EXPECT_EQ(gf_formatLatLon({-33.9461234567, 151.1772}), "-33.946123,151.177200");
}

TEST(GeodesyTest, PositionsAtOrJustNorthEastOfZeroAreNotSet) {
    EXPECT_FALSE(gf_isValidPosition({0, 0}));
    EXPECT_FALSE(gf_isValidPosition({0.0009, 0.05}));
    EXPECT_TRUE(gf_isValidPosition({-0.0001, 0}));
    EXPECT_TRUE(gf_isValidPosition({0, 0.06}));
    EXPECT_TRUE(gf_isValidPosition({0.001, 0}));
}

}  // namespace
}  // namespace skt
