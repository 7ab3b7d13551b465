// Runs one hot path N times, for counting instructions under callgrind (see callgrind.sh):
//
//   croputils_callgrind_driver SCENARIO N
//
// Fixed costs (start-up, the first call's lazy binding) cancel out when two runs with different N
// are subtracted. The loop runs below runScenario, which the script collects alone.
#include <croputils/CropUtils.h>

#include <cerrno>
#include <charconv>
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

// A row of the scenario table. The run pointer names a finished template instantiation, so the
// indirect call happens once per run and not once per iteration.
struct Scenario {
    const char* name;
    WarnGate gate;
    void (*run)(long iterations);
};

// Gives op a fresh copy of kInput on every pass, so a correction never sees the result of the one
// before. The first barrier hides the constant's values from the optimiser and the second makes
// the corrected crop count as used. Op is the lambda's own type, so the call to it can be inlined
// and adds little to the count.
template <typename Rect, const Rect& kInput, typename Op>
void loop(long iterations, Op op) {
    for (long i = 0; i < iterations; ++i) {
        Rect crop = kInput;
        opaque(crop);
        op(crop);
        opaque(crop);
    }
}

// kInput decides which path is counted: kNoChange passes through untouched, kChanged makes the
// steps do their work.
template <typename Rect, const Rect& kInput>
void fullPipeline(long iterations) {
    loop<Rect, kInput>(iterations, [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize, crop, kCaller);
    });
}

// Differs from fullPipeline in the overload called, which takes neither kBinNum nor kMinSize.
template <typename Rect, const Rect& kInput>
void shortPipeline(long iterations) {
    loop<Rect, kInput>(iterations, [](Rect& crop) {
        CropUtils::refineTgCrop(kSensorId, kSensorMode, kMaxSize, crop, kCaller);
    });
}

// This and the following single-step scenarios fix the input to kNoChange, so they count the cost
// of deciding that nothing has to be done.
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

// kMinSize serves here for its shape: 640 / 480 and 3600 / 2700 are both 4:3, so there is no
// difference for the 0.1 tolerance to judge.
template <typename Rect>
void aspectRatio(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineCropFromAspectRatio(kSensorId, kMinSize, crop, 0.1f);
    });
}

// The 3600 x 2700 input is well above the 640 x 480 minimum, so nothing is enlarged.
template <typename Rect>
void p1MinSize(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        CropUtils::refineCropFromP1MinSize(kSensorId, kSensorMode, kMaxSize, kBinNum, kMinSize,
                                           crop, kCaller);
    });
}

// Passes the same mode as source and destination, the case in which no mapping is needed.
template <typename Rect>
void otherTgDomainSameMode(long iterations) {
    loop<Rect, kNoChange<Rect>>(iterations, [](Rect& crop) {
        const bool mapped =
                CropUtils::transformOtherTgDomainIfNeed(kSensorId, kSensorMode, kSensorMode, crop);
        // Marks the returned flag as used. The crop itself is covered by the barriers in loop.
        asm volatile("" : : "r"(mapped));
    });
}

// The float text forms on the benchmark's mix of crops, one crop after the other, beside the
// std::to_chars writer of the same text (the benchmark's baseline): the ratio of their counts is
// the repeatable form of the benchmark's time ratio. kToString stands for toString.
constexpr int kToString = -1;

// Mixes whole numbers, fractions that binary holds exactly such as 160.125, values it can only
// approximate such as 0.1, negatives and a negative zero.
const MRectF kTextMix[] = {
        {0.0f, 0.0f, 1920.0f, 1080.0f},     {0.5f, 0.25f, 1279.5f, 719.75f},
        {-3.25f, 4.0f, 100.0f, 50.0f},      {160.125f, 90.0625f, 1600.0f, 900.0f},
        {0.1f, 0.2f, 333.333f, 187.5f},     {-0.0f, 26.000002f, 47.999996f, 37.0f},
        {200.0f, 284.5f, 3600.0f, 2700.0f}, {1023.7f, -0.4f, 2047.3f, 1151.9f},
};

