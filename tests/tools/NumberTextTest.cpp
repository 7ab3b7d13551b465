/*
 * Compares each number, matrix and list text with the exact string expected. Quoted words are
 * checked both against literal strings and by a round trip: singleQuoted output is placed in a
 * command line, split by shellWords, and must come back as one unchanged word.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "NumberText.h"
#include "ShellWords.h"

namespace zyrcam::croputil {
namespace {

TEST(NumberText, DecimalTextDropsTrailingZerosAndNeverWritesMinusZero) {
    struct Row {
        double value;
        bool withSign;
        const char* text;
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // clang-format off
    const Row rows[] = {
        {0.36,   false, "0.36"},
        {-0.5,   true,  "-0.5"},
        {1,      true,  "+1"},
        {-0.0,   true,  "+0"},
        {-0.0,   false, "0"},
        {-1e-9,  true,  "+0"},   // rounds to zero: the sign of what was rounded away is not shown
        {-1e-9,  false, "0"},
        {1e-7,   true,  "+0"},
        {kInf,   true,  "+inf"},
        {-kInf,  false, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), true, "nan"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(decimalText(row.value, row.withSign), row.text);
    }
}

TEST(NumberText, SingleQuotedTextReadsBackAsOneShellWord) {
    // Read without the C++ escapes, the expected text is 'it'\''s': the quote is closed, an
    // escaped quote added, and the quote reopened.
    EXPECT_EQ(singleQuoted("it's"), "'it'\\''s'");
    // An empty word still needs its two quotes, otherwise the splitter would see only spaces and
    // drop the argument.
    EXPECT_EQ(singleQuoted(""), "''");
    for (const std::string text :
         {"", "plain", "it's", "'", "a b", "{0,0-4000x3000}", "back\\slash"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(test::shellWords("croputil " + singleQuoted(text) + " --max 1x1"),
                  (std::vector<std::string>{"croputil", text, "--max", "1x1"}));
    }
}

TEST(NumberText, FloatAndMatrixTextsAreTheShortestThatReadBack) {
    EXPECT_EQ(floatText(0.1f), "0.1");
    // The scales are the first and third members and the offsets the second and fourth, so the
    // text's order differs from the initializer's.
    EXPECT_EQ(matrixText(NSCamHW::simplifiedMatrix{0.48f, -40.0f, 0.5f, 1.0f / 3.0f}),
              "scale 0.48,0.5 offset -40,0.33333334");
    EXPECT_EQ(joinedText({"0", "1", "2"}), "0, 1, 2");
    EXPECT_EQ(joinedText({}), "");
}

}  // namespace
}  // namespace zyrcam::croputil
