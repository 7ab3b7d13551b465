// refineOutOfBound for MRect and MRectF: the moves, the two warnings and the silent cases.
#include <android/log.h>
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AndroidLogCapture.h"
#include "RecordingLogger.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineOutOfBound;
using NSCam::Feature::CropUtils::toString;
using zyrcam::test::AndroidLogCapture;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::LoggerCall;
using zyrcam::test::RecordingLogger;
using zyrcam::test::ScopedLoggerState;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr std::uint32_t kModeAndroid = 0x1;
constexpr std::uint32_t kModePlain = 0x2;
constexpr MSize kFullHd{1920, 1080};

const char kBeforePrefix[] = "[refineOutOfBound] out of Bound, please check crop region ";
const char kAfterPrefix[] = "[refineOutOfBound] out of Bound, after refine crop region ";

template <typename T>
struct OutOfBoundCase {
    const char* name;
    MSize maxSize;
    T crop;
    T expected;
    bool moved;  // the two warnings are issued
    // Crop texts of the two warnings where the row pins them; otherwise toString of crop and
    // expected.
    const char* beforeText = nullptr;
    const char* afterText = nullptr;
};

template <typename T>
std::vector<std::string> expectedMessages(const OutOfBoundCase<T>& row) {
    if (!row.moved) return {};
    const std::string before = row.beforeText != nullptr ? row.beforeText : toString(row.crop);
    const std::string after = row.afterText != nullptr ? row.afterText : toString(row.expected);
    return {kBeforePrefix + before, kAfterPrefix + after};
}

// One checker for both instantiations: the result, then the warnings on each output, then the
// same correction with the warnings gated off.
template <typename T>
void checkCorrection(const OutOfBoundCase<T>& row) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> messages = expectedMessages(row);
    const auto expectCorrected = [&row] {
        T crop = row.crop;
        refineOutOfBound(3, 1, row.maxSize, crop);
        EXPECT_RECT_EQ(crop, row.expected);
    };
    {
        SCOPED_TRACE("framework logger, plain form");
        RecordingLogger logger;
        ScopedLoggerState instance(logger);
        ScopedLoggerState settings(kModePlain, 2);
        expectCorrected();
        EXPECT_EQ(logger.texts(), messages);
        for (const LoggerCall& call : logger.calls()) {
            EXPECT_TRUE(call.isWrite());
            EXPECT_EQ(call.level, 2);
            EXPECT_EQ(call.moduleId, 0x0100100Du);
            EXPECT_EQ(call.tag, "zyrcam-croputils");
            EXPECT_EQ(call.length, static_cast<std::int32_t>(call.text.size()));
        }
    }
    {
        SCOPED_TRACE("Android log");
        AndroidLogCapture capture;
        ScopedLoggerState settings(kModeAndroid, 2);
        expectCorrected();
        EXPECT_EQ(capture.messages(), messages);
        for (const AndroidLogLine& line : capture.lines()) {
            EXPECT_EQ(line.priority, ANDROID_LOG_WARN);
            EXPECT_EQ(line.tag, "zyrcam-croputils");
        }
    }
    {
        SCOPED_TRACE("details level 1");
        RecordingLogger logger;
        ScopedLoggerState instance(logger);
        AndroidLogCapture capture;
        ScopedLoggerState settings(kModeAndroid | kModePlain, 1);
        expectCorrected();
        EXPECT_TRUE(logger.calls().empty());
        EXPECT_TRUE(capture.lines().empty());
    }
}

