// The BGL airport reader: see support/bgl_fuzz_harness.h.
#include "support/bgl_fuzz_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    skt::test::runBglInput(data, size);
    return 0;
}
