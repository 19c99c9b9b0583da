// Writes the default scenario of a whole-program run into a folder:
//   skt_scenario <folder>
// scripts/run and the end-to-end tests run it before they start the program.
#include "scenario/scenario_world.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skt_scenario <folder>\n");
        return 2;
    }
    try {
        skt::scenario::writeScenario(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skt_scenario: %s\n", e.what());
        return 1;
    }
    return 0;
}
