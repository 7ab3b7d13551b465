// Runs one request against the library in this process and records what happened.
//
// A refine request that asks for steps calls the corrections one by one in the pipeline's order
// (kFullPipeline, kShortPipeline), with the pipeline's arguments, so that each step's crop and log
// lines can be shown; the others call the library in one piece. When the library's assertion ends
// the call, the assertion path can still take the record as it stood (recordAtAssertion).
#ifndef ZYRCAM_TOOLS_REQUEST_RUN_H
#define ZYRCAM_TOOLS_REQUEST_RUN_H

#include <functional>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "Request.h"
#include "RunRecord.h"

namespace zyrcam::croputil {

class RequestRun {
public:
    explicit RequestRun(const Request& request);
    ~RequestRun();
    RequestRun(const RequestRun&) = delete;
    RequestRun& operator=(const RequestRun&) = delete;

    // Runs the request; may not return when the library ends the process.
    const RunRecord& run();

    // The record of a call that the library's assertion is ending: the step that was running is
    // marked as the one that ended the process, with the crop as it stood and its log lines.
    RunRecord recordAtAssertion(const std::string& message);

private:
    template <typename T>
    void runTyped(T& crop);
    // Runs one operation on the crop as a step of the record; `reference` is the size whose
    // aspect ratio the trace measures the result against.
    template <typename T>
    void runStep(Operation operation, const OperationInputs& inputs,
                 std::optional<NSCam::MSize> reference, T& crop);

    Request mRequest;
    RunRecord mRecord;
    std::unique_ptr<LogCapture> mCapture;
    // The crop being corrected. A member, not a local, so that it can still be read after the
    // library's assertion has unwound the call (the in-process capture of tests does that).
    NSCam::MRect mIntCrop{};
    NSCam::MRectF mFloatCrop{};
    // While a step runs: the step (before its crop and log are final) and a view of its crop.
    std::optional<StepRecord> mRunningStep;
    std::function<CropValue()> mRunningCrop;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_REQUEST_RUN_H
