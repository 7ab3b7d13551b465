// refineCropFromAspectRatio: trimming the too-long side about the crop's centre, the integer centre
// of MRect, the tolerance bounds, degenerate ratios, its two warnings and their gate.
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
using NSCam::Feature::CropUtils::refineCropFromAspectRatio;
using zyrcam::test::asFloatRect;
using zyrcam::test::expectCorrectionAndWarnings;
using zyrcam::test::LogRecorder;

constexpr std::int32_t kSensorId = 4;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

constexpr const char* kZeroReferText =
        "[refineCropFromAspectRatio] refer img size contains zero, not refine for aspect ratio";

enum class Message { None, Mismatch, ZeroRefer };

template <typename T>
struct AspectCase {
    const char* name;
    MSize referSize;
    float tolerance;
    T crop;
    T expected;
    Message message;
};

// The mismatch warning prints the ratios of the crop as it came in and of the reference.
template <typename T>
std::string mismatchText(const AspectCase<T>& c) {
    const float cropRatio = static_cast<float>(c.crop.w) / static_cast<float>(c.crop.h);
    const float referRatio = static_cast<float>(c.referSize.w) / static_cast<float>(c.referSize.h);
    char text[256];
    std::snprintf(text, sizeof text,
                  "[refineCropFromAspectRatio] sensorId:%d tolerance:%f : aspect ratio "
                  "mismatch-> %f != %f",
                  kSensorId, static_cast<double>(c.tolerance), static_cast<double>(cropRatio),
                  static_cast<double>(referRatio));
    return text;
}

// With the warning open the crop is checked together with its message; with the gate closed the
// crop must come out the same and nothing is written.
template <typename T>
void checkAspectCase(const AspectCase<T>& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    if (c.message == Message::Mismatch) warnings.push_back(mismatchText(c));
    if (c.message == Message::ZeroRefer) warnings.push_back(kZeroReferText);
    expectCorrectionAndWarnings(c.crop, c.expected, warnings, [&c](T& crop) {
        refineCropFromAspectRatio(kSensorId, c.referSize, crop, c.tolerance);
    });
}

// Cases in which both instantiations give the same whole numbers.
// clang-format off
const AspectCase<MRect> kWholeCases[] = {
        {"too wide keeps the height", {4, 3}, 0.1f, {0, 0, 1920, 1080}, {240, 0, 1440, 1080}, Message::Mismatch},
        {"equal ratios", {4, 3}, 0.1f, {10, 20, 1600, 1200}, {10, 20, 1600, 1200}, Message::None},
        // 3/2 - 1 is exactly 0.5: the bound itself is let pass.
        {"deviation on the tolerance", {1, 1}, 0.5f, {0, 0, 3, 2}, {0, 0, 3, 2}, Message::None},
        {"deviation on minus the tolerance", {1, 1}, 0.5f, {0, 0, 2, 4}, {0, 0, 2, 4}, Message::None},
        {"zero reference width", {0, 3}, 0.1f, {0, 0, 1000, 10}, {0, 0, 1000, 10}, Message::ZeroRefer},
        {"zero reference height", {4, 0}, 0.1f, {0, 0, 10, 1000}, {0, 0, 10, 1000}, Message::ZeroRefer},
        // 0 / 0 is NaN: neither comparison holds.
        {"empty crop", {4, 3}, 0.1f, {0, 0, 0, 0}, {0, 0, 0, 0}, Message::None},
        // 1000 / 0 is infinite, wider than any finite tolerance; the kept height 0 gives width 0.
        {"zero crop height", {4, 3}, 0.1f, {0, 0, 1000, 0}, {500, 0, 0, 0}, Message::Mismatch},
        {"NaN tolerance", {16, 9}, kNaN, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, Message::None},
        // The too-tall test comes first: with a negative tolerance even equal ratios take it, and
        // the warning is issued although the numbers come out as they were.
        {"negative tolerance", {4, 3}, -0.1f, {10, 20, 1600, 1200}, {10, 20, 1600, 1200}, Message::Mismatch},
        {"infinite tolerance", {16, 9}, kInf, {0, 0, 1000, 1}, {0, 0, 1000, 1}, Message::None},
};
// clang-format on

TEST(AspectRatioTest, WholeNumberCasesForBothTypes) {
    for (const AspectCase<MRect>& c : kWholeCases) {
        checkAspectCase(c);
        checkAspectCase(AspectCase<MRectF>{c.name, c.referSize, c.tolerance, asFloatRect(c.crop),
                                           asFloatRect(c.expected), c.message});
    }
}