// clang-format off
const OutOfBoundCase<MRect> kIntCases[] = {
        {"left of the origin", kFullHd, {-10, 20, 100, 50}, {0, 20, 100, 50}, true, "{-10,20-100x50}", "{0,20-100x50}"},
        {"above the origin", kFullHd, {0, -1, 100, 50}, {0, 0, 100, 50}, true},
        {"past the right and bottom edges", kFullHd, {1900, 1050, 100, 50}, {1820, 1030, 100, 50}, true, "{1900,1050-100x50}", "{1820,1030-100x50}"},
        {"one past the right edge", kFullHd, {1821, 0, 100, 50}, {1820, 0, 100, 50}, true},
        {"one past the bottom edge", kFullHd, {0, 1031, 100, 50}, {0, 1030, 100, 50}, true},
        // The comparisons are strict: an edge on the frame's edge is inside.
        {"edges on the frame's edges", kFullHd, {1820, 1030, 100, 50}, {1820, 1030, 100, 50}, false},
        {"the whole frame", kFullHd, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, false},
        {"empty crop in the far corner", kFullHd, {1920, 1080, 0, 0}, {1920, 1080, 0, 0}, false},
        {"empty frame, empty crop", {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"empty frame, crop off the origin", {0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, true},
        // A negative width puts the right edge left of x: nothing passes the frame.
        {"negative width inside", kFullHd, {10, 0, -20, 50}, {10, 0, -20, 50}, false},
        {"negative width left of the origin", kFullHd, {-1, 0, -20, 50}, {0, 0, -20, 50}, true},
        // The clamp to 0 comes first, the shift then makes x negative again; w is never changed.
        {"wider than the frame", kFullHd, {-5, -5, 2000, 50}, {-80, 0, 2000, 50}, true, "{-5,-5-2000x50}", "{-80,0-2000x50}"},
        {"larger than the frame", kFullHd, {500, 300, 2000, 1200}, {-80, -120, 2000, 1200}, true},
        // Near the int32 limits. Edges are compared in 64 bits, so x + w past INT32_MAX is a
        // right edge past the frame, not a wrapped negative one, and the crop moves to
        // maxSize.w - w. The difference maxSize.w - w fits in int32 whenever the shift is taken,
        // except for a frame with a negative size, where it saturates to INT32_MIN.
        {"x + w past INT32_MAX", kFullHd, {kInt32Max - 10, 0, 100, 50}, {1820, 0, 100, 50}, true, "{2147483637,0-100x50}", "{1820,0-100x50}"},
        {"y + h past INT32_MAX", kFullHd, {0, kInt32Max, 100, 50}, {0, 1030, 100, 50}, true},
        {"INT32_MAX frame, INT32_MAX crop at the origin", {kInt32Max, kInt32Max}, {0, 0, kInt32Max, kInt32Max}, {0, 0, kInt32Max, kInt32Max}, false},
        {"INT32_MAX frame, edges at 2^31", {kInt32Max, kInt32Max}, {1, 1, kInt32Max, kInt32Max}, {0, 0, kInt32Max, kInt32Max}, true},
        {"INT32_MAX frame, edges at 2^32 - 2", {kInt32Max, kInt32Max}, {kInt32Max, kInt32Max, kInt32Max, kInt32Max}, {0, 0, kInt32Max, kInt32Max}, true},
        {"INT32_MIN origin, INT32_MAX size", kFullHd, {kInt32Min, kInt32Min, kInt32Max, kInt32Max}, {1920 - kInt32Max, 1080 - kInt32Max, kInt32Max, kInt32Max}, true, "{-2147483648,-2147483648-2147483647x2147483647}", "{-2147481727,-2147482567-2147483647x2147483647}"},
        {"negative frame saturates the shift", {kInt32Min, kInt32Min}, {0, 0, 1, 1}, {kInt32Min, kInt32Min, 1, 1}, true},
};
// clang-format on

TEST(OutOfBoundTest, IntegerCrops) {
    for (const OutOfBoundCase<MRect>& row : kIntCases) checkCorrection(row);
}

// clang-format off
const OutOfBoundCase<MRectF> kFloatCases[] = {
        // Step 2 stores positive zero.
        {"left of the origin by a fraction", kFullHd, {-0.5f, 10.25f, 100.5f, 20.0f}, {0.0f, 10.25f, 100.5f, 20.0f}, true, "{-0.500000,10.250000-100.500000x20.000000}", "{0.000000,10.250000-100.500000x20.000000}"},
        // The fraction of w carries into the new x.
        {"past the right edge", kFullHd, {1850.25f, 0.0f, 100.5f, 20.0f}, {1819.5f, 0.0f, 100.5f, 20.0f}, true, "{1850.250000,0.000000-100.500000x20.000000}", "{1819.500000,0.000000-100.500000x20.000000}"},
        {"right edge on the frame's edge", kFullHd, {1819.5f, 1060.0f, 100.5f, 20.0f}, {1819.5f, 1060.0f, 100.5f, 20.0f}, false},
        {"past the bottom edge by a fraction", kFullHd, {0.0f, 1060.25f, 10.0f, 20.0f}, {0.0f, 1060.0f, 10.0f, 20.0f}, true},
        // Negative zero is not less than 0: inside, and kept as it is.
        {"negative zero origin", kFullHd, {-0.0f, -0.0f, 100.0f, 20.0f}, {-0.0f, -0.0f, 100.0f, 20.0f}, false},
        {"negative zero y kept while x moves", kFullHd, {1900.0f, -0.0f, 100.0f, 20.0f}, {1820.0f, -0.0f, 100.0f, 20.0f}, true, "{1900.000000,-0.000000-100.000000x20.000000}", "{1820.000000,-0.000000-100.000000x20.000000}"},
        // NaN fails every comparison: it neither makes the crop out of bound nor is it changed.
        {"NaN x", kFullHd, {kNaN, 0.0f, 100.0f, 20.0f}, {kNaN, 0.0f, 100.0f, 20.0f}, false},
        {"NaN x, negative y", kFullHd, {kNaN, -3.0f, 100.0f, 20.0f}, {kNaN, 0.0f, 100.0f, 20.0f}, true},
        {"NaN width, far right", kFullHd, {5000.0f, 0.0f, kNaN, 20.0f}, {5000.0f, 0.0f, kNaN, 20.0f}, false},
        // A NaN width stops the shift on its axis only.
        {"NaN width, negative y", kFullHd, {1900.0f, -3.0f, kNaN, 20.0f}, {1900.0f, 0.0f, kNaN, 20.0f}, true},
        {"NaN height, past the right edge", kFullHd, {1900.0f, 5000.0f, 100.0f, kNaN}, {1820.0f, 5000.0f, 100.0f, kNaN}, true},
        {"wider than the frame", kFullHd, {-5.0f, -5.0f, 2000.0f, 50.0f}, {-80.0f, 0.0f, 2000.0f, 50.0f}, true},
        {"larger than the frame", kFullHd, {500.0f, 300.0f, 2000.0f, 1200.0f}, {-80.0f, -120.0f, 2000.0f, 1200.0f}, true},
        {"infinite width", kFullHd, {0.0f, 0.0f, kInf, 20.0f}, {-kInf, 0.0f, kInf, 20.0f}, true},
        // maxSize.w 16777217 becomes 16777216.0f before it is compared and subtracted; with the
        // exact frame width the new x would be -1.
        {"frame width rounded to float", {16777217, 1080}, {0.0f, 0.0f, 16777218.0f, 20.0f}, {-2.0f, 0.0f, 16777218.0f, 20.0f}, true},
};
// clang-format on

TEST(OutOfBoundTest, FloatCrops) {
    for (const OutOfBoundCase<MRectF>& row : kFloatCases) checkCorrection(row);
}

// A crop no larger than the frame ends inside it with its size unchanged; one that was inside
// stays bit-identical and is not reported.
template <typename T>
void checkInvariants(std::uint32_t seed) {
    using Field = decltype(T::x);
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> frameSide(0, 4000);
    std::uniform_int_distribution<int> quarter(0, 3);
    RecordingLogger logger;
    ScopedLoggerState instance(logger);
    ScopedLoggerState settings(kModePlain, 2);
    for (int i = 0; i < 3000; ++i) {
        const MSize maxSize{frameSide(generator), frameSide(generator)};
        auto size = [&](int side) {
            return std::uniform_int_distribution<int>(0, side)(generator);
        };
        auto origin = [&](int side) {
            return std::uniform_int_distribution<int>(-side - 100, 2 * side + 100)(generator);
        };
        // Integers, plus a quarter on the origin for the float form (exact in float).
        const Field fraction = static_cast<Field>(quarter(generator)) / Field{4};
        const T crop{static_cast<Field>(origin(maxSize.w)) + fraction,
                     static_cast<Field>(origin(maxSize.h)), static_cast<Field>(size(maxSize.w)),
                     static_cast<Field>(size(maxSize.h))};
        const bool inside = crop.x >= 0 && crop.y >= 0 && crop.x + crop.w <= maxSize.w &&
                            crop.y + crop.h <= maxSize.h;
        T result = crop;
        logger.clear();
        refineOutOfBound(0, 0, maxSize, result);
        SCOPED_TRACE(testing::Message() << "iteration " << i << ", frame " << maxSize.w << "x"
                                        << maxSize.h << ", crop " << toString(crop));
        EXPECT_EQ(result.w, crop.w);
        EXPECT_EQ(result.h, crop.h);
        EXPECT_GE(result.x, 0);
        EXPECT_GE(result.y, 0);
        EXPECT_LE(result.x + result.w, maxSize.w);
        EXPECT_LE(result.y + result.h, maxSize.h);
        if (inside) {
            EXPECT_RECT_EQ(result, crop);
            EXPECT_TRUE(logger.calls().empty());
        } else {
            EXPECT_EQ(logger.calls().size(), 2u);
        }
        if (testing::Test::HasFailure()) return;
    }
}

TEST(OutOfBoundTest, CropNoLargerThanTheFrameEndsInside) {
    checkInvariants<MRect>(11);
    checkInvariants<MRectF>(12);
}

}  // namespace
