// One request to the library, as the command line gave it.
#ifndef ZYRCAM_TOOLS_REQUEST_H
#define ZYRCAM_TOOLS_REQUEST_H

#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <string>

namespace zyrcam::croputil {

// The library operation of a request; each is one subcommand.
enum class Operation {
    Refine,          // refineTgCrop, full or short form
    OutOfBound,      // refineOutOfBound
    FitMax,          // refineCropFromSensorMaxSize
    Aspect,          // refineCropFromAspectRatio
    P1Min,           // refineCropFromP1MinSize
    Transform,       // transformTgDomain
    TransformOther,  // transformOtherTgDomainIfNeed
};

// What the run prints on standard output.
enum class OutputForm {
    Plain,  // the result's text form
    Trace,  // each step, what it did and its log lines, then the result
    Json,   // the same as one JSON object
};

struct Request {
    Operation operation = Operation::Refine;
    bool shortForm = false;  // Refine only: fit to maxSize and out of bound
    bool useFloat = false;   // MRectF instead of MRect
    NSCam::MRect intCrop{};
    NSCam::MRectF floatCrop{};
    std::string cropText;  // the crop as given on the command line

    std::int32_t sensorId = 0;
    std::int32_t sensorMode = 0;  // also the source mode of TransformOther
    std::int32_t targetMode = 0;  // TransformOther only
    NSCam::MSize maxSize{};       // the frame: maxSize, or refSize of P1Min
    bool maxSizeFromSensor = false;
    NSCam::MSize minSize{};  // also referSize of Aspect
    std::int32_t binNum = 1;
    float tolerance = 0.1f;
    std::string callerName = "croputil";

    OutputForm output = OutputForm::Plain;
    bool picture = false;  // an SVG picture of the run is asked for

    // Run the pipeline step by step (trace, JSON or picture asked for).
    bool stepwise() const { return output != OutputForm::Plain || picture; }
    // Capture the library's log lines into the record instead of letting them through.
    bool captureLog() const { return output != OutputForm::Plain; }
    // Only the full pipeline and the P1 minimum size can end the process through the library's
    // assertion.
    bool mayEndProcess() const {
        return (operation == Operation::Refine && !shortForm) || operation == Operation::P1Min;
    }
};

// One line with every input of the request, in the tool's own syntax, so that it can be pasted
// back into a shell.
std::string describeRequest(const Request& request);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_REQUEST_H
