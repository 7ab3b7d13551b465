// Mapping crops between the active array and the TG domains of sensor modes.
//
// The hardware-transform helper's answers come from an observer's override table, so each test
// states the matrices it maps with, and the observer shows which helpers were built and what
// they were asked.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <zyrcam/hwutils/HwTransObserver.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "LogRecorder.h"
#include "RectMatch.h"

namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MRectF;
using NSCamHW::HwTransObserver;
using NSCamHW::HwTransRequest;
using NSCamHW::simplifiedMatrix;
using zyrcam::test::asFloatRect;
using zyrcam::test::LogRecorder;

constexpr simplifiedMatrix kIdentity{1.0f, 0.0f, 1.0f, 0.0f};
constexpr std::uint32_t kAndroidAndPlainLogger = 0x3;
constexpr std::uint32_t kEveryGateOpen = 0xFFFFFFFF;

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool sameMatrix(const simplifiedMatrix& a, const simplifiedMatrix& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class TransformsTest : public ::testing::Test {
protected:
    // Every gate open, so that a stray warning or debug message would show as well.
    LogRecorder log{kAndroidAndPlainLogger, kEveryGateOpen, kEveryGateOpen};
    HwTransObserver hw;

    // The one "get matrix failed" error of `operation`, on the logger and on the Android log.
    void expectOneMatrixError(const std::string& operation) {
        const std::string message = "[" + operation + "] get matrix failed";
        EXPECT_EQ(log.texts(), std::vector<std::string>{message});
        EXPECT_EQ(log.levels(), std::vector<std::int32_t>{1});
        const auto lines = log.android.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, 6);
        EXPECT_EQ(lines[0].tag, "zyrcam-croputils");
        const std::regex withSuffix(
                "\\[" + operation + "\\] get matrix failed \\(" + operation +
                "\\)\\{#[1-9][0-9]*:feature/common/croputils/src/CropUtils\\.cpp\\}");
        EXPECT_TRUE(std::regex_match(lines[0].message, withSuffix)) << lines[0].message;
    }

    // One helper, for `sensorId`, built and destroyed.
    void expectOneHelper(std::int32_t sensorId) {
        EXPECT_EQ(hw.constructedSensorIds(), std::vector<std::int32_t>{sensorId});
        EXPECT_EQ(hw.destructions(), 1);
    }

    // Every request was handed the identity, whatever the request before it wrote.
    void expectIdentityHandedOver() {
        for (const auto& record : hw.requestLog()) {
            EXPECT_TRUE(sameMatrix(record.matrixIn, kIdentity));
        }
    }
};

TEST_F(TransformsTest, IdentityLeavesEveryCropUnchanged) {
    hw.answerRequest(HwTransRequest::FromActive, 0, kIdentity);
    // A helper that answers true without writing leaves the identity the library handed over.
    hw.answerWithoutWriting(HwTransRequest::FromActive, 1);
    hw.answerWithoutWriting(HwTransRequest::ToActive, 0);

    // Integers up to 2^24 in magnitude pass through float unchanged.
    const MRect rects[] = {{0, 0, 1920, 1080},
                           {-8, 4, 100, 50},
                           {16777216, -16777216, 16777215, -1},
                           {0, 0, 0, 0}};
    const MRectF floatRects[] = {{0.1f, -3.25f, 1920.5f, 1e-7f},
                                 {-16777216.0f, 3e38f, -0.0f, 1e-45f}};
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        for (const MRect& rect : rects) {
            MRect crop = rect;
            transformTgDomain(0, mode, crop);
            EXPECT_RECT_EQ(crop, rect);
        }
        for (const MRectF& rect : floatRects) {
            MRectF crop = rect;
            transformTgDomain(0, mode, crop);
            EXPECT_RECT_EQ(crop, rect);
        }
    }
    MRect crop = rects[2];
    EXPECT_TRUE(transformOtherTgDomainIfNeed(0, 0, 1, crop));
    EXPECT_RECT_EQ(crop, rects[2]);

    EXPECT_EQ(hw.constructions(), 13);
    EXPECT_EQ(hw.destructions(), 13);
    expectIdentityHandedOver();
    EXPECT_TRUE(log.silent());
}

