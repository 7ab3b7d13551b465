// The conversions between MRect and MRectF, the text forms and the feature key names.
#include <croputils/CropUtils.h>

#include "Arguments.h"
#include "Bindings.h"

namespace zyrcam::python {

namespace {

using NSCam::MRect;
using NSCam::MRectF;
namespace cu = NSCam::Feature::CropUtils;

[[noreturn]] void refuseRect(py::handle rect) {
    throw py::type_error("rect must be an MRect or an MRectF, got " + describe(rect));
}

}  // namespace

void bindConversions(py::module_& module) {
    module.def(
            "transfer_to_mrect",
            [](py::object rect) {
                if (!py::isinstance<MRectF>(rect)) {
                    throw py::type_error("rect must be an MRectF, got " + describe(rect));
                }
                return cu::transferToMRect(rect.cast<MRectF>());
            },
            py::arg("rect"),
            "Rounds each field to the nearest int32, halves away from zero; NaN gives 0 and values "
            "beyond the range its nearest end.");
    module.def(
            "transfer_to_mrectf",
            [](py::object rect) {
                if (!py::isinstance<MRect>(rect)) {
                    throw py::type_error("rect must be an MRect, got " + describe(rect));
                }
                return cu::transferToMRectF(rect.cast<MRect>());
            },
            py::arg("rect"), "Converts each field to the nearest float32.");
    module.def(
            "to_string",
            [](py::object rect) {
                if (py::isinstance<MRect>(rect)) return cu::toString(rect.cast<MRect>());
                if (py::isinstance<MRectF>(rect)) return cu::toString(rect.cast<MRectF>());
                refuseRect(rect);
            },
            py::arg("rect"), "The text form {x,y-wxh}.");
    module.def(
            "to_string_w_precision",
            [](py::object rect, py::object precision) {
                const std::int32_t digits = toInt32(precision, "precision");
                if (py::isinstance<MRect>(rect)) {
                    return cu::toStringWPrecision(rect.cast<MRect>(), digits);
                }
                if (py::isinstance<MRectF>(rect)) {
                    return cu::toStringWPrecision(rect.cast<MRectF>(), digits);
                }
                refuseRect(rect);
            },
            py::arg("rect"), py::arg("precision"),
            "The text form with `precision` fraction digits for MRectF (negative: six).");
    module.def(
            "get_crop_feature_key_name",
            [](py::object key) {
                // Any int32 is a key value; the ones without a name give "[Unknown]".
                const std::int32_t value =
                        py::isinstance<cu::CropFeatureKey>(key)
                                ? static_cast<std::int32_t>(key.cast<cu::CropFeatureKey>())
                                : toInt32(key, "key");
                return std::string(cu::getCropFeatureKeyName(static_cast<cu::CropFeatureKey>(value)));
            },
            py::arg("key"), "The bracketed display name of a key, \"[Unknown]\" for other values.");
}

}  // namespace zyrcam::python
