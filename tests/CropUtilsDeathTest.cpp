// The requests that end the process: refineCropFromP1MinSize refusing a bin number below 1, a zero
// minimum dimension and a negative corner, on its own and as the last step of the full pipeline.
// Each path is checked in-process through the throwing aborter (messages, logger calls in order,
// the crop left behind) and again as a real death test where the platform can fork.
#include <android/log.h>
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "FatalCapture.h"
#include "ForkAvailability.h"
#include "LogRecorder.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineCropFromP1MinSize;
using NSCam::Feature::CropUtils::refineTgCrop;
using zyrcam::test::captureFatal;
using zyrcam::test::LoggerCall;
using zyrcam::test::LogRecorder;

constexpr const char* kCaller = "FatalCaller";
constexpr const char* kOperation = "refineCropFromP1MinSize";

template <typename T>
struct FatalCase {
    const char* name;
    MSize refSize;
    std::int32_t binNum;
    MSize minSize;
    T crop;
    T cropAfter;                // what the caller's crop holds when the process would end
    bool enlarged;              // whether the warning of the enlargement comes first
    const char* boundCropText;  // for the bound test: the crop as its message prints it
};

std::string binNumMessage(std::int32_t binNum) {
    return "[refineCropFromP1MinSize] [FatalCaller]binNum >= 1 is needed: " +
           std::to_string(binNum);
}

const std::string kZeroMinSizeMessage =
        "[refineCropFromP1MinSize] [FatalCaller] MinSize cannot use 0";

std::string boundMessage(const char* cropText) {
    return std::string(
                   "[refineCropFromP1MinSize] [FatalCaller] out of Bound, please check crop "
                   "region ") +
           cropText;
}

// Splits "<message> (refineCropFromP1MinSize){#<line>:<path>}" and returns the line, or -1 when the
// text does not have that form.
int assertionLine(const std::string& assertion, const std::string& message) {
    const std::string head = message + " (" + kOperation + "){#";
    if (assertion.compare(0, head.size(), head) != 0) return -1;
    static const std::regex kSite(R"(^([1-9][0-9]*):(.*/)?CropUtils\.cpp\}$)");
    std::smatch match;
    const std::string rest = assertion.substr(head.size());
    if (!std::regex_match(rest, match, kSite)) return -1;
    return std::stoi(match[1].str());
}

// The frame's order for a fatal site with sMode 0x42: plain writeLog at level 1, notifyFatal(1),
// the detailed writeLog behind "<base name>:<line> <operation>() ", then the assertion, whose site
// suffix names the same line. The first `earlierCalls` calls belong to preceding sites.
void expectFatalSequence(const std::vector<LoggerCall>& calls, const std::string& assertion,
                         const std::string& message, std::size_t earlierCalls = 0) {
    const int line = assertionLine(assertion, message);
    EXPECT_GT(line, 0) << "assertion text: " << assertion;
    ASSERT_EQ(calls.size(), earlierCalls + 3);
    const LoggerCall& plain = calls[earlierCalls];
    const LoggerCall& notify = calls[earlierCalls + 1];
    const LoggerCall& detailed = calls[earlierCalls + 2];
    EXPECT_TRUE(plain.isWrite());
    EXPECT_EQ(plain.level, 1);
    EXPECT_EQ(plain.text, message);
    EXPECT_EQ(plain.length, static_cast<std::int32_t>(message.size()));
    EXPECT_FALSE(notify.isWrite());
    EXPECT_EQ(notify.reason, 1);
    EXPECT_TRUE(detailed.isWrite());
    EXPECT_EQ(detailed.level, 1);
    EXPECT_EQ(detailed.text,
              "CropUtils.cpp:" + std::to_string(line) + " " + kOperation + "() " + message);
    EXPECT_EQ(detailed.length, static_cast<std::int32_t>(message.size()));
}

template <typename T>
std::string expectedMessage(const FatalCase<T>& c) {
    if (c.binNum < 1) return binNumMessage(c.binNum);
    if (c.boundCropText == nullptr) return kZeroMinSizeMessage;
    return boundMessage(c.boundCropText);
}

