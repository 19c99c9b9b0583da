#pragma once
// The test program's own operator new, for what a test must see of the
// heap: the bytes asked for while counting is on (what a walk holds), and
// one allocation that fails on purpose (a merge that runs out of memory
// part-way must leave what it was given as it was).
#include <cstdint>

namespace skt::test {

void gf_startCountingAllocations();
// The bytes asked for since the start; counting stops.
std::uint64_t gf_stopCountingAllocations();

// The n-th allocation of this thread from now (1 the next) fails with
// std::bad_alloc, once; 0 fails none.
void gf_failAllocation(std::uint64_t n);
// The failure asked for has happened (and is no longer armed).
bool gf_allocationFailed();

}  // namespace skt::test
