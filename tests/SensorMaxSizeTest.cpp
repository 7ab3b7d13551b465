// refineCropFromSensorMaxSize: scale-down with the crop's own ratio, centring in the maxSize frame,
// its two messages and its gates, for MRect and MRectF.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "CorrectionChecks.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineCropFromSensorMaxSize;
using NSCam::Feature::CropUtils::toString;
using zyrcam::test::asFloatRect;
using zyrcam::test::expectSameCropWithWarningsGated;
using zyrcam::test::kDebugBits;
using zyrcam::test::LogRecorder;

constexpr std::int32_t kSensorId = 3;
constexpr std::int32_t kSensorMode = -1;  // printed with its sign
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
struct MaxSizeCase {
    const char* name;
    MSize maxSize;
    T crop;
    T expected;
    bool changed;  // whether the two messages are due
};

std::string warningText(const std::string& crop, const MSize& maxSize) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "[refineCropFromSensorMaxSize] sensorId:%d sensorMode:%d  crop > maxSize crop: "
                  "%s maxSize:%dx%d",
                  kSensorId, kSensorMode, crop.c_str(), maxSize.w, maxSize.h);
    return text;
}

std::string debugText(const std::string& crop) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "[refineCropFromSensorMaxSize] sensorId:%d sensorMode:%d max size "
                  "correctedTgCrop:%s ",
                  kSensorId, kSensorMode, crop.c_str());
    return text;
}

// Runs one case with every message enabled (Android log and plain logger), then with the warning
// gate closed: the crop must come out the same both times.
template <typename T>
void checkMaxSizeCase(const MaxSizeCase<T>& c) {
    SCOPED_TRACE(c.name);
    const auto correct = [&c](T& crop) {
        refineCropFromSensorMaxSize(kSensorId, kSensorMode, c.maxSize, crop);
    };
    {
        LogRecorder log(0x3, 5, kDebugBits);
        T crop = c.crop;
        correct(crop);
        EXPECT_RECT_EQ(crop, c.expected);
        if (c.changed) {
            const std::vector<std::string> expected = {warningText(toString(c.crop), c.maxSize),
                                                       debugText(toString(c.expected))};
            EXPECT_EQ(log.texts(), expected);
            EXPECT_EQ(log.levels(), (std::vector<std::int32_t>{2, 5}));
            EXPECT_EQ(log.androidMessages(), expected);
            EXPECT_EQ(log.androidPriorities(), (std::vector<int>{5, 3}));
        } else {
            EXPECT_TRUE(log.silent());
        }
    }
    expectSameCropWithWarningsGated(c.crop, c.expected, correct);
}

// Whole-number cases: the MRectF instantiation must give the same numbers as the MRect one.
// clang-format off
const MaxSizeCase<MRect> kWholeCases[] = {
        // Width step gives 1920x1440, still too tall, so the height step gives 1440x1080.
        {"both steps", {1920, 1080}, {0, 0, 4000, 3000}, {240, 0, 1440, 1080}, true},
        {"equal size does not exceed", {1920, 1080}, {10, 20, 1920, 1080}, {10, 20, 1920, 1080}, false},
        {"smaller crop keeps its place", {1920, 1080}, {-50, 900, 100, 100}, {-50, 900, 100, 100}, false},
        // 1920 / (1921 / 1080) = 1079.44 rounds down; only the width step runs.
        {"width step only", {1920, 1080}, {0, 0, 1921, 1080}, {0, 0, 1920, 1079}, true},
        // The odd margin 481 truncates to 240: the odd pixel goes right.
        {"odd margin", {1921, 1080}, {0, 0, 4000, 3000}, {240, 0, 1440, 1080}, true},
        // 2000 / 3 = 666.67 rounds up; 833 / 2 truncates; the incoming position is dropped.
        {"rounded height, position dropped", {2000, 1500}, {100, 50, 3000, 1000}, {0, 416, 2000, 667}, true},
        {"height step only", {1000, 1000}, {5, 5, 999, 1001}, {1, 0, 998, 1000}, true},
        // 5 / 2 = 2.5 rounds away from zero to 3 (not to even, not truncated).
        {"half rounds away from zero", {5, 100}, {0, 0, 8, 4}, {0, 48, 5, 3}, true},
        // Zero height: the ratio is infinite and the width step's height is 0.
        {"zero height", {1000, 1000}, {0, 0, 1500, 0}, {0, 500, 1000, 0}, true},
        {"zero width", {1000, 1000}, {0, 0, 0, 1500}, {500, 0, 0, 1000}, true},
        // 0 / 0 is NaN; the NaN products convert to 0 and the margins are halved from there.
        {"empty crop, negative maxSize", {-10, -10}, {0, 0, 0, 0}, {-5, 0, 0, -10}, true},
        // A width of 2^31 - 1 gives a ratio of 2^31 as a float: no overflow on the way.
        {"int32 maximum width", {1920, 1080}, {0, 0, 2147483647, 1}, {0, 540, 1920, 0}, true},
};
// clang-format on

