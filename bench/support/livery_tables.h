#pragma once
// The matching tables of a large installation for the benchmarks: an
// aircraft database of 25 models and 30,000 liveries of 127 airlines
// ("A00" .. "A126"), 4,096 special liveries and some refused titles, built
// through the same steps as a liveries scan builds them.
#include <string>
#include <vector>

namespace skt::bench {

// The large (category 2) and heavy (category 3) models that the airlines fly.
const std::vector<std::string>& largeModels();
const std::vector<std::string>& heavyModels();
inline constexpr int kAirlines = 127;

// Builds the tables once; later calls do nothing.
void buildLiveryTables();

}  // namespace skt::bench
