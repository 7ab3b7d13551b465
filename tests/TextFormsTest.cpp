// toString / toStringWPrecision of MRect and MRectF: the exact texts.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::Feature::CropUtils::toString;
using NSCam::Feature::CropUtils::toStringWPrecision;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

struct IntTextCase {
    const char* name;
    MRect rect;
    const char* text;
};

// clang-format off
const IntTextCase kIntTextCases[] = {
        {"full HD", {0, 0, 1920, 1080}, "{0,0-1920x1080}"},
        {"negative x", {-8, 4, 100, 50}, "{-8,4-100x50}"},
        // The sign follows the separator directly: two minus signs in a row.
        {"negative width", {0, 0, -5, 3}, "{0,0--5x3}"},
        {"negative height", {1, 2, 3, -4}, "{1,2-3x-4}"},
        {"int32 limits", {kInt32Min, kInt32Max, kInt32Min, kInt32Max}, "{-2147483648,2147483647--2147483648x2147483647}"},
        {"all zero", {0, 0, 0, 0}, "{0,0-0x0}"},
};
// clang-format on

TEST(TextFormsTest, IntegerRectangleInDecimal) {
    for (const IntTextCase& row : kIntTextCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toString(row.rect), row.text);
    }
}

TEST(TextFormsTest, IntegerRectangleIgnoresPrecision) {
    const int precisions[] = {0, 3, 6, 100, -1, kInt32Min, kInt32Max};
    for (const IntTextCase& row : kIntTextCases) {
        SCOPED_TRACE(row.name);
        for (int precision : precisions) {
            EXPECT_EQ(toStringWPrecision(row.rect, precision), row.text)
                    << "precision " << precision;
        }
    }
}

struct FloatTextCase {
    const char* name;
    MRectF rect;
    const char* text;
};

// clang-format off
const FloatTextCase kFloatTextCases[] = {
        {"full HD", {0.0f, 0.0f, 1920.0f, 1080.0f}, "{0.000000,0.000000-1920.000000x1080.000000}"},
        // 0.1f widens to 0.100000001490116..., which six digits hide.
        {"tenth", {0.1f, 0.0f, 1.0f, 1.0f}, "{0.100000,0.000000-1.000000x1.000000}"},
        {"negative quarter", {-3.25f, 4.0f, 100.0f, 50.0f}, "{-3.250000,4.000000-100.000000x50.000000}"},
        {"negative zero keeps its sign", {-0.0f, 0.0f, -0.0f, 1.0f}, "{-0.000000,0.000000--0.000000x1.000000}"},
        {"negative width", {0.0f, 0.0f, -5.0f, 3.0f}, "{0.000000,0.000000--5.000000x3.000000}"},
        // Rounded at the sixth digit, not truncated: 1/3 widens to 0.3333333432674408.
        {"rounded sixth digit", {1.0f / 3.0f, 2.0f / 3.0f, 1e-7f, 5e-7f}, "{0.333333,0.666667-0.000000x0.000000}"},
        {"beyond int32", {1e10f, -1e10f, 16777217.0f, 0.5f}, "{10000000000.000000,-10000000000.000000-16777216.000000x0.500000}"},
        // The longest fields there are: 39 integer digits.
        {"float limits", {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX}, "{340282346638528859811704183484516925440.000000,-340282346638528859811704183484516925440.000000-340282346638528859811704183484516925440.000000x-340282346638528859811704183484516925440.000000}"},
};
// clang-format on

TEST(TextFormsTest, FloatRectangleInFixedNotationWithSixDigits) {
    for (const FloatTextCase& row : kFloatTextCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toString(row.rect), row.text);
        // A negative precision means six digits, whatever its magnitude.
        EXPECT_EQ(toStringWPrecision(row.rect, -1), row.text);
        EXPECT_EQ(toStringWPrecision(row.rect, kInt32Min), row.text);
        EXPECT_EQ(toStringWPrecision(row.rect, 6), row.text);
    }
}

struct PrecisionCase {
    const char* name;
    MRectF rect;
    int precision;
    std::string text;
};

const MRectF kSample{1920.4f, 3.14159f, 0.75f, -2.6f};

