// Every correction, both pipeline forms and both transforms, on crops that need no change and on
// crops that are changed, with the warning gate open (messages formatted and handed to a logger
// that discards them) and closed. Each iteration copies the input crop and corrects the copy.
#include <benchmark/benchmark.h>
#include <croputils/CropUtils.h>

#include <string>

#include "AllocationCounter.h"
#include "BenchRegistry.h"
#include "BenchScene.h"
#include "LogGate.h"

namespace zyrcam::bench {
namespace {

using NSCam::MRect;
using NSCam::MRectF;
namespace CropUtils = NSCam::Feature::CropUtils;

// Must differ from kSensorMode, or the "mapped" cases of transformOtherTgDomainIfNeed would ask
// for no mapping.
constexpr int kOtherSensorMode = 1;
constexpr int kUnknownSensorId = 99;  // every matrix request fails: the error path
constexpr float kTolerance = 0.1f;
const char* const kCaller = "bench";

// The gate is installed ahead of the allocation scope, so its setup is not charged to the
// operation, and its destructor restores the logger settings before the next benchmark.
template <typename Rect, typename Op>
void runCorrection(benchmark::State& state, Op op, Rect input, WarnGate gate) {
    const ScopedWarnGate settings(gate);
    const test::AllocationScope allocationScope;
    for (auto _ : state) {
        Rect crop = input;
        // Makes the copy's values unknown to the optimiser; the second call keeps the corrected
        // result alive.
        benchmark::DoNotOptimize(crop);
        op(crop);
        benchmark::DoNotOptimize(crop);
    }
    // Read before the counters map is touched, since inserting into it can allocate.
    const auto allocations = static_cast<double>(allocationScope.count());
    // kAvgIterations divides by the iteration count: 3000 allocations over 1000 iterations show as
    // 3. SummaryReporter looks the counter up by this exact name.
    state.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

// Registers the case twice, once per gate, under names such as
// "correct/refineOutOfBound/MRect/changed/gate:closed". No name here ends in "/library", so the
// summary leaves their ratio blank.
template <typename Rect, typename Op>
void registerCase(const char* operation, const char* typeName, const char* inputName, Op op,
                  Rect input) {
    for (const WarnGate gate : {WarnGate::Closed, WarnGate::Open}) {
        const std::string name = std::string("correct/") + operation + "/" + typeName + "/" +
                                 inputName + "/gate:" + gateName(gate);
        // Captured by value because the benchmark runs later, from RunSpecifiedBenchmarks, when
        // the locals of registerCase are gone.
        benchmark::RegisterBenchmark(name.c_str(), [op, input, gate](benchmark::State& state) {
            runCorrection(state, op, input, gate);
        });
    }
}

// Pairs each operation with an input it leaves alone and one picked to trigger it, for one
// rectangle type.
template <typename Rect>
void registerCorrections(const char* typeName) {
    const auto outOfBound = [](Rect& crop) {
        CropUtils::refineOutOfBound(kSensorId, kSensorMode, kMaxSize, crop);
    };
    const auto sensorMaxSize = [](Rect& crop) {
        CropUtils::refineCropFromSensorMaxSize(kSensorId, kSensorMode, kMaxSize, crop);
    };
    const auto aspectRatio = [](Rect& crop) {
        CropUtils::refineCropFromAspectRatio(kSensorId, kMinSize, crop, kTolerance);
    };
    const auto p1MinSize = [](Rect& crop) {
        CropUtils::refineCropFromP1MinSize(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize,
                                           crop, kCaller);
    };
    const auto fullPipeline = [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize, crop, kCaller);
    };
    const auto shortPipeline = [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, crop, kCaller);
    };

    const Rect same = kNoChange<Rect>;
    registerCase("refineOutOfBound", typeName, "no-change", outOfBound, same);
    // Only the left edge lies outside, at x = -8; the other edges are well within 4000 x 3000.
    registerCase("refineOutOfBound", typeName, "changed", outOfBound, Rect{-8, 4, 1000, 750});
    registerCase("refineCropFromSensorMaxSize", typeName, "no-change", sensorMaxSize, same);
    // Exceeds the 4000 x 3000 maximum by a tenth in both directions and keeps its 4:3 shape.
    registerCase("refineCropFromSensorMaxSize", typeName, "changed", sensorMaxSize,
                 Rect{0, 0, 4400, 3300});
    registerCase("refineCropFromAspectRatio", typeName, "no-change", aspectRatio, same);
    // 1920 / 1080 is about 1.78 against 1.33 for kMinSize, a gap well beyond the tolerance of 0.1.
    registerCase("refineCropFromAspectRatio", typeName, "changed", aspectRatio,
                 Rect{0, 0, 1920, 1080});
    registerCase("refineCropFromP1MinSize", typeName, "no-change", p1MinSize, same);
    // Both sides are below the 640 x 480 minimum.
    registerCase("refineCropFromP1MinSize", typeName, "changed", p1MinSize, Rect{5, 5, 100, 100});
    registerCase("refineTgCrop-full", typeName, "no-change", fullPipeline, same);
    // Reshaped to 4:3, then moved inside: three warnings.
    registerCase("refineTgCrop-full", typeName, "changed", fullPipeline,
                 Rect{-100, -100, 5000, 3000});
    registerCase("refineTgCrop-short", typeName, "no-change", shortPipeline, same);
    registerCase("refineTgCrop-short", typeName, "changed", shortPipeline,
                 Rect{-100, -100, 5000, 3000});

    // Transforms log only errors, which no gate closes; the error path is the unknown sensor.
    const auto transform = [](int sensorId, int mode) {
        // The returned lambda outlives this call, so it holds its own copies of the sensor and
        // mode.
        return [sensorId, mode](Rect& crop) { CropUtils::transformTgDomain(sensorId, mode, crop); };
    };
    const auto transformOther = [](int sensorId, int srcMode, int dstMode) {
        return [sensorId, srcMode, dstMode](Rect& crop) {
            // Keeps the returned value in use; the crop is already covered in runCorrection.
            benchmark::DoNotOptimize(
                    CropUtils::transformOtherTgDomainIfNeed(sensorId, srcMode, dstMode, crop));
        };
    };
    registerCase("transformTgDomain", typeName, "mapped", transform(kSensorId, kOtherSensorMode),
                 same);
    registerCase("transformTgDomain", typeName, "matrix-failed",
                 transform(kUnknownSensorId, kOtherSensorMode), same);
    // Equal source and destination modes, so this measures the early way out.
    registerCase("transformOtherTgDomainIfNeed", typeName, "no-change",
                 transformOther(kSensorId, kSensorMode, kSensorMode), same);
    registerCase("transformOtherTgDomainIfNeed", typeName, "mapped",
                 transformOther(kSensorId, kSensorMode, kOtherSensorMode), same);
    registerCase("transformOtherTgDomainIfNeed", typeName, "matrix-failed",
                 transformOther(kUnknownSensorId, kSensorMode, kOtherSensorMode), same);
}

}  // namespace

// Has to run before RunSpecifiedBenchmarks. Each type brings 17 cases under two gates, so the two
// calls register 68 benchmarks.
void registerCorrectionBenchmarks() {
    registerCorrections<MRect>("MRect");
    registerCorrections<MRectF>("MRectF");
}

}  // namespace zyrcam::bench
