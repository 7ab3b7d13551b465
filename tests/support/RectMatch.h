// The one rectangle comparison of the tests: MRect field by field, MRectF bit for bit, so that
// 0.0 and -0.0 differ, a value one ulp away is caught, and a NaN must have the expected sign and
// payload: the library gives every target the device's NaNs (0x7fc00000 for one an operation
// creates, an incoming one made quiet).
#ifndef ZYRCAM_TESTS_RECT_MATCH_H
#define ZYRCAM_TESTS_RECT_MATCH_H

#include <gtest/gtest.h>
#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zyrcam::test {

inline NSCam::MRectF asFloatRect(const NSCam::MRect& r) {
    return NSCam::MRectF{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                         static_cast<float>(r.h)};
}

inline std::string describeRect(const NSCam::MRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "MRect{%d, %d, %d, %d}", r.x, r.y, r.w, r.h);
    return text;
}

// Hex floats show the exact value, a NaN its bits; the decimal form is for reading.
inline std::string describeField(float value) {
    char text[32];
    if (value != value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "nan:%08x", static_cast<unsigned>(bits));
    } else {
        std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    }
    return text;
}

inline std::string describeRect(const NSCam::MRectF& r) {
    char decimal[128];
    std::snprintf(decimal, sizeof decimal, "{%.9g, %.9g, %.9g, %.9g}", static_cast<double>(r.x),
                  static_cast<double>(r.y), static_cast<double>(r.w), static_cast<double>(r.h));
    return "MRectF{" + describeField(r.x) + ", " + describeField(r.y) + ", " + describeField(r.w) +
           ", " + describeField(r.h) + "} = " + decimal;
}

inline bool sameRect(const NSCam::MRect& a, const NSCam::MRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline bool sameField(float actual, float expected) {
    return std::memcmp(&actual, &expected, sizeof(float)) == 0;
}

inline bool sameRect(const NSCam::MRectF& actual, const NSCam::MRectF& expected) {
    return sameField(actual.x, expected.x) && sameField(actual.y, expected.y) &&
           sameField(actual.w, expected.w) && sameField(actual.h, expected.h);
}

template <typename T>
::testing::AssertionResult rectsMatch(const char* actualExpr, const char* expectedExpr,
                                      const T& actual, const T& expected) {
    if (sameRect(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualExpr << " is " << describeRect(actual) << "\n"
                                         << expectedExpr << " is " << describeRect(expected);
}

}  // namespace zyrcam::test

#define EXPECT_RECT_EQ(actual, expected) \
    EXPECT_PRED_FORMAT2(::zyrcam::test::rectsMatch, actual, expected)

#endif  // ZYRCAM_TESTS_RECT_MATCH_H
