// The corrections, both pipeline forms and the transforms. Each takes the library's arguments in
// the library's order and returns the corrected crop (the one given is not changed). A crop is an
// MRect, an MRectF, or an (N, 4) numpy array of int32 (rows of MRect) or float32 (rows of MRectF):
// then the rows are corrected one by one in C++, with the GIL released, and a new array is
// returned. With log=True the result comes with the call's log lines. With errors="mask" a batch
// goes on past a refused row: the row keeps its input values and the call returns a MaskedBatch.
#include <croputils/CropUtils.h>
#include <pybind11/numpy.h>
#include <zyrcam/hwutils/HwTransHelper.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// Declared without a body, so using the batch code with any other rectangle type fails to compile
// instead of guessing a field type.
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

// What a batch does at a refused row: raise (the default), or keep the row's input values and go
// on.
enum class Errors { Raise, Mask };

// The settings every correction takes besides the library's arguments.
struct CallOptions {
    // Kept as a bare pointer, so the string must outlive the call; the bindings below pass string
    // literals.
    const char* operation;  // the library's name of the call, for the log records
    bool withLog;
    Errors errors;
};

// Accepts exactly the two lower-case words. Anything that is not a str, None included, ends in the
// same ValueError as an unknown word.
Errors toErrors(py::handle value) {
    if (PyUnicode_Check(value.ptr())) {
        const std::string text = py::str(value);
        if (text == "raise") return Errors::Raise;
        if (text == "mask") return Errors::Mask;
    }
    throw py::value_error("errors must be 'raise' or 'mask', got " + describe(value));
}

// The result of a batch with errors="mask".
struct MaskedBatch {
    // For three rows with row 1 refused, `crops` holds rows 0 and 2 corrected and row 1 as given,
    // `refused` is [False, True, False] and `messages` has the single key 1.
    py::object crops;     // (N, 4), the refused rows as given
    py::object refused;   // (N,) bool
    py::object messages;  // {row: message} of the refused rows
};

// The refusal every row of a transform meets when a matrix it needs is missing: the sentence
// croputil gives, or none when the matrices are there (or the modes are equal, for the other-domain
// transform, which then does nothing).
std::optional<std::string> missingMatrix(std::int32_t sensorId, std::int32_t fromActiveMode,
                                         std::optional<std::int32_t> toActiveMode) {
    // Asks the same helper class for the matrices up front, so that a missing one can become a
    // Python error; the outcome does not depend on the crop, and one answer therefore serves a
    // whole batch.
    const NSCamHW::HwTransHelper helper(sensorId);
    // Only a place for the helper to write to: the values are dropped, and just the success of
    // each lookup counts.
    NSCamHW::simplifiedMatrix matrix{1.0f, 0.0f, 1.0f, 0.0f};
    std::optional<std::int32_t> missing;
    // The first failure decides the message: when both modes lack a matrix, only `fromActiveMode`
    // is named, because the second lookup is not made.
    if (!helper.getMatrixFromActive(static_cast<std::uint32_t>(fromActiveMode), matrix)) {
        missing = fromActiveMode;
    } else if (toActiveMode &&
               !helper.getMatrixToActive(static_cast<std::uint32_t>(*toActiveMode), matrix)) {
        missing = toActiveMode;
    }
    if (!missing) return std::nullopt;
    return "no matrix for sensor " + std::to_string(sensorId) + " mode " +
           std::to_string(*missing) + ": crop unchanged";
}

// One call on a single crop. `correct(crop)` calls the library on the copy.
template <typename Rect, typename Correct>
py::object correctOne(Rect crop, Correct&& correct, const CallOptions& options,
                      const std::optional<std::string>& refusal) {
    // Checked before the library runs, so the wrong option costs nothing and writes no log lines.
    if (options.errors == Errors::Mask) {
        throw py::value_error("errors='mask' is for an (N, 4) array crop; a single crop raises");
    }
    // Has to exist before the library is entered, since lines are collected only while a log is
    // active, and has to last until reportCall has read it.
    CallLog log;
    CallEnd end;
    // `crop` is this function's own copy, so the library's changes never reach the caller's
    // object. When the assertion fires, runTrapped gives false and leaves its text in
    // `assertionMessage`.
    end.returned = runTrapped([&] { correct(crop); }, end.assertionMessage);
    // The crop is converted even after a refusal; reportCall then raises and the half-corrected
    // value is thrown away.
    py::object result = reportCall(log, end, py::cast(crop), options.withLog, options.operation);
    // The library was called although the refusal was already known, so that its own lines reach
    // the log through reportCall first. Raising here, after the report, keeps that order; the
    // batch form skips the library instead.
    if (refusal) raiseNoMatrix(*refusal, std::nullopt);
    return result;
}