template <typename T>
void checkFatalInProcess(const FatalCase<T>& c) {
    SCOPED_TRACE(c.name);
    LogRecorder log(0x42, 2);
    T crop = c.crop;
    const std::optional<std::string> assertion = captureFatal(
            [&] { refineCropFromP1MinSize(2, 3, c.refSize, c.binNum, c.minSize, crop, kCaller); });
    ASSERT_TRUE(assertion.has_value()) << "the call returned";
    const std::vector<LoggerCall> calls = log.logger.calls();
    std::size_t earlierCalls = 0;
    if (c.enlarged) {
        // The warning, plain then detailed, prints the crop as it came in.
        earlierCalls = 2;
        const std::string warning = "[refineCropFromP1MinSize] sensorId:2 sensorMode:3, crop " +
                                    NSCam::Feature::CropUtils::toString(c.crop) +
                                    " < minSize:640x480";
        ASSERT_GE(calls.size(), earlierCalls);
        EXPECT_EQ(calls[0].text, warning);
        EXPECT_EQ(calls[0].level, 2);
        EXPECT_NE(calls[1].text.find(") " + warning), std::string::npos) << calls[1].text;
        EXPECT_EQ(calls[1].level, 2);
    }
    expectFatalSequence(calls, *assertion, expectedMessage(c), earlierCalls);
    EXPECT_RECT_EQ(crop, c.cropAfter);
}

// The argument checks come before any geometry: these fail the same way for both rectangle types,
// with the crop left as it came in.
struct ArgumentCase {
    const char* name;
    std::int32_t binNum;
    MSize minSize;
};

const ArgumentCase kArgumentCases[] = {
        {"binNum 0", 0, {640, 480}},
        {"binNum -3", -3, {640, 480}},
        // The bin number is tested first.
        {"binNum 0 and minSize 0x0", 0, {0, 0}},
        {"zero minimum height", 1, {640, 0}},
        {"zero minimum width", 1, {0, 480}},
};

// The argument cases for T, followed by the bound cases of that type.
template <typename T>
std::vector<FatalCase<T>> withArgumentCases(std::initializer_list<FatalCase<T>> boundCases) {
    const T crop{0, 0, 10, 10};
    std::vector<FatalCase<T>> cases;
    for (const ArgumentCase& a : kArgumentCases) {
        cases.push_back({a.name, {4000, 3000}, a.binNum, a.minSize, crop, crop, false, nullptr});
    }
    cases.insert(cases.end(), boundCases);
    return cases;
}

const std::vector<FatalCase<MRect>> kRectCases = withArgumentCases<MRect>({
        // Large enough, so not enlarged, but the corner is negative: printed unchanged.
        {"negative x, not enlarged",
         {4000, 3000},
         1,
         {640, 480},
         {-1, 0, 700, 500},
         {-1, 0, 700, 500},
         false,
         "{-1,0-700x500}"},
        {"negative y, not enlarged",
         {4000, 3000},
         1,
         {640, 480},
         {0, -1, 700, 500},
         {0, -1, 700, 500},
         false,
         "{0,-1-700x500}"},
        // (638 - 640) * 0.5 = -1: the enlarged crop is what the caller is left with and what the
        // message prints.
        {"refSize 638 wide",
         {638, 480},
         1,
         {640, 480},
         {0, 0, 10, 10},
         {-1, 0, 640, 480},
         true,
         "{-1,0-640x480}"},
        {"refSize lower than the minimum",
         {4000, 470},
         1,
         {640, 480},
         {0, 0, 10, 10},
         {1680, -5, 640, 480},
         true,
         "{1680,-5-640x480}"},
});