// clang-format off
const PrecisionCase kPrecisionCases[] = {
        // No decimal point at all; 0.75 rounds up and -2.6 away from zero.
        {"precision 0", kSample, 0, "{1920,3-1x-3}"},
        {"precision 3", kSample, 3, "{1920.400,3.142-0.750x-2.600}"},
        // The widened double's digits show once the precision passes the float's.
        {"precision 10", kSample, 10, "{1920.4000244141,3.1415901184-0.7500000000x-2.5999999046}"},
        // Every digit of 0.1f widened to double is exact; the rest are zeros.
        {"precision 100", {0.1f, 0.0f, 1.0f, -0.0f}, 100, "{0.100000001490116119384765625" + std::string(73, '0') + ",0." + std::string(100, '0') + "-1." + std::string(100, '0') + "x-0." + std::string(100, '0') + "}"},
        // Largest fields at the largest precision of the stack buffer, and one past it.
        {"float limits, precision 64", {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}, 64, "{-340282346638528859811704183484516925440." + std::string(64, '0') + ",-340282346638528859811704183484516925440." + std::string(64, '0') + "--340282346638528859811704183484516925440." + std::string(64, '0') + "x-340282346638528859811704183484516925440." + std::string(64, '0') + "}"},
        {"float limits, precision 65", {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}, 65, "{-340282346638528859811704183484516925440." + std::string(65, '0') + ",-340282346638528859811704183484516925440." + std::string(65, '0') + "--340282346638528859811704183484516925440." + std::string(65, '0') + "x-340282346638528859811704183484516925440." + std::string(65, '0') + "}"},
};
// clang-format on

TEST(TextFormsTest, FloatRectangleWithPrecision) {
    for (const PrecisionCase& row : kPrecisionCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toStringWPrecision(row.rect, row.precision), row.text);
    }
}

// Every float widened to double has at most 149 fraction digits (the smallest subnormal has
// exactly 149); any further digit is 0. A precision of millions must give those zeros, not
// exhaust the stack.
TEST(TextFormsTest, PrecisionBeyondTheExactDigits) {
    const std::string smallest =
            "0.0000000000000000000000000000000000000000000014012984643248170709237295832899161312"
            "8026194187651577175706828388979108268586060148663818836212158203125";
    ASSERT_EQ(smallest.size(), 2u + 149u);
    const MRectF rect{std::numeric_limits<float>::denorm_min(), 0.1f, -2.5f, 1920.0f};
    for (int precision : {149, 150, 1000, 10000000}) {
        SCOPED_TRACE(precision);
        auto zeros = [precision](std::size_t written) {
            return std::string(static_cast<std::size_t>(precision) - written, '0');
        };
        const std::string expected = "{" + smallest + zeros(149) + "," +
                                     "0.100000001490116119384765625" + zeros(27) + "-" + "-2.5" +
                                     zeros(1) + "x" + "1920." + zeros(0) + "}";
        const std::string text = toStringWPrecision(rect, precision);
        if (precision <= 1000) {
            EXPECT_EQ(text, expected);
        } else {
            // Too long to print on failure.
            EXPECT_TRUE(text == expected) << "size " << text.size() << " vs " << expected.size();
        }
    }
}

TEST(TextFormsTest, PrecisionZeroWritesNoDecimalPoint) {
    const MRectF rects[] = {{0.5f, -0.5f, 1e10f, 1920.4f}, {-0.0f, 0.1f, 1.0f / 3.0f, FLT_MAX}};
    for (const MRectF& rect : rects) {
        EXPECT_EQ(toStringWPrecision(rect, 0).find('.'), std::string::npos)
                << toStringWPrecision(rect, 0);
    }
}

TEST(TextFormsTest, PrecisionDoesNotCarryOverBetweenCalls) {
    const MRectF rect{3.14159f, 0.0f, 1.0f, 2.0f};
    const std::string six = toString(rect);
    EXPECT_EQ(toStringWPrecision(rect, 0), "{3,0-1x2}");
    EXPECT_EQ(toString(rect), six);
    EXPECT_EQ(toStringWPrecision(rect, 100).size(), 4 * 102 + 5);
    EXPECT_EQ(toStringWPrecision(rect, -1), six);
    EXPECT_EQ(toStringWPrecision(rect, 2), "{3.14,0.00-1.00x2.00}");
}

TEST(TextFormsTest, PrecisionsOnTwoThreadsDoNotInfluenceEachOther) {
    const MRectF rect{3.14159f, -2.6f, 1920.4f, 0.1f};
    // 0 and 3 take the stack-buffer path, 100 the stream path; each thread alternates two of them.
    struct Work {
        int first, second;
        std::string firstText, secondText;
        int mismatches = 0;
    };
    std::vector<Work> work = {
            {0, 100, toStringWPrecision(rect, 0), toStringWPrecision(rect, 100)},
            {3, -1, toStringWPrecision(rect, 3), toStringWPrecision(rect, -1)},
    };
    ASSERT_EQ(work[0].firstText, "{3,-3-1920x0}");
    ASSERT_EQ(work[1].firstText, "{3.142,-2.600-1920.400x0.100}");
    std::vector<std::thread> threads;
    for (Work& w : work) {
        threads.emplace_back([&rect, &w] {
            for (int i = 0; i < 2000; ++i) {
                if (toStringWPrecision(rect, w.first) != w.firstText) ++w.mismatches;
                if (toStringWPrecision(rect, w.second) != w.secondText) ++w.mismatches;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(work[0].mismatches, 0);
    EXPECT_EQ(work[1].mismatches, 0);
}

}  // namespace
