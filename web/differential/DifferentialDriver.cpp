// The same seeded calls through one build of the library, told exactly: every result field by its
// bits, every returned value, every line that reached the Android log or the framework logger, and
// the assertion's message. Built natively and for WebAssembly; compare-builds.py runs both and
// compares what they print.
//
//   croputils_differential calls N [SEED]   one digest line per 1000 calls ("chunk K HASH"), then
//                                           "calls N digest HASH"
//   croputils_differential dump K [SEED]    every line of chunk K, to find what differs
//   croputils_differential texts N          N random bit patterns through the float text forms
//                                           (four a rectangle, at a precision of 0 to 14 beside
//                                           the default form), digested the same way
//   croputils_differential write-ties FILE  the ties of the fixed-point writer's test, and their
//                                           neighbours (native only: its draws are libstdc++'s)
//   croputils_differential ties FILE        those values through toStringWPrecision at the
//                                           precision each was drawn for, digested
//
// The calls draw from a 64-bit mixer, not from the standard distributions, whose draws differ
// between C++ libraries.
#include <android/log.h>
#include <croputils/CropUtils.h>
#include <zyrcam/logstate/AssertionRoute.h>
#include <zyrcam/logstate/RecordingLogger.h>
#include <zyrcam/logstate/ScopedLoggerState.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace CropUtils = NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using zyrcam::logstate::LoggerCall;
using zyrcam::logstate::RecordingLogger;
using zyrcam::logstate::ScopedLoggerState;

// Shared by calls and dump, so that both mean the same calls by chunk K: numbers K*1000 to
// K*1000+999. Chunk 3 is calls 3000 to 3999.
constexpr std::uint64_t kChunk = 1000;

// Unsigned arithmetic wraps modulo 2^64 on every target. Each step (an add, xor-shifts, odd
// multipliers) can be inverted, so distinct inputs give distinct outputs.
std::uint64_t splitMix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The numbers depend only on the seed and on how many were drawn before. Adding, removing or
// moving a draw shifts every later one in the same call, and so changes the digests; other calls
// keep theirs, since each gets a fresh Draw.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : mState(seed) {}
    std::uint64_t next() { return splitMix64(mState++ * 0x2545f4914f6cdd1dull); }
    // Gives 0 to n-1; n must not be zero. The remainder is taken on the full 64 bits, before the
    // narrowing.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

    // Picks one of four sources with equal chance: edge values, any 32-bit pattern, a value from
    // -2000 to 6000, or a pattern shifted down so that small and large bit lengths both turn up.
    std::int32_t integer() {
        // 16777216 is 2^24, past which a float can't hold every integer: 16777217 becomes 16777216
        // when converted, which exercises the paths between the two rectangle types.
        static const std::int32_t kSpecial[] = {0,
                                                1,
                                                -1,
                                                2,
                                                INT32_MIN,
                                                INT32_MAX,
                                                INT32_MIN + 1,
                                                INT32_MAX - 1,
                                                16777216,
                                                16777217,
                                                -16777217,
                                                1920,
                                                1080,
                                                4000,
                                                3000,
                                                640,
                                                480};
        switch (below(4)) {
            case 0:
                return kSpecial[below(sizeof kSpecial / sizeof kSpecial[0])];
            case 1:
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(next()));
            case 2:
                return static_cast<std::int32_t>(below(8001)) - 2000;
            default:
                // A shift of 31 leaves 0 or 1 and a shift of 0 leaves the whole pattern, the one
                // case in which the result can be negative.
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(next()) >> below(32));
        }
    }

    // Covers edge values, raw bit patterns, converted integers, halves and binary fractions, so
    // that both the rounding and the handling of values that aren't finite are reached.
    float real() {
        // 2147483648 is one more than INT32_MAX, and 2147483520 is the largest float below it, so
        // the pair sits on both sides of the limit for conversion to a 32-bit integer. -2147483648
        // is INT32_MIN exactly.
        static const float kSpecial[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         0.5f,
                                         -0.5f,
                                         1.5f,
                                         2.5f,
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         -std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::denorm_min(),
                                         1e30f,
                                         -1e30f,
                                         2147483648.0f,
                                         -2147483648.0f,
                                         2147483520.0f,
                                         16777216.0f,
                                         16777218.0f,
                                         1920.0f,
                                         1080.0f};
        switch (below(5)) {
            case 0:
                return kSpecial[below(sizeof kSpecial / sizeof kSpecial[0])];
            case 1: {
                // Copying the bits makes every float reachable, including denormals, infinities
                // and NaNs with any payload; a numeric cast would only give whole numbers.
                const auto bits = static_cast<std::uint32_t>(next());
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            case 2:
                return static_cast<float>(integer());
            case 3:
                return static_cast<float>(static_cast<int>(below(8001)) - 2000) + 0.5f;  // ties
            default:
                // The numerator runs from -20000 to 60000 and the divisor is a power of two up to
                // 2048, so the quotient is exact: -19997 / 8 is -2499.625.
                return static_cast<float>(static_cast<int>(below(80001)) - 20000) /
                       static_cast<float>(1u << below(12));
        }
    }

    MSize size() {
        switch (below(3)) {
            case 0:
                return MSize{integer(), integer()};
            case 1:
                return MSize{static_cast<std::int32_t>(below(5001)),
                             static_cast<std::int32_t>(below(5001))};
            default: {
                // Beside common sizes there are an empty one, one with no width only, and a
                // negative one.
                static const MSize kSizes[] = {{1920, 1080}, {4000, 3000}, {640, 480}, {0, 0},
                                               {0, 480},     {4, 3},       {1, 1},     {-1, -1}};
                return kSizes[below(sizeof kSizes / sizeof kSizes[0])];
            }
        }
    }

    // Defined only by the two specializations below, for MRect and MRectF; another T has no
    // definition to use.
    template <typename T>
    T crop();

private:
    std::uint64_t mState;
};

