// Checks the float text forms and the rounding conversion against the C library, spread over all
// cores, in three passes:
//   1. every one of the 2^32 float bit patterns (or those of --first/--last):
//      - toString of an MRectF whose x holds the value: the x field against snprintf("%f");
//      - transferToMRect of an MRectF holding the value in all four fields: each field against a
//        reference written from the rounding rule (nearest integer, halves away from zero; beyond
//        the int32 range the nearest end of it; NaN gives 0), computed in double;
//   2. for every precision 0 to 12, every float whose value times 10^precision ends in exactly .5
//      (m / 2^(precision+1) with m odd and below 2^24, of both signs) and its two neighbours one
//      unit in the last place away: toStringWPrecision against snprintf("%.*f");
//   3. for every precision 0 to 12, --random N random bit patterns (default 10^8), the same way.
// Every difference is printed; the exit status is 1 when there is any.
//
//   croputils_exhaustive_float_check [--threads N] [--first HEX] [--last HEX] [--random N]
//                                    [--skip-all-patterns]
#include <croputils/CropUtils.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using NSCam::MRect;
using NSCam::MRectF;
namespace CropUtils = NSCam::Feature::CropUtils;

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The rounding rule, independently of the library's helpers: a float is exact in double, and so
// is adding one half to it while it lies inside the int32 range.
std::int32_t referenceRound(float value) {
    if (std::isnan(value)) return 0;
    const double d = value;
    if (d >= 2147483647.5) return std::numeric_limits<std::int32_t>::max();
    if (d <= -2147483648.5) return std::numeric_limits<std::int32_t>::min();
    const double rounded = d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5);
    return static_cast<std::int32_t>(rounded);
}

std::uint32_t bitsOfFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct Totals {
    std::atomic<std::uint64_t> textDifferences{0};
    std::atomic<std::uint64_t> roundingDifferences{0};
};

std::mutex gPrintMutex;

// The largest precision the library writes with its own integer writer; 13 and above go another
// way and are covered by the suite's random comparison.
constexpr int kMaxCheckedPrecision = 12;

// toStringWPrecision of an MRectF whose x holds the value: the x field against snprintf("%.*f").
bool precisionTextMatches(std::uint32_t bits, int precision) {
    const float value = floatFromBits(bits);
    const std::string text = CropUtils::toStringWPrecision(MRectF{value, 0.0f, 0.0f, 0.0f}, precision);
    char expected[128];
    const int n = std::snprintf(expected, sizeof(expected), "%.*f", precision,
                                static_cast<double>(value));
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos && text.compare(1, comma - 1, expected, n) == 0) return true;
    const std::lock_guard<std::mutex> lock(gPrintMutex);
    std::printf("precision %d 0x%08" PRIx32 ": toStringWPrecision %s, printf %s\n", precision, bits,
                text.c_str(), expected);
    return false;
}