TEST(SensorMaxSizeTest, WholeNumberCasesForBothTypes) {
    for (const MaxSizeCase<MRect>& c : kWholeCases) {
        checkMaxSizeCase(c);
        checkMaxSizeCase(MaxSizeCase<MRectF>{c.name, c.maxSize, asFloatRect(c.crop),
                                             asFloatRect(c.expected), c.changed});
    }
}

TEST(SensorMaxSizeTest, FloatCases) {
    // clang-format off
    const MaxSizeCase<MRectF> cases[] = {
            // 1920 / ratio = 1079.97 rounds to 1080, which does not exceed 1080.
            {"width step rounds onto the limit", {1920, 1080}, {0, 0, 1920.5f, 1080.25f}, {0, 0, 1920, 1080}, true},
            // Only the height exceeds; the new width keeps no fraction.
            {"height step drops the fraction", {1920, 1080}, {0, 0, 1919.5f, 1080.25f}, {0, 0, 1919, 1080}, true},
            {"fractions dropped everywhere", {1920, 1080}, {3.5f, 2.5f, 2000.7f, 1000.2f}, {0, 60, 1920, 960}, true},
            {"a fraction over does exceed", {1920, 1080}, {0.5f, 0.5f, 1920.0f, 1080.001f}, {0, 0, 1920, 1080}, true},
            {"fractional crop that fits is bit-identical", {1920, 1080}, {-0.0f, 0.1f, 1919.9f, 1080.0f}, {-0.0f, 0.1f, 1919.9f, 1080.0f}, false},
            // NaN compares false, so a NaN size alone never triggers the scaling.
            {"NaN size", {1920, 1080}, {0, 0, kNaN, kNaN}, {0, 0, kNaN, kNaN}, false},
            // The NaN ratio gives a width of 0 once the height step runs.
            {"NaN width, height too big", {1920, 1080}, {0, 0, kNaN, 2000}, {960, 0, 0, 1080}, true},
            {"infinite width", {1920, 1080}, {0, 0, kInf, 100}, {0, 540, 1920, 0}, true},
            {"infinite height", {1920, 1080}, {0, 0, 100, kInf}, {960, 0, 0, 1080}, true},
            // inf / inf is NaN: the width step's height converts to 0 and fits.
            {"infinite both", {1920, 1080}, {0, 0, kInf, kInf}, {0, 540, 1920, 0}, true},
    };
    // clang-format on
    for (const MaxSizeCase<MRectF>& c : cases) checkMaxSizeCase(c);
}

TEST(SensorMaxSizeTest, MessagesSpelledOut) {
    {
        LogRecorder log(0x2, 5, kDebugBits);
        MRect crop{0, 0, 4000, 3000};
        refineCropFromSensorMaxSize(7, 2, MSize{1920, 1080}, crop);
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{
                          "[refineCropFromSensorMaxSize] sensorId:7 sensorMode:2  crop > maxSize "
                          "crop: {0,0-4000x3000} maxSize:1920x1080",
                          "[refineCropFromSensorMaxSize] sensorId:7 sensorMode:2 max size "
                          "correctedTgCrop:{240,0-1440x1080} "}));
    }
    {
        LogRecorder log(0x2, 5, kDebugBits);
        MRectF crop{3.5f, 2.5f, 2000.75f, 1000.25f};
        refineCropFromSensorMaxSize(7, 2, MSize{1920, 1080}, crop);
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{
                          "[refineCropFromSensorMaxSize] sensorId:7 sensorMode:2  crop > maxSize "
                          "crop: {3.500000,2.500000-2000.750000x1000.250000} maxSize:1920x1080",
                          "[refineCropFromSensorMaxSize] sensorId:7 sensorMode:2 max size "
                          "correctedTgCrop:{0.000000,60.000000-1920.000000x960.000000} "}));
    }
}

// The warning needs level 2; the debug line needs level 5 and both module bits.
TEST(SensorMaxSizeTest, DebugLineHasItsOwnGate) {
    struct Gate {
        const char* name;
        std::uint32_t level;
        std::uint32_t mask;
        std::vector<std::int32_t> levels;
    };
    const Gate gates[] = {
            {"level 4, full mask", 4, 0xFFFFFFFF, {2}},
            {"level 5, one module bit", 5, 0x01000000, {2}},
            {"level 5, other module bit", 5, 0x00001000, {2}},
            {"level 5, both bits", 5, kDebugBits, {2, 5}},
            {"level taken unsigned", 0xFFFFFFFF, 0xFFFFFFFF, {2, 5}},
            {"level 1", 1, 0xFFFFFFFF, {}},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.name);
        LogRecorder log(0x2, gate.level, gate.mask);
        MRect crop{0, 0, 4000, 3000};
        refineCropFromSensorMaxSize(kSensorId, kSensorMode, MSize{1920, 1080}, crop);
        EXPECT_EQ(log.levels(), gate.levels);
        EXPECT_RECT_EQ(crop, (MRect{240, 0, 1440, 1080}));
    }
}

}  // namespace