// One time in three the rectangle is plausible: origin from -1000 to 3000, extent from 0 to 6000.
// Otherwise each field is drawn on its own and may be negative or extreme.
template <>
MRect Draw::crop<MRect>() {
    if (below(3) == 0) {
        return MRect{static_cast<std::int32_t>(below(4001)) - 1000,
                     static_cast<std::int32_t>(below(4001)) - 1000,
                     static_cast<std::int32_t>(below(6001)),
                     static_cast<std::int32_t>(below(6001))};
    }
    // Braces evaluate the draws from left to right. As arguments in parentheses their order would
    // be up to the compiler, and two builds could give different rectangles.
    return MRect{integer(), integer(), integer(), integer()};
}

// The same ranges as for MRect, but in steps of a quarter, which floats hold exactly: a draw of
// 4002 gives (4002 - 4000) / 4 = 0.5.
template <>
MRectF Draw::crop<MRectF>() {
    if (below(3) == 0) {
        return MRectF{static_cast<float>(static_cast<int>(below(16001)) - 4000) / 4,
                      static_cast<float>(static_cast<int>(below(16001)) - 4000) / 4,
                      static_cast<float>(below(24001)) / 4, static_cast<float>(below(24001)) / 4};
    }
    return MRectF{real(), real(), real(), real()};
}

// Hex bits tell apart what decimal text can merge: 0.0 is 00000000 and -0.0 is 80000000, and NaNs
// keep their payload.
std::string bits(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIx32, b);
    return text;
}

std::string told(const MRect& r) {
    return "MRect " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) +
           " " + std::to_string(r.h);
}

// Doesn't use the library's own text forms, since those are among the things being compared.
std::string told(const MRectF& r) {
    return "MRectF " + bits(r.x) + " " + bits(r.y) + " " + bits(r.w) + " " + bits(r.h);
}

