// refineCropFromP1MinSize, the paths that return: enlargement to minSize * binNum in single
// precision, centring from the float size, the rounded bound test of MRectF, the warning and its
// gate. The paths that end the process are in CropUtilsDeathTest.cpp.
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
using NSCam::Feature::CropUtils::refineCropFromP1MinSize;
using NSCam::Feature::CropUtils::toString;
using zyrcam::test::asFloatRect;
using zyrcam::test::expectCorrectionAndWarnings;
using zyrcam::test::LogRecorder;

constexpr std::int32_t kSensorId = 1;
constexpr std::int32_t kSensorMode = 5;
constexpr const char* kCaller = "P1MinSizeCaller";
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
struct MinSizeCase {
    const char* name;
    MSize minSize;
    std::int32_t binNum;
    MSize refSize;
    T crop;
    T expected;
    bool enlarged;  // whether the warning is due
};

std::string warningText(const std::string& crop, std::int32_t minW, std::int32_t minH) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "[refineCropFromP1MinSize] sensorId:%d sensorMode:%d, crop %s < minSize:%dx%d",
                  kSensorId, kSensorMode, crop.c_str(), minW, minH);
    return text;
}

template <typename T>
void checkMinSizeCase(const MinSizeCase<T>& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    if (c.enlarged) {
        // The warning prints the scaled minimum, which wraps like the operation's product.
        const auto scaled = [&c](std::int32_t v) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) *
                                             static_cast<std::uint32_t>(c.binNum));
        };
        warnings.push_back(warningText(toString(c.crop), scaled(c.minSize.w), scaled(c.minSize.h)));
    }
    expectCorrectionAndWarnings(c.crop, c.expected, warnings, [&c](T& crop) {
        refineCropFromP1MinSize(kSensorId, kSensorMode, c.refSize, c.binNum, c.minSize, crop,
                                kCaller);
    });
}

// Both instantiations give these whole numbers.
// clang-format off
const MinSizeCase<MRect> kWholeCases[] = {
        {"enlarged and centred", {640, 480}, 2, {4000, 3000}, {5, 5, 100, 100}, {1360, 1020, 1280, 960}, true},
        {"equal size is not smaller", {640, 480}, 2, {4000, 3000}, {10, 20, 1280, 960}, {10, 20, 1280, 960}, false},
        // Only the height is short: the width drops to the minimum width as well.
        {"height short", {640, 480}, 1, {4000, 3000}, {0, 0, 4000, 100}, {1680, 1260, 640, 480}, true},
        {"width short", {640, 480}, 1, {4000, 3000}, {0, 0, 100, 3000}, {1680, 1260, 640, 480}, true},
        // refSize is not validated: a larger enlarged crop reaches past its right edge.
        {"large enough crop past refSize", {640, 480}, 1, {100, 100}, {50, 50, 700, 500}, {50, 50, 700, 500}, false},
        // Negative dimensions are not refused: only the height is short, and the negative ratio
        // gives width -640, centred at (4000 + 640) / 2.
        {"negative minimum width", {-640, 480}, 1, {4000, 3000}, {0, 0, 10, 10}, {2320, 1260, -640, 480}, true},
        // minH = 2^30 * 4 wraps to 0: the ratio is infinite and the width-short height 0.
        {"scaled height wraps to 0", {640, 0x40000000}, 4, {4000, 3000}, {0, 0, 10, 10}, {720, 1500, 2560, 0}, true},
        // minW = 2^30 * 3 wraps to -2^30: not smaller in width, so the height-short branch runs
        // with a negative width.
        {"scaled width wraps negative", {0x40000000, 480}, 3, {4000, 3000}, {0, 0, 10, 10}, {536872896, 780, -1073741824, 1440}, true},
        // 2^30 * 2 wraps to INT32_MIN: nothing is smaller than that.
        {"scaled width wraps to INT32_MIN", {0x40000000, 1}, 2, {4000, 3000}, {0, 0, 10, 10}, {0, 0, 10, 10}, false},
};
// clang-format on

