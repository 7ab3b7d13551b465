/*
 * Binds each library crop operation to one constant row with its names, inputs, calls and trace
 * note. Callers find a row by enum value, by croputil's name or by log name, and then call through
 * its function pointers, which work on the crop in place. The call wrappers give library functions
 * with different parameter lists one common signature over OperationInputs. The notes are built
 * from the same inputs, and for the transforms also from the active sensor geometry. The rows must
 * stand in the enum's order, which is checked at compile time.
 */
#include "Operation.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include "NumberText.h"

namespace zyrcam::croputil {

namespace {

namespace cu = NSCam::Feature::CropUtils;

// ---- The library calls ------------------------------------------------------------------------

template <typename T>
std::optional<bool> callRefine(const OperationInputs& in, T& crop) {
    // The short form passes neither binNum nor minimum; the two steps that need the minimum,
    // aspect and p1-min, are absent from kShortPipeline.
    if (in.shortForm) {
        cu::refineTgCrop(in.sensorId, in.sensorMode, in.frame, crop, in.callerName.c_str());
    } else {
        cu::refineTgCrop(in.sensorId, in.sensorMode, in.frame, in.binNum, in.minimum, crop,
                         in.callerName.c_str());
    }
    // An empty optional means that the operation has no flag to report, which is different from a
    // flag of false.
    return std::nullopt;
}

template <typename T>
std::optional<bool> callOutOfBound(const OperationInputs& in, T& crop) {
    cu::refineOutOfBound(in.sensorId, in.sensorMode, in.frame, crop);
    return std::nullopt;
}

template <typename T>
std::optional<bool> callFitMax(const OperationInputs& in, T& crop) {
    cu::refineCropFromSensorMaxSize(in.sensorId, in.sensorMode, in.frame, crop);
    return std::nullopt;
}

template <typename T>
std::optional<bool> callAspect(const OperationInputs& in, T& crop) {
    // Neither the sensor mode nor the frame is passed, so setting them has no effect on this
    // operation.
    cu::refineCropFromAspectRatio(in.sensorId, in.reference, crop, in.tolerance);
    return std::nullopt;
}

template <typename T>
std::optional<bool> callP1Min(const OperationInputs& in, T& crop) {
    cu::refineCropFromP1MinSize(in.sensorId, in.sensorMode, in.frame, in.binNum, in.minimum, crop,
                                in.callerName.c_str());
    return std::nullopt;
}

template <typename T>
std::optional<bool> callTransform(const OperationInputs& in, T& crop) {
    cu::transformTgDomain(in.sensorId, in.sensorMode, crop);
    return std::nullopt;
}

template <typename T>
std::optional<bool> callTransformOther(const OperationInputs& in, T& crop) {
    // The one wrapper that returns a value: the library's own flag, handed on unchanged.
    return cu::transformOtherTgDomainIfNeed(in.sensorId, in.sensorMode, in.targetMode, crop);
}

// ---- What else a call uses, for the trace -----------------------------------------------------

const NSCamHW::SensorModeGeometry* findMode(std::int32_t sensorId, std::int32_t mode) {
    // Null when the active geometry lacks the sensor or the mode, so callers must check before
    // reading a matrix. The mode is looked up as an unsigned number: -1 becomes 4294967295.
    const NSCamHW::SensorGeometry* sensor = NSCamHW::activeSensorGeometry().findSensor(sensorId);
    return sensor != nullptr ? sensor->findMode(static_cast<std::uint32_t>(mode)) : nullptr;
}

std::string noGeometryNote(std::int32_t sensorId, std::int32_t mode) {
    return "no geometry for sensor " + std::to_string(sensorId) + " mode " + std::to_string(mode);
}

// The matrices the helper hands the library for a mode, as the sensor geometry holds them.
std::string fromActiveNote(std::int32_t sensorId, std::int32_t mode) {
    const NSCamHW::SensorModeGeometry* geometry = findMode(sensorId, mode);
    if (geometry == nullptr) return noGeometryNote(sensorId, mode);
    return "active array -> mode " + std::to_string(mode) + ": " + matrixText(geometry->fromActive);
}

std::string toActiveNote(std::int32_t sensorId, std::int32_t mode) {
    const NSCamHW::SensorModeGeometry* geometry = findMode(sensorId, mode);
    if (geometry == nullptr) return noGeometryNote(sensorId, mode);
    return "mode " + std::to_string(mode) + " -> active array: " + matrixText(geometry->toActive);
}

std::string refineNote(const OperationInputs& in) { return in.shortForm ? "short form" : ""; }

std::string outOfBoundNote(const OperationInputs& in) { return "frame " + sizeText(in.frame); }

std::string fitMaxNote(const OperationInputs& in) { return "maxSize " + sizeText(in.frame); }

std::string aspectNote(const OperationInputs& in) {
    return "reference " + sizeText(in.reference) + ", tolerance " + floatText(in.tolerance);
}

std::string p1MinNote(const OperationInputs& in) {
    // The minimum is shown before binning with the factor beside it: 1280x720 and binNum 2 give
    // "minSize 1280x720 x bin 2", not the product.
    return "minSize " + sizeText(in.minimum) + " x bin " + std::to_string(in.binNum) +
           ", centred in " + sizeText(in.frame) + ", caller " + in.callerName;
}

std::string transformNote(const OperationInputs& in) {
    return fromActiveNote(in.sensorId, in.sensorMode);
}

std::string transformOtherNote(const OperationInputs& in) {
    // Equal modes are settled before any geometry is looked up, so this note does not depend on
    // the sensor being known.
    if (in.sensorMode == in.targetMode) return "same mode";
    // The path goes from the source mode up to the active array and then down to the target mode.
    // Each half looks up its own mode, so one can show a matrix while the other says that geometry
    // is missing.
    return toActiveNote(in.sensorId, in.sensorMode) + "; " +
           fromActiveNote(in.sensorId, in.targetMode);
}

// ---- The rows ---------------------------------------------------------------------------------

constexpr InputUse kSensor{Input::SensorId, "sensorId", "--sensor", false};
// For the operations whose parameter is plainly sensorMode; transform-other takes the same role as
// srcSensorMode with --from and has its own entry.
constexpr InputUse kMode{Input::SensorMode, "sensorMode", "--mode", false};

// The order of the entries is the order of croputil's request line, so moving one changes that
// line.
constexpr InputUse kRefineInputs[] = {
        {Input::Frame, "maxSize", "--max", false},
        {Input::Minimum, "minSize", "--min", true},
        {Input::BinNum, "binNum", "--bin", true},
        {Input::CallerName, "callerName", "--caller", true},
        kSensor,
        kMode,
};
// Used by both the out-of-bound and the fit-max row, so a change here reaches both.
constexpr InputUse kFrameInputs[] = {{Input::Frame, "maxSize", "--max", false}, kSensor, kMode};
constexpr InputUse kAspectInputs[] = {
        {Input::Reference, "referSize", "--ref", false},
        {Input::Tolerance, "tolerance", "--tolerance", false},
        kSensor,
};
// --ref fills the Frame role here, but the Reference role in kAspectInputs; code must go by the
// role and not by the option's spelling.
constexpr InputUse kP1MinInputs[] = {
        {Input::Frame, "refSize", "--ref", false},
        {Input::Minimum, "minSize", "--min", false},
        {Input::BinNum, "binNum", "--bin", false},
        {Input::CallerName, "callerName", "--caller", false},
        kSensor,
        kMode,
};
constexpr InputUse kTransformInputs[] = {kSensor, kMode};
constexpr InputUse kTransformOtherInputs[] = {
        kSensor,
        {Input::SensorMode, "srcSensorMode", "--from", false},
        {Input::TargetMode, "dstSensorMode", "--to", false},
};

// clang-format off
constexpr OperationRow kRows[] = {
    {Operation::Refine, "refine", "refineTgCrop", nullptr,
     false, true, nullptr, std::nullopt, spanOf(kRefineInputs),
     callRefine<NSCam::MRect>, callRefine<NSCam::MRectF>, refineNote},
    {Operation::OutOfBound, "out-of-bound", "refineOutOfBound", "refineOutOfBound",
     false, false, nullptr, std::nullopt, spanOf(kFrameInputs),
     callOutOfBound<NSCam::MRect>, callOutOfBound<NSCam::MRectF>, outOfBoundNote},
    {Operation::FitMax, "fit-max", "refineCropFromSensorMaxSize", "refineCropFromSensorMaxSize",
     false, false, "scaled", std::nullopt, spanOf(kFrameInputs),
     callFitMax<NSCam::MRect>, callFitMax<NSCam::MRectF>, fitMaxNote},
    {Operation::Aspect, "aspect", "refineCropFromAspectRatio", "refineCropFromAspectRatio",
     false, false, "reshaped", Input::Reference, spanOf(kAspectInputs),
     callAspect<NSCam::MRect>, callAspect<NSCam::MRectF>, aspectNote},
    {Operation::P1Min, "p1-min", "refineCropFromP1MinSize", "refineCropFromP1MinSize",
     false, true, nullptr, Input::Minimum, spanOf(kP1MinInputs),
     callP1Min<NSCam::MRect>, callP1Min<NSCam::MRectF>, p1MinNote},
    {Operation::Transform, "transform", "transformTgDomain", "transformTgDomain",
     true, false, nullptr, std::nullopt, spanOf(kTransformInputs),
     callTransform<NSCam::MRect>, callTransform<NSCam::MRectF>, transformNote},
    {Operation::TransformOther, "transform-other", "transformOtherTgDomainIfNeed",
     "transformOtherTgDomainIfNeed",
     true, false, nullptr, std::nullopt, spanOf(kTransformOtherInputs),
     callTransformOther<NSCam::MRect>, callTransformOther<NSCam::MRectF>, transformOtherNote},
};
// clang-format on

constexpr bool rowsInEnumOrder() {
    // operationRow uses the enum value as an index, so a misplaced row would silently answer for
    // another operation. With the first two rows swapped, row 0 would hold OutOfBound, whose value
    // is 1, and the build would stop.
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<std::size_t>(kRows[i].operation) != i) return false;
    }
    return true;
}
static_assert(rowsInEnumOrder(), "kRows holds one row per Operation, in the enum's order");

}  // namespace

