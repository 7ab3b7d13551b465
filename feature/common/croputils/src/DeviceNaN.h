// The NaN that a float operation of the library gives, made the same on every target.
//
// IEEE 754 fixes whether a result is a NaN, not its sign or payload, and the targets differ:
// - a NaN that an operation creates from operands that are not NaNs (inf - inf, 0 * inf,
//   inf / inf, 0 / 0) is 0x7fc00000 on arm64 (default NaN with FPCR.DN clear, as Linux and
//   Android run it) but 0xffc00000 on x86-64, and of either sign in WebAssembly;
// - with two NaN operands arm64 gives the first signalling one made quiet, else the first quiet
//   one, while x86-64 gives the first operand made quiet whatever its kind;
// - a compiler may swap the operands of + and * on any target.
// One NaN operand gives that NaN made quiet (bit 22 set, sign and payload kept) everywhere.
//
// withDeviceNaN settles a result on arm64's rule, the device's, with the operands taken in the
// order the source writes them. It is applied where an operation of a correction or transform
// can create a NaN or meet two; a result that is not a NaN passes after one comparison.
#ifndef ZYRCAM_CROPUTILS_DEVICE_NAN_H
#define ZYRCAM_CROPUTILS_DEVICE_NAN_H

#include <cstdint>
#include <cstring>

namespace NSCam {
namespace Feature {
namespace CropUtils {

inline constexpr std::uint32_t kDeviceDefaultNaNBits = 0x7fc00000u;  // positive quiet NaN
inline constexpr std::uint32_t kQuietNaNBit = 0x00400000u;

namespace devicenan {

inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline bool isSignalling(float value) {
    return value != value && (bitsOf(value) & kQuietNaNBit) == 0;
}

// The NaN arm64 gives for an operation on `first` and `second` whose result is a NaN.
inline float nanOf(float first, float second) {
    if (isSignalling(first)) return fromBits(bitsOf(first) | kQuietNaNBit);
    if (isSignalling(second)) return fromBits(bitsOf(second) | kQuietNaNBit);
    if (first != first) return first;
    if (second != second) return second;
    return fromBits(kDeviceDefaultNaNBits);
}

}  // namespace devicenan

// `result` of an operation on `first` and `second` (in source order), with a NaN replaced by the
// one arm64 gives for those operands.
inline float withDeviceNaN(float result, float first, float second) {
    if (result == result) return result;
    return devicenan::nanOf(first, second);
}

}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_DEVICE_NAN_H
