#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/HwTransHelper.h>

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "DeviceNaN.h"
#include "Int32Conversions.h"
#include "LogSites.h"
#include "RectText.h"

namespace NSCam {
namespace Feature {
namespace CropUtils {

namespace {

template <typename T>
constexpr bool kIsFloatRect = std::is_same_v<T, MRectF>;

// The crop's toString form for a message, built on the stack: a log site allocates nothing for it,
// so it cannot fail into the correction.
template <typename T>
recttext::BoundedText<T> cropText(const T& crop) {
    return recttext::BoundedText<T>(crop);
}
// A fatal site's arguments outlive a jump out of the assertion (LogFrame.h, "Leaving the
// assertion"): nothing of them may need destroying.
static_assert(std::is_trivially_destructible_v<recttext::BoundedText<MRect>> &&
              std::is_trivially_destructible_v<recttext::BoundedText<MRectF>>);

// new = offset + scale * old, the product rounded to float before the addition. A matrix field or
// a float crop field may be infinite or NaN: 0 * inf and inf - inf create NaNs.
inline float mapCoordinate(float scale, float offset, float value) {
    const float scaled = withDeviceNaN(scale * value, scale, value);
    return withDeviceNaN(offset + scaled, offset, scaled);
}

inline float mapSize(float scale, float value) {
    return withDeviceNaN(scale * value, scale, value);
}

template <typename T>
void applyMatrix(const NSCamHW::simplifiedMatrix& m, T& crop) {
    const float x = static_cast<float>(crop.x);
    const float y = static_cast<float>(crop.y);
    const float w = static_cast<float>(crop.w);
    const float h = static_cast<float>(crop.h);
    const float newX = mapCoordinate(m.scaleX, m.offsetX, x);
    const float newY = mapCoordinate(m.scaleY, m.offsetY, y);
    const float newW = mapSize(m.scaleX, w);
    const float newH = mapSize(m.scaleY, h);
    if constexpr (kIsFloatRect<T>) {
        crop = MRectF{newX, newY, newW, newH};
    } else {
        crop = MRect{truncToInt32(newX), truncToInt32(newY), truncToInt32(newW),
                     truncToInt32(newH)};
    }
}

constexpr NSCamHW::simplifiedMatrix kIdentityMatrix{1.0f, 0.0f, 1.0f, 0.0f};

constexpr float kPipelineAspectTolerance = 0.1f;

}  // namespace

// ---- Conversions --------------------------------------------------------------------------------

MRect transferToMRect(MRectF rect) {
    return MRect{roundHalfAwayToInt32(rect.x), roundHalfAwayToInt32(rect.y),
                 roundHalfAwayToInt32(rect.w), roundHalfAwayToInt32(rect.h)};
}

MRectF transferToMRectF(MRect rect) {
    return MRectF{static_cast<float>(rect.x), static_cast<float>(rect.y),
                  static_cast<float>(rect.w), static_cast<float>(rect.h)};
}

// ---- Crop feature key names ---------------------------------------------------------------------

const char* getCropFeatureKeyName(CropFeatureKey key) {
    static constexpr const char* kNames[] = {
            "[Default]",  "[CustomZone]",  "[VSDoF]",       "[BundleSrc]", "[BundleDest]",
            "[Seamless]", "[ZoomLatency]", "[ZyrN3dDepth]", "[Capture]",   "[LowSize]",
    };
    const auto index = static_cast<std::uint32_t>(key);
    return index < std::size(kNames) ? kNames[index] : "[Unknown]";
}

// ---- Entry tests of the corrections -------------------------------------------------------------

namespace {

// Each correction starts with one of these tests and does nothing when it fails; the pipeline runs
// the same tests before calling a step, so a crop that needs no change costs only comparisons.

// Edges are exclusive; MRect edges are summed in 64 bits, where x + w cannot overflow. NaN fails
// every comparison, so a NaN field never makes a float crop out of bound.
template <typename T>
inline bool isOutOfBound(const MSize& maxSize, const T& crop) {
    if constexpr (kIsFloatRect<T>) {
        return crop.x < 0.0f || crop.y < 0.0f || crop.x + crop.w > static_cast<float>(maxSize.w) ||
               crop.y + crop.h > static_cast<float>(maxSize.h);
    } else {
        return crop.x < 0 || crop.y < 0 || std::int64_t{crop.x} + crop.w > maxSize.w ||
               std::int64_t{crop.y} + crop.h > maxSize.h;
    }
}

// Strictly wider or taller than maxSize (in float for MRectF).
template <typename T>
inline bool exceedsMaxSize(const MSize& maxSize, const T& crop) {
    using Field = decltype(crop.w);
    return crop.w > static_cast<Field>(maxSize.w) || crop.h > static_cast<Field>(maxSize.h);
}

struct AspectDeviation {
    float referRatio;
    float cropRatio;
    bool tooTall;  // deviation below -tolerance
    bool tooWide;  // deviation above tolerance
};

inline float aspectRatioOf(const MSize& size) {
    return static_cast<float>(size.w) / static_cast<float>(size.h);
}

// A NaN ratio or tolerance gives neither.
template <typename T>
inline AspectDeviation aspectDeviation(const MSize& referSize, const T& crop, float tolerance) {
    AspectDeviation d{};
    d.referRatio = aspectRatioOf(referSize);
    d.cropRatio = static_cast<float>(crop.w) / static_cast<float>(crop.h);
    const float deviation = d.cropRatio - d.referRatio;
    d.tooTall = deviation < -tolerance;
    d.tooWide = !d.tooTall && deviation > tolerance;
    return d;
}

// Rounded half away from zero, an MRectF corner is negative from -0.5 down (-0.4 rounds to -0,
// which is not negative); NaN is not negative.
template <typename T>
inline bool cornerIsNegative(const T& crop) {
    if constexpr (kIsFloatRect<T>) {
        return crop.x <= -0.5f || crop.y <= -0.5f;
    } else {
        return crop.x < 0 || crop.y < 0;
    }
}

template <typename T>
inline bool isSmallerThan(std::int32_t minW, std::int32_t minH, const T& crop) {
    using Field = decltype(crop.w);
    return crop.w < static_cast<Field>(minW) || crop.h < static_cast<Field>(minH);
}

// Callers keep minSize * binNum within int32; beyond it, the product wraps rather than overflows.
inline MSize scaledMinimum(const MSize& minSize, std::int32_t binNum) {
    return MSize{wrappingMultiply(minSize.w, binNum), wrappingMultiply(minSize.h, binNum)};
}

}  // namespace

// ---- Out-of-bound correction --------------------------------------------------------------------

template <typename T>
void refineOutOfBound(std::int32_t /*sensorId*/, std::int32_t /*sensorMode*/, const MSize& maxSize,
                      T& crop) {
    if (!isOutOfBound(maxSize, crop)) return;
    if constexpr (kIsFloatRect<T>) {
        // maxW - w creates no NaN (maxW is finite) and meets no NaN (a NaN w fails the test).
        const float maxW = static_cast<float>(maxSize.w);
        const float maxH = static_cast<float>(maxSize.h);
        logWarn("[%s] out of Bound, please check crop region %s", cropText(crop).c_str());
        if (crop.x < 0.0f) crop.x = 0.0f;
        if (crop.y < 0.0f) crop.y = 0.0f;
        if (crop.x + crop.w > maxW) crop.x = maxW - crop.w;
        if (crop.y + crop.h > maxH) crop.y = maxH - crop.h;
    } else {
        const std::int64_t maxW = maxSize.w;
        const std::int64_t maxH = maxSize.h;
        const auto right = [&crop] { return std::int64_t{crop.x} + crop.w; };
        const auto bottom = [&crop] { return std::int64_t{crop.y} + crop.h; };
        logWarn("[%s] out of Bound, please check crop region %s", cropText(crop).c_str());
        if (crop.x < 0) crop.x = 0;
        if (crop.y < 0) crop.y = 0;
        if (right() > maxW) crop.x = saturateToInt32(maxW - crop.w);
        if (bottom() > maxH) crop.y = saturateToInt32(maxH - crop.h);
    }
    logWarn("[%s] out of Bound, after refine crop region %s", cropText(crop).c_str());
}

// ---- Fit to the sensor maximum size -------------------------------------------------------------

template <typename T>
void refineCropFromSensorMaxSize(std::int32_t sensorId, std::int32_t sensorMode,
                                 const MSize& maxSize, T& crop) {
    if (!exceedsMaxSize(maxSize, crop)) return;
    // Field type of T: comparisons run in int32 for MRect and in float for MRectF.
    using Field = decltype(crop.w);
    const Field maxW = static_cast<Field>(maxSize.w);
    const Field maxH = static_cast<Field>(maxSize.h);

    logWarn("[%s] sensorId:%d sensorMode:%d  crop > maxSize crop: %s maxSize:%dx%d", sensorId,
            sensorMode, cropText(crop).c_str(), maxSize.w, maxSize.h);

    const float ratio = static_cast<float>(crop.w) / static_cast<float>(crop.h);
    std::int32_t newW = 0;
    std::int32_t newH = 0;
    Field heightUnderTest = crop.h;
    if (crop.w > maxW) {
        newW = maxSize.w;
        newH = roundHalfAwayToInt32(static_cast<float>(maxSize.w) / ratio);
        heightUnderTest = static_cast<Field>(newH);
    }
    if (heightUnderTest > maxH) {
        newH = maxSize.h;
        newW = roundHalfAwayToInt32(ratio * static_cast<float>(maxSize.h));
    }
    // Half the margins, truncated toward zero; the 64-bit difference halves back into int32.
    const auto newX = static_cast<std::int32_t>((std::int64_t{maxSize.w} - newW) / 2);
    const auto newY = static_cast<std::int32_t>((std::int64_t{maxSize.h} - newH) / 2);
    crop.w = static_cast<Field>(newW);
    crop.h = static_cast<Field>(newH);
    crop.x = static_cast<Field>(newX);
    crop.y = static_cast<Field>(newY);

    logDebug("[%s] sensorId:%d sensorMode:%d max size correctedTgCrop:%s ", sensorId, sensorMode,
             cropText(crop).c_str());
}

// ---- Aspect-ratio correction --------------------------------------------------------------------

template <typename T>
void refineCropFromAspectRatio(std::int32_t sensorId, const MSize& referSize, T& crop,
                               float tolerance) {
    if (referSize.w == 0 || referSize.h == 0) {
        logWarn("[%s] refer img size contains zero, not refine for aspect ratio");
        return;
    }
    const AspectDeviation deviation = aspectDeviation(referSize, crop, tolerance);
    if (!deviation.tooTall && !deviation.tooWide) return;  // within tolerance, or NaN
    const bool tooTall = deviation.tooTall;
    const float referRatio = deviation.referRatio;
    const float cropRatio = deviation.cropRatio;
    const float width = static_cast<float>(crop.w);
    const float height = static_cast<float>(crop.h);

    // The ratios are finite or infinite here, and the reference ratio is neither 0 nor infinite, so
    // the new size and the halves create no NaN; the sums and differences of the centre and the new
    // corner can (inf - inf).
    float centreX;
    float centreY;
    if constexpr (kIsFloatRect<T>) {
        const float halfW = crop.w * 0.5f;
        const float halfH = crop.h * 0.5f;
        centreX = withDeviceNaN(crop.x + halfW, crop.x, halfW);
        centreY = withDeviceNaN(crop.y + halfH, crop.y, halfH);
    } else {
        // Integer centre: halves truncate toward zero, sums in 64 bits.
        centreX = static_cast<float>(std::int64_t{crop.x} + crop.w / 2);
        centreY = static_cast<float>(std::int64_t{crop.y} + crop.h / 2);
    }

    float newX;
    float newY;
    float newSize;  // the new height when too tall, the new width when too wide
    if (tooTall) {
        newSize = width / referRatio;
        const float halfKept = width * 0.5f;
        const float halfNew = newSize * 0.5f;
        newX = withDeviceNaN(centreX - halfKept, centreX, halfKept);
        newY = withDeviceNaN(centreY - halfNew, centreY, halfNew);
    } else {
        newSize = referRatio * height;
        const float halfNew = newSize * 0.5f;
        const float halfKept = height * 0.5f;
        newX = withDeviceNaN(centreX - halfNew, centreX, halfNew);
        newY = withDeviceNaN(centreY - halfKept, centreY, halfKept);
    }

    if constexpr (kIsFloatRect<T>) {
        crop.x = newX;
        crop.y = newY;
        (tooTall ? crop.h : crop.w) = newSize;
    } else {
        crop.x = truncToInt32(newX);
        crop.y = truncToInt32(newY);
        // The kept size goes through float and back, as the new values do.
        if (tooTall) {
            crop.w = truncToInt32(width);
            crop.h = truncToInt32(newSize);
        } else {
            crop.w = truncToInt32(newSize);
            crop.h = truncToInt32(height);
        }
    }

    // Issued after the stores, so the correction is the same whether or not the gate is open.
    logWarn("[%s] sensorId:%d tolerance:%f : aspect ratio mismatch-> %f != %f", sensorId,
            static_cast<double>(tolerance), static_cast<double>(cropRatio),
            static_cast<double>(referRatio));
}

// ---- P1 minimum size ----------------------------------------------------------------------------

template <typename T>
void refineCropFromP1MinSize(std::int32_t sensorId, std::int32_t sensorMode, const MSize& refSize,
                             std::int32_t binNum, const MSize& minSize, T& crop,
                             const char* callerName) {
    if (binNum <= 0) failFatal("[%s] [%s]binNum >= 1 is needed: %d", callerName, binNum);
    if (minSize.w == 0 || minSize.h == 0) failFatal("[%s] [%s] MinSize cannot use 0", callerName);

    const MSize scaled = scaledMinimum(minSize, binNum);
    const std::int32_t minW = scaled.w;
    const std::int32_t minH = scaled.h;

    using Field = decltype(crop.w);
    const Field minWField = static_cast<Field>(minW);
    const Field minHField = static_cast<Field>(minH);
    const auto store = [](float value) {
        if constexpr (kIsFloatRect<T>) {
            return value;
        } else {
            return truncToInt32(value);
        }
    };

    if (isSmallerThan(minW, minH, crop)) {
        logWarn("[%s] sensorId:%d sensorMode:%d, crop %s < minSize:%dx%d", sensorId, sensorMode,
                cropText(crop).c_str(), minW, minH);

        // A scaled minimum that wraps to 0 makes the ratio 0, infinite or 0 / 0, and then the
        // quotient and the products below can create NaNs; the margins then only carry them.
        const float minWFloat = static_cast<float>(minW);
        const float minHFloat = static_cast<float>(minH);
        const float ratio = withDeviceNaN(minWFloat / minHFloat, minWFloat, minHFloat);
        const auto widthFromHeight = [ratio, minHFloat] {
            return withDeviceNaN(ratio * minHFloat, ratio, minHFloat);
        };
        float newW;
        float newH;
        if (crop.w < minWField) {
            newW = minWFloat;
            newH = withDeviceNaN(newW / ratio, newW, ratio);
            crop.w = store(newW);
            crop.h = store(newH);
            const bool heightStillShort = kIsFloatRect<T> ? newH < minHFloat : crop.h < minHField;
            if (heightStillShort) {
                newW = widthFromHeight();
                newH = minHFloat;
                crop.w = store(newW);
                crop.h = store(newH);
            }
        } else {
            newW = widthFromHeight();
            newH = minHFloat;
            crop.w = store(newW);
            crop.h = store(newH);
        }
        // Centred from the float size, not from the stored one.
        const float marginW = static_cast<float>(refSize.w) - newW;
        const float marginH = static_cast<float>(refSize.h) - newH;
        crop.x = store(marginW * 0.5f);
        crop.y = store(marginH * 0.5f);
    }

    if (cornerIsNegative(crop)) {
        failFatal("[%s] [%s] out of Bound, please check crop region %s", callerName,
                  cropText(crop).c_str());
    }
}

// ---- TG crop pipeline ---------------------------------------------------------------------------

namespace {

// The entry tests of the four steps on one axis: the corner below 0, the size above the maximum,
// the far edge past the maximum, the size below the scaled minimum. In the order written, each
// value is used while it is loaded, which keeps the no-change path of refineTgCrop in scratch
// registers.
inline bool spanHasWork(float start, float size, std::int32_t max, std::int32_t scaledMin) {
    const float maxF = static_cast<float>(max);
    return start < 0.0f || size > maxF || start + size > maxF ||
           size < static_cast<float>(scaledMin);
}

inline bool spanHasWork(std::int32_t start, std::int32_t size, std::int32_t max,
                        std::int32_t scaledMin) {
    // With start >= 0 and size <= max, max - size lies in [0, 2^32), so the unsigned difference is
    // exact and the comparison is start + size > max without a 64-bit sum.
    return start < 0 || size > max ||
           static_cast<std::uint32_t>(start) >
                   static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(size) ||
           size < scaledMin;
}

// The entry tests of the four steps in one: true when any step has work on the crop as it comes
// in, or a request to refuse. They are those of isOutOfBound, exceedsMaxSize and isSmallerThan per
// axis, then the deviation of aspectDeviation; the negative-corner test of the minimum size is left
// out, since a corner that rounds to a negative value is below 0 and so out of bound already.
template <typename T>
inline bool tgCropHasWork(const MSize& maxSize, std::int32_t binNum, const MSize& minSize,
                          const T& crop) {
    if (minSize.w == 0 || minSize.h == 0 || binNum <= 0) return true;
    const MSize scaled = scaledMinimum(minSize, binNum);
    if (spanHasWork(crop.x, crop.w, maxSize.w, scaled.w)) return true;
    if (spanHasWork(crop.y, crop.h, maxSize.h, scaled.h)) return true;
    const float cropRatio = static_cast<float>(crop.w) / static_cast<float>(crop.h);
    const float deviation = cropRatio - aspectRatioOf(minSize);
    return deviation < -kPipelineAspectTolerance || deviation > kPipelineAspectTolerance;
}

// The steps in their order, out of line: each step tests on entry whether it has work. The
// parameters are those of refineTgCrop, so that it reaches the steps by a jump, with no frame of
// its own.
template <typename T>
[[gnu::noinline]] void runTgCropSteps(std::int32_t sensorId, std::int32_t sensorMode,
                                      const MSize& maxSize, std::int32_t binNum, MSize minSize,
                                      T& crop, const char* callerName) {
    refineCropFromAspectRatio(sensorId, minSize, crop, kPipelineAspectTolerance);
    refineCropFromSensorMaxSize(sensorId, sensorMode, maxSize, crop);
    refineOutOfBound(sensorId, sensorMode, maxSize, crop);
    refineCropFromP1MinSize(sensorId, sensorMode, maxSize, binNum, minSize, crop, callerName);
}

template <typename T>
[[gnu::noinline]] void runShortTgCropSteps(std::int32_t sensorId, std::int32_t sensorMode,
                                           const MSize& maxSize, T& crop) {
    refineCropFromSensorMaxSize(sensorId, sensorMode, maxSize, crop);
    refineOutOfBound(sensorId, sensorMode, maxSize, crop);
}

}  // namespace

// A step that has no work leaves the crop as it is, so when no step has work on the crop as it
// comes in, none has after the others either: the common case costs the entry tests and no call.
template <typename T>
void refineTgCrop(std::int32_t sensorId, std::int32_t sensorMode, const MSize& maxSize,
                  std::int32_t binNum, MSize minSize, T& crop, const char* callerName) {
    if (tgCropHasWork(maxSize, binNum, minSize, crop)) {
        runTgCropSteps(sensorId, sensorMode, maxSize, binNum, minSize, crop, callerName);
    }
}

template <typename T>
void refineTgCrop(std::int32_t sensorId, std::int32_t sensorMode, const MSize& maxSize, T& crop,
                  const char* /*callerName*/) {
    if (exceedsMaxSize(maxSize, crop) || isOutOfBound(maxSize, crop)) {
        runShortTgCropSteps(sensorId, sensorMode, maxSize, crop);
    }
}

// ---- TG domain transforms -----------------------------------------------------------------------

template <typename T>
void transformTgDomain(std::int32_t sensorId, std::int32_t sensorMode, T& crop) {
    NSCamHW::HwTransHelper helper(sensorId);
    NSCamHW::simplifiedMatrix fromActive = kIdentityMatrix;
    if (helper.getMatrixFromActive(static_cast<std::uint32_t>(sensorMode), fromActive)) {
        applyMatrix(fromActive, crop);
    } else {
        logError("[%s] get matrix failed");
    }
}

template <typename T>
bool transformOtherTgDomainIfNeed(std::int32_t sensorId, std::int32_t srcSensorMode,
                                  std::int32_t dstSensorMode, T& crop) {
    if (srcSensorMode == dstSensorMode) return false;
    NSCamHW::HwTransHelper helper(sensorId);
    NSCamHW::simplifiedMatrix toDst = kIdentityMatrix;    // active array -> target mode (A)
    NSCamHW::simplifiedMatrix fromSrc = kIdentityMatrix;  // source mode -> active array (B)
    if (helper.getMatrixFromActive(static_cast<std::uint32_t>(dstSensorMode), toDst) &&
        helper.getMatrixToActive(static_cast<std::uint32_t>(srcSensorMode), fromSrc)) {
        // Combined first (A after B), then applied once.
        const NSCamHW::simplifiedMatrix combined{
                mapSize(toDst.scaleX, fromSrc.scaleX),
                mapCoordinate(toDst.scaleX, toDst.offsetX, fromSrc.offsetX),
                mapSize(toDst.scaleY, fromSrc.scaleY),
                mapCoordinate(toDst.scaleY, toDst.offsetY, fromSrc.offsetY),
        };
        applyMatrix(combined, crop);
    } else {
        logError("[%s] get matrix failed");
    }
    return true;
}

// ---- Exported instantiations -------------------------------------------------------------------
// The text forms are instantiated with their definitions, in RectText.cpp.

#define CROPUTILS_INSTANTIATE(T)                                                                 \
    template CROPUTILS_EXPORT void refineOutOfBound<T>(std::int32_t, std::int32_t, const MSize&, \
                                                       T&);                                      \
    template CROPUTILS_EXPORT void refineCropFromSensorMaxSize<T>(std::int32_t, std::int32_t,    \
                                                                  const MSize&, T&);             \
    template CROPUTILS_EXPORT void refineCropFromAspectRatio<T>(std::int32_t, const MSize&, T&,  \
                                                                float);                          \
    template CROPUTILS_EXPORT void refineCropFromP1MinSize<T>(std::int32_t, std::int32_t,        \
                                                              const MSize&, std::int32_t,        \
                                                              const MSize&, T&, const char*);    \
    template CROPUTILS_EXPORT void refineTgCrop<T>(std::int32_t, std::int32_t, const MSize&,     \
                                                   std::int32_t, MSize, T&, const char*);        \
    template CROPUTILS_EXPORT void refineTgCrop<T>(std::int32_t, std::int32_t, const MSize&, T&, \
                                                   const char*);                                 \
    template CROPUTILS_EXPORT void transformTgDomain<T>(std::int32_t, std::int32_t, T&);         \
    template CROPUTILS_EXPORT bool transformOtherTgDomainIfNeed<T>(std::int32_t, std::int32_t,   \
                                                                   std::int32_t, T&);
CROPUTILS_INSTANTIATE(MRect)
CROPUTILS_INSTANTIATE(MRectF)
#undef CROPUTILS_INSTANTIATE

}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam
