// Thread scaling of the no-change pipeline against a control, printed after the benchmarks (see
// ThreadScaling.cpp).
#ifndef ZYRCAM_BENCH_THREAD_SCALING_H
#define ZYRCAM_BENCH_THREAD_SCALING_H

namespace zyrcam::bench {

// Prints the table and the figure that counts; `smoke` runs every configuration for a token time.
void runThreadScaling(bool smoke);

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_THREAD_SCALING_H
