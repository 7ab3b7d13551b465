// The corrections with every log output open while every heap allocation of the calling thread
// fails: no exception leaves a correction, the crop comes out as it does without the fault, and of
// the lines only the plain logger form, which is the one that takes a heap buffer, is dropped.
// Impossible requests still end through the assertion, with the same message.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "LogRecorder.h"
#include "FatalCapture.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace CropUtils = NSCam::Feature::CropUtils;
using zyrcam::test::AllocationFailureScope;
using zyrcam::test::captureFatal;
using zyrcam::test::kDebugBits;
using zyrcam::test::LogRecorder;

// Android log, plain and detailed logger forms; every gate open.
constexpr std::uint32_t kEveryOutput = 0x43;
constexpr std::uint32_t kDetailedOnly = 0x40;
constexpr std::uint32_t kEveryLevel = 0xFFFFFFFF;

const MSize kMaxSize{1920, 1080};
const MSize kMinSize{640, 480};
constexpr const char* kCaller = "FaultCaller";

// What one call left behind.
template <typename T>
struct Outcome {
    T crop;
    std::vector<std::string> androidLines;
    std::vector<std::string> loggerTexts;
    std::optional<std::string> assertion;
};

template <typename T>
struct Case {
    const char* name;
    T crop;
    std::function<void(T&)> correct;
};

template <typename T>
Outcome<T> run(const Case<T>& c, std::uint32_t mode, bool failAllocations) {
    LogRecorder log(mode, kEveryLevel, kDebugBits);
    Outcome<T> outcome{c.crop, {}, {}, std::nullopt};
    T& crop = outcome.crop;
    const std::function<void()> call = [&] {
        const AllocationFailureScope failing(failAllocations);
        c.correct(crop);
    };
    EXPECT_NO_THROW(outcome.assertion = captureFatal(call)) << c.name;
    outcome.androidLines = log.androidMessages();
    outcome.loggerTexts = log.texts();
    return outcome;
}

template <typename T>
std::vector<Case<T>> casesOf() {
    // Each changes its crop, so every warning and the debug line are issued.
    return {
            {"refineOutOfBound", T{-4, -2, 100, 50},
             [](T& c) { CropUtils::refineOutOfBound(0, 0, kMaxSize, c); }},
            {"refineCropFromSensorMaxSize", T{0, 0, 3840, 2160},
             [](T& c) { CropUtils::refineCropFromSensorMaxSize(0, 0, kMaxSize, c); }},
            {"refineCropFromAspectRatio", T{0, 0, 1920, 1080},
             [](T& c) { CropUtils::refineCropFromAspectRatio(0, kMinSize, c, 0.1f); }},
            {"refineCropFromP1MinSize", T{0, 0, 320, 240},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, c, kCaller);
             }},
            {"refineTgCrop", T{-100, -100, 5000, 3000},
             [](T& c) { CropUtils::refineTgCrop(0, 0, kMaxSize, 1, kMinSize, c, kCaller); }},
            {"refineTgCrop short", T{-100, -100, 5000, 3000},
             [](T& c) { CropUtils::refineTgCrop(0, 0, kMaxSize, c, kCaller); }},
            // Impossible requests: each ends through the assertion.
            {"binNum 0", T{0, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 0, kMinSize, c, kCaller);
             }},
            {"minSize 0", T{0, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, MSize{0, 480}, c, kCaller);
             }},
            {"negative corner", T{-8, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, c, kCaller);
             }},
            {"refineTgCrop into a negative corner", T{0, 0, 100, 100},
             [](T& c) { CropUtils::refineTgCrop(0, 0, MSize{50, 50}, 1, kMinSize, c, kCaller); }},
    };
}

template <typename T>
void expectFaultChangesOnlyThePlainLines() {
    for (const Case<T>& c : casesOf<T>()) {
        SCOPED_TRACE(c.name);
        const Outcome<T> healthy = run(c, kEveryOutput, false);
        const Outcome<T> failing = run(c, kEveryOutput, true);
        // The detailed form alone, without the fault: the logger lines a failing run must keep.
        const Outcome<T> detailed = run(c, kDetailedOnly, false);
        ASSERT_FALSE(healthy.androidLines.empty() && !healthy.assertion.has_value());
        EXPECT_RECT_EQ(failing.crop, healthy.crop);
        EXPECT_EQ(failing.assertion, healthy.assertion);
        EXPECT_EQ(failing.androidLines, healthy.androidLines);
        EXPECT_EQ(failing.loggerTexts, detailed.loggerTexts);
        EXPECT_EQ(healthy.loggerTexts.size(), 2 * detailed.loggerTexts.size());
    }
}

TEST(AllocationFailureTest, IntegerCorrectionsLoseOnlyThePlainLines) {
    expectFaultChangesOnlyThePlainLines<MRect>();
}

TEST(AllocationFailureTest, FloatCorrectionsLoseOnlyThePlainLines) {
    expectFaultChangesOnlyThePlainLines<MRectF>();
}

}  // namespace
