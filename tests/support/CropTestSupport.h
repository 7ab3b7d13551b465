// Shared pieces of the crop-correction tests: an exact rectangle comparison for MRect and MRectF,
// a dump that shows every bit of a float field, a recorder that installs a RecordingLogger and
// an Android log capture with given logger settings for one scope, and the check of a correction
// with its warnings open and gated.
#ifndef ZYRCAM_TESTS_CROP_TEST_SUPPORT_H
#define ZYRCAM_TESTS_CROP_TEST_SUPPORT_H

#include <android/log.h>
#include <gtest/gtest.h>
#include <zyrcam/types/Geometry.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AndroidLogCapture.h"
#include "RecordingLogger.h"

namespace zyrcam::test {

// Both debug module bits, so that logDebug writes once the details level is 5 or more.
inline constexpr std::uint32_t kDebugBits = 0x01001000;

inline NSCam::MRectF asFloatRect(const NSCam::MRect& r) {
    return NSCam::MRectF{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                         static_cast<float>(r.h)};
}

inline std::string describeRect(const NSCam::MRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "MRect{%d, %d, %d, %d}", r.x, r.y, r.w, r.h);
    return text;
}

// Hex floats show the exact value; the decimal form is for reading.
inline std::string describeRect(const NSCam::MRectF& r) {
    char text[256];
    std::snprintf(text, sizeof text, "MRectF{%a, %a, %a, %a} = {%.9g, %.9g, %.9g, %.9g}",
                  static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.w),
                  static_cast<double>(r.h), static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.w), static_cast<double>(r.h));
    return text;
}

inline bool sameRect(const NSCam::MRect& a, const NSCam::MRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Bit for bit, so 0.0 and -0.0 differ and a value one ulp away is caught. An expected NaN matches
// any NaN: which payload an operation on a NaN yields is not something callers can rely on.
inline bool sameField(float actual, float expected) {
    if (std::isnan(expected)) return std::isnan(actual);
    return std::memcmp(&actual, &expected, sizeof(float)) == 0;
}

inline bool sameRect(const NSCam::MRectF& a, const NSCam::MRectF& b) {
    return sameField(a.x, b.x) && sameField(a.y, b.y) && sameField(a.w, b.w) && sameField(a.h, b.h);
}

template <typename T>
::testing::AssertionResult rectsMatch(const char* actualExpr, const char* expectedExpr,
                                      const T& actual, const T& expected) {
    if (sameRect(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualExpr << " is " << describeRect(actual) << "\n"
                                         << expectedExpr << " is " << describeRect(expected);
}

#define EXPECT_RECT_EQ(actual, expected) \
    EXPECT_PRED_FORMAT2(::zyrcam::test::rectsMatch, actual, expected)

// Installs a RecordingLogger and captures the Android log, with the logger's settings set as given,
// for the recorder's lifetime.
class LogRecorder {
public:
    LogRecorder(std::uint32_t mode, std::uint32_t detailsLevel,
                std::uint32_t detailsMask = kDebugBits)
        : mInstance(logger), mSettings(mode, detailsLevel, detailsMask) {}

    // Texts and levels of the writeLog calls, in order.
    std::vector<std::string> texts() const { return logger.texts(); }
    std::vector<std::int32_t> levels() const {
        std::vector<std::int32_t> result;
        for (const LoggerCall& call : logger.calls()) {
            if (call.isWrite()) result.push_back(call.level);
        }
        return result;
    }
    std::vector<std::string> androidMessages() const { return android.messages(); }
    std::vector<int> androidPriorities() const {
        std::vector<int> result;
        for (const AndroidLogLine& line : android.lines()) result.push_back(line.priority);
        return result;
    }
    bool silent() const { return logger.calls().empty() && android.lines().empty(); }

    RecordingLogger logger;
    AndroidLogCapture android;

private:
    ScopedLoggerInstance mInstance;
    ScopedLoggerSettings mSettings;
};

// With the warning gate closed (details level 1) `correct` must turn a copy of `crop` into
// `expected` and write nothing on either output.
template <typename T, typename Correction>
void expectSameCropWithWarningsGated(const T& crop, const T& expected, const Correction& correct) {
    LogRecorder log(0x3, 1);
    T corrected = crop;
    correct(corrected);
    EXPECT_RECT_EQ(corrected, expected);
    EXPECT_TRUE(log.silent());
}

// With both outputs open at details level 2, `correct` must turn a copy of `crop` into `expected`
// and write exactly `warnings`, each at warning level to the framework logger and the Android log;
// with the gate closed the crop must come out the same and nothing be written.
template <typename T, typename Correction>
void expectCorrectionAndWarnings(const T& crop, const T& expected,
                                 const std::vector<std::string>& warnings,
                                 const Correction& correct) {
    {
        LogRecorder log(0x3, 2);
        T corrected = crop;
        correct(corrected);
        EXPECT_RECT_EQ(corrected, expected);
        EXPECT_EQ(log.texts(), warnings);
        EXPECT_EQ(log.androidMessages(), warnings);
        EXPECT_EQ(log.levels(), std::vector<std::int32_t>(warnings.size(), 2));
        EXPECT_EQ(log.androidPriorities(), std::vector<int>(warnings.size(), ANDROID_LOG_WARN));
    }
    expectSameCropWithWarningsGated(crop, expected, correct);
}

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_CROP_TEST_SUPPORT_H
