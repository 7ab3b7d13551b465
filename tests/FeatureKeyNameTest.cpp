// Display names of the crop feature keys.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace NSCam::Feature::CropUtils;

TEST(CropFeatureKeyName, EveryKeyHasItsBracketedName) {
    struct Row {
        CropFeatureKey key;
        std::int32_t value;
        const char* name;
    };
    const Row rows[] = {
            {Default, 0, "[Default]"},
            {CustomZone, 1, "[CustomZone]"},
            {VSDoF, 2, "[VSDoF]"},
            {BundleSrc, 3, "[BundleSrc]"},
            {BundleDest, 4, "[BundleDest]"},
            {Seamless, 5, "[Seamless]"},
            {ZoomLatency, 6, "[ZoomLatency]"},
            {ZyrN3dDepth, 7, "[ZyrN3dDepth]"},
            {Capture, 8, "[Capture]"},
            {LowSize, 9, "[LowSize]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::int32_t>(row.key), row.value);
        const char* name = getCropFeatureKeyName(row.key);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, row.name);
        // A pointer to constant storage, not a fresh copy per call.
        EXPECT_EQ(getCropFeatureKeyName(row.key), name);
    }
}

TEST(CropFeatureKeyName, EveryOtherValueIsUnknown) {
    // Negative values count as huge ones in the unsigned bound test.
    for (const std::int32_t value : {10, 11, INT_MAX, -1, -10, INT_MIN}) {
        SCOPED_TRACE(value);
        const char* name = getCropFeatureKeyName(static_cast<CropFeatureKey>(value));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "[Unknown]");
        EXPECT_EQ(getCropFeatureKeyName(static_cast<CropFeatureKey>(value)), name);
    }
}

}  // namespace
