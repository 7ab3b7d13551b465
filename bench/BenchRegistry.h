// Benchmark families of the croputils suite, registered at start-up by BenchMain.cpp.
//
// Names are "<group>/<implementation>": every group holds the library's own entry ("library")
// and the baselines measured beside it, so the summary can print each baseline's ratio to it.
#ifndef ZYRCAM_BENCH_BENCH_REGISTRY_H
#define ZYRCAM_BENCH_BENCH_REGISTRY_H

namespace zyrcam::bench {

void registerTextFormBenchmarks();
void registerCorrectionBenchmarks();

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_BENCH_REGISTRY_H
