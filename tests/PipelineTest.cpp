// refineTgCrop: both forms give the same crop, the same logger calls, the same Android lines and
// the same assertion as the corrections called one by one in the pipeline's order.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "FatalCapture.h"
#include "LogRecorder.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineCropFromAspectRatio;
using NSCam::Feature::CropUtils::refineCropFromP1MinSize;
using NSCam::Feature::CropUtils::refineCropFromSensorMaxSize;
using NSCam::Feature::CropUtils::refineOutOfBound;
using NSCam::Feature::CropUtils::refineTgCrop;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::asFloatRect;
using zyrcam::test::captureFatal;
using zyrcam::test::LoggerCall;
using zyrcam::test::LogRecorder;

constexpr std::int32_t kSensorId = 6;
constexpr std::int32_t kSensorMode = 9;
constexpr const char* kCaller = "PipelineCallerName";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
struct Observed {
    T crop;
    std::optional<std::string> assertion;
    std::vector<LoggerCall> calls;
    std::vector<AndroidLogLine> android;
};

// Runs `run` on a copy of `input` with every output and every gate open, so that each message of
// every step is recorded, in the Android log, plain and detailed.
template <typename T>
Observed<T> observe(const T& input, const std::function<void(T&)>& run) {
    LogRecorder log(0x4B, 0xFFFFFFFF, 0xFFFFFFFF);
    Observed<T> observed{input, std::nullopt, {}, {}};
    observed.assertion = captureFatal([&] { run(observed.crop); });
    observed.calls = log.logger.calls();
    observed.android = log.android.lines();
    return observed;
}

template <typename T>
void expectSameObservation(const Observed<T>& pipeline, const Observed<T>& steps) {
    EXPECT_RECT_EQ(pipeline.crop, steps.crop);
    EXPECT_EQ(pipeline.assertion, steps.assertion);
    ASSERT_EQ(pipeline.calls.size(), steps.calls.size());
    for (std::size_t i = 0; i < steps.calls.size(); ++i) {
        SCOPED_TRACE("logger call " + std::to_string(i));
        const LoggerCall& a = pipeline.calls[i];
        const LoggerCall& b = steps.calls[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.moduleId, b.moduleId);
        EXPECT_EQ(a.tag, b.tag);
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.reason, b.reason);
    }
    ASSERT_EQ(pipeline.android.size(), steps.android.size());
    for (std::size_t i = 0; i < steps.android.size(); ++i) {
        SCOPED_TRACE("Android line " + std::to_string(i));
        EXPECT_EQ(pipeline.android[i].priority, steps.android[i].priority);
        EXPECT_EQ(pipeline.android[i].tag, steps.android[i].tag);
        EXPECT_EQ(pipeline.android[i].message, steps.android[i].message);
    }
}

struct PipelineCase {
    const char* name;
    MSize maxSize;
    std::int32_t binNum;
    MSize minSize;
    MRectF crop;     // whole numbers are run as MRect as well
    bool wholeOnly;  // false: the crop has fractions or non-finite fields, MRectF only
};

// clang-format off
const PipelineCase kCases[] = {
        {"no change", {1920, 1080}, 2, {640, 480}, {320, 60, 1280, 960}, true},
        // Every step but the last changes the crop: too wide, then too big, then moved.
        {"too wide and too big", {1920, 1080}, 1, {640, 480}, {0, 0, 4000, 2000}, true},
        {"too tall", {1920, 1080}, 1, {16, 9}, {100, 100, 1000, 2000}, true},
        // Right ratio and size, but past the frame's edges; then too small for the minimum.
        {"out of bound, then enlarged", {1920, 1080}, 1, {640, 480}, {1800, 1000, 400, 300}, true},
        // The enlarged crop is centred in maxSize.
        {"enlarged only", {1920, 1080}, 1, {640, 480}, {100, 100, 200, 150}, true},
        // The tolerance is 0.1: 1.099 and 1.1 apart from 1.0 by less and more than 0.1f.
        {"deviation just under 0.1", {4000, 3000}, 1, {1, 1}, {0, 0, 1099, 1000}, true},
        {"deviation just over 0.1", {4000, 3000}, 1, {1, 1}, {0, 0, 1100, 1000}, true},
        {"zero crop height", {1920, 1080}, 1, {640, 480}, {0, 0, 1000, 0}, true},
        {"negative minimum width", {1920, 1080}, 1, {-640, 480}, {0, 0, 1000, 1000}, true},
        // The scaled minimum is larger than maxSize: centred to a negative x, which ends the
        // process after the earlier steps.
        {"minimum larger than maxSize", {1920, 1080}, 2, {1280, 960}, {0, 0, 4000, 3000}, true},
        {"binNum 0", {1920, 1080}, 0, {640, 480}, {0, 0, 4000, 3000}, true},
        // No other step has work: the pipeline's entry test must still see the bad binNum.
        {"binNum 0 on a crop that fits", {1920, 1080}, 0, {640, 480}, {320, 60, 1280, 960}, true},
        {"binNum -3", {1920, 1080}, -3, {640, 480}, {10, 10, 100, 100}, true},
        // Work that only one axis, or only the aspect of minSize, shows to the entry test.
        {"portrait minimum, one row short", {1920, 1080}, 1, {100, 200}, {0, 0, 100, 199}, true},
        {"square minimum in a wide frame", {1920, 1080}, 1, {640, 640}, {0, 0, 1920, 1080}, true},
        {"zero minimum height", {1920, 1080}, 1, {640, 0}, {-10, 0, 4000, 3000}, true},
        {"fractional crop", {1920, 1080}, 1, {640, 480}, {10.5f, 20.25f, 3000.5f, 2000.75f}, false},
        {"fractional crop inside", {1920, 1080}, 1, {640, 480}, {0.25f, 0.5f, 1280.5f, 960.25f}, false},
        {"negative corner after rounding", {1920, 1080}, 1, {640, 480}, {-0.25f, 3, 700, 520}, false},
        {"NaN x", {1920, 1080}, 1, {640, 480}, {kNaN, 0, 100, 100}, false},
};
// clang-format on

