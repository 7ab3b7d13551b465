// Runs one hot path N times, for counting instructions under callgrind (see callgrind.sh):
//
//   croputils_callgrind_driver SCENARIO N
//
// Fixed costs (start-up, the first call's lazy binding) cancel out when two runs with different N
// are subtracted. The loop runs below runScenario, which the script collects alone.
#include <croputils/CropUtils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchScene.h"
#include "LogGate.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using zyrcam::bench::kBinNum;
using zyrcam::bench::kMaxSize;
using zyrcam::bench::kMinSize;
using zyrcam::bench::kNoChange;
using zyrcam::bench::kSensorId;
using zyrcam::bench::kSensorMode;
using zyrcam::bench::opaque;
using zyrcam::bench::ScopedWarnGate;
using zyrcam::bench::WarnGate;
namespace CropUtils = NSCam::Feature::CropUtils;

const char* const kCaller = "callgrind";

// Reshaped to 4:3 and moved inside by the full form; scaled down and centred by the short form.
template <typename Rect>
constexpr Rect kChanged{-100, -100, 5000, 3000};

struct Scenario {
    const char* name;
    WarnGate gate;
    void (*run)(long iterations);
};

template <typename Rect, const Rect& kInput, typename Op>
void loop(long iterations, Op op) {
    for (long i = 0; i < iterations; ++i) {
        Rect crop = kInput;
        opaque(crop);
        op(crop);
        opaque(crop);
    }
}

template <typename Rect, const Rect& kInput>
void fullPipeline(long iterations) {
    loop<Rect, kInput>(iterations, [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize, crop, kCaller);
    });
}

template <typename Rect, const Rect& kInput>
void shortPipeline(long iterations) {
    loop<Rect, kInput>(iterations, [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, crop, kCaller);
    });
}

template <typename Rect>
void outOfBound(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineOutOfBound(kSensorId, kSensorMode, kMaxSize, crop);
    });
}

template <typename Rect>
void sensorMaxSize(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineCropFromSensorMaxSize(kSensorId, kSensorMode, kMaxSize, crop);
    });
}

template <typename Rect>
void aspectRatio(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineCropFromAspectRatio(kSensorId, kMinSize, crop, 0.1f);
    });
}

template <typename Rect>
void p1MinSize(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineCropFromP1MinSize(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize,
                                           crop, kCaller);
    });
}

template <typename Rect>
void otherTgDomainSameMode(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        const bool mapped =
                CropUtils::transformOtherTgDomainIfNeed(kSensorId, kSensorMode, kSensorMode, crop);
        asm volatile("" : : "r"(mapped));
    });
}

// The no-change scenarios run with the warning gate open: a crop that needs no change must not
// even read the logger's settings, whatever they are.
const Scenario kScenarios[] = {
        {"full-no-change-MRect", WarnGate::Open, fullPipeline<MRect, kNoChange<MRect>>},
        {"full-no-change-MRectF", WarnGate::Open, fullPipeline<MRectF, kNoChange<MRectF>>},
        {"short-no-change-MRect", WarnGate::Open, shortPipeline<MRect, kNoChange<MRect>>},
        {"short-no-change-MRectF", WarnGate::Open, shortPipeline<MRectF, kNoChange<MRectF>>},
        {"outOfBound-no-change-MRect", WarnGate::Open, outOfBound<MRect>},
        {"outOfBound-no-change-MRectF", WarnGate::Open, outOfBound<MRectF>},
        {"sensorMaxSize-no-change-MRect", WarnGate::Open, sensorMaxSize<MRect>},
        {"sensorMaxSize-no-change-MRectF", WarnGate::Open, sensorMaxSize<MRectF>},
        {"aspectRatio-no-change-MRect", WarnGate::Open, aspectRatio<MRect>},
        {"aspectRatio-no-change-MRectF", WarnGate::Open, aspectRatio<MRectF>},
        {"p1MinSize-no-change-MRect", WarnGate::Open, p1MinSize<MRect>},
        {"p1MinSize-no-change-MRectF", WarnGate::Open, p1MinSize<MRectF>},
        {"otherTgDomain-same-mode-MRect", WarnGate::Open, otherTgDomainSameMode<MRect>},
        {"otherTgDomain-same-mode-MRectF", WarnGate::Open, otherTgDomainSameMode<MRectF>},
        {"full-changed-gate-closed-MRect", WarnGate::Closed, fullPipeline<MRect, kChanged<MRect>>},
        {"full-changed-gate-closed-MRectF", WarnGate::Closed,
         fullPipeline<MRectF, kChanged<MRectF>>},
        {"short-changed-gate-closed-MRect", WarnGate::Closed,
         shortPipeline<MRect, kChanged<MRect>>},
        {"short-changed-gate-closed-MRectF", WarnGate::Closed,
         shortPipeline<MRectF, kChanged<MRectF>>},
        // The control for the closed gate: the same corrections with their warnings formatted.
        {"full-changed-gate-open-MRect", WarnGate::Open, fullPipeline<MRect, kChanged<MRect>>},
        {"full-changed-gate-open-MRectF", WarnGate::Open, fullPipeline<MRectF, kChanged<MRectF>>},
};

int usage() {
    std::fprintf(stderr, "usage: croputils_callgrind_driver SCENARIO ITERATIONS\nscenarios:");
    for (const Scenario& scenario : kScenarios) std::fprintf(stderr, " %s", scenario.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// The collected region: callgrind.sh counts only what runs below this function.
[[gnu::noinline]] void runScenario(const Scenario& scenario, long iterations) {
    scenario.run(iterations);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Scenario& scenario : kScenarios) std::printf("%s\n", scenario.name);
        return 0;
    }
    if (argc != 3) return usage();
    const Scenario* chosen = nullptr;
    for (const Scenario& scenario : kScenarios) {
        if (std::strcmp(argv[1], scenario.name) == 0) chosen = &scenario;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "unknown scenario \"%s\"\n", argv[1]);
        return usage();
    }
    char* end = nullptr;
    errno = 0;
    const long iterations = std::strtol(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0' || iterations < 0) {
        std::fprintf(stderr, "ITERATIONS must be a non-negative integer, got \"%s\"\n", argv[2]);
        return 2;
    }
    const ScopedWarnGate settings(chosen->gate);
    runScenario(*chosen, iterations);
    return 0;
}
