// refineOutOfBound: a crop inside the frame is left bit-identical; a crop no larger than the frame
// ends inside it up to the one rounding of its move.
#include <croputils/CropUtils.h>

#include <cmath>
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

// Against the frame's edges as floats, which the correction compares with.
bool fitsInSize(const NSCam::MRectF& c, const NSCam::MSize& frame) {
    return c.w >= 0.0f && c.h >= 0.0f && c.w <= static_cast<float>(frame.w) &&
           c.h <= static_cast<float>(frame.h);
}

// What the correction keeps of a crop no larger than the frame, on one axis. A start past the
// edge becomes maxSize - size rounded to float, up to half a float spacing above the exact
// difference, so the exact far edge may pass the frame's by that much: frame 16777215, size
// 3817471.5 gives start 12959744 and an edge of 16777215.5, which float arithmetic rounds to
// 16777216. A start left inside has a float sum start + size at most the frame's, so its exact
// edge is within half a spacing above it as well. The edge is summed in double: rounding cannot
// cross the bound, which is a double itself.
bool endsInsideUpToOneRounding(float start, float size, std::int32_t frame) {
    const float edge = static_cast<float>(frame);
    const double halfSpacing = 0.5 * (static_cast<double>(std::nextafter(edge, INFINITY)) - edge);
    return start >= 0.0f &&
           static_cast<double>(start) + static_cast<double>(size) <= edge + halfSpacing;
}

bool endsInside(const NSCam::MRect& c, const NSCam::MSize& frame) { return inside(c, frame); }

bool endsInside(const NSCam::MRectF& c, const NSCam::MSize& frame) {
    return endsInsideUpToOneRounding(c.x, c.w, frame.w) &&
           endsInsideUpToOneRounding(c.y, c.h, frame.h);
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
        check(endsInside(crop, maxSize),
              "a crop no larger than the frame ends outside it by more than one rounding");
    }
}

}  // namespace zyrcam::fuzz