const std::vector<FatalCase<MRectF>> kFloatCases = withArgumentCases<MRectF>({
        // -0.5 rounds away from zero to -1.
        {"corner -0.5",
         {4000, 3000},
         1,
         {640, 480},
         {-0.5f, 0, 700, 500},
         {-0.5f, 0, 700, 500},
         false,
         "{-0.500000,0.000000-700.000000x500.000000}"},
        {"corner -inf",
         {4000, 3000},
         1,
         {640, 480},
         {0, -INFINITY, 700, 500},
         {0, -INFINITY, 700, 500},
         false,
         "{0.000000,-inf-700.000000x500.000000}"},
        // (639 - 640) * 0.5 = -0.5 is kept as it is, and fails.
        {"refSize 639 wide",
         {639, 480},
         1,
         {640, 480},
         {0, 0, 10, 10},
         {-0.5f, 0, 640, 480},
         true,
         "{-0.500000,0.000000-640.000000x480.000000}"},
        {"refSize 638 wide",
         {638, 480},
         1,
         {640, 480},
         {0, 0, 10, 10},
         {-1, 0, 640, 480},
         true,
         "{-1.000000,0.000000-640.000000x480.000000}"},
});

TEST(CropUtilsFatalTest, P1MinSizeFatalPathsInProcess) {
    for (const FatalCase<MRect>& c : kRectCases) checkFatalInProcess(c);
    for (const FatalCase<MRectF>& c : kFloatCases) checkFatalInProcess(c);
}

// A fatal site never writes to the Android log through __android_log_print, whatever sMode says;
// the only line there is the one liblog itself writes for the assertion, at fatal priority.
TEST(CropUtilsFatalTest, NoAndroidLinesBelowFatalPriority) {
    LogRecorder log(0x4B, 0xFFFFFFFF, 0xFFFFFFFF);
    MRect crop{0, 0, 700, 500};
    const auto assertion = captureFatal([&] {
        refineCropFromP1MinSize(0, 0, MSize{4000, 3000}, 0, MSize{640, 480}, crop, kCaller);
    });
    ASSERT_TRUE(assertion.has_value());
    EXPECT_EQ(log.androidPriorities(), std::vector<int>{ANDROID_LOG_FATAL});
    EXPECT_EQ(log.androidMessages(), std::vector<std::string>{*assertion});
}

// With sMode 0 no logger operation runs, and the assertion still ends the call.
TEST(CropUtilsFatalTest, AssertionWithEveryOutputOff) {
    LogRecorder log(0x0, 2);
    MRectF crop{-0.5f, 0, 700, 500};
    const auto assertion = captureFatal([&] {
        refineCropFromP1MinSize(0, 0, MSize{4000, 3000}, 1, MSize{640, 480}, crop, kCaller);
    });
    ASSERT_TRUE(assertion.has_value());
    const std::string message = boundMessage("{-0.500000,0.000000-700.000000x500.000000}");
    EXPECT_GT(assertionLine(*assertion, message), 0) << *assertion;
    EXPECT_TRUE(log.logger.calls().empty());
}

// The boundary partners of the fatal rows above return normally.
TEST(CropUtilsFatalTest, BoundaryPartnersReturn) {
    LogRecorder log(0x42, 2);
    MRect rect{0, 0, 10, 10};
    MRectF rectF{-0.4f, 0, 700, 500};
    const auto fromRect = captureFatal([&] {
        refineCropFromP1MinSize(0, 0, MSize{639, 480}, 1, MSize{640, 480}, rect, kCaller);
    });
    const auto fromRectF = captureFatal([&] {
        refineCropFromP1MinSize(0, 0, MSize{4000, 3000}, 1, MSize{640, 480}, rectF, kCaller);
    });
    EXPECT_FALSE(fromRect.has_value()) << *fromRect;
    EXPECT_FALSE(fromRectF.has_value()) << *fromRectF;
    EXPECT_RECT_EQ(rect, (MRect{0, 0, 640, 480}));
    // Large enough, and -0.4 rounds to -0, which is not negative: left as it is.
    EXPECT_RECT_EQ(rectF, (MRectF{-0.4f, 0, 700, 500}));
}

