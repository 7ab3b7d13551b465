// transferToMRect / transferToMRectF: rounding, saturation and NaN, field by field.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::Feature::CropUtils::transferToMRect;
using NSCam::Feature::CropUtils::transferToMRectF;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the object representation, since == on floats treats 0.0f and -0.0f as equal and would
// hide the sign. With memcpy the bits are read without breaking the aliasing rules.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Maps 0, 1, 2 to x, y, w, and every other index to h, so callers must stay within 0..3. It
// returns a reference so that a test can overwrite a single field, which also means that it takes
// only a non-const rectangle.
float& fieldOf(MRectF& rect, int index) {
    return index == 0 ? rect.x : index == 1 ? rect.y : index == 2 ? rect.w : rect.h;
}

// Same index order as the MRectF overload, but it returns a copy: it can read a field, not set
// one.
std::int32_t fieldOf(const MRect& rect, int index) {
    return index == 0 ? rect.x : index == 1 ? rect.y : index == 2 ? rect.w : rect.h;
}

// One input value and the integer it must become, whichever field carries it.
struct ToIntCase {
    const char* name;
    float value;
    std::int32_t expected;
};

// Every row is run in each of the four fields, with distinct values in the other three, so a
// field that is rounded differently or mixed up with another shows.
const ToIntCase kToIntCases[] = {
        {"zero", 0.0f, 0},
        {"negative zero", -0.0f, 0},
        {"half rounds away from zero", 0.5f, 1},
        {"negative half rounds away from zero", -0.5f, -1},
        {"one and a half", 1.5f, 2},
        {"two and a half is not rounded to even", 2.5f, 3},
        {"negative two and a half", -2.5f, -3},
        // The float just below 0.5: floor(v + 0.5f) rounds the sum up to 1.
        {"largest float below a half", 0.49999997f, 0},
        {"negative largest float below a half", -0.49999997f, 0},
        {"0.49", 0.49f, 0},
        {"just above a half", 0.50000006f, 1},
        // Above 2^23 every float is an integer and v + 0.5f rounds to even: 8388609 -> 8388610.
        {"odd integer above 2^23", 8388609.0f, 8388609},
        {"negative odd integer above 2^23", -8388609.0f, -8388609},
        {"2^24 + 2", 16777218.0f, 16777218},
        {"largest float below 2^31", 2147483520.0f, 2147483520},
        // 2^31 is the float that INT32_MAX rounds to; it lies outside the range.
        {"2^31 saturates", 2147483648.0f, kInt32Max},
        {"INT32_MIN is exact", -2147483648.0f, kInt32Min},
        {"just below INT32_MIN saturates", -2147483904.0f, kInt32Min},
        {"1e10 saturates", 1e10f, kInt32Max},
        {"-1e10 saturates", -1e10f, kInt32Min},
        {"largest float", std::numeric_limits<float>::max(), kInt32Max},
        {"lowest float", std::numeric_limits<float>::lowest(), kInt32Min},
        {"infinity", kInf, kInt32Max},
        {"negative infinity", -kInf, kInt32Min},
        {"NaN", kNaN, 0},
        {"negative NaN", -kNaN, 0},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min(), 0},
        {"fraction below a half of a large value", 1000000.4f, 1000000},
        {"negative fraction above a half", -1000000.6f, -1000001},
};

TEST(TransferToMRectTest, RoundsEachFieldOnItsOwn) {
    // Whole numbers, so the cast to int32_t below is exact and no rounding rule affects the
    // neighbours. They differ in magnitude and match no expected value of the table, so swapped
    // fields cannot pass unnoticed.
    const float others[] = {11.0f, -22.0f, 33.0f, -44.0f};
    for (const ToIntCase& row : kToIntCases) {
        SCOPED_TRACE(row.name);
        for (int field = 0; field < 4; ++field) {
            SCOPED_TRACE(testing::Message() << "field " << field);
            MRectF input{others[0], others[1], others[2], others[3]};
            // With the 2.5 row and field 2 the input is {11, -22, 2.5, -44}, and the result must
            // be {11, -22, 3, -44}.
            fieldOf(input, field) = row.value;
            const MRect result = transferToMRect(input);
            for (int i = 0; i < 4; ++i) {
                const std::int32_t expected =
                        i == field ? row.expected : static_cast<std::int32_t>(others[i]);
                EXPECT_EQ(fieldOf(result, i), expected) << "in field " << i;
            }
        }
    }
}

