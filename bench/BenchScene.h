// The scene the benchmarks and the callgrind driver call the library in: one sensor mode, its
// maximum and minimum sizes, and a crop that needs no change; and the barrier that keeps a timed
// loop from being optimised away around the library call.
#ifndef ZYRCAM_BENCH_BENCH_SCENE_H
#define ZYRCAM_BENCH_BENCH_SCENE_H

#include <zyrcam/types/Geometry.h>

namespace zyrcam::bench {

inline constexpr int kSensorId = 0;
inline constexpr int kSensorMode = 0;
inline constexpr int kBinNum = 1;
const NSCam::MSize kMaxSize{4000, 3000};
const NSCam::MSize kMinSize{640, 480};

// Inside kMaxSize, 4:3 like kMinSize and larger than it: no correction step changes it.
template <typename Rect>
inline constexpr Rect kNoChange{200, 150, 3600, 2700};

// Keeps the compiler from hoisting the input copy or dropping the result.
template <typename Rect>
inline void opaque(Rect& crop) {
    asm volatile("" : : "r"(&crop) : "memory");
}

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_BENCH_SCENE_H
