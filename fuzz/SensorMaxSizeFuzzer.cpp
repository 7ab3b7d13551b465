// refineCropFromSensorMaxSize: a crop that fits is left bit-identical; afterwards a crop with a
// real size is not larger than maxSize and lies inside it.
#include <croputils/CropUtils.h>

#include <cmath>
#include <cstdint>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    const std::int32_t sensorId = in.int32();
    const std::int32_t sensorMode = in.int32();
    const NSCam::MSize maxSize = in.size();
    const T original = in.rect<T>();

    T crop = original;
    runWithBothGates(settings, crop, [&](T& c) {
        NSCam::Feature::CropUtils::refineCropFromSensorMaxSize(sensorId, sensorMode, maxSize, c);
    });

    using Field = decltype(crop.w);
    const Field maxW = static_cast<Field>(maxSize.w);
    const Field maxH = static_cast<Field>(maxSize.h);
    const bool fits = !(original.w > maxW || original.h > maxH);  // NaN fits: nothing to do
    if (fits) {
        check(bitIdentical(crop, original), "a crop that fits was changed");
        return;
    }
    if constexpr (kIsFloatRect<T>) {
        check(crop.x == std::trunc(crop.x) && crop.y == std::trunc(crop.y) &&
                      crop.w == std::trunc(crop.w) && crop.h == std::trunc(crop.h),
              "a fitted MRectF has a fraction");
    }
    // A frame and a crop with real, non-negative sizes: the fit is not larger than the frame.
    const bool realSizes =
            realFrame(maxSize) && !anyNaN(original) && original.w >= 0 && original.h >= 0;
    if (realSizes) {
        check(crop.w <= maxW && crop.h <= maxH, "the fitted crop is larger than maxSize");
        check(crop.w >= 0 && crop.h >= 0 && crop.x >= 0 && crop.y >= 0 && crop.x + crop.w <= maxW &&
                      crop.y + crop.h <= maxH,
              "the fitted crop is not inside the frame");
    }
}

}  // namespace zyrcam::fuzz
