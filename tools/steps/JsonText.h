// The JSON values the tools write for numbers and sizes (docs/croputil.schema.json).
#ifndef ZYRCAM_TOOLS_JSON_TEXT_H
#define ZYRCAM_TOOLS_JSON_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace zyrcam::croputil {

// A number, or for the values a JSON number cannot hold the strings "nan", "inf" and "-inf"
// (a NaN of either sign is "nan").
template <typename Json = nlohmann::json>
Json jsonNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

// {"w": W, "h": H}
template <typename Json = nlohmann::json>
Json sizeJson(const NSCam::MSize& size) {
    return Json{{"w", size.w}, {"h", size.h}};
}

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_JSON_TEXT_H