// The index is not range-checked, so the value must be one of the enumerators.
const OperationRow& operationRow(Operation operation) {
    return kRows[static_cast<std::size_t>(operation)];
}

ConstSpan<OperationRow> operationRows() { return spanOf(kRows); }

// Judged by the operation alone: fullFormOnly is not consulted, so refine counts as taking Minimum
// even when a request uses the short form.
bool takesInput(Operation operation, Input input) {
    for (const InputUse& use : operationRow(operation).inputs) {
        if (use.input == input) return true;
    }
    return false;
}

// The match is exact, case included; an unknown name gives an empty optional.
std::optional<Operation> operationNamed(std::string_view name) {
    for (const OperationRow& row : kRows) {
        if (name == row.name) return row.operation;
    }
    return std::nullopt;
}

std::optional<Operation> operationOfLogName(std::string_view logName) {
    for (const OperationRow& row : kRows) {
        // The null test must come first, because comparing with a null name would read through the
        // pointer. Refine's row has no log name and is never found here.
        if (row.logName != nullptr && logName == row.logName) return row.operation;
    }
    return std::nullopt;
}

OperationInputs pipelineStepInputs(Operation step, const OperationInputs& pipeline) {
    // Starting from a full copy lets the sensor, mode, frame, binNum and caller name reach the
    // step unchanged.
    OperationInputs inputs = pipeline;
    // Only refine's call and note read this flag; the single steps have one form.
    inputs.shortForm = false;
    // With a minimum of 1280x720 the reference becomes 1280x720 and the tolerance 0.1, whatever
    // the pipeline's own reference and tolerance were.
    if (step == Operation::Aspect) {
        inputs.reference = pipeline.minimum;
        inputs.tolerance = kPipelineAspectTolerance;
    }
    return inputs;
}

}  // namespace zyrcam::croputil