TEST_F(TransformsTest, TransformTgDomainMapsWithTheModesMatrix) {
    hw.answerRequest(HwTransRequest::FromActive, 2, {0.5f, -8.0f, 0.5f, 0.0f});
    MRect crop{100, 50, 101, 61};
    transformTgDomain(3, 2, crop);
    EXPECT_RECT_EQ(crop, (MRect{42, 25, 50, 30}));
    expectOneHelper(3);

    MRectF floatCrop{100.0f, 50.0f, 101.0f, 61.0f};
    transformTgDomain(3, 2, floatCrop);
    EXPECT_RECT_EQ(floatCrop, (MRectF{42.0f, 25.0f, 50.5f, 30.5f}));

    const auto& requests = hw.requestLog();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.request, HwTransRequest::FromActive);
        EXPECT_EQ(request.sensorId, 3);
        EXPECT_EQ(request.sensorMode, 2u);
    }
    EXPECT_EQ(hw.requests(HwTransRequest::ToActive), 0);
    expectIdentityHandedOver();
    EXPECT_TRUE(log.silent());
}

TEST_F(TransformsTest, ResultsFollowTheRoundingRulesOfEachType) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Row {
        const char* name;
        simplifiedMatrix matrix;
        MRect crop;
        MRect expected;
        MRectF expectedFloat;  // the same crop as MRectF
    };
    // clang-format off
    const Row rows[] = {
            // -0.5 truncates toward zero to 0, not down to -1.
            {"x 3 at 0.5 and -2", {0.5f, -2.0f, 1.0f, 0.0f}, {3, 0, 4, 4}, {0, 0, 2, 4}, {-0.5f, 0.0f, 2.0f, 4.0f}},
            {"negative results truncate up", {0.5f, -2.0f, 0.5f, 0.0f}, {-3, -7, 3, -5}, {-3, -3, 1, -2}, {-3.5f, -3.5f, 1.5f, -2.5f}},
            // Results beyond int32 saturate instead of being undefined.
            {"beyond the int32 range", {1048576.0f, 0.0f, -1048576.0f, 0.0f}, {1048576, 1048576, 4096, 1}, {kMax, kMin, kMax, -1048576}, {0x1p40f, -0x1p40f, 0x1p32f, -1048576.0f}},
            {"NaN offsets", {1.0f, kNaN, 1.0f, kNaN}, {5, 6, 7, 8}, {0, 0, 7, 8}, {kNaN, kNaN, 7.0f, 8.0f}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hw.answerRequest(HwTransRequest::FromActive, 0, row.matrix);
        MRect crop = row.crop;
        transformTgDomain(0, 0, crop);
        EXPECT_RECT_EQ(crop, row.expected);
        MRectF floatCrop = asFloatRect(row.crop);
        transformTgDomain(0, 0, floatCrop);
        EXPECT_RECT_EQ(floatCrop, row.expectedFloat);
    }

    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 is rounded to float before -1 is added: a fused
    // multiply-add would keep the 2^-24 and give 0x1.002p-11.
    hw.answerRequest(HwTransRequest::FromActive, 0, {1.0f + 0x1p-12f, -1.0f, 1.0f, 0.0f});
    MRectF fused{1.0f + 0x1p-12f, 0.0f, 0.0f, 0.0f};
    transformTgDomain(0, 0, fused);
    EXPECT_RECT_EQ(fused, (MRectF{0x1p-11f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(log.silent());
}

// The NaNs of the device (arm64) on every target: a NaN that an operation creates is 0x7fc00000; one
// that comes in keeps its sign and payload, made quiet; of two NaN operands (a matrix field and a
// crop field meet in one product) the first signalling one wins, else the first.
TEST_F(TransformsTest, NaNsComeOutAsOnTheDevice) {
    const float quietA = floatFromBits(0x7fc00001u);
    const float quietNegative = floatFromBits(0xffc00002u);
    const float signallingA = floatFromBits(0x7f800003u);
    const float signallingNegative = floatFromBits(0xff800004u);
    const float quietOfSignallingA = floatFromBits(0x7fc00003u);
    const float quietOfSignallingNegative = floatFromBits(0xffc00004u);
    const float deviceNaN = floatFromBits(0x7fc00000u);
    const float inf = std::numeric_limits<float>::infinity();

    struct Row {
        const char* name;
        NSCamHW::simplifiedMatrix matrix;
        MRectF crop;
        MRectF expected;
    };
    // new x = offsetX + scaleX * x, new w = scaleX * w (scale first in each product).
    // clang-format off
    const Row rows[] = {
            {"one quiet NaN keeps its sign and payload", {1.0f, 0.0f, 1.0f, 0.0f}, {quietNegative, 0, quietA, 1}, {quietNegative, 0, quietA, 1}},
            {"one signalling NaN is made quiet", {1.0f, 0.0f, 2.0f, 0.0f}, {signallingA, 0, 1, signallingNegative}, {quietOfSignallingA, 0, 1, quietOfSignallingNegative}},
            {"two quiet NaNs: the first", {quietA, 0.0f, quietNegative, 0.0f}, {0, 0, quietNegative, quietA}, {quietA, quietNegative, quietA, quietNegative}},
            // x86-64 alone would keep the first operand here.
            {"quiet then signalling: the signalling one", {quietA, 0.0f, quietNegative, 0.0f}, {1, 1, signallingNegative, signallingA}, {quietA, quietNegative, quietOfSignallingNegative, quietOfSignallingA}},
            {"signalling then quiet: the signalling one", {signallingA, 0.0f, signallingNegative, 0.0f}, {1, 1, quietNegative, quietA}, {quietOfSignallingA, quietOfSignallingNegative, quietOfSignallingA, quietOfSignallingNegative}},
            {"two signalling NaNs: the first", {signallingA, 0.0f, 1.0f, 0.0f}, {0, 0, signallingNegative, 1}, {quietOfSignallingA, 0, quietOfSignallingA, 1}},
            // The offset is added to the (quiet) product: the offset comes first.
            {"NaN offset plus NaN product: the offset", {1.0f, quietNegative, 1.0f, signallingA}, {quietA, quietA, 1, 1}, {quietNegative, quietOfSignallingA, 1, 1}},
            {"created: 0 * inf and inf - inf", {0.0f, 0.0f, 1.0f, -inf}, {inf, inf, inf, 1}, {deviceNaN, deviceNaN, deviceNaN, 1}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hw.answerRequest(HwTransRequest::FromActive, 0, row.matrix);
        MRectF crop = row.crop;
        transformTgDomain(0, 0, crop);
        EXPECT_RECT_EQ(crop, row.expected);
    }

}

TEST_F(TransformsTest, OtherTgDomainCombinesTheMatricesBeforeApplyingThem) {
    struct Row {
        const char* name;
        simplifiedMatrix toActive;    // B: source mode -> active array
        simplifiedMatrix fromActive;  // A: active array -> target mode
        MRect crop;
        MRect expected;
        MRectF floatCrop;
        MRectF expectedFloat;
    };
    // clang-format off
    const Row rows[] = {
            {"scale 2 offset 16, then scale 0.5 offset -4: scale 1 offset 4", {2.0f, 16.0f, 2.0f, 16.0f}, {0.5f, -4.0f, 0.5f, -4.0f}, {100, 60, 640, 480}, {104, 64, 640, 480}, {100.5f, 60.25f, 640.0f, 480.0f}, {104.5f, 64.25f, 640.0f, 480.0f}},
            // Mapped by B and then by A, an MRect would be truncated in between (3 -> 1.5 -> 1 ->
            // 2).
            {"one mapping, no truncation in between", {0.5f, 0.0f, 0.5f, 0.0f}, {2.0f, 0.0f, 2.0f, 0.0f}, {3, 5, 7, 9}, {3, 5, 7, 9}, {3.0f, 5.0f, 7.0f, 9.0f}, {3.0f, 5.0f, 7.0f, 9.0f}},
            // C.offsetX = A.scaleX * B.offsetX + A.offsetX with the product rounded first
            // (0x1p-11, where a fused multiply-add gives 0x1.002p-11); C.scaleX = 1 + 2^-12.
            {"combined offset rounded before the addition", {1.0f, 1.0f + 0x1p-12f, 1.0f, 0.0f}, {1.0f + 0x1p-12f, -1.0f, 1.0f, 0.0f}, {0, 0, 4096, 1}, {0, 0, 4097, 1}, {0.0f, 0.0f, 1.0f, 1.0f}, {0x1p-11f, 0.0f, 1.0f + 0x1p-12f, 1.0f}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hw.answerRequest(HwTransRequest::ToActive, 1, row.toActive);
        hw.answerRequest(HwTransRequest::FromActive, 2, row.fromActive);
        MRect crop = row.crop;
        EXPECT_TRUE(transformOtherTgDomainIfNeed(0, 1, 2, crop));
        EXPECT_RECT_EQ(crop, row.expected);
        MRectF floatCrop = row.floatCrop;
        EXPECT_TRUE(transformOtherTgDomainIfNeed(0, 1, 2, floatCrop));
        EXPECT_RECT_EQ(floatCrop, row.expectedFloat);
    }
    EXPECT_TRUE(log.silent());
    EXPECT_EQ(hw.constructions(), 6);
    EXPECT_EQ(hw.destructions(), 6);
    expectIdentityHandedOver();
}

TEST_F(TransformsTest, OtherTgDomainAsksForTheTargetModeFirst) {
    hw.answerRequest(HwTransRequest::FromActive, 0xFFFFFFFF, kIdentity);
    hw.answerRequest(HwTransRequest::ToActive, 4, kIdentity);
    MRect crop{1, 2, 3, 4};
    // Modes reach the helper as unsigned: -1 is 0xFFFFFFFF.
    EXPECT_TRUE(transformOtherTgDomainIfNeed(9, 4, -1, crop));
    expectOneHelper(9);
    const auto& requests = hw.requestLog();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].request, HwTransRequest::FromActive);
    EXPECT_EQ(requests[0].sensorMode, 0xFFFFFFFFu);
    EXPECT_EQ(requests[1].request, HwTransRequest::ToActive);
    EXPECT_EQ(requests[1].sensorMode, 4u);
}

TEST_F(TransformsTest, FailedRequestLogsOnceAndLeavesTheCropUnchanged) {
    struct Row {
        const char* name;
        bool other;            // transformOtherTgDomainIfNeed, else transformTgDomain
        bool fromActiveFails;  // else toActive fails
        int expectedToActiveRequests;
    };
    const Row rows[] = {
            {"transformTgDomain", false, true, 0},
            // The source mode's matrix is not asked for once the target's is missing.
            {"other: fromActive fails", true, true, 0},
            {"other: toActive fails", true, false, 1},
    };
    const MRect rect{-8, 4, 100, 50};
    const MRectF floatRect{0.5f, -3.25f, 100.75f, 50.0f};
    for (const Row& row : rows) {
        for (const bool useFloat : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (useFloat ? ", MRectF" : ", MRect"));
            log.logger.clear();
            log.android.clear();
            HwTransObserver observer;  // this case's own counts
            if (row.fromActiveFails) {
                observer.failRequest(HwTransRequest::FromActive, 2);
            } else {
                observer.answerRequest(HwTransRequest::FromActive, 2, {0.5f, 1.0f, 0.5f, 1.0f});
            }
            observer.failRequest(HwTransRequest::ToActive, 1);
            std::size_t messagesWhileAlive = 0;
            observer.onDestruction([&] { messagesWhileAlive = log.texts().size(); });

            MRect crop = rect;
            MRectF floatCrop = floatRect;
            if (row.other) {
                EXPECT_TRUE(useFloat ? transformOtherTgDomainIfNeed(6, 1, 2, floatCrop)
                                     : transformOtherTgDomainIfNeed(6, 1, 2, crop));
            } else if (useFloat) {
                transformTgDomain(6, 2, floatCrop);
            } else {
                transformTgDomain(6, 2, crop);
            }
            EXPECT_RECT_EQ(crop, rect);
            EXPECT_RECT_EQ(floatCrop, floatRect);
            EXPECT_EQ(observer.constructedSensorIds(), std::vector<std::int32_t>{6});
            EXPECT_EQ(observer.destructions(), 1);
            EXPECT_EQ(observer.requests(HwTransRequest::FromActive), 1);
            EXPECT_EQ(observer.requests(HwTransRequest::ToActive), row.expectedToActiveRequests);
            // Logged while the helper was still alive.
            EXPECT_EQ(messagesWhileAlive, 1u);
            expectOneMatrixError(row.other ? "transformOtherTgDomainIfNeed" : "transformTgDomain");
        }
    }
}

TEST_F(TransformsTest, EqualModesDoNothing) {
    // Overrides that would map the crop if a helper were asked.
    for (const std::uint32_t mode : {0u, 2u, 0xFFFFFFFFu}) {
        hw.answerRequest(HwTransRequest::FromActive, mode, {2.0f, 1.0f, 2.0f, 1.0f});
        hw.answerRequest(HwTransRequest::ToActive, mode, {2.0f, 1.0f, 2.0f, 1.0f});
    }
    const MRect rect{10, 20, 30, 40};
    const MRectF floatRect{10.5f, 20.0f, 30.0f, 40.25f};
    for (const std::int32_t sensorId : {0, -1, 123456}) {
        for (const std::int32_t mode : {0, 2, -1}) {
            SCOPED_TRACE(std::to_string(sensorId) + "/" + std::to_string(mode));
            MRect crop = rect;
            MRectF floatCrop = floatRect;
            EXPECT_FALSE(transformOtherTgDomainIfNeed(sensorId, mode, mode, crop));
            EXPECT_FALSE(transformOtherTgDomainIfNeed(sensorId, mode, mode, floatCrop));
            EXPECT_RECT_EQ(crop, rect);
            EXPECT_RECT_EQ(floatCrop, floatRect);
        }
    }
    EXPECT_EQ(hw.constructions(), 0);
    EXPECT_TRUE(hw.requestLog().empty());
    EXPECT_TRUE(log.silent());
}

}  // namespace
