// Cost of the common case: a crop that needs no change costs only comparisons, even with every log
// output open, and a closed warning gate keeps a real correction free of heap allocations.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

#include "AllocationCounter.h"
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
using zyrcam::test::AllocationScope;
using zyrcam::test::asFloatRect;
using zyrcam::test::LogRecorder;

constexpr const char* kCaller = "CostCaller";
const MSize kMaxSize{1920, 1080};
const MSize kMinSize{640, 480};

// 4:3 like kMinSize, inside kMaxSize and exactly the scaled minimum at bin 2.
constexpr MRect kSettledCrop{320, 60, 1280, 960};

// Every correction and both pipeline forms; returns the allocations they made.
template <typename T>
std::size_t allocationsForSettledCrop(T& crop) {
    const AllocationScope scope;
    refineCropFromAspectRatio(0, kMinSize, crop, 0.1f);
    refineCropFromSensorMaxSize(0, 0, kMaxSize, crop);
    refineOutOfBound(0, 0, kMaxSize, crop);
    refineCropFromP1MinSize(0, 0, kMaxSize, 2, kMinSize, crop, kCaller);
    refineTgCrop(0, 0, kMaxSize, 2, kMinSize, crop, kCaller);
    refineTgCrop(0, 0, kMaxSize, crop, kCaller);
    return scope.count();
}

TEST(CommonCaseCostTest, SettledCropCostsNothingWithEveryOutputOpen) {
    LogRecorder log(0x4B, 0xFFFFFFFF, 0xFFFFFFFF);
    MRect rect = kSettledCrop;
    MRectF rectF = asFloatRect(kSettledCrop);
    EXPECT_EQ(allocationsForSettledCrop(rect), 0u);
    EXPECT_EQ(allocationsForSettledCrop(rectF), 0u);
    EXPECT_RECT_EQ(rect, kSettledCrop);
    EXPECT_RECT_EQ(rectF, asFloatRect(kSettledCrop));
    EXPECT_TRUE(log.silent());
}

// Each correction changes its crop here; with sDetailsLevel 1 the warnings (and the debug line of
// the maximum-size fit) are closed, so no text form is built and no log buffer is taken.
template <typename T>
void expectCorrectionsAllocateNothing(const char* type) {
    SCOPED_TRACE(type);
    struct Correction {
        const char* name;
        MRect crop;
        void (*run)(T&);
    };
    // clang-format off
    const Correction corrections[] = {
            {"aspect ratio", {0, 0, 1920, 1080}, [](T& c) {refineCropFromAspectRatio(0, kMinSize, c, 0.1f);}},
            {"aspect ratio, zero reference", {0, 0, 1920, 1080}, [](T& c) {refineCropFromAspectRatio(0, MSize{0, 480}, c, 0.1f);}},
            {"sensor maximum size", {0, 0, 4000, 3000}, [](T& c) {refineCropFromSensorMaxSize(0, 0, kMaxSize, c);}},
            {"out of bound", {-10, 1050, 100, 50}, [](T& c) {refineOutOfBound(0, 0, kMaxSize, c);}},
            {"P1 minimum size", {5, 5, 100, 100}, [](T& c) {refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, c, kCaller);}},
            {"full pipeline", {-100, -100, 4000, 2000}, [](T& c) {refineTgCrop(0, 0, kMaxSize, 1, kMinSize, c, kCaller);}},
            {"short pipeline", {-100, -100, 4000, 2000}, [](T& c) {refineTgCrop(0, 0, kMaxSize, c, kCaller);}},
    };
    // clang-format on
    LogRecorder log(0x4B, 1, 0xFFFFFFFF);
    for (const Correction& correction : corrections) {
        SCOPED_TRACE(correction.name);
        T crop{};
        if constexpr (std::is_same_v<T, MRectF>) {
            crop = asFloatRect(correction.crop);
        } else {
            crop = correction.crop;
        }
        const T before = crop;
        std::size_t allocations = 0;
        {
            const AllocationScope scope;
            correction.run(crop);
            allocations = scope.count();
        }
        EXPECT_EQ(allocations, 0u);
        // The zero reference changes nothing by design; every other row must have done work.
        if (correction.name != std::string("aspect ratio, zero reference")) {
            EXPECT_FALSE(zyrcam::test::sameRect(crop, before)) << "the correction did nothing";
        }
    }
    EXPECT_TRUE(log.silent());
}

TEST(CommonCaseCostTest, ClosedWarningGateKeepsCorrectionsFreeOfAllocations) {
    expectCorrectionsAllocateNothing<MRect>("MRect");
    expectCorrectionsAllocateNothing<MRectF>("MRectF");
}

// The same corrections with the gate open do build messages: the counter sees them.
TEST(CommonCaseCostTest, OpenGateIsSeenByTheCounter) {
    LogRecorder log(0x2, 2);
    MRect crop{0, 0, 4000, 3000};
    const AllocationScope scope;
    refineCropFromSensorMaxSize(0, 0, kMaxSize, crop);
    const std::size_t allocations = scope.count();
    EXPECT_GT(allocations, 0u);
}

}  // namespace