// The full pipeline reaches the P1 step last: the earlier steps have already rewritten the crop and
// written their warnings when it ends the process.
TEST(CropUtilsFatalTest, PipelineEndsAfterTheEarlierSteps) {
    struct PipelineCase {
        const char* name;
        std::int32_t binNum;
        MSize minSize;
        std::string message;
        std::vector<std::string> earlier;  // plain and detailed texts of the earlier warnings
    };
    const std::string maxSizeWarning =
            "[refineCropFromSensorMaxSize] sensorId:2 sensorMode:3  crop > maxSize crop: ";
    // clang-format off
    const PipelineCase cases[] = {
            {"zero minimum width", 1, {0, 480}, kZeroMinSizeMessage, {"[refineCropFromAspectRatio] refer img size contains zero, not refine for aspect ratio", maxSizeWarning}},
            {"binNum 0", 0, {640, 480}, binNumMessage(0), {maxSizeWarning}},
    };
    // clang-format on
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool floatRect : {false, true}) {
            SCOPED_TRACE(floatRect ? "MRectF" : "MRect");
            LogRecorder log(0x42, 2);
            MRect rect{0, 0, 4000, 3000};
            MRectF rectF{0, 0, 4000, 3000};
            const auto assertion = captureFatal([&] {
                if (floatRect) {
                    refineTgCrop(2, 3, MSize{1920, 1080}, c.binNum, c.minSize, rectF, kCaller);
                } else {
                    refineTgCrop(2, 3, MSize{1920, 1080}, c.binNum, c.minSize, rect, kCaller);
                }
            });
            ASSERT_TRUE(assertion.has_value());
            const std::vector<LoggerCall> calls = log.logger.calls();
            // Each earlier warning is written plain, then detailed.
            const std::size_t earlier = 2 * c.earlier.size();
            ASSERT_GE(calls.size(), earlier);
            for (std::size_t i = 0; i < c.earlier.size(); ++i) {
                for (const LoggerCall& call : {calls[2 * i], calls[2 * i + 1]}) {
                    EXPECT_EQ(call.level, 2);
                    EXPECT_NE(call.text.find(c.earlier[i]), std::string::npos) << call.text;
                }
            }
            expectFatalSequence(calls, *assertion, c.message, earlier);
            if (floatRect) {
                EXPECT_RECT_EQ(rectF, (MRectF{240, 0, 1440, 1080}));
            } else {
                EXPECT_RECT_EQ(rect, (MRect{240, 0, 1440, 1080}));
            }
        }
    }
}

// ---- The same paths ending a real process -------------------------------------------------------

// Death-test patterns are POSIX extended regular expressions.
std::string escapeRegex(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) result += '\\';
        result += c;
    }
    return result;
}

// liblog writes the assertion text to standard error before it aborts.
void endsWith(const std::function<void()>& call, const std::string& message) {
    EXPECT_DEATH(
            {
                __android_log_set_logger(__android_log_stderr_logger);
                call();
            },
            escapeRegex(message + " (" + kOperation + "){#") + "[0-9]+:[^}]*CropUtils\\.cpp\\}");
}

template <typename T>
void checkEachEndsTheProcess(const std::vector<FatalCase<T>>& cases) {
    for (const FatalCase<T>& c : cases) {
        SCOPED_TRACE(c.name);
        endsWith(
                [&c] {
                    T crop = c.crop;
                    refineCropFromP1MinSize(2, 3, c.refSize, c.binNum, c.minSize, crop, kCaller);
                },
                expectedMessage(c));
    }
}

TEST(CropUtilsDeathTest, P1MinSizeEndsTheProcess) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    checkEachEndsTheProcess(kRectCases);
    checkEachEndsTheProcess(kFloatCases);
}

TEST(CropUtilsDeathTest, PipelineEndsTheProcess) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    endsWith(
            [] {
                MRect crop{0, 0, 4000, 3000};
                refineTgCrop(2, 3, MSize{1920, 1080}, 1, MSize{0, 480}, crop, kCaller);
            },
            kZeroMinSizeMessage);
    endsWith(
            [] {
                MRectF crop{0, 0, 4000, 3000};
                refineTgCrop(2, 3, MSize{1920, 1080}, 0, MSize{640, 480}, crop, kCaller);
            },
            binNumMessage(0));
}

}  // namespace