TEST(AspectRatioTest, IntegerCentreAndTruncation) {
    // clang-format off
    const AspectCase<MRect> cases[] = {
            // Too tall: 1000 / 1.777778 = 562.5 and 500 - 281.25 = 218.75, both truncated.
            {"too tall keeps the width", {16, 9}, 0.1f, {0, 0, 1000, 1000}, {0, 218, 1000, 562}, Message::Mismatch},
            // Centre 10 + 101 / 2 = 60; x = 60 - 50.5 = 9.5 truncates to 9: x moves although
            // the width stays.
            {"odd kept width, positive x", {4, 3}, 0.1f, {10, 20, 101, 100}, {9, 32, 101, 75}, Message::Mismatch},
            {"odd kept width, zero x", {4, 3}, 0.1f, {0, 0, 101, 100}, {0, 12, 101, 75}, Message::Mismatch},
            // -10.5 truncates toward zero, back to -10.
            {"odd kept width, negative x", {4, 3}, 0.1f, {-10, 0, 101, 100}, {-10, 12, 101, 75}, Message::Mismatch},
            // Too wide: y = 10 + 50 - 50.5 = 9.5 truncates to 9.
            {"odd kept height, positive y", {1, 1}, 0.1f, {0, 10, 200, 101}, {49, 9, 101, 101}, Message::Mismatch},
            // Integer centre 1, x = 1 - 1 = 0; the float form keeps 0.5.
            {"just past the tolerance", {1, 1}, 0.49f, {0, 0, 3, 2}, {0, 0, 2, 2}, Message::Mismatch},
            // -101 / 2 truncates toward zero to -50 (not -51): centre -40, x = -40 + 50.5.
            {"negative odd width", {4, 3}, 0.1f, {10, 0, -101, 100}, {10, 87, -101, -75}, Message::Mismatch},
            // Not refused: the negative reference ratio gives a negative width.
            {"negative reference", {-4, 3}, 0.1f, {0, 0, 1000, 1000}, {1166, 0, -1333, 1000}, Message::Mismatch},
            // The kept width goes through float: 16777217 comes back as 16777216.
            {"kept width beyond 2^24", {1, 1}, 0.1f, {0, 0, 16777217, 33554434}, {0, 8388608, 16777216, 16777216}, Message::Mismatch},
            // x + w / 2 passes INT32_MAX; it is formed without overflow and the new x, which
            // lies past the int32 range as a float, saturates.
            {"centre past the int32 range", {4, 3}, 0.1f, {kInt32Max - 10, 0, 100, 100}, {kInt32Max, 12, 100, 75}, Message::Mismatch},
    };
    // clang-format on
    for (const AspectCase<MRect>& c : cases) checkAspectCase(c);
}

TEST(AspectRatioTest, FloatCentre) {
    // clang-format off
    const AspectCase<MRectF> cases[] = {
            {"too tall keeps the width", {16, 9}, 0.1f, {0, 0, 1000, 1000}, {0, 218.75f, 1000, 562.5f}, Message::Mismatch},
            {"odd kept width keeps x", {4, 3}, 0.1f, {10, 20, 101, 100}, {10, 32.125f, 101, 75.75f}, Message::Mismatch},
            {"just past the tolerance", {1, 1}, 0.49f, {0, 0, 3, 2}, {0.5f, 0, 2, 2}, Message::Mismatch},
            // 1166.66675 and -1333.33337.
            {"negative reference", {-4, 3}, 0.1f, {0, 0, 1000, 1000}, {0x1.23aaacp+10f, 0, -0x1.4d5556p+10f, 1000}, Message::Mismatch},
            // Centre 0.25 + 50.25; 4/3 * 50.25 rounds to exactly 67 in float.
            {"fractional crop", {4, 3}, 0.1f, {0.25f, 0.75f, 100.5f, 50.25f}, {17, 0.75f, 67, 50.25f}, Message::Mismatch},
            // A NaN x spoils only x: the centre along it is NaN.
            {"NaN x", {16, 9}, 0.1f, {kNaN, 0, 1000, 1000}, {kNaN, 218.75f, 1000, 562.5f}, Message::Mismatch},
            // An infinite width is infinitely too wide; the new width is finite, x is not.
            {"infinite width", {16, 9}, 0.1f, {0, 0, kInf, 1000}, {kInf, 0, 0x1.bc71c8p+10f, 1000}, Message::Mismatch},
            {"zero reference leaves NaNs as they are", {0, 0}, 0.1f, {kNaN, -0.0f, kInf, kNaN}, {kNaN, -0.0f, kInf, kNaN}, Message::ZeroRefer},
    };
    // clang-format on
    for (const AspectCase<MRectF>& c : cases) checkAspectCase(c);
}

TEST(AspectRatioTest, MismatchMessageSpelledOut) {
    {
        LogRecorder log(0x2, 2);
        MRect crop{0, 0, 1000, 1000};
        refineCropFromAspectRatio(-2, MSize{16, 9}, crop, 0.1f);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{
                                       "[refineCropFromAspectRatio] sensorId:-2 tolerance:0.100000 "
                                       ": aspect ratio mismatch-> 1.000000 != 1.777778"}));
    }
    {
        LogRecorder log(0x2, 2);
        MRectF crop{0, 0, 1000, 0};
        refineCropFromAspectRatio(0, MSize{4, 3}, crop, 0.25f);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{
                                       "[refineCropFromAspectRatio] sensorId:0 tolerance:0.250000 "
                                       ": aspect ratio mismatch-> inf != 1.333333"}));
    }
}

}  // namespace
