// Geometry value types of the camera framework, as the framework's callers declare them.
//
// The field order and widths are part of the library's binary interface: callers built against the
// framework's own declarations pass these values by value and by reference. They are plain,
// trivially copyable aggregates with no invariants: zero and negative sizes are representable, and
// each operation decides what such values get.
#ifndef ZYRCAM_TYPES_GEOMETRY_H
#define ZYRCAM_TYPES_GEOMETRY_H

#include <cstdint>
#include <type_traits>

namespace NSCam {

// Width and height in pixels.
struct MSize {
    std::int32_t w;
    std::int32_t h;
};

// Integer rectangle: top-left corner (x, y) and size (w, h). It covers columns x up to but not
// including x + w, and rows y up to but not including y + h.
struct MRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t w;
    std::int32_t h;
};

// The same four quantities with fractional pixels, as IEEE-754 single-precision floats.
struct MRectF {
    float x;
    float y;
    float w;
    float h;
};

static_assert(sizeof(float) == 4, "MRectF needs 32-bit IEEE-754 floats");
static_assert(sizeof(MSize) == 8 && sizeof(MRect) == 16 && sizeof(MRectF) == 16,
              "geometry types must keep the framework's layout");
static_assert(std::is_trivially_copyable<MSize>::value && std::is_trivially_copyable<MRect>::value &&
                      std::is_trivially_copyable<MRectF>::value,
              "geometry types are plain values");

}  // namespace NSCam

#endif  // ZYRCAM_TYPES_GEOMETRY_H
