/*
 * Feeds argument texts to the parsers of crops, sizes and numbers, and checks the values, the
 * accepted forms and the refusals. A refusal is a UsageError, whose text has to name the option
 * and the value as typed, since it is what tells the user which argument to change. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ArgumentParsing.h"
#include "UsageError.h"

namespace zyrcam::croputil {
namespace {

TEST(CropArgument, TakesBothFormsAndTheLibraryTextFormWithNegatives) {
    struct Row {
        const char* text;
        NSCam::MRect expected;
    };
    // The last row holds both ends of the 32-bit range; one step further, 2147483648, is among the
    // refused values below.
    const Row rows[] = {
            {"0,0,4000,3000", {0, 0, 4000, 3000}},
            {"{-10,20-100x50}", {-10, 20, 100, 50}},
            // A negative width follows the separator with its own minus sign.
            {"{0,0--5x3}", {0, 0, -5, 3}},
            {"{1,-2-3x-4}", {1, -2, 3, -4}},
            {"-2147483648,2147483647,+1,0", {INT32_MIN, INT32_MAX, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const NSCam::MRect crop = parseIntCrop("--crop", row.text);
        EXPECT_EQ(crop.x, row.expected.x);
        EXPECT_EQ(crop.y, row.expected.y);
        EXPECT_EQ(crop.w, row.expected.w);
        EXPECT_EQ(crop.h, row.expected.h);
    }
}

TEST(CropArgument, FloatFormKeepsFractionsAndNonFiniteValues) {
    const NSCam::MRectF crop =
            parseFloatCrop("--crop", "{0.500000,0.000000-1920.250000x1080.000000}");
    // 0.5 and 1920.25 are exact in binary, so plain equality holds.
    EXPECT_EQ(crop.x, 0.5f);
    EXPECT_EQ(crop.w, 1920.25f);
    EXPECT_EQ(crop.h, 1080.0f);
    const NSCam::MRectF odd = parseFloatCrop("--crop", "{nan,-0.000000-infx1e3}");
    // NaN equals nothing and -0.0 equals 0.0, so these fields are checked by class and sign
    // instead of by equality.
    EXPECT_TRUE(std::isnan(odd.x));
    EXPECT_TRUE(std::signbit(odd.y));
    EXPECT_TRUE(std::isinf(odd.w));
    EXPECT_EQ(odd.h, 1000.0f);
}

TEST(CropArgument, RefusesMalformedValuesNamingOptionValueAndForm) {
    const char* bad[] = {"1,2,3",        "1,2,3,4,5", "",          "1,,3,4",           "{1,2-3x4",
                         "{1,2,3,4}",    "1, 2,3,4",  "0x1,0,1,1", "2147483648,0,1,1", "{1,2-3x4}x",
                         "{1,2-3x4junk}"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            parseIntCrop("--crop", text);
            // ADD_FAILURE notes the accepted value and lets the loop go on to the next one, where
            // FAIL would end the test.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(std::string("--crop '") + text + "'"), std::string::npos)
                    << message;
            EXPECT_NE(message.find("X,Y,W,H"), std::string::npos) << message;
        }
    }
}

TEST(CropArgument, IntegerCropWithFractionsPointsToFloat) {
    try {
        parseIntCrop("--crop", "{0.500000,0.000000-1920.250000x1080.000000}");
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("--float"), std::string::npos);
    }
    EXPECT_THROW(parseFloatCrop("--crop", "1e39,0,1,1"), UsageError);  // beyond float
}

TEST(SizeAndNumberArguments, CheckRangeAndSign) {
    EXPECT_EQ(parseSize("--max", "1920x1080", true).w, 1920);
    // The last argument demands positive numbers: without it 0x-5 passes, with it the same text is
    // refused below.
    EXPECT_EQ(parseSize("--min", "0x-5", false).h, -5);
    for (const char* text : {"0x-5", "1920", "x1080", "1920x", "-1x2", "1920x1080x3", "a x b"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseSize("--max", text, true), UsageError);
    }
    EXPECT_EQ(parseInt32("--bin", "-3"), -3);
    for (const char* text : {"x", "", "1.5", "2147483648", " 1", "1 "}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseInt32("--bin", text), UsageError);
    }
    // An empty text takes the fallback 7; a malformed one is still refused, not replaced by it.
    EXPECT_EQ(parseInt32Or("--sensor", "", 7), 7);
    EXPECT_EQ(parseInt32Or("--sensor", "-3", 7), -3);
    EXPECT_THROW(parseInt32Or("--sensor", "x", 7), UsageError);
    // 0.1 has no exact binary form, so the result is compared with the float literal, not with the
    // double.
    EXPECT_EQ(parseFloat("--tolerance", "0.1"), 0.1f);
    EXPECT_THROW(parseFloat("--tolerance", "0,1"), UsageError);
}

}  // namespace
}  // namespace zyrcam::croputil