TEST(P1MinSizeTest, WholeNumberCasesForBothTypes) {
    for (const MinSizeCase<MRect>& c : kWholeCases) {
        checkMinSizeCase(c);
        checkMinSizeCase(MinSizeCase<MRectF>{c.name, c.minSize, c.binNum, c.refSize,
                                             asFloatRect(c.crop), asFloatRect(c.expected),
                                             c.enlarged});
    }
}

// The single-precision steps are what callers compare against, not the exact minW x minH.
TEST(P1MinSizeTest, FloatEffectsOfTheEnlargement) {
    // clang-format off
    const MinSizeCase<MRect> intCases[] = {
            // ratio * 37 is 47.999996, truncated to 47.
            {"48x37 height short", {48, 37}, 1, {100, 100}, {0, 0, 100, 10}, {26, 31, 47, 37}, true},
            {"48x37 width short", {48, 37}, 1, {100, 100}, {0, 0, 10, 100}, {26, 31, 48, 37}, true},
            // The width 47.999996 is stored as 47, but x = (101 - 47.999996) * 0.5 = 26.500002
            // -> 26, where the stored width would give 27.
            {"48x37 float width in the centring", {48, 37}, 1, {101, 100}, {0, 0, 100, 10}, {26, 31, 47, 37}, true},
            // 600 / ratio is 430.99997, truncated to 430 < 431: the width-short branch
            // recomputes from the height.
            {"600x431 recompute", {600, 431}, 1, {1000, 1000}, {0, 0, 10, 10}, {200, 284, 600, 431}, true},
            // newH 23.000002 is stored as 23, but y = (25 - 23.000002) * 0.5 = 0.999999 -> 0.
            {"28x23 float height in the centring", {28, 23}, 1, {50, 25}, {0, 0, 10, 10}, {11, 0, 28, 23}, true},
            // (639 - 640) * 0.5 = -0.5 truncates to 0, and the bound test passes.
            {"half-pixel margin truncates to 0", {640, 480}, 1, {639, 480}, {0, 0, 10, 10}, {0, 0, 640, 480}, true},
    };
    // clang-format on
    for (const MinSizeCase<MRect>& c : intCases) checkMinSizeCase(c);

    // clang-format off
    const MinSizeCase<MRectF> floatCases[] = {
            // 26.000002, 31.5, 47.999996, 37.
            {"48x37 height short", {48, 37}, 1, {100, 100}, {0, 0, 100, 10}, {0x1.a00002p+4f, 31.5f, 0x1.7ffffep+5f, 37}, true},
            {"48x37 width short", {48, 37}, 1, {100, 100}, {0, 0, 10, 100}, {26, 31.5f, 48, 37}, true},
            // 430.99997 < 431 recomputes in float as well.
            {"600x431 recompute", {600, 431}, 1, {1000, 1000}, {0, 0, 10, 10}, {200, 284.5f, 600, 431}, true},
            // 11, 0.99999905, 28, 23.000002.
            {"28x23 float height", {28, 23}, 1, {50, 25}, {0, 0, 10, 10}, {11, 0x1.ffffep-1f, 28, 0x1.700002p+4f}, true},
            // -0.4 rounds to -0, which is not negative.
            {"corner -0.4 passes", {640, 480}, 1, {4000, 3000}, {-0.4f, 0, 700, 500}, {-0.4f, 0, 700, 500}, false},
            {"corner -0.49999997 passes", {640, 480}, 1, {4000, 3000}, {0, -0.49999997f, 700, 500}, {0, -0.49999997f, 700, 500}, false},
            // A NaN size is not smaller, and a NaN corner passes the bound test.
            {"NaN fields", {640, 480}, 1, {4000, 3000}, {kNaN, kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN, kNaN}, false},
            {"NaN width, short height", {640, 480}, 1, {4000, 3000}, {0, 0, kNaN, 10}, {1680, 1260, 640, 480}, true},
            {"infinite crop", {640, 480}, 1, {4000, 3000}, {kInf, kInf, kInf, kInf}, {kInf, kInf, kInf, kInf}, false},
            // 65536 * 65536 wraps to 0 in both: 0 / 0 gives a NaN ratio, so the height and y are
            // NaN, and a NaN y passes the bound test.
            {"scaled minimum wraps to 0x0", {65536, 65536}, 65536, {4000, 3000}, {0, 0, -5, -5}, {2000, kNaN, 0, kNaN}, true},
            // Only the height wraps to 0: the ratio is infinite, and the height-short width
            // inf * 0 is a NaN, made 0x7fc00000 (kNaN) on every target, as x does.
            {"scaled height wraps to 0", {640, 65536}, 65536, {4000, 3000}, {0, 0, 5e7f, -5}, {kNaN, 1500, kNaN, 0}, true},
    };
    // clang-format on
    for (const MinSizeCase<MRectF>& c : floatCases) checkMinSizeCase(c);
}

