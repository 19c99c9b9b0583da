// Stand records and the half-hour list of the park-airport files.
#include "stands/park_position.h"

#include "common/log.h"
#include "stands/number_texts.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

namespace skt {

std::vector<ParkPosition> g_stands;
std::mutex g_standsMutex;

ParkPosition::ParkPosition(std::string standId, std::vector<StandOption> standOptions, StandPlace place,
                           double radiusMetres, bool notCargo, bool notRamp, bool notHelipad)
    : options(std::move(standOptions)),
      id(std::move(standId)),
      latitude(place.latitude),
      longitude(place.longitude),
      heading(place.heading),
      radiusNm(radiusMetres * kMetresToNm),
      cargo(!notCargo),
      ramp(!notRamp),
      helipad(!notHelipad) {
    neighbours.reserve(8);
}

void lf_appendStand(std::vector<ParkPosition>& stands, const std::string& id, const std::vector<StandOption>& options,
                    StandPlace place, double radiusMetres, bool notCargo, bool notRamp, bool notHelipad) {
    stands.emplace_back(id, options, place, radiusMetres, notCargo, notRamp, notHelipad);
}

void lf_appendStand(const std::string& id, const std::vector<StandOption>& options, StandPlace place,
                    double radiusMetres, bool notCargo, bool notRamp, bool notHelipad) {
    lf_appendStand(g_stands, id, options, place, radiusMetres, notCargo, notRamp, notHelipad);
}

bool lf_sameStandOption(const StandOption& a, const StandOption& b) {
    return a.day == b.day && a.kind == b.kind && a.registration == b.registration && a.airline == b.airline &&
           a.model == b.model && (a.halfHours & b.halfHours) != 0;
}

std::uint64_t lf_hours2bitset(std::string_view text) {
    std::uint64_t bits = 0;
    if (text.empty()) return bits;
    try {
        std::size_t start = 0;
        while (true) {
            const auto comma = text.find(',', start);
            const auto piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
            const int n = lf_stoi(piece);
            if (n < 0 || n > 47) throw std::out_of_range("invalid bitset position");
            bits |= std::uint64_t{1} << n;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    } catch (const std::exception& e) {
        gf_logMarkedF("exception {} in lf_hours2bitset", e.what());
    }
    return bits;
}

std::string lf_bitsetToHours(std::uint64_t halfHours) {
    std::string text;
    for (int n = 0; n < 48; ++n) {
        if (halfHours & (std::uint64_t{1} << n)) fmt::format_to(std::back_inserter(text), "{},", n);
    }
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace skt