// The batch loop from row `first` on: each row copied from `in` into `out`, its index stored in
// `row` (read after a jump out of the library, and by the log for its lines), then corrected in
// place. Out of line, so that the loop runs outside runTrapped's frame, where every value live
// across sigsetjmp is kept in memory, and `correct` (copied, so its arguments are the loop's own)
// stays in registers: a row that needs no change costs the library call and a few instructions.
template <typename Rect, typename Correct>
[[gnu::noinline]] void correctRowsInto(const unsigned char* in, Rect* out, std::size_t first,
                                       std::size_t count, Correct correct,
                                       volatile std::size_t& row) {
    for (std::size_t i = first; i < count; ++i) {
        // memcpy works on bytes, so the input needs no Rect objects at that address. Copying row
        // by row also means that at a refusal the rows after the current one have not been touched
        // yet.
        std::memcpy(&out[i], in + i * sizeof(Rect), sizeof(Rect));
        // Must be stored before `correct` runs: after a refusal the caller reads it to learn which
        // row failed, and lines logged during the correction are tagged with it. Stored later,
        // both would name the row before.
        row = i;
        correct(out[i]);
    }
}

// One call per row of an (N, 4) array, GIL released, into a new array (left uninitialised: the loop
// writes every row before the library reads it). `refusal`: every row is refused with it, and the
// library is not called.
template <typename Rect, typename Correct>
py::object correctRows(const py::array& crops, const Correct& correct, const CallOptions& options,
                       const std::optional<std::string>& refusal) {
    using Field = typename RectTraits<Rect>::Field;
    // The row copies and the cast of the output buffer rely on this: a Rect is exactly four fields
    // without padding, 16 bytes for four 32-bit fields, the same as one row of the array.
    static_assert(sizeof(Rect) == 4 * sizeof(Field) && std::is_trivially_copyable_v<Rect>);
    // The loop steps through the input in strides of sizeof(Rect), which holds only for contiguous
    // rows. A sliced or transposed array is copied into that layout here; one that already has it
    // is used directly. The element type was matched by dispatch, so no values are converted. On
    // failure, ensure clears the Python error and gives an empty handle, hence the test below.
    const auto input = py::array_t<Field, py::array::c_style>::ensure(crops);
    if (!input) throw py::value_error("crop: the array's rows cannot be read");
    const std::size_t rows = static_cast<std::size_t>(input.shape(0));
    // A fresh array in numpy's default row order, so its buffer can be written as `rows`
    // consecutive Rects.
    py::array_t<Field> output({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(4)});
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    Rect* out = reinterpret_cast<Rect*>(output.mutable_data());
    const bool mask = options.errors == Errors::Mask;

    CallLog log;
    CallEnd end;
    // Plain C++ values, because the entries are added while the GIL is released; they become
    // Python objects only after the loop.
    std::vector<std::pair<std::size_t, std::string>> refused;
    volatile std::size_t row = 0;  // read after a jump out of the library: kept in memory
    // The log keeps this pointer rather than a value, so `row` has to outlive every line added
    // while it is being watched.
    log.watchRow(&row);
    if (refusal) {
        // Row 0 is named as the first one refused. An array without rows has nothing to refuse, so
        // a (0, 4) input gives an empty result even when the matrix is missing.
        if (rows != 0 && !mask) raiseNoMatrix(*refusal, std::size_t{0});
        // Only a masked or an empty batch gets here: the output becomes a copy of the input, and
        // each row is recorded with the same message.
        std::memcpy(out, in, rows * sizeof(Rect));
        refused.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i) refused.emplace_back(i, *refusal);
    } else {
        // No Python object may be created, released or read until this scope ends. The arrays stay
        // alive through the local handles, and only their raw buffers are used inside. The GIL is
        // back before the report below.
        py::gil_scoped_release released;
        std::size_t first = 0;
        std::string message;
        // One trap covers as many rows as possible instead of one per row, so an undisturbed batch
        // sets it up once. It is armed again only after a refused row, and the loop ends when a
        // run gets through the last row.
        while (!runTrapped([&] { correctRowsInto(in, out, first, rows, correct, row); }, message)) {
            const std::size_t at = row;
            if (!mask) {
                // The rows after this one are never written. That stays invisible, because with
                // `returned` false reportCall raises and the output array is dropped.
                end.returned = false;
                end.assertionMessage = std::move(message);
                end.row = at;
                break;
            }
            // The library may have rewritten the row before it refused it.
            log.markLastFatal();
            // Only this row needs restoring: the earlier ones are finished, and the later ones
            // will be copied from the input when the loop resumes.
            std::memcpy(&out[at], in + at * sizeof(Rect), sizeof(Rect));
            refused.emplace_back(at, std::move(message));
            message.clear();
            // With five rows and row 2 refused, the first run finishes 0 and 1, row 2 is put back,
            // and the next run does 3 and 4. If the last row is refused, `first` equals `rows` and
            // the next run finishes without touching a row. Since `first` always grows, no row is
            // refused twice and the loop ends.
            first = at + 1;
        }
    }
    // The lines already collected keep the index they were tagged with; only the pointer to the
    // local variable is dropped.
    log.watchRow(nullptr);
    if (!mask) return reportCall(log, end, std::move(output), options.withLog, options.operation);

    // The new array is uninitialised, so the flags are all cleared before the refused rows are
    // set.
    py::array_t<bool> refusedRows(static_cast<py::ssize_t>(rows));
    bool* flags = refusedRows.mutable_data();
    std::fill(flags, flags + rows, false);
    py::dict messages;
    // The entries are in ascending row order, so the dict lists its keys that way too.
    for (const auto& [at, text] : refused) {
        flags[at] = true;
        messages[py::int_(at)] = py::str(text);
    }
    MaskedBatch batch{std::move(output), std::move(refusedRows), std::move(messages)};
    // `end.returned` is still true here, however many rows were refused: masked refusals are part
    // of the result, so reportCall returns instead of raising. Their messages were marked fatal in
    // the loop, one by one, as reportCall marks only a call that did not return.
    return reportCall(log, end, py::cast(std::move(batch)), options.withLog, options.operation);
}

