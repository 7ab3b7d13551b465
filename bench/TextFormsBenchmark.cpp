// Text forms of the library beside the ways a caller could build the same text: std::to_string
// chains, snprintf, a fresh std::ostringstream, fmt::format and std::to_chars into a stack buffer
// (the practical limit). Before a baseline is timed, its text is checked equal to the library's
// for every crop of the mix; a mismatch ends the run with a message.
#include <benchmark/benchmark.h>
#include <croputils/CropUtils.h>
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRegistry.h"

namespace zyrcam::bench {
namespace {

using NSCam::MRect;
using NSCam::MRectF;
namespace CropUtils = NSCam::Feature::CropUtils;

// Common camera sizes, offsets, negatives; about half of them fit the 15 characters a std::string
// holds without allocating.
const std::vector<MRect> kRectMix = {
        {0, 0, 1920, 1080}, {0, 0, 4000, 3000},   {320, 180, 1280, 720},    {-8, 4, 100, 50},
        {0, 0, 640, 480},   {12, -3, 3840, 2160}, {2000, 1500, 8000, 6000}, {0, 0, -5, 3},
};

// The same kind of crops with fractions, as the float pipeline and the transforms produce them.
const std::vector<MRectF> kRectFMix = {
        {0.0f, 0.0f, 1920.0f, 1080.0f},     {0.5f, 0.25f, 1279.5f, 719.75f},
        {-3.25f, 4.0f, 100.0f, 50.0f},      {160.125f, 90.0625f, 1600.0f, 900.0f},
        {0.1f, 0.2f, 333.333f, 187.5f},     {-0.0f, 26.000002f, 47.999996f, 37.0f},
        {200.0f, 284.5f, 3600.0f, 2700.0f}, {1023.7f, -0.4f, 2047.3f, 1151.9f},
};

// Precision of a group; kToString marks toString, which has no precision argument.
constexpr int kToString = -1;

// ---- Baselines ----------------------------------------------------------------------------------

std::string chainOf(const MRect& r, int) {
    return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "-" + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "}";
}
std::string chainOf(const MRectF& r, int) {
    return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "-" + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "}";
}

std::string snprintfOf(const MRect& r, int) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof(buffer), "{%d,%d-%dx%d}", r.x, r.y, r.w, r.h);
    return std::string(buffer, static_cast<std::size_t>(n));
}
std::string snprintfOf(const MRectF& r, int precision) {
    char buffer[512];
    const int n =
            std::snprintf(buffer, sizeof(buffer), "{%.*f,%.*f-%.*fx%.*f}", precision,
                          static_cast<double>(r.x), precision, static_cast<double>(r.y), precision,
                          static_cast<double>(r.w), precision, static_cast<double>(r.h));
    return std::string(buffer, static_cast<std::size_t>(n));
}

template <typename Rect>
std::string streamOf(const Rect& r, int precision) {
    std::ostringstream stream;
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(precision);
    stream << '{' << r.x << ',' << r.y << '-' << r.w << 'x' << r.h << '}';
    return stream.str();
}

std::string fmtOf(const MRect& r, int) {
    return fmt::format("{{{},{}-{}x{}}}", r.x, r.y, r.w, r.h);
}
std::string fmtOf(const MRectF& r, int precision) {
    return fmt::format("{{{:.{}f},{:.{}f}-{:.{}f}x{:.{}f}}}", static_cast<double>(r.x), precision,
                       static_cast<double>(r.y), precision, static_cast<double>(r.w), precision,
                       static_cast<double>(r.h), precision);
}

// The buffer always has room; on a failure that cannot happen nothing is written.
char* advanced(char* out, std::to_chars_result result) {
    return result.ec == std::errc() ? result.ptr : out;
}
// An int32 takes at most 11 characters; bounding the field to them lets the compiler see that the
// separators after it stay inside the buffer.
char* toCharsField(char* out, char*, int value, int) {
    return advanced(out, std::to_chars(out, out + 11, value));
}
char* toCharsField(char* out, char* end, float value, int precision) {
    return advanced(out, std::to_chars(out, end, static_cast<double>(value),
                                       std::chars_format::fixed, precision));
}

// Room for four fields of FLT_MAX (a sign, 39 digits, a point, up to 64 fraction digits) and the
// five separators, so no conversion can run out of space.
constexpr std::size_t kToCharsBufferSize = 4 * (41 + 64) + 5;

