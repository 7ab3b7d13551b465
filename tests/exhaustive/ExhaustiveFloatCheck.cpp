// Runs every one of the 2^32 float bit patterns through the library, spread over all cores:
//   - toString of an MRectF whose x holds the value: the x field against snprintf("%f");
//   - transferToMRect of an MRectF holding the value in all four fields: each field against a
//     reference written from the rounding rule (nearest integer, halves away from zero; beyond the
//     int32 range the nearest end of it; NaN gives 0), computed in double.
// Every difference is printed; the exit status is 1 when there is any.
//
//   croputils_exhaustive_float_check [--threads N] [--first HEX] [--last HEX]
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

struct Totals {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> textDifferences{0};
    std::atomic<std::uint64_t> roundingDifferences{0};
};

std::mutex gPrintMutex;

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
                 "[--last HEX]\n  N: 1 to 1024 (default: all cores); HEX: a bit pattern "
                 "0 to ffffffff (default: all of them)\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t first = 0;
    std::uint64_t last = 0xFFFFFFFFu;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage(("missing value after " + option).c_str());
        const char* value = argv[++i];
        bool ok = false;
        if (option == "--threads") {
            ok = parseNumber(value, 10, 1024, threads) && threads > 0;
        } else if (option == "--first") {
            ok = parseNumber(value, 16, 0xFFFFFFFFu, first);
        } else if (option == "--last") {
            ok = parseNumber(value, 16, 0xFFFFFFFFu, last);
        } else {
            return usage(("unknown option " + option).c_str());
        }
        if (!ok) return usage(("bad value \"" + std::string(value) + "\" for " + option).c_str());
    }
    if (first > last) return usage("--first lies after --last");

    // Work is handed out in blocks so that the slow patterns (huge values, whose %f text has up
    // to 39 digits) are shared by every thread.
    constexpr std::uint64_t kBlock = 1u << 16;
    std::atomic<std::uint64_t> nextBlockStart{first};
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (std::uint64_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t begin = nextBlockStart.fetch_add(kBlock);
                if (begin > last) return;
                const std::uint64_t end = std::min(begin + kBlock - 1, last);
                for (std::uint64_t bits = begin; bits <= end; ++bits) {
                    checkPattern(static_cast<std::uint32_t>(bits), totals);
                }
                totals.checked.fetch_add(end - begin + 1, std::memory_order_relaxed);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::uint64_t textDifferences = totals.textDifferences.load();
    const std::uint64_t roundingDifferences = totals.roundingDifferences.load();
    std::printf("checked %" PRIu64 " bit patterns (0x%08" PRIx64 " to 0x%08" PRIx64 ") on %" PRIu64
                " threads in %.1f s\n",
                totals.checked.load(), first, last, threads, seconds);
    std::printf("toString vs %%f: %" PRIu64 " differences; transferToMRect vs reference: %" PRIu64
                " differences\n",
                textDifferences, roundingDifferences);
    return textDifferences == 0 && roundingDifferences == 0 ? 0 : 1;
}
