#include "traffic/flight_records.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/geodesy.h"
#include "common/utilities.h"
#include "traffic/traffic_links.h"

#include <fmt/format.h>

namespace skt {

const std::array<int, kCategoryCount> g_flareTicks{250, 300, 400, 450, 150, 100};
const std::array<int, kCategoryCount> g_onGroundTicks{250, 300, 350, 450, 150, 100};
const std::array<int, kCategoryCount> g_rotationTicks{100, 200, 200, 250, 100, 100};
const std::array<int, kCategoryCount> g_climbOutTicks{200, 250, 300, 400, 200, 100};
const std::array<double, kCategoryCount> g_rotationPitchDegrees{-9.0, -8.0, -6.0, -5.0, -6.0, -20.0};
const std::array<double, kCategoryCount> g_climbPitchDegrees{-15.0, -18.0, -16.5, -12.5, -20.0, -30.0};

std::string_view categoryName(int category) {
    static constexpr std::array<std::string_view, kCategoryCount> names{"Light", "Buzjets", "Large",
                                                                         "Heavy", "HighPerf", "Rotorcraft"};
    if (category < 0 || category >= kCategoryCount) return {};
    return names[static_cast<std::size_t>(category)];
}

FlightData& FlightData::operator=(FlightIdent&& ident) {
    airline = std::move(ident.airline);
    model = std::move(ident.model);
    origin = std::move(ident.origin);
    destination = std::move(ident.destination);
    callsign = std::move(ident.callsign);
    coupledCallsign1 = std::move(ident.coupledCallsign1);
    coupledCallsign2 = std::move(ident.coupledCallsign2);
    registration = std::move(ident.registration);
    coupledSearched = ident.coupledSearched;
    return *this;
}

FlightIdent FlightData::identCopy() const {
    return FlightIdent{airline, model, origin, destination, callsign, coupledCallsign1, coupledCallsign2,
                       registration, coupledSearched};
}

FlightData makeFlightData(FlightIdent&& ident) {
    FlightData data;
    data = std::move(ident);
    data.halfSpanNm = gf_halfWingSpanNm(data.model);
    const int category = gf_modelCategory(data.model);
    // The database never gives a category outside 0..5; a faulty hook must not
    // index past the tables.
    if (category < 0 || category >= kCategoryCount) return data;
    data.category = category;
    const auto c = static_cast<std::size_t>(category);
    data.flareTicks = g_flareTicks[c];
    data.onGroundTicks = g_onGroundTicks[c];
    data.rotationTicks = g_rotationTicks[c];
    data.climbOutTicks = g_climbOutTicks[c];
    data.rotationPitch = gf_randomizeByPercent(g_rotationPitchDegrees[c], 2.5) * kDegToRad;
    data.climbPitch = gf_randomizeByPercent(g_climbPitchDegrees[c], 5.0) * kDegToRad;
    return data;
}

std::string airlineModelText(const FlightIdent& ident) { return fmt::format("{:3} {:4}", ident.airline, ident.model); }

std::string callsignText(const FlightIdent& ident) { return fmt::format("{:8}", ident.callsign); }

std::string routeText(const FlightIdent& ident) {
    if (ident.origin.empty() && ident.destination.empty()) return std::string(8, ' ');
    return fmt::format("{:3}->{:3}", ident.origin, ident.destination);
}

std::string shortDescription(const FlightIdent& ident) {
    return callsignText(ident) + fmt::format(" {} {}", ident.registration, airlineModelText(ident));
}

std::string fullDescription(const FlightIdent& ident) {
    return fmt::format("{} {:8} {} {}", callsignText(ident), ident.registration, routeText(ident),
                       airlineModelText(ident));
}

std::string noMatchKey(const FlightIdent& ident) { return airlineModelText(ident) + ' ' + ident.registration; }

bool hasUsableCallsign(const FlightIdent& ident) {
    return !ident.callsign.empty() && ident.callsign != "@@@@@@@@" && ident.callsign.size() <= 8;
}

bool airlineFromCallsign(FlightIdent& ident) {
    const std::string& c = ident.callsign;
    if (c.size() <= 3) return false;
    const auto upper = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
    if (!upper(c[0]) || !upper(c[1]) || !upper(c[2]) || c[3] < '0' || c[3] > '9') return false;
    ident.airline = c.substr(0, 3);
    return true;
}

}  // namespace skt
