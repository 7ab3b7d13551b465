// Heap allocations made by the current thread, counted by the replaced global operator new in
// AllocationCounting.cpp, which every benchmark executable links.
#ifndef ZYRCAM_BENCH_ALLOCATION_COUNTING_H
#define ZYRCAM_BENCH_ALLOCATION_COUNTING_H

#include <cstdint>

namespace zyrcam::bench {

std::uint64_t threadAllocations();

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_ALLOCATION_COUNTING_H
