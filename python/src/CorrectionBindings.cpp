// The corrections, both pipeline forms and the transforms. Each takes the library's arguments in the
// library's order and returns the corrected crop (the one given is not changed). A crop is an MRect,
// an MRectF, or, for the corrections and the pipeline, an (N, 4) numpy array of int32 (rows of
// MRect) or float32 (rows of MRectF): then the rows are corrected one by one in C++, with the GIL
// released, and a new array is returned. With log=True the result comes with the call's log lines.
#include <pybind11/numpy.h>

#include <croputils/CropUtils.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "Arguments.h"
#include "Bindings.h"
#include "CallLog.h"
#include "CallReport.h"
#include "FatalRequestTrap.h"

namespace zyrcam::python {

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace cu = NSCam::Feature::CropUtils;

template <typename Rect>
struct RectTraits;
template <>
struct RectTraits<MRect> {
    using Field = std::int32_t;
};
template <>
struct RectTraits<MRectF> {
    using Field = float;
};

// One call on a single crop. `correct(crop)` calls the library on the copy.
template <typename Rect, typename Correct>
py::object correctOne(Rect crop, Correct&& correct, bool withLog) {
    CallLog log;
    CallEnd end;
    end.returned = runTrapped([&] { correct(crop); }, end.assertionMessage);
    return reportCall(log, end, py::cast(crop), withLog);
}

// The batch loop: each row copied from `in` into `out`, its index stored in `row` (read after a
// jump out of the library), then corrected in place. Out of line, so that the loop runs outside
// runTrapped's frame, where every value live across sigsetjmp is kept in memory, and `correct`
// (copied, so its arguments are the loop's own) stays in registers: a row that needs no change
// costs the library call and a few instructions.
template <typename Rect, typename Correct>
[[gnu::noinline]] void correctRowsInto(const unsigned char* in, Rect* out, std::size_t count,
                                       Correct correct, volatile std::size_t& row) {
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&out[i], in + i * sizeof(Rect), sizeof(Rect));
        row = i;
        correct(out[i]);
    }
}

// One call per row of an (N, 4) array, GIL released, into a new array (left uninitialised: the loop
// writes every row before the library reads it).
template <typename Rect, typename Correct>
py::object correctRows(const py::array& crops, const Correct& correct, bool withLog) {
    using Field = typename RectTraits<Rect>::Field;
    static_assert(sizeof(Rect) == 4 * sizeof(Field) && std::is_trivially_copyable_v<Rect>);
    const auto input = py::array_t<Field, py::array::c_style>::ensure(crops);
    if (!input) throw py::value_error("crop: the array's rows cannot be read");
    const std::size_t rows = static_cast<std::size_t>(input.shape(0));
    py::array_t<Field> output({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(4)});
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    Rect* out = reinterpret_cast<Rect*>(output.mutable_data());

    CallLog log;
    CallEnd end;
    volatile std::size_t row = 0;  // read after a jump out of the library: kept in memory
    {
        py::gil_scoped_release released;
        end.returned = runTrapped([&] { correctRowsInto(in, out, rows, correct, row); },
                                  end.assertionMessage);
    }
    if (!end.returned) end.row = row;
    return reportCall(log, end, std::move(output), withLog);
}

[[noreturn]] void refuseCrop(py::handle crop, bool batch) {
    throw py::type_error(std::string("crop must be an MRect, an MRectF") +
                         (batch ? " or an (N, 4) numpy array of int32 or float32" : "") +
                         ", got " + describe(crop));
}

// Runs `correct` on whatever kind of crop was given. `correct` is generic over the rectangle type
// and holds the call's arguments by value, so that the batch loop keeps its own copy of them.
template <typename Correct>
py::object dispatch(py::handle crop, bool withLog, Correct&& correct, bool batchAllowed = true) {
    if (py::isinstance<MRect>(crop)) return correctOne(crop.cast<MRect>(), correct, withLog);
    if (py::isinstance<MRectF>(crop)) return correctOne(crop.cast<MRectF>(), correct, withLog);
    if (!batchAllowed || !py::isinstance<py::array>(crop)) refuseCrop(crop, batchAllowed);
    const py::array array = py::reinterpret_borrow<py::array>(crop);
    if (array.ndim() != 2 || array.shape(1) != 4) {
        std::string shape = py::str(crop.attr("shape"));
        throw py::value_error("crop must be an array of shape (N, 4), got shape " + shape);
    }
    if (array.dtype().is(py::dtype::of<std::int32_t>())) {
        return correctRows<MRect>(array, correct, withLog);
    }
    if (array.dtype().is(py::dtype::of<float>())) {
        return correctRows<MRectF>(array, correct, withLog);
    }
    std::string dtype = py::str(array.dtype());
    throw py::type_error("crop must be an int32 (MRect rows) or float32 (MRectF rows) array, got " +
                         dtype);
}

}  // namespace