template <typename Rect>
std::string toCharsOf(const Rect& r, int precision) {
    char buffer[kToCharsBufferSize];
    char* const end = buffer + sizeof(buffer);
    char* p = buffer;
    *p++ = '{';
    p = toCharsField(p, end, r.x, precision);
    *p++ = ',';
    p = toCharsField(p, end, r.y, precision);
    *p++ = '-';
    p = toCharsField(p, end, r.w, precision);
    *p++ = 'x';
    p = toCharsField(p, end, r.h, precision);
    *p++ = '}';
    return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

template <typename Rect>
std::string libraryOf(const Rect& r, int precision) {
    return precision == kToString ? CropUtils::toString(r)
                                  : CropUtils::toStringWPrecision(r, precision);
}

// ---- Runner -------------------------------------------------------------------------------------

template <typename Rect>
const std::vector<Rect>& mixOf();
template <>
const std::vector<MRect>& mixOf<MRect>() {
    return kRectMix;
}
template <>
const std::vector<MRectF>& mixOf<MRectF>() {
    return kRectFMix;
}

template <typename Rect, typename Form>
void checkAgainstLibrary(const char* name, Form form, int precision) {
    for (const Rect& crop : mixOf<Rect>()) {
        const std::string expected = libraryOf(crop, precision);
        const std::string actual = form(crop, precision);
        if (actual != expected) {
            std::fprintf(stderr, "%s: baseline gives \"%s\" where the library gives \"%s\"\n", name,
                         actual.c_str(), expected.c_str());
            std::abort();
        }
    }
}

// The fewest allocations a text form can make on the mix: one string, built once, allocating only
// when the text outgrows the 15 characters held inline.
template <typename Rect>
double allocationFloor(int precision) {
    const std::string inlineCapacityProbe;
    std::size_t needed = 0;
    for (const Rect& crop : mixOf<Rect>()) {
        needed += libraryOf(crop, precision).size() > inlineCapacityProbe.capacity() ? 1 : 0;
    }
    return static_cast<double>(needed) / static_cast<double>(mixOf<Rect>().size());
}

template <typename Rect, typename Form>
void runTextForm(benchmark::State& state, const std::string& name, Form form, int precision) {
    checkAgainstLibrary<Rect>(name.c_str(), form, precision);
    const std::vector<Rect>& crops = mixOf<Rect>();
    std::size_t next = 0;
    const test::AllocationScope allocationScope;
    for (auto _ : state) {
        std::string text = form(crops[next], precision);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        if (++next == crops.size()) next = 0;
    }
    const auto allocations = static_cast<double>(allocationScope.count());
    state.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters["alloc_floor"] = allocationFloor<Rect>(precision);
}

template <typename Rect, typename Form>
void registerForm(const std::string& group, const char* implementation, Form form, int precision) {
    const std::string name = group + "/" + implementation;
    benchmark::RegisterBenchmark(name.c_str(), [name, form, precision](benchmark::State& state) {
        runTextForm<Rect>(state, name, form, precision);
    });
}

template <typename Rect>
void registerGroup(const char* typeName, int precision) {
    const std::string group =
            std::string("text/") + typeName + "/" +
            (precision == kToString ? std::string("toString")
                                    : "toStringWPrecision:" + std::to_string(precision));
    // toString means six digits; the baselines take it as their precision.
    const int digits = precision == kToString ? 6 : precision;
    const auto library = [precision](const Rect& r, int) { return libraryOf(r, precision); };
    registerForm<Rect>(group, "library", library, digits);
    registerForm<Rect>(group, "to_chars", toCharsOf<Rect>, digits);
    registerForm<Rect>(
            group, "snprintf", [](const Rect& r, int p) { return snprintfOf(r, p); }, digits);
    registerForm<Rect>(
            group, "fmt", [](const Rect& r, int p) { return fmtOf(r, p); }, digits);
    // std::to_string writes floats with six digits only.
    if (std::is_same_v<Rect, MRect> || digits == 6) {
        registerForm<Rect>(
                group, "to_string", [](const Rect& r, int p) { return chainOf(r, p); }, digits);
    }
    registerForm<Rect>(group, "ostringstream", streamOf<Rect>, digits);
}

// What toStringWPrecision pays to learn whether the global locale is the classic one.
void localeCheck(benchmark::State& state) {
    for (auto _ : state) {
        bool classic = std::locale() == std::locale::classic();
        benchmark::DoNotOptimize(classic);
    }
}

}  // namespace

void registerTextFormBenchmarks() {
    for (const int precision : {kToString, 0, 2, 6, 12}) {
        registerGroup<MRect>("MRect", precision);
        registerGroup<MRectF>("MRectF", precision);
    }
    benchmark::RegisterBenchmark("text/locale-check/global==classic", localeCheck);
}

}  // namespace zyrcam::bench
