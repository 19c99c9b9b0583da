#include "common/geodesy.h"

#include <fmt/format.h>

namespace skt {

std::string gf_formatLatLon(LatLon position) { return fmt::format("{:.6f},{:.6f}", position.lat, position.lon); }

}  // namespace skt
