// Cost of the common case: a crop that needs no change costs only comparisons, even with every log
// output open, and a closed warning gate keeps a real correction free of heap allocations. The
// cases are the operation catalogue's corrections.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "AllocationCounter.h"
#include "LogRecorder.h"
#include "OperationCatalogue.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineCropFromSensorMaxSize;
using zyrcam::test::AllocationScope;
using zyrcam::test::CropEffect;
using zyrcam::test::LogRecorder;
using zyrcam::test::OperationCase;
using zyrcam::test::OperationKind;

const MSize kMaxSize{1920, 1080};

template <typename T>
std::size_t allocationsOf(const OperationCase<T>& c, T& crop) {
    const AllocationScope scope;
    c.call(crop);
    return scope.count();
}

// Each correction on each crop it keeps, with every output and gate open: comparisons only, and
// not a line.
template <typename T>
void expectKeptCropsCostNothing(const char* type) {
    SCOPED_TRACE(type);
    LogRecorder log(0x4B, 0xFFFFFFFF, 0xFFFFFFFF);
    std::size_t cases = 0;
    for (const OperationCase<T>& c : zyrcam::test::everyOperation<T>()) {
        if (c.kind != OperationKind::Correction || c.effect != CropEffect::Keeps) continue;
        SCOPED_TRACE(c.name);
        ++cases;
        T crop = c.crop;
        EXPECT_EQ(allocationsOf(c, crop), 0u);
        EXPECT_TRUE(zyrcam::test::sameRect(crop, c.crop));
    }
    EXPECT_GE(cases, 6u);
    EXPECT_TRUE(log.silent());
}

TEST(CommonCaseCostTest, KeptCropsCostNothingWithEveryOutputOpen) {
    expectKeptCropsCostNothing<MRect>("MRect");
    expectKeptCropsCostNothing<MRectF>("MRectF");
}

// Each correction on each crop it changes or keeps; with sDetailsLevel 1 the warnings (and the
// debug line of the maximum-size fit) are closed, so no text form is built and no log buffer is
// taken.
template <typename T>
void expectCorrectionsAllocateNothing(const char* type) {
    SCOPED_TRACE(type);
    LogRecorder log(0x4B, 1, 0xFFFFFFFF);
    std::size_t changing = 0;
    for (const OperationCase<T>& c : zyrcam::test::everyOperation<T>()) {
        if (c.kind != OperationKind::Correction || c.effect == CropEffect::EndsProcess) continue;
        SCOPED_TRACE(c.name);
        T crop = c.crop;
        EXPECT_EQ(allocationsOf(c, crop), 0u);
        if (c.effect == CropEffect::Changes) {
            ++changing;
            EXPECT_FALSE(zyrcam::test::sameRect(crop, c.crop)) << "the correction did nothing";
        }
    }
    EXPECT_GE(changing, 7u);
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
