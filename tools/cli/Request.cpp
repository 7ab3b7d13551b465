#include "Request.h"

#include <croputils/CropUtils.h>

#include <sstream>

#include "NumberText.h"
#include "Subcommands.h"

namespace zyrcam::croputil {

namespace {

// Single quotes where the shell needs them: the text forms hold braces, and a caller name may
// hold anything.
std::string shellQuoted(const std::string& text) {
    const bool plain =
            !text.empty() &&
            text.find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.,:/=+-") ==
                    std::string::npos;
    return plain ? text : singleQuoted(text);
}

}  // namespace

std::string describeRequest(const Request& request) {
    using NSCam::Feature::CropUtils::toString;
    std::ostringstream line;
    line << "croputil " << subcommandName(request.operation);
    if (request.shortForm) line << " --short";
    if (request.useFloat) line << " --float";
    line << " --crop "
         << shellQuoted(request.useFloat ? toString(request.floatCrop) : toString(request.intCrop));
    switch (request.operation) {
        case Operation::Refine:
            line << " --max " << sizeText(request.maxSize);
            if (!request.shortForm) {
                line << " --min " << sizeText(request.minSize) << " --bin " << request.binNum
                     << " --caller " << shellQuoted(request.callerName);
            }
            break;
        case Operation::OutOfBound:
        case Operation::FitMax:
            line << " --max " << sizeText(request.maxSize);
            break;
        case Operation::Aspect:
            line << " --ref " << sizeText(request.minSize) << " --tolerance "
                 << floatText(request.tolerance);
            break;
        case Operation::P1Min:
            line << " --ref " << sizeText(request.maxSize) << " --min " << sizeText(request.minSize)
                 << " --bin " << request.binNum << " --caller " << shellQuoted(request.callerName);
            break;
        case Operation::Transform:
            break;
        case Operation::TransformOther:
            line << " --sensor " << request.sensorId << " --from " << request.sensorMode << " --to "
                 << request.targetMode;
            return line.str();
    }
    line << " --sensor " << request.sensorId;
    if (request.operation != Operation::Aspect) line << " --mode " << request.sensorMode;
    return line.str();
}

}  // namespace zyrcam::croputil
