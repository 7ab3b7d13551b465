#include "Request.h"

#include <croputils/CropUtils.h>

#include <sstream>

#include "NumberText.h"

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

std::string inputText(const Request& r, Input input) {
    switch (input) {
        case Input::SensorId:
            return std::to_string(r.sensorId);
        case Input::SensorMode:
            return std::to_string(r.sensorMode);
        case Input::TargetMode:
            return std::to_string(r.targetMode);
        case Input::Frame:
            return sizeText(r.frame);
        case Input::Reference:
            return sizeText(r.reference);
        case Input::Minimum:
            return sizeText(r.minimum);
        case Input::BinNum:
            return std::to_string(r.binNum);
        case Input::Tolerance:
            return floatText(r.tolerance);
        case Input::CallerName:
            return shellQuoted(r.callerName);
    }
    return "";  // not reached: every input has a case
}

std::string describeRequest(const Request& request) {
    using NSCam::Feature::CropUtils::toString;
    std::ostringstream line;
    line.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    line << "croputil " << operationName(request.operation);
    if (request.shortForm) line << " --short";
    if (request.useFloat) line << " --float";
    line << " --crop "
         << shellQuoted(request.useFloat ? toString(request.floatCrop) : toString(request.intCrop));
    for (const InputUse& use : operationRow(request.operation).inputs) {
        if (request.shortForm && use.fullFormOnly) continue;
        line << " " << use.option << " " << inputText(request, use.input);
    }
    return line.str();
}

}  // namespace zyrcam::croputil
