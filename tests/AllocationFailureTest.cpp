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
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "FatalCapture.h"
#include "LogRecorder.h"
#include "OperationCatalogue.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using zyrcam::test::AllocationFailureScope;
using zyrcam::test::captureFatal;
using zyrcam::test::CropEffect;
using zyrcam::test::kDebugBits;
using zyrcam::test::kEveryLevel;
using zyrcam::test::kEveryOutput;
using zyrcam::test::LogRecorder;
using zyrcam::test::OperationCase;
using zyrcam::test::OperationKind;

// The detailed logger form alone.
constexpr std::uint32_t kDetailedOnly = 0x40;

// What one call left behind.
template <typename T>
struct Outcome {
    T crop;
    std::vector<std::string> androidLines;
    std::vector<std::string> loggerTexts;
    std::optional<std::string> assertion;
};

template <typename T>
Outcome<T> run(const OperationCase<T>& c, std::uint32_t mode, bool failAllocations) {
    LogRecorder log(mode, kEveryLevel, kDebugBits);
    Outcome<T> outcome{c.crop, {}, {}, std::nullopt};
    T& crop = outcome.crop;
    const std::function<void()> call = [&] {
        const AllocationFailureScope failing(failAllocations);
        c.call(crop);
    };
    EXPECT_NO_THROW(outcome.assertion = captureFatal(call)) << c.name;
    outcome.androidLines = log.androidMessages();
    outcome.loggerTexts = log.texts();
    return outcome;
}

// The corrections on crops they change, and the impossible requests.
template <typename T>
std::vector<OperationCase<T>> casesOf() {
    std::vector<OperationCase<T>> cases;
    for (OperationCase<T>& c : zyrcam::test::everyOperation<T>()) {
        if (c.kind == OperationKind::Correction && c.effect != CropEffect::Keeps) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

template <typename T>
void expectFaultChangesOnlyThePlainLines() {
    for (const OperationCase<T>& c : casesOf<T>()) {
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
