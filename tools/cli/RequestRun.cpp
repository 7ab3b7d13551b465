#include "RequestRun.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <optional>
#include <utility>

#include "NumberText.h"

namespace zyrcam::croputil {

namespace {

namespace cu = NSCam::Feature::CropUtils;

const NSCamHW::SensorModeGeometry* findMode(std::int32_t sensorId, std::int32_t mode) {
    const NSCamHW::SensorGeometry* sensor = NSCamHW::activeSensorGeometry().findSensor(sensorId);
    return sensor != nullptr ? sensor->findMode(static_cast<std::uint32_t>(mode)) : nullptr;
}

// What the helper hands the library for a mode, as the sensor geometry holds it.
std::string fromActiveNote(std::int32_t sensorId, std::int32_t mode) {
    const NSCamHW::SensorModeGeometry* geometry = findMode(sensorId, mode);
    if (geometry == nullptr)
        return "no geometry for sensor " + std::to_string(sensorId) + " mode " +
               std::to_string(mode);
    return "active array -> mode " + std::to_string(mode) + ": " + matrixText(geometry->fromActive);
}

std::string toActiveNote(std::int32_t sensorId, std::int32_t mode) {
    const NSCamHW::SensorModeGeometry* geometry = findMode(sensorId, mode);
    if (geometry == nullptr)
        return "no geometry for sensor " + std::to_string(sensorId) + " mode " +
               std::to_string(mode);
    return "mode " + std::to_string(mode) + " -> active array: " + matrixText(geometry->toActive);
}

// The library's error of a transform, in the order it asks the helper for matrices: a sentence
// naming the sensor and the mode without a matrix, or nothing when every matrix it needs exists.
std::optional<std::string> missingMatrix(const Request& r) {
    if (r.operation != Operation::Transform && r.operation != Operation::TransformOther)
        return std::nullopt;
    if (r.operation == Operation::TransformOther && r.sensorMode == r.targetMode)
        return std::nullopt;
    const NSCamHW::HwTransHelper helper(r.sensorId);
    NSCamHW::simplifiedMatrix matrix{1.0f, 0.0f, 1.0f, 0.0f};
    const std::int32_t target = r.operation == Operation::Transform ? r.sensorMode : r.targetMode;
    std::optional<std::int32_t> missing;
    if (!helper.getMatrixFromActive(static_cast<std::uint32_t>(target), matrix)) {
        missing = target;
    } else if (r.operation == Operation::TransformOther &&
               !helper.getMatrixToActive(static_cast<std::uint32_t>(r.sensorMode), matrix)) {
        missing = r.sensorMode;
    }
    if (!missing) return std::nullopt;
    return "no matrix for sensor " + std::to_string(r.sensorId) + " mode " +
           std::to_string(*missing) + ": crop unchanged";
}

}  // namespace

RequestRun::RequestRun(const Request& request) : mRequest(request) {}

RequestRun::~RequestRun() = default;

const RunRecord& RequestRun::run() {
    if (mRequest.captureLog()) mCapture = std::make_unique<LogCapture>();
    if (mRequest.useFloat) {
        mFloatCrop = mRequest.floatCrop;
        runTyped(mFloatCrop);
    } else {
        mIntCrop = mRequest.intCrop;
        runTyped(mIntCrop);
    }
    mCapture.reset();
    return mRecord;
}

RunRecord RequestRun::recordAtAssertion(const std::string& message) {
    RunRecord record = mRecord;
    std::vector<LogLine> lines = mCapture ? mCapture->take() : std::vector<LogLine>{};
    if (mRunningStep) {
        StepRecord step = *mRunningStep;
        step.after = mRunningCrop();
        step.endedProcess = true;
        step.log = lines;
        record.steps.push_back(std::move(step));
    }
    record.log.insert(record.log.end(), lines.begin(), lines.end());
    record.fatalMessage = message;
    return record;
}

template <typename T>
void RequestRun::runStep(StepRecord step, T& crop, const std::function<void()>& call) {
    step.before = toCropValue(crop);
    mRunningStep = step;
    mRunningCrop = [&crop] { return toCropValue(crop); };
    call();
    step.after = toCropValue(crop);
    if (mCapture) step.log = mCapture->take();
    mRecord.log.insert(mRecord.log.end(), step.log.begin(), step.log.end());
    mRecord.steps.push_back(std::move(step));
    mRunningStep.reset();
    mRunningCrop = nullptr;
}

template <typename T>
void RequestRun::runTyped(T& crop) {
    const Request& r = mRequest;
    const char* caller = r.callerName.c_str();
    mRecord.input = toCropValue(crop);
    auto step = [](StepKind kind, std::string note) {
        StepRecord s;
        s.kind = kind;
        s.note = std::move(note);
        return s;
    };
    const std::string frame = sizeText(r.maxSize);
    // The four corrections, each run the same way alone and as a step of the stepwise pipeline.
    // `reference` is the size whose aspect ratio the crop is measured against.
    const auto runAspect = [&](float tolerance) {
        StepRecord s = step(StepKind::Aspect, "reference " + sizeText(r.minSize) + ", tolerance " +
                                                      floatText(tolerance));
        s.reference = r.minSize;
        runStep(s, crop,
                [&] { cu::refineCropFromAspectRatio(r.sensorId, r.minSize, crop, tolerance); });
    };
    const auto runFitMax = [&](std::optional<NSCam::MSize> reference) {
        StepRecord s = step(StepKind::FitMax, "maxSize " + frame);
        s.reference = reference;
        runStep(s, crop, [&] {
            cu::refineCropFromSensorMaxSize(r.sensorId, r.sensorMode, r.maxSize, crop);
        });
    };
    const auto runOutOfBound = [&](std::optional<NSCam::MSize> reference) {
        StepRecord s = step(StepKind::OutOfBound, "frame " + frame);
        s.reference = reference;
        runStep(s, crop, [&] { cu::refineOutOfBound(r.sensorId, r.sensorMode, r.maxSize, crop); });
    };
    const auto runP1Min = [&] {
        StepRecord s = step(StepKind::P1Min, "minSize " + sizeText(r.minSize) + " x bin " +
                                                     std::to_string(r.binNum) + ", centred in " +
                                                     frame + ", caller " + r.callerName);
        s.reference = r.minSize;
        runStep(s, crop, [&] {
            cu::refineCropFromP1MinSize(r.sensorId, r.sensorMode, r.maxSize, r.binNum, r.minSize,
                                        crop, caller);
        });
    };

    switch (r.operation) {
        case Operation::Refine:
            if (r.shortForm && !r.stepwise()) {
                runStep(step(StepKind::Refine, "short form"), crop, [&] {
                    cu::refineTgCrop(r.sensorId, r.sensorMode, r.maxSize, crop, caller);
                });
            } else if (r.shortForm) {
                runFitMax(std::nullopt);
                runOutOfBound(std::nullopt);
            } else if (!r.stepwise()) {
                runStep(step(StepKind::Refine, ""), crop, [&] {
                    cu::refineTgCrop(r.sensorId, r.sensorMode, r.maxSize, r.binNum, r.minSize, crop,
                                     caller);
                });
            } else {
                // Every step of the pipeline is measured against minSize's aspect ratio.
                runAspect(kPipelineAspectTolerance);
                runFitMax(r.minSize);
                runOutOfBound(r.minSize);
                runP1Min();
            }
            break;
        case Operation::OutOfBound:
            runOutOfBound(std::nullopt);
            break;
        case Operation::FitMax:
            runFitMax(std::nullopt);
            break;
        case Operation::Aspect:
            runAspect(r.tolerance);
            break;
        case Operation::P1Min:
            runP1Min();
            break;
        case Operation::Transform:
            runStep(step(StepKind::Transform, fromActiveNote(r.sensorId, r.sensorMode)), crop,
                    [&] { cu::transformTgDomain(r.sensorId, r.sensorMode, crop); });
            break;
        case Operation::TransformOther:
            runStep(step(StepKind::TransformOther,
                         r.sensorMode == r.targetMode
                                 ? "same mode"
                                 : toActiveNote(r.sensorId, r.sensorMode) + "; " +
                                           fromActiveNote(r.sensorId, r.targetMode)),
                    crop, [&] {
                        mRecord.returned = cu::transformOtherTgDomainIfNeed(
                                r.sensorId, r.sensorMode, r.targetMode, crop);
                    });
            break;
    }
    mRecord.result = toCropValue(crop);
    mRecord.libraryError = missingMatrix(r);
}

}  // namespace zyrcam::croputil
