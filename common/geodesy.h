#pragma once
// Positions on a sphere on which one nautical mile is one minute of arc, and a
// flat local plane for the taxi curve. Positions are degrees, angles inside
// are radians. The motion code calls these per aircraft per tick, so they are
// inline and allocate nothing (gf_formatLatLon excepted).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace skt {

// A position in degrees, north and east positive.
struct LatLon {
    double lat = 0.0;
    double lon = 0.0;
};

inline constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kEarthRadiusNm = 3437.746770784939;     // one nm is one arc minute
inline constexpr double kEarthDiameterNm = 6875.493541569878;   // twice the radius
inline constexpr double kFeetPerNm = 6076.11549;
inline constexpr double kRadiansPerFoot = 4.787404208238998e-8;  // 1 / (feet per nm x radius)
inline constexpr double kTaxiMetresPerDegree = 111132.95;       // latitude degree of the taxi plane

// Great-circle distance in nautical miles (haversine).
inline double gf_distanceNm(LatLon a, LatLon b) {
    const double f1 = a.lat * kDegToRad, f2 = b.lat * kDegToRad;
    const double s = std::sin((f1 - f2) * 0.5);
    const double t = std::sin((a.lon - b.lon) * kDegToRad * 0.5);
    // Rounding can push h a little above 1 for nearly antipodal points, and
    // asin(sqrt(h)) would then be NaN.
    const double h = std::clamp(std::cos(f2) * std::cos(f1) * t * t + s * s, 0.0, 1.0);
    return std::asin(std::sqrt(h)) * kEarthDiameterNm;
}

// Initial great-circle bearing, radians clockwise from north, 0 up to below two pi.
inline double gf_initialBearing(LatLon from, LatLon to) {
    const double f1 = from.lat * kDegToRad, f2 = to.lat * kDegToRad;
    const double d = (to.lon - from.lon) * kDegToRad;
    double bearing = std::atan2(std::sin(d) * std::cos(f2),
                                std::sin(f2) * std::cos(f1) - std::sin(f1) * std::cos(f2) * std::cos(d));
    if (bearing < 0.0) bearing += kTwoPi;
    if (bearing >= kTwoPi) bearing -= kTwoPi;  // a tiny negative angle rounds up to two pi
    return bearing;
}

// The point reached from start along a bearing (radians) after a distance in feet.
inline LatLon gf_destinationPoint(LatLon start, double bearing, double distanceFeet) {
    const double f1 = start.lat * kDegToRad, l1 = start.lon * kDegToRad;
    const double a = distanceFeet * kRadiansPerFoot;
    const double sinF1 = std::sin(f1), cosF1 = std::cos(f1);
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double f2 = std::asin(std::cos(bearing) * cosF1 * sinA + sinF1 * cosA);
    const double dl = std::atan2(std::sin(bearing) * sinA * cosF1, cosA - std::sin(f2) * sinF1);
    double lon = kPi - std::fmod(kPi - l1 - dl, kTwoPi);
    if (lon < -kPi) {
        lon += kTwoPi;
    } else if (lon > kPi) {
        lon -= kTwoPi;
    }
    return {f2 * kRadToDeg, lon * kRadToDeg};
}

// Shortest signed turn from a to b (radians within one turn of each other),
// positive clockwise, -pi..pi; exactly pi is +pi from the smaller to the larger.
inline double gf_angleDifference(double a, double b) {
    if (b > a) {
        const double d = b - a;
        return d > kPi ? d - kTwoPi : d;
    }
    if (a > b) {
        const double d = a - b;
        return -(d > kPi ? d - kTwoPi : d);
    }
    return 0.0;  // equal angles, or NaN
}

// A quadratic Bezier curve in a local north/east plane (metres) starting at the
// origin. Unset while the control point holds NaN.
struct TaxiCurve {
    double originLat = 0.0;   // degrees: the start point
    double originLon = 0.0;
    double startValue = 0.0;  // parameter value at the origin
    double endNorth = 0.0;    // end point, metres from the origin
    double endEast = 0.0;
    double endValue = 1.0;    // parameter value at the end point, above startValue
    double controlEast = std::numeric_limits<double>::quiet_NaN();
    double controlNorth = std::numeric_limits<double>::quiet_NaN();

    bool isSet() const { return !std::isnan(controlEast) && !std::isnan(controlNorth); }

    // false when unset or x lies outside startValue..endValue; else the point
    // and the heading (radians, 0 up to two pi) at x.
    bool positionAt(double x, LatLon& position, double& heading) const {
        if (!isSet() || x < startValue || x > endValue) return false;
        const double u = (x - startValue) / (endValue - startValue);
        if (!(u >= 0.0 && u <= 1.0)) return false;  // also an empty span (NaN)
        const double v = 1.0 - u;
        const double east = 2.0 * v * u * controlEast + u * u * endEast;
        const double north = 2.0 * v * u * controlNorth + u * u * endNorth;
        const double dEast = 2.0 * u * (endEast - controlEast) + 2.0 * v * controlEast;
        const double dNorth = 2.0 * u * (endNorth - controlNorth) + 2.0 * v * controlNorth;
        heading = std::atan2(dEast, dNorth);
        if (heading < 0.0) {
            heading += kTwoPi;
        } else if (heading > kTwoPi) {
            heading -= kTwoPi;
        }
        if (!std::isnan(east) && !std::isnan(north)) {
            const double latitude = originLat > 180.0 ? originLat - 360.0 : originLat;
            position.lat = originLat + north / kTaxiMetresPerDegree;
            position.lon = originLon + east / (std::cos(latitude * kDegToRad) * kTaxiMetresPerDegree);
        }
        return true;
    }
};

// "{:.6f},{:.6f}" of latitude and longitude.
std::string gf_formatLatLon(LatLon position);

// false for positions at or just north-east of 0/0, which stand for "not set".
inline bool gf_isValidPosition(LatLon p) {
    return !(p.lat >= 0.0 && p.lat <= 0.0009 && p.lon >= 0.0 && p.lon <= 0.05);
}

}  // namespace skt
