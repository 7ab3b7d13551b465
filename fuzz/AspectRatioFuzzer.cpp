// refineCropFromAspectRatio: a crop within the tolerance, a zero reference size and a NaN ratio
// or tolerance leave the crop bit-identical; a trimmed crop keeps one side and shortens the other.
#include <croputils/CropUtils.h>

#include <cmath>
#include <cstdint>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    const std::int32_t sensorId = in.int32();
    const NSCam::MSize referSize = in.size();
    const float tolerance = in.anyFloat();
    const T original = in.rect<T>();

    T crop = original;
    runWithBothGates(settings, crop, [&](T& c) {
        NSCam::Feature::CropUtils::refineCropFromAspectRatio(sensorId, referSize, c, tolerance);
    });

    if (referSize.w == 0 || referSize.h == 0) {
        return check(bitIdentical(crop, original), "a zero reference size changed the crop");
    }
    const float referRatio = static_cast<float>(referSize.w) / static_cast<float>(referSize.h);
    const float cropRatio = static_cast<float>(original.w) / static_cast<float>(original.h);
    const float deviation = cropRatio - referRatio;
    if (!(deviation > tolerance || deviation < -tolerance)) {
        return check(bitIdentical(crop, original), "a crop within the tolerance was changed");
    }
    // Crops and references with real sizes and a tolerance that is one: one side is kept, the
    // other does not grow. (A negative tolerance makes every crop count as too tall; an MRect side
    // beyond 2^24 is rounded on its way through float even where it is kept.)
    const bool realSizes = tolerance >= 0.0f && referSize.w > 0 && referSize.h > 0 &&
                           !anyNaN(original) && original.w > 0 && original.h > 0 &&
                           original.w <= kExactFloatSize && original.h <= kExactFloatSize;
    if (!realSizes) return;
    const bool tooTall = deviation < -tolerance;
    if (tooTall) {
        check(sameBits(crop.w, original.w), "a crop too tall changed its width");
        check(crop.h <= original.h, "a crop too tall got taller");
    } else {
        check(sameBits(crop.h, original.h), "a crop too wide changed its height");
        check(crop.w <= original.w, "a crop too wide got wider");
    }
}

}  // namespace zyrcam::fuzz