// Runs `correct` on whatever kind of crop was given. `correct` is generic over the rectangle type
// and holds the call's arguments by value, so that the batch loop keeps its own copy of them.
template <typename Correct>
py::object dispatch(py::handle crop, const CallOptions& options, Correct&& correct,
                    const std::optional<std::string>& refusal = std::nullopt) {
    // The cast gives correctOne a value of its own, which is what keeps the caller's MRect
    // unchanged.
    if (py::isinstance<MRect>(crop))
        return correctOne(crop.cast<MRect>(), correct, options, refusal);
    if (py::isinstance<MRectF>(crop)) {
        return correctOne(crop.cast<MRectF>(), correct, options, refusal);
    }
    if (!py::isinstance<py::array>(crop)) {
        throw py::type_error(
                "crop must be an MRect, an MRectF or an (N, 4) numpy array of int32 or float32, "
                "got " +
                describe(crop));
    }
    const py::array array = py::reinterpret_borrow<py::array>(crop);
    // The number of dimensions is tested first, because asking a one-dimensional array for
    // shape(1) would raise an index error instead of this message. A single row must therefore be
    // given as shape (1, 4), not (4,).
    if (array.ndim() != 2 || array.shape(1) != 4) {
        std::string shape = py::str(crop.attr("shape"));
        throw py::value_error("crop must be an array of shape (N, 4), got shape " + shape);
    }
    // Compares the identity of the dtype object, so nothing is converted silently: an int64,
    // float64 or byte-swapped array matches neither test and ends in the TypeError below, which
    // names its dtype.
    if (array.dtype().is(py::dtype::of<std::int32_t>())) {
        return correctRows<MRect>(array, correct, options, refusal);
    }
    if (array.dtype().is(py::dtype::of<float>())) {
        return correctRows<MRectF>(array, correct, options, refusal);
    }
    std::string dtype = py::str(array.dtype());
    throw py::type_error("crop must be an int32 (MRect rows) or float32 (MRectF rows) array, got " +
                         dtype);
}

