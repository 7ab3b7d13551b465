// Crop corrections, sensor-domain transforms, conversions and text forms of the camera HAL's
// crop utilities (libzyrcam.croputils.so).
//
// Every operation works only on its arguments and on the framework logger's settings, which it reads
// and never writes; any number of threads may call them at once, as long as none changes a rectangle
// or size while a call that received it runs. Corrections rewrite the caller's crop in place and
// report each change as a warning through the framework logger and the Android log (tag
// "zyrcam-croputils"). The templates are instantiated for exactly MRect and MRectF.
//
// Arithmetic is IEEE single precision, each operation rounded on its own. Where a float result goes
// into an MRect, "truncated" means toward zero and "rounded" means to the nearest integer with halves
// away from zero; in both cases NaN gives 0 and values beyond the int32 range give its nearest end.
//
// NaNs in MRectF results are the same bits on every target, those of arm64 (the device): a NaN
// that an operation creates from operands that are not NaNs (inf - inf, 0 * inf, inf / inf,
// 0 / 0; from infinite fields, or a P1 minimum that wraps to 0) is the positive quiet NaN
// 0x7fc00000; a NaN that comes in keeps its sign and payload and is made quiet (bit 22 set); of two
// NaN operands of one operation (a transform's matrix field and a crop field) the first signalling
// one wins, else the first, the operands taken as written: new x = offsetX + scaleX * x, new w =
// scaleX * w. So a result checked on a host is the device's, bit for bit.
#ifndef ZYRCAM_CROPUTILS_CROPUTILS_H
#define ZYRCAM_CROPUTILS_CROPUTILS_H

#include <croputils/CropUtilsExport.h>
// ZYRCAM_CROPUTILS_VERSION ("MAJOR.MINOR.PATCH") and its three parts, as macros.
#include <croputils/CropUtilsVersion.h>
#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <string>