std::string told(const MSize& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// The Android log's lines of the current call.
std::vector<std::string> gAndroidLines;

// The callback gets no context pointer, so the lines go to a global that oneCall empties before
// each operation and reads after it. A null tag is replaced because a std::string can't be built
// from one.
void recordAndroidLine(const struct __android_logger_data* data, const char* message) {
    gAndroidLines.push_back("A " + std::to_string(data->priority) + " " +
                            (data->tag != nullptr ? data->tag : "(null)") + " " + message);
}

// Carries the assertion's text from throwRefusal to the catch in oneCall. The string is a copy, so
// it doesn't depend on how long the message pointer stays valid.
struct Refused {
    std::string message;
};

// Must not return to the failed assertion. Throwing unwinds the library call, so the run goes on
// with the next one instead of ending.
[[noreturn]] void throwRefusal(const char* message, void* /*context*/) { throw Refused{message}; }

// A running 64-bit hash that depends on the order of the lines. Assigning a fresh Digest restarts
// it, which is how the chunks are separated.
class Digest {
public:
    void add(const std::string& line) {
        // The cast matters because plain char is signed on some targets: a byte above 0x7F would
        // be sign-extended and change the upper bits of the hash there.
        for (const char c : line)
            mHash = (mHash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        // Ending each line with a newline keeps the boundaries in the hash, so "ab", "c" differs
        // from "a", "bc".
        mHash = (mHash ^ '\n') * 0x100000001b3ull;
    }
    std::uint64_t value() const { return mHash; }

private:
    std::uint64_t mHash = 0xcbf29ce484222325ull;
};

// One call: what it was given and everything it gave, one line each.
template <typename T>
std::vector<std::string> oneCall(Draw& draw, RecordingLogger& logger) {
    constexpr bool kFloat = std::is_same_v<T, MRectF>;
    // All arguments are drawn before the switch, whether or not the operation uses them, and
    // nearly all are told in `given`, so a dump line shows the input without running the call
    // again.
    T crop = draw.crop<T>();
    const std::uint32_t operation = draw.below(13);
    std::string given =
            std::string(kFloat ? "F" : "I") + " op " + std::to_string(operation) + " " + told(crop);
    std::string returned;
    // Three times in four this is one of 0, 7 and 6: 1 * 7 % 8 is 7, and 2 * 7 % 8 is 6. Otherwise
    // it is any integer.
    const std::int32_t sensorId =
            draw.below(4) == 0 ? draw.integer() : static_cast<std::int32_t>(draw.below(3)) * 7 % 8;
    // Four times in five a mode from 0 to 3, otherwise any integer. Called twice, so the order of
    // modeA and modeB is part of the draw sequence.
    const auto mode = [&draw]() -> std::int32_t {
        return draw.below(5) == 0 ? draw.integer() : static_cast<std::int32_t>(draw.below(4));
    };
    const std::int32_t modeA = mode();
    const std::int32_t modeB = mode();
    const MSize sizeA = draw.size();
    const MSize sizeB = draw.size();
    const std::int32_t binNum =
            draw.below(3) == 0 ? draw.integer() : static_cast<std::int32_t>(draw.below(4));
    const float tolerance = draw.below(2) == 0 ? 0.1f : draw.real();
    // Precisions past the exact digits go through the stream writer; a huge one makes a string as
    // long, so the large ones are a few.
    static const std::int32_t kPrecisions[] = {INT32_MIN, -1000, -2,  100, 148,
                                               149,       150,   151, 200, 1000};
    // Three times in four from -1 to 20, so one negative value is common too; otherwise one of the
    // extremes above.
    const std::int32_t precision =
            draw.below(4) == 0 ? kPrecisions[draw.below(sizeof kPrecisions / sizeof kPrecisions[0])]
                               : static_cast<std::int32_t>(draw.below(22)) - 1;
    const char* caller = draw.below(2) == 0 ? "DifferentialCaller" : "";
    given += " s" + std::to_string(sensorId) + " m" + std::to_string(modeA) + "/" +
             std::to_string(modeB) + " " + told(sizeA) + " " + told(sizeB) + " b" +
             std::to_string(binNum) + " t" + bits(tolerance) + " p" + std::to_string(precision);

    // Both records are emptied right before the operation, so that what is told below belongs to
    // this call alone.
    gAndroidLines.clear();
    logger.clear();
    std::string fatal;
    try {
        switch (operation) {
            case 0:
                // Each instantiation converts to the other rectangle type; the branch is chosen at
                // compile time, so the call that doesn't fit T is discarded.
                if constexpr (kFloat) {
                    returned = told(CropUtils::transferToMRect(crop));
                } else {
                    returned = told(CropUtils::transferToMRectF(crop));
                }
                break;
            case 1:
                returned = CropUtils::toString(crop);
                break;
            case 2:
                returned = CropUtils::toStringWPrecision(crop, precision);
                break;
            case 3:
                // The usual keys run from -1 to 10, otherwise any integer. The key is drawn after
                // `given` was built, so a dump shows only the name returned for it.
                returned = CropUtils::getCropFeatureKeyName(static_cast<CropUtils::CropFeatureKey>(
                        draw.below(3) == 0 ? draw.integer()
                                           : static_cast<std::int32_t>(draw.below(12)) - 1));
                break;
            case 4:
                // Nothing is returned here or in the other refine and plain transform cases; their
                // effect shows in the crop told after the switch.
                CropUtils::refineOutOfBound(sensorId, modeA, sizeA, crop);
                break;
            case 5:
                CropUtils::refineCropFromSensorMaxSize(sensorId, modeA, sizeA, crop);
                break;
            case 6:
                CropUtils::refineCropFromAspectRatio(sensorId, sizeA, crop, tolerance);
                break;
            case 7:
                CropUtils::refineCropFromP1MinSize(sensorId, modeA, sizeA, binNum, sizeB, crop,
                                                   caller);
                break;
            case 8:
                CropUtils::refineTgCrop(sensorId, modeA, sizeA, binNum, sizeB, crop, caller);
                break;
            case 9:
                CropUtils::refineTgCrop(sensorId, modeA, sizeA, crop, caller);
                break;
            case 10:
                CropUtils::transformTgDomain(sensorId, modeA, crop);
                break;
            case 11:
                returned = CropUtils::transformOtherTgDomainIfNeed(sensorId, modeA, modeB, crop)
                                   ? "true"
                                   : "false";
                break;
            // Reached by operation 12 alone, as below(13) ends at 12 and 0 to 11 have cases. It
            // uses sensor 0 with mode 1 or 2, not the values told in `given`.
            default:
                // The sensor geometry's usual modes, where the transforms map.
                CropUtils::transformTgDomain(0, static_cast<std::int32_t>(draw.below(2)) + 1, crop);
                break;
        }
    } catch (const Refused& refused) {
        // The call is still told in full: the crop as it stood at the throw, an empty returned
        // value, and the lines logged up to then.
        fatal = refused.message;
    }
    std::vector<std::string> lines;
    lines.push_back(given);
    // The brackets make an empty string or trailing spaces visible in a dump.
    lines.push_back("  -> " + told(crop) + " [" + returned + "]");
    // Order is kept within each of the two logs but not between them: all Android lines come
    // first, then the framework logger's calls.
    for (const std::string& line : gAndroidLines) lines.push_back("  " + line);
    for (const LoggerCall& call : logger.take()) {
        lines.push_back("  U " + std::to_string(call.isWrite() ? 0 : 1) + " " +
                        std::to_string(call.moduleId) + " " + call.tag + " " +
                        std::to_string(call.level) + " " + std::to_string(call.length) + " " +
                        std::to_string(call.reason) + " " + call.text);
    }
    if (!fatal.empty()) lines.push_back("  fatal [" + fatal + "]");
    return lines;
}

// Calls `each(i, lines)` for calls 0..count-1.
template <typename Each>
void runCalls(std::uint64_t seed, std::uint64_t first, std::uint64_t count, const Each& each) {
    // Declared before the scoped state that refers to it, so it is destroyed after that state. The
    // other order would leave the state with a dead logger.
    RecordingLogger logger;
    ScopedLoggerState instance(logger);
    // Every output and every details level, the Android log at every priority.
    ScopedLoggerState settings(0x43, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The log callback and the assertion route must be in place before the first call: lines reach
    // gAndroidLines, and assertions become Refused, only through them.
    __android_log_set_logger(recordAndroidLine);
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    zyrcam::logstate::installAssertionRouter();
    zyrcam::logstate::routeAssertions({throwRefusal, nullptr});
    for (std::uint64_t i = first; i < first + count; ++i) {
        // The seed of a call comes from the run's seed and its index alone, so dump can begin at
        // call 3000 and get the same draws without running the 3000 before it.
        Draw draw(splitMix64(seed ^ (i * 0x9e3779b97f4a7c15ull)));
        // Even indexes take integer rectangles and odd ones float rectangles, by the absolute
        // index, so a full chunk holds 500 of each.
        each(i, i % 2 == 0 ? oneCall<MRect>(draw, logger) : oneCall<MRectF>(draw, logger));
    }
}

// Feeds every line to two digests: one over the whole run, and one that restarts at each chunk and
// so narrows a difference to 1000 calls.
int commandCalls(std::uint64_t count, std::uint64_t seed) {
    Digest all;
    Digest chunk;
    std::uint64_t lineCount = 0;
    runCalls(seed, 0, count, [&](std::uint64_t i, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            chunk.add(line);
            all.add(line);
        }
        lineCount += lines.size();
        // The second condition closes a short last chunk: 2500 calls print chunks 0, 1 and 2, the
        // last over 500 calls. A count of zero prints only the total.
        if ((i + 1) % kChunk == 0 || i + 1 == count) {
            std::printf("chunk %" PRIu64 " %016" PRIx64 "\n", i / kChunk, chunk.value());
            chunk = Digest();
        }
    });
    std::printf("calls %" PRIu64 " lines %" PRIu64 " digest %016" PRIx64 "\n", count, lineCount,
                all.value());
    return 0;
}

// Needs the same seed as the calls run it explains. It prints the full 1000 calls even where that
// run stopped inside the chunk, and the call number before each line is not part of what was
// digested.
int commandDump(std::uint64_t chunkIndex, std::uint64_t seed) {
    runCalls(seed, chunkIndex * kChunk, kChunk,
             [](std::uint64_t i, const std::vector<std::string>& lines) {
                 for (const std::string& line : lines)
                     std::printf("%" PRIu64 " %s\n", i, line.c_str());
             });
    return 0;
}

// Works in whole rectangles, so the count is rounded up to a multiple of four: 10 gives three
// rectangles and reports 12 patterns.
int commandTexts(std::uint64_t count) {
    Digest all;
    Digest chunk;
    std::uint64_t rects = 0;
    for (std::uint64_t i = 0; i < count; i += 4, ++rects) {
        float fields[4];
        for (int k = 0; k < 4; ++k) {
            // i moves by 4 and k covers 0 to 3, so the mixer's inputs are consecutive and none is
            // used twice. The seed argument plays no part here.
            const auto b = static_cast<std::uint32_t>(
                    splitMix64(0x7e57 + i + static_cast<std::uint64_t>(k)));
            std::memcpy(&fields[k], &b, sizeof b);
        }
        const MRectF r{fields[0], fields[1], fields[2], fields[3]};
        const std::int32_t precision = static_cast<std::int32_t>(rects % 15);
        const std::string line =
                CropUtils::toString(r) + " " + CropUtils::toStringWPrecision(r, precision);
        chunk.add(line);
        all.add(line);
        // A chunk is 250000 rectangles, or a million patterns. A shorter remainder gets no line of
        // its own and shows only in the total digest.
        if ((rects + 1) % 250000 == 0) {
            std::printf("texts chunk %" PRIu64 " %016" PRIx64 "\n", rects / 250000, chunk.value());
            chunk = Digest();
        }
    }
    std::printf("patterns %" PRIu64 " digest %016" PRIx64 "\n", rects * 4, all.value());
    return 0;
}

// The construction of TextFormsAgainstPrintfTest.TiesAndTheirNeighboursRoundAsPrintfDoes, draw
// for draw: precision, then the value's bits, one pair a line.
int commandWriteTies(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    std::mt19937 generator(15u);
    // The largest numerator gives 2 * (2^23 - 1) + 1 = 2^24 - 1, which a float still holds
    // exactly, so no tie is lost to rounding.
    std::uniform_int_distribution<std::uint32_t> numerators(0, (1u << 23) - 1);
    std::uniform_int_distribution<int> magnitudes(-30, 40);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int precision = 0; precision <= 14; ++precision) {
        for (int i = 0; i < 3000; ++i) {
            // An odd number over 2^(precision + 1) has exactly precision + 1 decimals, the last a
            // 5, so it lies halfway between two printable values. With precision 1 and a draw of
            // 2, it is 5 / 4 = 1.25, between 1.2 and 1.3.
            const float tie =
                    std::ldexp(static_cast<float>(2 * numerators(generator) + 1), -(precision + 1));
            std::uint32_t b;
            std::memcpy(&b, &tie, sizeof b);
            // The tie is positive, so its sign bit is clear and one drawn bit can set it.
            b |= (generator() & 1u) << 31;
            // Adding or subtracting one from the bits gives the adjacent floats, which must round
            // away from the tie on either side. The tie is never zero, so b - 1 can't wrap or
            // change the sign.
            for (const std::uint32_t neighbour : {b - 1, b, b + 1}) {
                std::fprintf(file, "%d %08" PRIx32 "\n", precision, neighbour);
            }
            const float other = std::ldexp(unit(generator), magnitudes(generator));
            std::memcpy(&b, &other, sizeof b);
            std::fprintf(file, "%d %08" PRIx32 "\n", precision, b);
        }
    }
    // Buffered output may fail only when it is flushed, as on a full disk, so the result of
    // closing decides the exit code.
    return std::fclose(file) == 0 ? 0 : 2;
}

int commandTies(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    std::vector<std::pair<int, float>> values;
    int precision;
    std::uint32_t b;
    // Stops at the end of the file or at the first pair that doesn't parse; what was read before
    // that is still used.
    while (std::fscanf(file, "%d %" SCNx32, &precision, &b) == 2) {
        float value;
        std::memcpy(&value, &b, sizeof value);
        values.emplace_back(precision, value);
    }
    std::fclose(file);
    Digest all;
    // Each value in every field position, as the test's rectangles take them.
    for (std::size_t i = 0; i + 3 < values.size(); ++i) {
        // A window of four that moves by one value, so n values give n - 3 rectangles and fewer
        // than four give none.
        const MRectF r{values[i].second, values[i + 1].second, values[i + 2].second,
                       values[i + 3].second};
        // The precision is that of the first value and applies to all four fields, so where the
        // file passes to the next precision, up to three fields are written at their
        // predecessor's.
        all.add(CropUtils::toStringWPrecision(r, values[i].first));
    }
    std::printf("ties %zu digest %016" PRIx64 "\n", values.size(), all.value());
    // A file that gave no values fails, so that two empty runs don't count as a match.
    return values.empty() ? 2 : 0;
}

// Base 0 takes decimal, 0x for hex and a leading 0 for octal, so "010" is 8. Text without a number
// gives 0.
std::uint64_t number(const char* text) { return std::strtoull(text, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const std::uint64_t seed = argc > 3 ? number(argv[3]) : 20240611u;
    // A command without its argument fails this test and those below, and ends at the usage text
    // with exit code 2.
    if (command == "calls" && argc > 2) return commandCalls(number(argv[2]), seed);
    if (command == "dump" && argc > 2) return commandDump(number(argv[2]), seed);
    if (command == "texts" && argc > 2) return commandTexts(number(argv[2]));
    if (command == "write-ties" && argc > 2) return commandWriteTies(argv[2]);
    if (command == "ties" && argc > 2) return commandTies(argv[2]);
    std::fprintf(stderr,
                 "usage: croputils_differential calls N [SEED] | dump K [SEED] | texts N | "
                 "write-ties FILE | ties FILE\n");
    return 2;
}
