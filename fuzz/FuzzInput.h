// Turns libFuzzer's bytes into the library's argument types: every int32 and every float bit
// pattern (NaN, infinities, -0.0, denormals, INT32_MIN, INT32_MAX) is reachable. Bytes past the
// end of the input read as zero, so every input is usable.
#ifndef ZYRCAM_FUZZ_FUZZ_INPUT_H
#define ZYRCAM_FUZZ_FUZZ_INPUT_H

#include <zyrcam/types/Geometry.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zyrcam::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    std::uint8_t byte() { return mOffset < mSize ? mData[mOffset++] : 0; }

    std::uint32_t uint32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{byte()} << (8 * i);  // little-endian
        return value;
    }

    std::int32_t int32() { return static_cast<std::int32_t>(uint32()); }

    float anyFloat() {
        const std::uint32_t bits = uint32();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    NSCam::MSize size() { return NSCam::MSize{int32(), int32()}; }

    // Fields in the order x, y, w, h.
    template <typename T>
    T rect() {
        if constexpr (std::is_same_v<T, NSCam::MRectF>) {
            const float x = anyFloat(), y = anyFloat(), w = anyFloat(), h = anyFloat();
            return T{x, y, w, h};
        } else {
            const std::int32_t x = int32(), y = int32(), w = int32(), h = int32();
            return T{x, y, w, h};
        }
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mOffset = 0;
};

}  // namespace zyrcam::fuzz

#endif  // ZYRCAM_FUZZ_FUZZ_INPUT_H