// Shared by the library and to_chars forms, so both carry the same loop overhead. Each string is
// built and destroyed within its iteration, so any allocation it makes is counted along with the
// formatting.
template <typename Form>
void textLoop(long iterations, Form form) {
    for (long i = 0; i < iterations; ++i) {
        // The mask matches the eight entries of kTextMix: i = 9 picks entry 1. A change in the
        // table's size needs a change here.
        const MRectF& crop = kTextMix[i & 7];
        asm volatile("" : : "r"(&crop) : "memory");
        const std::string text = form(crop);
        // The memory clobber makes the characters count as read, so the formatting can't be
        // dropped as unused.
        asm volatile("" : : "r"(text.data()) : "memory");
    }
}

// kPrecision is a template argument, so which library call is made is known at compile time in
// each instantiation.
template <int kPrecision>
void libraryText(long iterations) {
    textLoop(iterations, [](const MRectF& crop) {
        return kPrecision == kToString ? CropUtils::toString(crop)
                                       : CropUtils::toStringWPrecision(crop, kPrecision);
    });
}

// Returns the position after the written text, or out unchanged when the value does not fit, which
// leaves that field empty. No terminator is written.
char* toCharsField(char* out, char* end, float value, int precision) {
    const std::to_chars_result result = std::to_chars(out, end, static_cast<double>(value),
                                                      std::chars_format::fixed, precision);
    return result.ec == std::errc() ? result.ptr : out;
}

template <int kPrecision>
void toCharsText(long iterations) {
    textLoop(iterations, [](const MRectF& crop) {
        // The toString baseline writes 6 decimals, so it does the same work as toCharsText<6>.
        constexpr int precision = kPrecision == kToString ? 6 : kPrecision;
        // Room for four fields and the five punctuation marks, 4 * 105 + 5 = 425 bytes. A finite
        // float in fixed form needs at most a sign, 39 integer digits and a point, 41 in all,
        // which leaves 64 for decimals; the scenarios ask for at most 12.
        char buffer[4 * (41 + 64) + 5];
        char* const end = buffer + sizeof(buffer);
        char* p = buffer;
        *p++ = '{';
        p = toCharsField(p, end, crop.x, precision);
        *p++ = ',';
        p = toCharsField(p, end, crop.y, precision);
        *p++ = '-';
        p = toCharsField(p, end, crop.w, precision);
        *p++ = 'x';
        p = toCharsField(p, end, crop.h, precision);
        *p++ = '}';
        // The length comes from the pointers, since the buffer holds no terminator.
        return std::string(buffer, static_cast<std::size_t>(p - buffer));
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
        {"text-toString-MRectF", WarnGate::Open, libraryText<kToString>},
        {"text-toString-MRectF-to_chars", WarnGate::Open, toCharsText<kToString>},
        {"text-precision-0-MRectF", WarnGate::Open, libraryText<0>},
        {"text-precision-0-MRectF-to_chars", WarnGate::Open, toCharsText<0>},
        {"text-precision-2-MRectF", WarnGate::Open, libraryText<2>},
        {"text-precision-2-MRectF-to_chars", WarnGate::Open, toCharsText<2>},
        {"text-precision-6-MRectF", WarnGate::Open, libraryText<6>},
        {"text-precision-6-MRectF-to_chars", WarnGate::Open, toCharsText<6>},
        {"text-precision-12-MRectF", WarnGate::Open, libraryText<12>},
        {"text-precision-12-MRectF-to_chars", WarnGate::Open, toCharsText<12>},
};

// Returns the exit status 2, so main can return the call directly.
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
    // Names go to stdout one per line, which a script can read; the usage text goes to stderr.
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
    // strtol reports an out-of-range number through errno and leaves it alone on success, so an
    // older value has to be cleared first.
    errno = 0;
    const long iterations = std::strtol(argv[2], &end, 10);
    // An empty or non-numeric argument leaves end at the start, and "10x" leaves it at the x. Zero
    // is accepted and runs the loop no times, which leaves just the fixed costs.
    if (errno != 0 || end == argv[2] || *end != '\0' || iterations < 0) {
        std::fprintf(stderr, "ITERATIONS must be a non-negative integer, got \"%s\"\n", argv[2]);
        return 2;
    }
    // Installed before runScenario, so that setting up the logger stays outside the collected
    // region, and held until main returns.
    const ScopedWarnGate settings(chosen->gate);
    runScenario(*chosen, iterations);
    return 0;
}