// A 64-bit mixer: random patterns that are the same on every run and every thread count.
std::uint64_t splitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// Runs `work(index)` for every index in [0, count) on `threads` threads, in blocks.
template <typename Work>
void forEachIndex(std::uint64_t count, std::uint64_t threads, Work work) {
    constexpr std::uint64_t kBlock = 1u << 16;
    std::atomic<std::uint64_t> nextBlockStart{0};
    std::vector<std::thread> workers;
    for (std::uint64_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t begin = nextBlockStart.fetch_add(kBlock);
                if (begin >= count) return;
                const std::uint64_t end = std::min(begin + kBlock, count);
                for (std::uint64_t i = begin; i < end; ++i) work(i);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Second pass: the ties of every precision with their neighbours. Index i gives the odd numerator
// 2 * (i / 6) + 1, the sign (bit 0 of i % 6) and the neighbour (i % 6 / 2: below, the tie, above).
std::uint64_t checkTies(std::uint64_t threads) {
    constexpr std::uint64_t kOddNumerators = std::uint64_t{1} << 23;
    std::atomic<std::uint64_t> differences{0};
    for (int precision = 0; precision <= kMaxCheckedPrecision; ++precision) {
        const float unit = std::ldexp(1.0f, -(precision + 1));
        forEachIndex(kOddNumerators * 6, threads, [&](std::uint64_t i) {
            const auto numerator = static_cast<float>(2 * (i / 6) + 1);  // exact: below 2^24
            const float tie = numerator * unit;                           // exact: a power of 2
            const std::uint32_t tieBits = bitsOfFloat(i % 2 == 0 ? tie : -tie);
            const std::uint32_t bits = tieBits - 1u + static_cast<std::uint32_t>(i % 6 / 2);
            if (!precisionTextMatches(bits, precision)) differences.fetch_add(1);
        });
    }
    std::printf("ties and their neighbours, precisions 0 to %d: %" PRIu64 " values, %" PRIu64
                " differences\n",
                kMaxCheckedPrecision, kOddNumerators * 6 * (kMaxCheckedPrecision + 1),
                differences.load());
    return differences.load();
}

// Third pass: random bit patterns at every precision.
std::uint64_t checkRandom(std::uint64_t perPrecision, std::uint64_t threads) {
    std::atomic<std::uint64_t> differences{0};
    for (int precision = 0; precision <= kMaxCheckedPrecision; ++precision) {
        const std::uint64_t seed = splitMix64(static_cast<std::uint64_t>(precision));
        forEachIndex(perPrecision, threads, [&](std::uint64_t i) {
            const auto bits = static_cast<std::uint32_t>(splitMix64(seed + i));
            if (!precisionTextMatches(bits, precision)) differences.fetch_add(1);
        });
    }
    std::printf("random bit patterns, precisions 0 to %d: %" PRIu64 " per precision, %" PRIu64
                " differences\n",
                kMaxCheckedPrecision, perPrecision, differences.load());
    return differences.load();
}

void checkPattern(std::uint32_t bits, Totals& totals) {
    const float value = floatFromBits(bits);

    // toString gives "{" x ",0.000000-0.000000x0.000000}"; printf's %f has no comma in it.
    const std::string text = CropUtils::toString(MRectF{value, 0.0f, 0.0f, 0.0f});
    const std::size_t comma = text.find(',');
    char expected[64];
    const int n = std::snprintf(expected, sizeof(expected), "%f", static_cast<double>(value));
    if (comma == std::string::npos || text.compare(1, comma - 1, expected, n) != 0 ||
        text.compare(comma, std::string::npos, ",0.000000-0.000000x0.000000}") != 0) {
        totals.textDifferences.fetch_add(1, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(gPrintMutex);
        std::printf("text 0x%08" PRIx32 ": toString %s, printf %s\n", bits, text.c_str(), expected);
    }

    const MRect rounded = CropUtils::transferToMRect(MRectF{value, value, value, value});
    const std::int32_t reference = referenceRound(value);
    if (rounded.x != reference || rounded.y != reference || rounded.w != reference ||
        rounded.h != reference) {
        totals.roundingDifferences.fetch_add(1, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(gPrintMutex);
        std::printf("round 0x%08" PRIx32 " (%.9g): transferToMRect {%d,%d,%d,%d}, reference %d\n",
                    bits, static_cast<double>(value), rounded.x, rounded.y, rounded.w, rounded.h,
                    reference);
    }
}

bool parseNumber(const char* text, int base, std::uint64_t max, std::uint64_t& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > max) return false;
    out = value;
    return true;
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "%s\nusage: croputils_exhaustive_float_check [--threads N] [--first HEX] "
                 "[--last HEX] [--random N] [--skip-all-patterns]\n  N: 1 to 1024 (default: all cores); HEX: "
                 "a bit pattern 0 to ffffffff (default: all of them); --random: patterns per "
                 "precision (default 100000000)\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t first = 0;
    std::uint64_t last = 0xFFFFFFFFu;
    std::uint64_t randomPerPrecision = 100000000u;
    bool allPatterns = true;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--skip-all-patterns") {
            allPatterns = false;
            continue;
        }
        if (i + 1 >= argc) return usage(("missing value after " + option).c_str());
        const char* value = argv[++i];
        bool ok = false;
        if (option == "--threads") {
            ok = parseNumber(value, 10, 1024, threads) && threads > 0;
        } else if (option == "--first") {
            ok = parseNumber(value, 16, 0xFFFFFFFFu, first);
        } else if (option == "--last") {
            ok = parseNumber(value, 16, 0xFFFFFFFFu, last);
        } else if (option == "--random") {
            ok = parseNumber(value, 10, std::uint64_t{1} << 40, randomPerPrecision);
        } else {
            return usage(("unknown option " + option).c_str());
        }
        if (!ok) return usage(("bad value \"" + std::string(value) + "\" for " + option).c_str());
    }
    if (first > last) return usage("--first lies after --last");

    std::uint64_t textDifferences = 0;
    std::uint64_t roundingDifferences = 0;
    if (allPatterns) {
        // Handed out in blocks so that the slow patterns (huge values, whose %f text has up to 39
        // digits) are shared by every thread.
        Totals totals;
        const auto start = std::chrono::steady_clock::now();
        forEachIndex(last - first + 1, threads, [&](std::uint64_t i) {
            checkPattern(static_cast<std::uint32_t>(first + i), totals);
        });
        textDifferences = totals.textDifferences.load();
        roundingDifferences = totals.roundingDifferences.load();
        std::printf("checked %" PRIu64 " bit patterns (0x%08" PRIx64 " to 0x%08" PRIx64
                    ") on %" PRIu64 " threads in %.1f s\n",
                    last - first + 1, first, last, threads, secondsSince(start));
        std::printf("toString vs %%f: %" PRIu64 " differences; transferToMRect vs reference: %" PRIu64
                    " differences\n",
                    textDifferences, roundingDifferences);
    }

    auto start = std::chrono::steady_clock::now();
    const std::uint64_t tieDifferences = checkTies(threads);
    std::printf("  in %.1f s\n", secondsSince(start));
    start = std::chrono::steady_clock::now();
    const std::uint64_t randomDifferences = checkRandom(randomPerPrecision, threads);
    std::printf("  in %.1f s\n", secondsSince(start));
    std::fflush(stdout);
    return textDifferences == 0 && roundingDifferences == 0 && tieDifferences == 0 &&
                           randomDifferences == 0
                   ? 0
                   : 1;
}