template <typename T>
void checkFullForm(const PipelineCase& c, const T& crop) {
    const Observed<T> pipeline = observe<T>(crop, [&c](T& r) {
        refineTgCrop(kSensorId, kSensorMode, c.maxSize, c.binNum, c.minSize, r, kCaller);
    });
    const Observed<T> steps = observe<T>(crop, [&c](T& r) {
        refineCropFromAspectRatio(kSensorId, c.minSize, r, 0.1f);
        refineCropFromSensorMaxSize(kSensorId, kSensorMode, c.maxSize, r);
        refineOutOfBound(kSensorId, kSensorMode, c.maxSize, r);
        refineCropFromP1MinSize(kSensorId, kSensorMode, c.maxSize, c.binNum, c.minSize, r, kCaller);
    });
    expectSameObservation(pipeline, steps);
}

template <typename T>
void checkShortForm(const PipelineCase& c, const T& crop) {
    const Observed<T> pipeline = observe<T>(
            crop, [&c](T& r) { refineTgCrop(kSensorId, kSensorMode, c.maxSize, r, kCaller); });
    const Observed<T> steps = observe<T>(crop, [&c](T& r) {
        refineCropFromSensorMaxSize(kSensorId, kSensorMode, c.maxSize, r);
        refineOutOfBound(kSensorId, kSensorMode, c.maxSize, r);
    });
    expectSameObservation(pipeline, steps);
    EXPECT_FALSE(pipeline.assertion.has_value()) << *pipeline.assertion;
    for (const LoggerCall& call : pipeline.calls) {
        EXPECT_EQ(call.text.find(kCaller), std::string::npos) << call.text;
    }
    for (const AndroidLogLine& line : pipeline.android) {
        EXPECT_EQ(line.message.find(kCaller), std::string::npos) << line.message;
    }
}

TEST(PipelineTest, FullFormEqualsItsSteps) {
    for (const PipelineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.wholeOnly) {
            SCOPED_TRACE("MRect");
            checkFullForm(c, NSCam::Feature::CropUtils::transferToMRect(c.crop));
        }
        SCOPED_TRACE("MRectF");
        checkFullForm(c, c.crop);
    }
}

TEST(PipelineTest, ShortFormEqualsItsSteps) {
    for (const PipelineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.wholeOnly) {
            SCOPED_TRACE("MRect");
            checkShortForm(c, NSCam::Feature::CropUtils::transferToMRect(c.crop));
        }
        SCOPED_TRACE("MRectF");
        checkShortForm(c, c.crop);
    }
}

// Spot checks that the equivalence is not vacuous: the steps do change the crop, and the table's
// fatal rows do end the full form.
TEST(PipelineTest, FullFormResults) {
    LogRecorder log(0x0, 1);
    MRect tooWide{0, 0, 4000, 2000};
    refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, 1, MSize{640, 480}, tooWide, kCaller);
    // 4000x2000 -> 2666x2000 about the centre -> 1440x1080 centred in the frame.
    EXPECT_RECT_EQ(tooWide, (MRect{240, 0, 1440, 1080}));

    MRectF small{100, 100, 200, 150};
    refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, 1, MSize{640, 480}, small, kCaller);
    EXPECT_RECT_EQ(small, (MRectF{640, 300, 640, 480}));

    // The entry test compares each axis with its own minimum, and the crop's aspect with
    // minSize's: a portrait minimum one row short is enlarged, a wide crop reshaped to a square.
    struct Row {
        MSize minSize;
        MRect crop;
        MRect result;
    };
    const Row rows[] = {
            {{100, 200}, {0, 0, 100, 199}, {910, 440, 100, 200}},
            {{640, 640}, {0, 0, 1920, 1080}, {420, 0, 1080, 1080}},
    };
    for (const Row& row : rows) {
        MRect r = row.crop;
        refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, 1, row.minSize, r, kCaller);
        EXPECT_RECT_EQ(r, row.result);
    }

    MRect crop{0, 0, 4000, 3000};
    const auto assertion = captureFatal([&] {
        refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, 2, MSize{1280, 960}, crop, kCaller);
    });
    ASSERT_TRUE(assertion.has_value());
    EXPECT_EQ(assertion->rfind("[refineCropFromP1MinSize] [PipelineCallerName] out of Bound, "
                               "please check crop region {-320,-420-2560x1920}",
                               0),
              0u)
            << *assertion;
}

// The short form takes no bin number and no minimum: what would end the full form passes.
TEST(PipelineTest, ShortFormNeverEndsTheProcess) {
    LogRecorder log(0x4B, 0xFFFFFFFF, 0xFFFFFFFF);
    MRect rect{-5, -5, 2000, 50};
    MRectF rectF{-0.5f, -3, 100, 20};
    const auto fromRect = captureFatal([&] {
        refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, rect, kCaller);
    });
    const auto fromRectF = captureFatal([&] {
        refineTgCrop(kSensorId, kSensorMode, MSize{1920, 1080}, rectF, nullptr);
    });
    EXPECT_FALSE(fromRect.has_value());
    EXPECT_FALSE(fromRectF.has_value());
    // 2000 wide: scaled to 1920x48 and centred, then inside.
    EXPECT_RECT_EQ(rect, (MRect{0, 516, 1920, 48}));
    EXPECT_RECT_EQ(rectF, (MRectF{0, 0, 100, 20}));
}

}  // namespace
