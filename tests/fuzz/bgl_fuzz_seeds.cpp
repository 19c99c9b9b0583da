// Writes the writer's sample BGL files into the fuzz corpus folder.
#include "support/bgl_samples.h"

#include <filesystem>
#include <fstream>
#include <iostream>

// Seeds are named by their place in the sample list: seed0.bgl, seed1.bgl and so on. Exit code 2
// means a wrong argument count, 1 a file that could not be opened; the remaining samples are then
// skipped.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bgl_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const auto& bytes : skt::test::bglSampleFiles()) {
        std::ofstream out(folder / ("seed" + std::to_string(n++) + ".bgl"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