TEST(TransferToMRectTest, SizeIsRoundedItselfNotDerivedFromRoundedEdges) {
    // The float right edge is 1.0, the integer one 2.
    const MRect result = transferToMRect(MRectF{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(result.x, 1);
    EXPECT_EQ(result.y, 1);
    EXPECT_EQ(result.w, 1);
    EXPECT_EQ(result.h, 1);
}

struct ToFloatCase {
    const char* name;
    std::int32_t value;
    float expected;
};

// Above 2^24 floats are 2 apart, so an odd integer lies exactly halfway between two of them:
// 16777219 sits between 16777218 and 16777220. Near INT32_MAX the candidates are 2147483520 and
// 2147483648, and the upper one is only 1 away.
const ToFloatCase kToFloatCases[] = {
        {"zero is positive zero", 0, 0.0f},
        {"small", -8, -8.0f},
        {"2^24 is exact", 16777216, 16777216.0f},
        {"2^24 + 1 ties to even, down", 16777217, 16777216.0f},
        {"2^24 + 3 ties to even, up", 16777219, 16777220.0f},
        {"negative 2^24 + 1", -16777217, -16777216.0f},
        {"INT32_MAX rounds up to 2^31", kInt32Max, 2147483648.0f},
        {"INT32_MIN is exact", kInt32Min, -2147483648.0f},
};

TEST(TransferToMRectFTest, ConvertsEachFieldToTheNearestFloat) {
    const std::int32_t others[] = {1, -2, 3, -4};
    for (const ToFloatCase& row : kToFloatCases) {
        SCOPED_TRACE(row.name);
        for (int field = 0; field < 4; ++field) {
            SCOPED_TRACE(testing::Message() << "field " << field);
            // The field is chosen by a conditional expression used as an lvalue, because fieldOf
            // on an MRect returns a copy.
            MRect input{others[0], others[1], others[2], others[3]};
            (field == 0   ? input.x
             : field == 1 ? input.y
             : field == 2 ? input.w
                          : input.h) = row.value;
            // Not const, because fieldOf for MRectF binds to a non-const reference.
            MRectF result = transferToMRectF(input);
            for (int i = 0; i < 4; ++i) {
                const float expected = i == field ? row.expected : static_cast<float>(others[i]);
                // Bitwise, so that a negative zero would show.
                EXPECT_EQ(bitsOf(fieldOf(result, i)), bitsOf(expected)) << "in field " << i;
            }
        }
    }
}

// The loss happens on the way to float; the way back is exact and returns the already changed
// 16777216.
TEST(TransferToMRectFTest, ValuesAbove2To24DoNotComeBack) {
    const MRectF asFloat = transferToMRectF(MRect{0, 0, 16777217, 1});
    EXPECT_EQ(asFloat.w, 16777216.0f);
    EXPECT_EQ(transferToMRect(asFloat).w, 16777216);
}

TEST(ConversionsTest, IntegerRectanglesWithin2To24SurviveTheRoundTrip) {
    // The fixed seed makes the generator's sequence repeatable, so a failing iteration can be run
    // again with the same standard library.
    std::mt19937 generator(20240611);
    // A float has 24 significant bits, so every integer from -2^24 to 2^24 is held exactly; a
    // larger limit would draw values such as 2^24 + 1 that cannot survive.
    constexpr std::int32_t kLimit = 1 << 24;
    std::uniform_int_distribution<std::int32_t> anyValue(-kLimit, kLimit);
    // Values near the limits and near zero are where a rounding fault shows first.
    std::uniform_int_distribution<std::int32_t> nearEdge(-64, 64);
    for (int i = 0; i < 20000; ++i) {
        // All four fields of a rectangle come from the same range, since i is fixed during its
        // four calls; the braces evaluate them in the order x, y, w, h.
        auto pick = [&] {
            switch (i % 4) {
                case 0:
                    return nearEdge(generator);
                case 1:
                    // Halving gives -32..32, so the result runs from kLimit - 64 to kLimit and
                    // never passes the limit.
                    return kLimit - 64 + nearEdge(generator) / 2 + 32;
                case 2:
                    // The mirror image: from -kLimit to -kLimit + 64.
                    return -kLimit + 32 + nearEdge(generator) / 2;
                default:
                    return anyValue(generator);
            }
        };
        const MRect rect{pick(), pick(), pick(), pick()};
        const MRect back = transferToMRect(transferToMRectF(rect));
        // Stops at the first mismatch; the iteration modulo 4 tells which range the rectangle came
        // from.
        ASSERT_EQ(back.x, rect.x) << "iteration " << i;
        ASSERT_EQ(back.y, rect.y) << "iteration " << i;
        ASSERT_EQ(back.w, rect.w) << "iteration " << i;
        ASSERT_EQ(back.h, rect.h) << "iteration " << i;
    }
}

}  // namespace