void bindCorrections(py::module_& module) {
    module.def(
            "refine_out_of_bound",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize size = toSize(maxSize, "max_size");
                return dispatch(crop, withLog,
                                [=](auto& c) { cu::refineOutOfBound(id, mode, size, c); });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::kw_only(), py::arg("log") = false,
            "Moves the crop inside [0, max_size.w) x [0, max_size.h) without resizing it.");

    module.def(
            "refine_crop_from_sensor_max_size",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize size = toSize(maxSize, "max_size");
                return dispatch(crop, withLog, [=](auto& c) {
                    cu::refineCropFromSensorMaxSize(id, mode, size, c);
                });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::kw_only(), py::arg("log") = false,
            "Scales a crop larger than max_size down with its own aspect ratio and centres it.");

    module.def(
            "refine_crop_from_aspect_ratio",
            [](py::object sensorId, py::object referSize, py::object crop, py::object tolerance,
               bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const MSize size = toSize(referSize, "refer_size");
                const float tol = toFloat32(tolerance, "tolerance");
                return dispatch(crop, withLog, [=](auto& c) {
                    cu::refineCropFromAspectRatio(id, size, c, tol);
                });
            },
            py::arg("sensor_id"), py::arg("refer_size"), py::arg("crop"), py::arg("tolerance"),
            py::kw_only(), py::arg("log") = false,
            "Trims the crop about its centre to refer_size's aspect ratio when the ratios differ "
            "by more than tolerance.");

    module.def(
            "refine_crop_from_p1_min_size",
            [](py::object sensorId, py::object sensorMode, py::object refSize, py::object binNum,
               py::object minSize, py::object crop, py::object callerName, bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize ref = toSize(refSize, "ref_size");
                const std::int32_t bin = toInt32(binNum, "bin_num");
                const MSize min = toSize(minSize, "min_size");
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, withLog, [=](auto& c) {
                    cu::refineCropFromP1MinSize(id, mode, ref, bin, min, c, name);
                });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("ref_size"), py::arg("bin_num"),
            py::arg("min_size"), py::arg("crop"), py::arg("caller_name"), py::kw_only(),
            py::arg("log") = false,
            "Enlarges a crop smaller than min_size * bin_num to that size, centred in ref_size. "
            "Raises CropRequestError where the library would end the process (bin_num < 1, a "
            "zero min_size, a negative corner).");

    module.def(
            "refine_tg_crop",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object binNum,
               py::object minSize, py::object crop, py::object callerName, bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize max = toSize(maxSize, "max_size");
                const std::int32_t bin = toInt32(binNum, "bin_num");
                const MSize min = toSize(minSize, "min_size");
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, withLog, [=](auto& c) {
                    cu::refineTgCrop(id, mode, max, bin, min, c, name);
                });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("bin_num"),
            py::arg("min_size"), py::arg("crop"), py::arg("caller_name"), py::kw_only(),
            py::arg("log") = false,
            "Full TG crop pipeline: aspect ratio (min_size, 0.1), fit to max_size, out of bound, "
            "P1 minimum size. Raises CropRequestError where the library would end the process.");
    module.def(
            "refine_tg_crop",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               py::object callerName, bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize max = toSize(maxSize, "max_size");
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, withLog,
                                [=](auto& c) { cu::refineTgCrop(id, mode, max, c, name); });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::arg("caller_name") = "", py::kw_only(), py::arg("log") = false,
            "Short TG crop pipeline: fit to max_size, then out of bound.");

    module.def(
            "transform_tg_domain",
            [](py::object sensorId, py::object sensorMode, py::object crop, bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                return dispatch(
                        crop, withLog, [=](auto& c) { cu::transformTgDomain(id, mode, c); },
                        false);
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("crop"), py::kw_only(),
            py::arg("log") = false,
            "Maps a crop in active-array coordinates into the TG domain of sensor_mode (unchanged, "
            "with an error line, when the matrix cannot be had).");

    module.def(
            "transform_other_tg_domain_if_need",
            [](py::object sensorId, py::object srcSensorMode, py::object dstSensorMode,
               py::object crop, bool withLog) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t src = toInt32(srcSensorMode, "src_sensor_mode");
                const std::int32_t dst = toInt32(dstSensorMode, "dst_sensor_mode");
                bool changed = false;
                py::object result = dispatch(
                        crop, withLog,
                        [=, &changed](auto& c) {
                            changed = cu::transformOtherTgDomainIfNeed(id, src, dst, c);
                        },
                        false);
                if (withLog) {
                    py::tuple pair = result.cast<py::tuple>();
                    return py::object(py::make_tuple(py::make_tuple(changed, pair[0]), pair[1]));
                }
                return py::object(py::make_tuple(changed, result));
            },
            py::arg("sensor_id"), py::arg("src_sensor_mode"), py::arg("dst_sensor_mode"),
            py::arg("crop"), py::kw_only(), py::arg("log") = false,
            "Maps a crop from the TG domain of src_sensor_mode into that of dst_sensor_mode. "
            "Returns (mapped, crop): mapped is False, the crop unchanged, when the modes are "
            "equal.");
}

}  // namespace zyrcam::python