// The same NaN height lands in an MRect through the truncation helper, as 0.
TEST(P1MinSizeTest, NaNHeightTruncatesToZeroInMRect) {
    checkMinSizeCase(MinSizeCase<MRect>{"scaled minimum wraps to 0x0",
                                        {65536, 65536},
                                        65536,
                                        {4000, 3000},
                                        {0, 0, -5, -5},
                                        {2000, 0, 0, 0},
                                        true});
}

// Common P1 minimum sizes come out exactly minSize * binNum in both branches, as long as the
// scaled width stays within 2^24.
TEST(P1MinSizeTest, CommonSizesComeOutExact) {
    LogRecorder log(0x3, 1);
    const MSize sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}, {4000, 3000}};
    for (const MSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        for (std::int32_t binNum = 1; size.w * binNum <= (1 << 24); ++binNum) {
            const std::int32_t minW = size.w * binNum;
            const std::int32_t minH = size.h * binNum;
            const MSize refSize{minW + 2, minH + 4};
            MRect widthShort{0, 0, minW - 1, minH + 7};
            MRect heightShort{0, 0, minW + 7, minH - 1};
            MRectF widthShortF = asFloatRect(widthShort);
            MRectF heightShortF = asFloatRect(heightShort);
            refineCropFromP1MinSize(0, 0, refSize, binNum, size, widthShort, kCaller);
            refineCropFromP1MinSize(0, 0, refSize, binNum, size, heightShort, kCaller);
            refineCropFromP1MinSize(0, 0, refSize, binNum, size, widthShortF, kCaller);
            refineCropFromP1MinSize(0, 0, refSize, binNum, size, heightShortF, kCaller);
            const MRect expected{1, 2, minW, minH};
            const bool exact = zyrcam::test::sameRect(widthShort, expected) &&
                               zyrcam::test::sameRect(heightShort, expected) &&
                               zyrcam::test::sameRect(widthShortF, asFloatRect(expected)) &&
                               zyrcam::test::sameRect(heightShortF, asFloatRect(expected));
            if (!exact) {
                ADD_FAILURE() << "binNum " << binNum;
                EXPECT_RECT_EQ(widthShort, expected);
                EXPECT_RECT_EQ(heightShort, expected);
                EXPECT_RECT_EQ(widthShortF, asFloatRect(expected));
                EXPECT_RECT_EQ(heightShortF, asFloatRect(expected));
                return;
            }
        }
    }
    EXPECT_TRUE(log.silent());
}

TEST(P1MinSizeTest, WarningSpelledOut) {
    LogRecorder log(0x3, 2);
    MRectF crop{5.5f, -5, 100, 100};
    refineCropFromP1MinSize(9, -1, MSize{4000, 3000}, 2, MSize{640, 480}, crop, kCaller);
    const std::vector<std::string> expected = {
            "[refineCropFromP1MinSize] sensorId:9 sensorMode:-1, crop "
            "{5.500000,-5.000000-100.000000x100.000000} < minSize:1280x960"};
    EXPECT_EQ(log.texts(), expected);
    EXPECT_EQ(log.androidMessages(), expected);
    EXPECT_RECT_EQ(crop, (MRectF{1360, 1020, 1280, 960}));
}

}  // namespace
