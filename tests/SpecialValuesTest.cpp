// Float crops with infinite, zero and huge fields: every target gives the bits the device (arm64)
// gives, NaNs included. A NaN that an operation creates is 0x7fc00000; a NaN that comes in keeps
// its sign and payload, made quiet.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "LogRecorder.h"
#include "RectMatch.h"

namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRectF;
using NSCam::MSize;
using zyrcam::test::LogRecorder;

constexpr const char* kTable =
#include "data/special-value-crops.inc"
        ;

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A field as the table writes it.
std::string fieldText(float value) {
    char text[32];
    if (value != value) {
        const std::uint32_t bits = bitsOf(value);
        if (bits == 0x7fc00000u) return "nan";
        if (bits == 0xffc00000u) return "-nan";
        std::snprintf(text, sizeof text, "nan:%08x", static_cast<unsigned>(bits));
    } else {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    }
    return text;
}

std::string rectText(const MRectF& r) {
    return fieldText(r.x) + " " + fieldText(r.y) + " " + fieldText(r.w) + " " + fieldText(r.h);
}

bool parseField(const std::string& word, float& value) {
    if (word == "nan") {
        value = floatFromBits(0x7fc00000u);
    } else if (word == "-nan") {
        value = floatFromBits(0xffc00000u);
    } else if (word.rfind("nan:", 0) == 0) {
        value = floatFromBits(
                static_cast<std::uint32_t>(std::strtoul(word.c_str() + 4, nullptr, 16)));
    } else {
        char* end = nullptr;
        value = std::strtof(word.c_str(), &end);
        return end != word.c_str() && *end == '\0';
    }
    return true;
}

struct TableRow {
    std::string line;
    MRectF crop;
    MRectF expected[4];
};

std::vector<TableRow> readTable() {
    std::vector<TableRow> rows;
    std::istringstream lines(kTable);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        TableRow row{line, {}, {}};
        MRectF* rects[] = {&row.crop, &row.expected[0], &row.expected[1], &row.expected[2],
                           &row.expected[3]};
        std::istringstream words(line);
        for (std::size_t group = 0; group < 5; ++group) {
            if (group > 0) {
                std::string bar;
                words >> bar;
                EXPECT_EQ(bar, "|") << line;
            }
            float* fields[] = {&rects[group]->x, &rects[group]->y, &rects[group]->w,
                               &rects[group]->h};
            for (float* field : fields) {
                std::string word;
                words >> word;
                EXPECT_TRUE(parseField(word, *field)) << "'" << word << "' in " << line;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(SpecialValueCrops, EveryTargetGivesTheDeviceBits) {
    LogRecorder log(0, 0);  // gates closed: 7,203 warnings are not the point here
    const std::vector<TableRow> rows = readTable();
    ASSERT_EQ(rows.size(), 2401u);

    // The table's crops are every combination of the seven values, x the slowest.
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, 1.0f, -1.0f, inf, -inf, 1e30f, -0.0f};
    int mismatches = 0;
    int createdNaNs = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& row = rows[i];
        const MRectF crop{values[i / 343], values[i / 49 % 7], values[i / 7 % 7], values[i % 7]};
        ASSERT_TRUE(zyrcam::test::sameRect(row.crop, crop)) << row.line;

        MRectF results[4] = {crop, crop, crop, crop};
        refineOutOfBound(0, 0, MSize{1920, 1080}, results[0]);
        refineCropFromSensorMaxSize(0, 0, MSize{1920, 1080}, results[1]);
        refineCropFromAspectRatio(0, MSize{16, 9}, results[2], 0.1f);
        refineCropFromAspectRatio(0, MSize{-4, 3}, results[3], 0.1f);
        for (const MRectF& result : results) {
            for (const float field : {result.x, result.y, result.w, result.h}) {
                createdNaNs += field != field ? 1 : 0;
            }
        }
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same = same && zyrcam::test::sameRect(results[c], row.expected[c]);
        if (!same && ++mismatches <= 20) {
            ADD_FAILURE() << "expected " << row.line << "\n     got " << rectText(crop) << " | "
                          << rectText(results[0]) << " | " << rectText(results[1]) << " | "
                          << rectText(results[2]) << " | " << rectText(results[3]);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // No field of the table's crops is a NaN: each NaN in the results was made by an operation.
    EXPECT_GT(createdNaNs, 1000);
    EXPECT_TRUE(log.silent());
}

// The aspect-ratio correction meets one NaN at most (a NaN size makes the ratio NaN, which changes
// nothing): a signalling x comes out quiet, sign and payload kept, through the centre and the new
// corner. (The transforms, where two NaNs can meet, are checked in TransformsTest.)
TEST(SpecialValueCrops, AnIncomingSignallingNaNComesOutQuiet) {
    LogRecorder log(0, 0);
    MRectF crop{floatFromBits(0xff800004u), 0, 1000, 1000};
    refineCropFromAspectRatio(0, MSize{16, 9}, crop, 0.1f);
    EXPECT_RECT_EQ(crop, (MRectF{floatFromBits(0xffc00004u), 218.75f, 1000, 562.5f}));
}

}  // namespace
