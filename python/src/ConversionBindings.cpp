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

// Every float32 is a whole multiple of 2^-149, whose exact decimal expansion has 149 fraction
// digits (its last one a 5): 149 digits write every float exactly, and more only add zeros, up to
// an 8.6 GB string at 2^31 - 1. A negative precision, which the library takes as six, is refused
// too: 6 says it.
constexpr std::int32_t kMaxTextPrecision = 149;

std::int32_t toTextPrecision(py::handle precision) {
    const std::int32_t digits = toInt32(precision, "precision");
    if (digits < 0 || digits > kMaxTextPrecision) {
        throw py::value_error("precision must be an int from 0 to " +
                              std::to_string(kMaxTextPrecision) +
                              " (the fraction digits of the exact value of every float32), got " +
                              describe(precision));
    }
    return digits;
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
            "transfer_to_mrect(rect)\n--\n\n"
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
            py::arg("rect"),
            "transfer_to_mrectf(rect)\n--\n\nConverts each field to the nearest float32.");
    module.def(
            "to_string",
            [](py::object rect) {
                if (py::isinstance<MRect>(rect)) return cu::toString(rect.cast<MRect>());
                if (py::isinstance<MRectF>(rect)) return cu::toString(rect.cast<MRectF>());
                refuseRect(rect);
            },
            py::arg("rect"), "to_string(rect)\n--\n\nThe text form {x,y-wxh}.");
    module.def(
            "to_string_w_precision",
            [](py::object rect, py::object precision) {
                const std::int32_t digits = toTextPrecision(precision);
                if (py::isinstance<MRect>(rect)) {
                    return cu::toStringWPrecision(rect.cast<MRect>(), digits);
                }
                if (py::isinstance<MRectF>(rect)) {
                    return cu::toStringWPrecision(rect.cast<MRectF>(), digits);
                }
                refuseRect(rect);
            },
            py::arg("rect"), py::arg("precision"),
            "to_string_w_precision(rect, precision)\n--\n\n"
            "The text form with `precision` fraction digits for MRectF, 0 to 149: 149 write every "
            "float32 exactly. MRect ignores the digits, within the same range.");
    module.def(
            "get_crop_feature_key_name",
            [](py::object key) {
                // Any int32 is a key value; the ones without a name give "[Unknown]".
                const std::int32_t value =
                        py::isinstance<cu::CropFeatureKey>(key)
                                ? static_cast<std::int32_t>(key.cast<cu::CropFeatureKey>())
                                : toInt32(key, "key");
                return std::string(
                        cu::getCropFeatureKeyName(static_cast<cu::CropFeatureKey>(value)));
            },
            py::arg("key"),
            "get_crop_feature_key_name(key)\n--\n\n"
            "The bracketed display name of a key, \"[Unknown]\" for other values.");
}

}  // namespace zyrcam::python
