// refineOutOfBound: a crop inside the frame is left bit-identical; a crop no larger than the frame
// ends inside it.
#include <croputils/CropUtils.h>

#include <cstdint>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

namespace {

// The frame's edges are exclusive, so a crop may end exactly on the frame's right edge.
bool inside(const NSCam::MRect& c, const NSCam::MSize& frame) {
    return c.x >= 0 && c.y >= 0 && std::int64_t{c.x} + c.w <= frame.w &&
           std::int64_t{c.y} + c.h <= frame.h;
}

bool inside(const NSCam::MRectF& c, const NSCam::MSize& frame) {
    return c.x >= 0.0f && c.y >= 0.0f && c.x + c.w <= static_cast<float>(frame.w) &&
           c.y + c.h <= static_cast<float>(frame.h);
}

bool fitsInSize(const NSCam::MRect& c, const NSCam::MSize& frame) {
    return c.w >= 0 && c.h >= 0 && c.w <= frame.w && c.h <= frame.h;
}

// Past 2^24 the frame's float edge is itself rounded, and maxSize - h rounded to a float spacing
// wider than a pixel can put the moved edge a spacing past it: the property holds only where the
// frame's edges are exact floats.
bool fitsInSize(const NSCam::MRectF& c, const NSCam::MSize& frame) {
    constexpr std::int32_t kExactFloatLimit = 1 << 24;
    return frame.w <= kExactFloatLimit && frame.h <= kExactFloatLimit && c.w >= 0.0f &&
           c.h >= 0.0f && c.w <= static_cast<float>(frame.w) && c.h <= static_cast<float>(frame.h);
}

}  // namespace

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    const std::int32_t sensorId = in.int32();
    const std::int32_t sensorMode = in.int32();
    const NSCam::MSize maxSize = in.size();
    const T original = in.rect<T>();

    T crop = original;
    runWithBothGates(settings, crop, [&](T& c) {
        NSCam::Feature::CropUtils::refineOutOfBound(sensorId, sensorMode, maxSize, c);
    });

    if (inside(original, maxSize)) check(bitIdentical(crop, original), "a crop inside moved");
    check(sameBits(crop.w, original.w) && sameBits(crop.h, original.h),
          "the correction resized the crop");
    if (!anyNaN(original) && fitsInSize(original, maxSize)) {
        check(inside(crop, maxSize), "a crop no larger than the frame ends outside it");
    }
}

}  // namespace zyrcam::fuzz
