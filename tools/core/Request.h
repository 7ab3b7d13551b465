// One request to the library, as the command line gave it.
#ifndef ZYRCAM_TOOLS_REQUEST_H
#define ZYRCAM_TOOLS_REQUEST_H

#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <string>

namespace zyrcam::croputil {

enum class Operation {
    Refine,          // refineTgCrop, full form
    RefineShort,     // refineTgCrop, short form
    OutOfBound,      // refineOutOfBound
    FitMax,          // refineCropFromSensorMaxSize
    Aspect,          // refineCropFromAspectRatio
    P1Min,           // refineCropFromP1MinSize
    Transform,       // transformTgDomain
    TransformOther,  // transformOtherTgDomainIfNeed
};

struct Request {
    Operation operation = Operation::Refine;
    bool useFloat = false;  // MRectF instead of MRect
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

    // Run the pipeline step by step (trace, JSON or picture asked for).
    bool stepwise = false;
    // Capture the library's log lines into the record instead of letting them through.
    bool captureLog = false;
};

// Only these can end the process through the library's assertion.
inline bool mayEndProcess(Operation operation) {
    return operation == Operation::Refine || operation == Operation::P1Min;
}

// The subcommand name of an operation ("refine", "p1-min"...).
const char* subcommandName(Operation operation);

// One line with every input of the request, in the tool's own syntax, so that it can be pasted
// back into a shell.
std::string describeRequest(const Request& request);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_REQUEST_H
