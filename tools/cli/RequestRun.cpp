/*
 * Runs one library operation, or the pipeline's corrections one after another, on a copy of the
 * request's crop and records each step's crop before and after with its log lines. run() picks the
 * integer or the float crop and passes it to runTyped, which calls runStep for each operation.
 * runStep keeps mRunningStep and mRunningCrop set while the library call is under way, and
 * recordAtAssertion reads them to describe a step that never finished.
 */
#include "RequestRun.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "NumberText.h"

namespace zyrcam::croputil {

namespace {

// The library's error of a transform, in the order it asks the helper for matrices: a sentence
// naming the sensor and the mode without a matrix, or nothing when every matrix it needs exists.
// A geometry that could not be loaded for want of memory has no matrix at all: that is the
// tool running out of memory (std::bad_alloc), not a sensor without a matrix.
std::optional<std::string> missingMatrix(const Request& r) {
    if (!isTransform(r.operation)) return std::nullopt;
    // Equal modes need no matrix, so mode 2 to mode 2 gives no error even for a sensor the
    // geometry does not have.
    if (r.operation == Operation::TransformOther && r.sensorMode == r.targetMode)
        return std::nullopt;
    const NSCamHW::HwTransHelper helper(r.sensorId);
    // The helper needs somewhere to write; just its return value counts here, and the matrix is
    // not read.
    NSCamHW::simplifiedMatrix matrix{1.0f, 0.0f, 1.0f, 0.0f};
    // Transform keeps its target mode in sensorMode; transform-other keeps the source there and
    // the target in targetMode. From mode 0 to mode 3, mode 3 is asked for first and named if both
    // are missing.
    const std::int32_t target = r.operation == Operation::Transform ? r.sensorMode : r.targetMode;
    std::optional<std::int32_t> missing;
    if (!helper.getMatrixFromActive(static_cast<std::uint32_t>(target), matrix)) {
        missing = target;
    } else if (r.operation == Operation::TransformOther &&
               !helper.getMatrixToActive(static_cast<std::uint32_t>(r.sensorMode), matrix)) {
        missing = r.sensorMode;
    }
    if (!missing) return std::nullopt;
    if (NSCamHW::activeSensorGeometry().outOfMemory) throw std::bad_alloc();
    return "no matrix for sensor " + std::to_string(r.sensorId) + " mode " +
           std::to_string(*missing) + ": crop unchanged";
}

}  // namespace

RequestRun::RequestRun(const Request& request) : mRequest(request) {}

RequestRun::~RequestRun() = default;

const RunRecord& RequestRun::run() {
    // Must come before the first step: without a capture, steps and the assertion record carry no
    // log lines.
    if (mRequest.captureLog()) mCapture = std::make_unique<LogCapture>();
    if (mRequest.useFloat) {
        mFloatCrop = mRequest.floatCrop;
        runTyped(mFloatCrop);
    } else {
        mIntCrop = mRequest.intCrop;
        runTyped(mIntCrop);
    }
    // An exception out of runTyped skips this, which leaves the capture for recordAtAssertion to
    // take.
    mCapture.reset();
    return mRecord;
}

RunRecord RequestRun::recordAtAssertion(const std::string& message) {
    // A copy, so mRecord keeps just finished steps. The result is still unset while a step runs.
    RunRecord record = mRecord;
    std::vector<LogLine> lines = mCapture ? mCapture->take() : std::vector<LogLine>{};
    if (mRunningStep) {
        StepRecord step = *mRunningStep;
        step.after = mRunningCrop();
        step.endedProcess = true;
        step.log = lines;
        record.steps.push_back(std::move(step));
    }
    // The lines also go into the whole log, as runStep does for a finished step.
    record.log.insert(record.log.end(), lines.begin(), lines.end());
    record.fatalMessage = message;
    return record;
}

template <typename T>
void RequestRun::runStep(Operation operation, const OperationInputs& inputs,
                         std::optional<NSCam::MSize> reference, T& crop) {
    const OperationRow& row = operationRow(operation);
    StepRecord step;
    step.operation = operation;
    step.note = row.note(inputs);
    step.reference = reference;
    step.before = toCropValue(crop);
    // Both are set before the call, because it may not return. The view reads the crop by
    // reference, so it shows changes made so far.
    mRunningStep = step;
    mRunningCrop = [&crop] { return toCropValue(crop); };
    std::optional<bool> returned;
    if constexpr (std::is_same_v<T, NSCam::MRectF>) {
        returned = row.callMRectF(inputs, crop);
    } else {
        returned = row.callMRect(inputs, crop);
    }
    if (returned) mRecord.returned = returned;
    step.after = toCropValue(crop);
    if (mCapture) step.log = mCapture->take();
    mRecord.log.insert(mRecord.log.end(), step.log.begin(), step.log.end());
    mRecord.steps.push_back(std::move(step));
    // Cleared once the step is in the record, so a later recordAtAssertion does not add it twice.
    mRunningStep.reset();
    mRunningCrop = nullptr;
}

template <typename T>
void RequestRun::runTyped(T& crop) {
    const Request& r = mRequest;
    mRecord.input = toCropValue(crop);
    if (r.operation == Operation::Refine && r.stepwise()) {
        // The full form measures every step against minSize's aspect ratio.
        const std::optional<NSCam::MSize> reference =
                r.shortForm ? std::nullopt : std::optional<NSCam::MSize>(r.minimum);
        for (const Operation step : pipelineSteps(r.shortForm)) {
            runStep(step, pipelineStepInputs(step, r), reference, crop);
        }
    } else {
        std::optional<NSCam::MSize> reference;
        if (const auto input = operationRow(r.operation).ratioReference) {
            reference = *input == Input::Reference ? r.reference : r.minimum;
        }
        runStep(r.operation, r, reference, crop);
    }
    mRecord.result = toCropValue(crop);
    mRecord.libraryError = missingMatrix(r);
}

}  // namespace zyrcam::croputil
