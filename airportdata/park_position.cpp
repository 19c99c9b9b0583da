/*
 * Defines the shared stand list, which starts out empty.
 */
#include "airportdata/park_position.h"

namespace skt {

std::vector<ParkPosition> g_stands;

}  // namespace skt