// Bundles the settings and checks `errors` on the way. As the bindings call it before dispatch is
// entered, a bad `errors` value is reported before the crop's type is looked at.
CallOptions options(const char* operation, bool withLog, py::handle errors) {
    return CallOptions{operation, withLog, toErrors(errors)};
}

// The docstrings' shared paragraphs.
#define ZYRCAM_CROP_ARG                                                                          \
    "    crop: an MRect, an MRectF, or an (N, 4) numpy array of int32 (MRect rows) or float32\n" \
    "        (MRectF rows), each row corrected as a single call corrects it.\n"
// Each shared paragraph ends in a line break, because the docstrings are joined from adjacent
// literals and the next argument has to start on a new line.
#define ZYRCAM_CALL_ARGS                                                                           \
    "    log: also return the call's log lines: (result, [LogLine, ...]).\n"                       \
    "    errors: 'raise' (a refused row raises) or 'mask' (arrays only: a refused row keeps its\n" \
    "        input values and the call returns a MaskedBatch).\n"
#define ZYRCAM_UNUSED_IDS \
    "    sensor_id, sensor_mode: int32 values the library passes on but does not use here.\n"

}  // namespace

// Registers the functions on one pattern: convert the arguments to plain C++ values, then hand
// dispatch a lambda that copies them. The lambda takes `auto&`, so the same body compiles for
// MRect and MRectF and picks the library's overload. It must not hold Python objects, because
// batches run it with the GIL released.
void bindCorrections(py::module_& module) {
    py::class_<MaskedBatch>(module, "MaskedBatch",
                            "The result of a batch call with errors='mask': crops (the corrected "
                            "rows, refused rows as given), refused (a bool per row) and messages "
                            "({row: refusal message}). Unpacks as (crops, refused, messages).")
            .def_readonly("crops", &MaskedBatch::crops)
            .def_readonly("refused", &MaskedBatch::refused)
            .def_readonly("messages", &MaskedBatch::messages)
            .def("__iter__",
                 [](const MaskedBatch& b) {
                     // Unpacking goes through a temporary tuple; the iterator returned holds its
                     // own reference to it, so the tuple may go out of scope here.
                     return py::make_tuple(b.crops, b.refused, b.messages).attr("__iter__")();
                 })
            .def("__repr__", [](const MaskedBatch& b) {
                // The first count is the length of the flag array, so all rows; the second is the
                // number of messages, one for each refused row.
                return "MaskedBatch(rows=" + std::to_string(py::len(b.refused)) +
                       ", refused=" + std::to_string(py::len(b.messages)) + ")";
            });

    module.def(
            "refine_out_of_bound",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               bool withLog, py::object errors) {
                // The arguments are converted one after another in the library's order, so with
                // several bad ones the first in that order is reported.
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize size = toSize(maxSize, "max_size");
                // Everything is captured by value. The batch loop takes its own copy of the
                // lambda, and with it of these arguments.
                return dispatch(crop, options("refineOutOfBound", withLog, errors),
                                [=](auto& c) { cu::refineOutOfBound(id, mode, size, c); });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::kw_only(), py::arg("log") = false, py::arg("errors") = "raise",
            "refine_out_of_bound(sensor_id, sensor_mode, max_size, crop, *, log=False, "
            "errors='raise')\n--\n\n"
            "Moves the crop inside the frame [0, max_size.w) x [0, max_size.h) without resizing "
            "it.\n\n"
            "A negative x or y becomes 0, then a right (bottom) edge past the frame's is moved "
            "onto "
            "it; a crop larger than the frame ends on the frame's right (bottom) edge with a "
            "negative corner. MRectF: -0.0 is not negative and a NaN field takes no move.\n\n"
            "Args:\n" ZYRCAM_UNUSED_IDS
            "    max_size: the frame, an MSize or a (w, h) pair.\n" ZYRCAM_CROP_ARG
                    ZYRCAM_CALL_ARGS);

    module.def(
            "refine_crop_from_sensor_max_size",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               bool withLog, py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize size = toSize(maxSize, "max_size");
                // The operation string is the library's spelling, not the Python name; it is what
                // log records carry in `record.operation`.
                return dispatch(
                        crop, options("refineCropFromSensorMaxSize", withLog, errors),
                        [=](auto& c) { cu::refineCropFromSensorMaxSize(id, mode, size, c); });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::kw_only(), py::arg("log") = false, py::arg("errors") = "raise",
            "refine_crop_from_sensor_max_size(sensor_id, sensor_mode, max_size, crop, *, "
            "log=False, errors='raise')\n--\n\n"
            "Scales a crop larger than max_size down with its own aspect ratio and centres it.\n\n"
            "When w or h exceeds max_size's, the crop shrinks with its ratio w / h (float) until "
            "it "
            "fits, the derived side rounded, and is centred in the max_size frame (margins halved "
            "and truncated, the odd pixel right or bottom). A crop that fits is unchanged.\n\n"
            "Args:\n" ZYRCAM_UNUSED_IDS
            "    max_size: the largest size, an MSize or a (w, h) pair.\n" ZYRCAM_CROP_ARG
                    ZYRCAM_CALL_ARGS);

    module.def(
            "refine_crop_from_aspect_ratio",
            [](py::object sensorId, py::object referSize, py::object crop, py::object tolerance,
               bool withLog, py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const MSize size = toSize(referSize, "refer_size");
                // Converted once, before the crop is looked at, so every row of a batch is
                // compared against the same float32 value.
                const float tol = toFloat32(tolerance, "tolerance");
                return dispatch(crop, options("refineCropFromAspectRatio", withLog, errors),
                                [=](auto& c) { cu::refineCropFromAspectRatio(id, size, c, tol); });
            },
            py::arg("sensor_id"), py::arg("refer_size"), py::arg("crop"), py::arg("tolerance"),
            py::kw_only(), py::arg("log") = false, py::arg("errors") = "raise",
            "refine_crop_from_aspect_ratio(sensor_id, refer_size, crop, tolerance, *, log=False, "
            "errors='raise')\n--\n\n"
            "Trims the crop about its centre to refer_size's aspect ratio.\n\n"
            "Only when the ratios w / h differ by more than tolerance (strictly): a crop too tall "
            "keeps its width, one too wide its height. A refer_size with a zero side is refused "
            "with a warning and the crop left alone; a NaN ratio or tolerance changes nothing.\n\n"
            "Args:\n"
            "    sensor_id: int32, passed on, not used.\n"
            "    refer_size: the size whose ratio the crop takes, an MSize or a (w, h) "
            "pair.\n" ZYRCAM_CROP_ARG
            "    tolerance: the largest ratio difference left alone, rounded to "
            "float32.\n" ZYRCAM_CALL_ARGS);

    module.def(
            "refine_crop_from_p1_min_size",
            [](py::object sensorId, py::object sensorMode, py::object refSize, py::object binNum,
               py::object minSize, py::object crop, py::object callerName, bool withLog,
               py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize ref = toSize(refSize, "ref_size");
                const std::int32_t bin = toInt32(binNum, "bin_num");
                const MSize min = toSize(minSize, "min_size");
                // Keeps the characters `name` points to. The lambda copies just the pointer, so
                // this string has to stay in scope until dispatch has returned; moving it into a
                // narrower block would leave the library reading freed memory.
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, options("refineCropFromP1MinSize", withLog, errors),
                                [=](auto& c) {
                                    cu::refineCropFromP1MinSize(id, mode, ref, bin, min, c, name);
                                });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("ref_size"), py::arg("bin_num"),
            py::arg("min_size"), py::arg("crop"), py::arg("caller_name"), py::kw_only(),
            py::arg("log") = false, py::arg("errors") = "raise",
            "refine_crop_from_p1_min_size(sensor_id, sensor_mode, ref_size, bin_num, min_size, "
            "crop, caller_name, *, log=False, errors='raise')\n--\n\n"
            "Enlarges a crop smaller than min_size * bin_num to that size, centred in ref_size.\n\n"
            "Then the top-left corner must not be negative (MRectF: rounded, so -0.4 passes). "
            "Raises CropRequestError where the library would end the process: bin_num < 1, a zero "
            "side of min_size, a negative corner.\n\n"
            "Args:\n" ZYRCAM_UNUSED_IDS
            "    ref_size: the frame the enlarged crop is centred in, an MSize or a (w, h) pair.\n"
            "    bin_num: int32, the binning factor min_size is multiplied by.\n"
            "    min_size: the smallest size before binning, an MSize or a (w, h) "
            "pair.\n" ZYRCAM_CROP_ARG
            "    caller_name: the name a refusal's message gives (a str without "
            "NUL).\n" ZYRCAM_CALL_ARGS);

    // Two overloads share this name, and pybind11 tries them in the order they are registered. The
    // parameters without a default are plain objects that accept anything, so the number and names
    // of the arguments decide: seven positional ones fit this form. An error raised by the
    // conversions in the body is passed on to the caller and does not make pybind11 try the other
    // form.
    module.def(
            "refine_tg_crop",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object binNum,
               py::object minSize, py::object crop, py::object callerName, bool withLog,
               py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize max = toSize(maxSize, "max_size");
                const std::int32_t bin = toInt32(binNum, "bin_num");
                const MSize min = toSize(minSize, "min_size");
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, options("refineTgCrop", withLog, errors), [=](auto& c) {
                    cu::refineTgCrop(id, mode, max, bin, min, c, name);
                });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("bin_num"),
            py::arg("min_size"), py::arg("crop"), py::arg("caller_name"), py::kw_only(),
            py::arg("log") = false, py::arg("errors") = "raise",
            "refine_tg_crop(sensor_id, sensor_mode, max_size, *args, log=False, errors='raise', "
            "**kwargs)\n--\n\n"
            "The TG crop pipeline, in two forms.\n\n"
            "refine_tg_crop(sensor_id, sensor_mode, max_size, bin_num, min_size, crop, "
            "caller_name): the full form: refine_crop_from_aspect_ratio(min_size, 0.1), "
            "refine_crop_from_sensor_max_size and refine_out_of_bound (both with max_size), then "
            "refine_crop_from_p1_min_size(max_size, bin_num, min_size), which raises "
            "CropRequestError where the library would end the process.\n\n"
            "Args:\n"
            "    sensor_id: int32, passed on, not used.\n"
            "    sensor_mode: int32, passed on, not used.\n"
            "    max_size: the frame, an MSize or a (w, h) pair.\n"
            "    bin_num: int32, the binning factor of the minimum size.\n"
            "    min_size: the minimum size and the aspect ratio, an MSize or a (w, h) "
            "pair.\n" ZYRCAM_CROP_ARG
            "    caller_name: the name a refusal's message gives (a str without "
            "NUL).\n" ZYRCAM_CALL_ARGS);
    // Takes four positional arguments, or five with the caller's name. With six, neither form
    // matches and pybind11 raises its own TypeError listing both signatures.
    module.def(
            "refine_tg_crop",
            [](py::object sensorId, py::object sensorMode, py::object maxSize, py::object crop,
               py::object callerName, bool withLog, py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                const MSize max = toSize(maxSize, "max_size");
                // Converted and checked like the full form's name, and kept alive for the same
                // reason: the lambda holds a pointer into it.
                const std::string caller = toCString(callerName, "caller_name");
                const char* name = caller.c_str();
                return dispatch(crop, options("refineTgCrop", withLog, errors),
                                [=](auto& c) { cu::refineTgCrop(id, mode, max, c, name); });
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("max_size"), py::arg("crop"),
            py::arg("caller_name") = "", py::kw_only(), py::arg("log") = false,
            py::arg("errors") = "raise",
            "refine_tg_crop(sensor_id, sensor_mode, max_size, crop, caller_name=''): the short "
            "form: refine_crop_from_sensor_max_size then refine_out_of_bound. Never refuses; "
            "caller_name is not used.");

    module.def(
            "transform_tg_domain",
            [](py::object sensorId, py::object sensorMode, py::object crop, bool withLog,
               py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t mode = toInt32(sensorMode, "sensor_mode");
                // Built before missingMatrix is called, so a bad `errors` value is reported
                // without a matrix lookup.
                const CallOptions call = options("transformTgDomain", withLog, errors);
                // The lookup's answer travels with the lambda as the refusal: a single crop still
                // goes through the library and then raises, while a batch raises or is masked
                // without calling it.
                return dispatch(
                        crop, call, [=](auto& c) { cu::transformTgDomain(id, mode, c); },
                        missingMatrix(id, mode, std::nullopt));
            },
            py::arg("sensor_id"), py::arg("sensor_mode"), py::arg("crop"), py::kw_only(),
            py::arg("log") = false, py::arg("errors") = "raise",
            "transform_tg_domain(sensor_id, sensor_mode, crop, *, log=False, "
            "errors='raise')\n--\n\n"
            "Maps a crop in active-array coordinates into the TG domain of sensor_mode.\n\n"
            "The matrix is the sensor geometry's (ZYRCAM_SENSOR_GEOMETRY); MRect results are "
            "truncated toward zero. A mode without a matrix raises NoMatrixError (the library "
            "leaves the crop unchanged with an error line); with errors='mask' every row is "
            "refused.\n\n"
            "Args:\n"
            "    sensor_id: int32, the sensor of the geometry.\n"
            "    sensor_mode: int32, the mode whose TG domain the crop goes into.\n" ZYRCAM_CROP_ARG
                    ZYRCAM_CALL_ARGS);

    module.def(
            "transform_other_tg_domain_if_need",
            [](py::object sensorId, py::object srcSensorMode, py::object dstSensorMode,
               py::object crop, bool withLog, py::object errors) {
                const std::int32_t id = toInt32(sensorId, "sensor_id");
                const std::int32_t src = toInt32(srcSensorMode, "src_sensor_mode");
                const std::int32_t dst = toInt32(dstSensorMode, "dst_sensor_mode");
                // Made ahead of the dispatch call, as in transform_tg_domain, so that `errors` is
                // checked before the matrices are looked up.
                const CallOptions call = options("transformOtherTgDomainIfNeed", withLog, errors);
                // The library maps whenever the modes differ, the batch rows as the single crop.
                bool mapped = src != dst;
                // The way from source to destination leads through the active array, so the source
                // mode needs a matrix to it and the destination mode one from it: for src 2 and
                // dst 0, mode 0 is looked up first and mode 2 second. Equal modes need neither,
                // and the lookup is skipped.
                py::object result = dispatch(
                        crop, call,
                        [=, &mapped](auto& c) {
                            // The one capture by reference: the lambda's copies in the batch loop
                            // write to the same variable, so the last row's answer is what
                            // remains. If the lambda never runs, as for an empty array or a masked
                            // batch without a matrix, the starting value stands.
                            mapped = cu::transformOtherTgDomainIfNeed(id, src, dst, c);
                        },
                        src == dst ? std::nullopt : missingMatrix(id, dst, src));
                // With the log requested, reportCall has already wrapped the result as (result,
                // lines). It is taken apart so that the flag sits beside the result: ((mapped,
                // result), lines), the same (result, lines) shape the other functions return.
                if (withLog) {
                    py::tuple pair = result.cast<py::tuple>();
                    return py::object(py::make_tuple(py::make_tuple(mapped, pair[0]), pair[1]));
                }
                // With errors='mask' the second element is the whole MaskedBatch, so the flag is
                // not part of what unpacking that object gives.
                return py::object(py::make_tuple(mapped, result));
            },
            py::arg("sensor_id"), py::arg("src_sensor_mode"), py::arg("dst_sensor_mode"),
            py::arg("crop"), py::kw_only(), py::arg("log") = false, py::arg("errors") = "raise",
            "transform_other_tg_domain_if_need(sensor_id, src_sensor_mode, dst_sensor_mode, crop, "
            "*, log=False, errors='raise')\n--\n\n"
            "Maps a crop from the TG domain of src_sensor_mode into that of dst_sensor_mode.\n\n"
            "Returns (mapped, result): mapped is False, the crop unchanged, when the modes are "
            "equal; otherwise the crop goes through one combined matrix. A mode without a matrix "
            "raises NoMatrixError; with errors='mask' every row is refused.\n\n"
            "Args:\n"
            "    sensor_id: int32, the sensor of the geometry.\n"
            "    src_sensor_mode: int32, the mode the crop is in.\n"
            "    dst_sensor_mode: int32, the mode the crop goes into.\n" ZYRCAM_CROP_ARG
                    ZYRCAM_CALL_ARGS);
}

}  // namespace zyrcam::python