namespace NSCam {
namespace Feature {
namespace CropUtils {

// ---- Conversions --------------------------------------------------------------------------------

// Rounds each field on its own to the nearest integer, halves away from zero (2.5 -> 3,
// -2.5 -> -3). Values beyond the int32 range give INT32_MIN or INT32_MAX; NaN gives 0. Width and
// height are rounded themselves, not derived from rounded edges.
CROPUTILS_EXPORT MRect transferToMRect(MRectF rect);

// Converts each field to the nearest float; magnitudes above 2^24 round to even (16777217 ->
// 16777216.0f).
CROPUTILS_EXPORT MRectF transferToMRectF(MRect rect);

// ---- Text forms ---------------------------------------------------------------------------------

// "{x,y-wxh}". MRect: plain decimal integers ({0,0-1920x1080}, {0,0--5x3}). MRectF: each field as
// printf's "%f" writes it (six fraction digits; -0.0 keeps its sign; inf and nan as printf spells
// them).
template <typename T>
CROPUTILS_EXPORT std::string toString(const T& rect);

// The same five pieces written through a fresh output string stream set to fixed notation with
// `precision` digits, in the process's global locale. MRect: the same text as toString (precision
// has no effect on integers). MRectF: "%.*f" of each field; a negative precision means six.
// Useful precisions are 0 to 149: every float is a multiple of 2^-149, so 149 fraction digits write
// any field exactly and each digit past them is a 0 (the string grows with the precision, to
// gigabytes near INT32_MAX). The Python binding refuses precisions outside 0 to 149.
template <typename T>
CROPUTILS_EXPORT std::string toStringWPrecision(const T& rect, std::int32_t precision);

// ---- Crop feature key names ---------------------------------------------------------------------

enum CropFeatureKey : std::int32_t {
    Default = 0,
    CustomZone = 1,
    VSDoF = 2,
    BundleSrc = 3,
    BundleDest = 4,
    Seamless = 5,
    ZoomLatency = 6,
    ZyrN3dDepth = 7,
    Capture = 8,
    LowSize = 9,
};

// Bracketed display name of a key ("[Default]" ... "[LowSize]"), a constant string with static
// storage; "[Unknown]" for any other value, negative ones included. Never null.
CROPUTILS_EXPORT const char* getCropFeatureKeyName(CropFeatureKey key);

// ---- Corrections of a crop ----------------------------------------------------------------------
// Each leaves a crop that needs no change bit-identical, formats nothing and allocates nothing.

// Moves `crop` inside the frame [0, maxSize.w) x [0, maxSize.h) without resizing it: a negative x
// or y becomes 0, then a right (bottom) edge past the frame's is moved onto it. A crop larger than
// the frame ends with its right (bottom) edge on the frame's and a negative x (y). Edges are
// exclusive, so a crop ending exactly on the frame's edge is inside. MRectF: -0.0 is not negative,
// and a NaN field neither triggers nor takes a move. MRect edges are computed in 64 bits and a
// shifted coordinate saturates to the int32 range. sensorId and sensorMode are not used.
template <typename T>
CROPUTILS_EXPORT void refineOutOfBound(std::int32_t sensorId, std::int32_t sensorMode,
                                       const MSize& maxSize, T& crop);

// When crop.w > maxSize.w or crop.h > maxSize.h, scales the crop down with its own aspect ratio
// (w / h in float) until it fits, rounding the derived side, and centres it in the maxSize frame
// (integer halves of the margins, truncated; the odd pixel goes right or bottom). The incoming x and
// y are dropped; an MRectF result has whole-number fields. A zero height gives an infinite ratio
// and a derived height of 0.
template <typename T>
CROPUTILS_EXPORT void refineCropFromSensorMaxSize(std::int32_t sensorId, std::int32_t sensorMode,
                                                  const MSize& maxSize, T& crop);

// When the crop's ratio w / h differs from referSize's by more than `tolerance` (strictly), trims
// the side that is too long about the crop's centre: a crop too tall keeps its width, one too wide
// keeps its height. A referSize with a zero dimension is refused with a warning and the crop is left
// alone; a NaN ratio or tolerance changes nothing. MRect: the centre is x + w / 2 in integers and
// the new values are truncated.
template <typename T>
CROPUTILS_EXPORT void refineCropFromAspectRatio(std::int32_t sensorId, const MSize& referSize,
                                                T& crop, float tolerance);

// Ensures the crop is at least minSize * binNum: a crop narrower or shorter than that is replaced
// by one of that size (computed in float, so it may come out a pixel short for some sizes) centred
// in refSize. Then the top-left corner must not be negative (MRectF: rounded, so -0.4 passes).
// Ends the process through the Android assertion, naming callerName, when binNum < 1, when minSize
// has a zero dimension, or when the corner is negative. minSize * binNum beyond the int32 range
// wraps.
template <typename T>
CROPUTILS_EXPORT void refineCropFromP1MinSize(std::int32_t sensorId, std::int32_t sensorMode,
                                              const MSize& refSize, std::int32_t binNum,
                                              const MSize& minSize, T& crop,
                                              const char* callerName);

// ---- TG crop pipeline ---------------------------------------------------------------------------

// Full form: refineCropFromAspectRatio(sensorId, minSize, crop, 0.1f), then
// refineCropFromSensorMaxSize, refineOutOfBound (both with maxSize), then
// refineCropFromP1MinSize(sensorId, sensorMode, maxSize, binNum, minSize, crop, callerName), which
// may end the process after the earlier steps have rewritten the crop.
template <typename T>
CROPUTILS_EXPORT void refineTgCrop(std::int32_t sensorId, std::int32_t sensorMode,
                                   const MSize& maxSize, std::int32_t binNum, MSize minSize,
                                   T& crop, const char* callerName);

// Short form: refineCropFromSensorMaxSize then refineOutOfBound. Never ends the process;
// callerName is not used.
template <typename T>
CROPUTILS_EXPORT void refineTgCrop(std::int32_t sensorId, std::int32_t sensorMode,
                                   const MSize& maxSize, T& crop, const char* callerName);

// ---- TG domain transforms -----------------------------------------------------------------------

// Maps a crop in active-array coordinates into the TG domain of `sensorMode`, with the matrix the
// hardware-transform helper gives. MRect results are truncated toward zero. When the matrix cannot
// be had, logs an error and leaves the crop unchanged.
template <typename T>
CROPUTILS_EXPORT void transformTgDomain(std::int32_t sensorId, std::int32_t sensorMode, T& crop);

// Maps a crop from the TG domain of srcSensorMode into that of dstSensorMode through one combined
// matrix. Returns false, doing nothing, when the modes are equal; true otherwise, also when a
// matrix could not be had (then an error is logged and the crop is unchanged).
template <typename T>
CROPUTILS_EXPORT bool transformOtherTgDomainIfNeed(std::int32_t sensorId,
                                                   std::int32_t srcSensorMode,
                                                   std::int32_t dstSensorMode, T& crop);

}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_CROPUTILS_H
