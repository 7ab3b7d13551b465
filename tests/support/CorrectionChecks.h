// The check of a crop correction: its result, and its warnings with the gate open and closed.
#ifndef ZYRCAM_TESTS_CORRECTION_CHECKS_H
#define ZYRCAM_TESTS_CORRECTION_CHECKS_H

#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LogRecorder.h"
#include "RectMatch.h"

namespace zyrcam::test {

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

#endif  // ZYRCAM_TESTS_CORRECTION_CHECKS_H
