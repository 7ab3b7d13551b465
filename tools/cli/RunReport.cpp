#include "RunReport.h"

#include <croputils/CropUtils.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "ChangeDescription.h"
#include "LogPriority.h"
#include "NumberText.h"
#include "RecordJson.h"
#include "SvgPicture.h"

namespace zyrcam::croputil {

namespace {

using nlohmann::json;

std::string logLineText(const LogLine& line) {
    if (line.output == LogLine::Output::AndroidLog) {
        return std::string("android ") + priorityLetter(line.level) + ": " + line.text;
    }
    return "logger L" + std::to_string(line.level) + ": " + line.text;
}

std::string typeName(const Request& request) { return request.useFloat ? "MRectF" : "MRect"; }

json inputJson(const Request& r, Input input) {
    switch (input) {
        case Input::SensorId:
            return r.sensorId;
        case Input::SensorMode:
            return r.sensorMode;
        case Input::TargetMode:
            return r.targetMode;
        case Input::Frame:
            return sizeJson(r.frame);
        case Input::Reference:
            return sizeJson(r.reference);
        case Input::Minimum:
            return sizeJson(r.minimum);
        case Input::BinNum:
            return r.binNum;
        case Input::Tolerance:
            return jsonNumber(r.tolerance);
        case Input::CallerName:
            return r.callerName;
    }
    return nullptr;  // not reached: every input has a case
}

// The inputs under the library's parameter names.
json inputsJson(const Request& r) {
    json inputs{{"type", typeName(r)}, {"crop", r.cropText}};
    for (const InputUse& use : operationRow(r.operation).inputs) {
        if (r.shortForm && use.fullFormOnly) continue;
        inputs[use.parameter] = inputJson(r, use.input);
    }
    if (r.operation == Operation::Refine) inputs["form"] = r.shortForm ? "short" : "full";
    if (r.frameFromSensor) inputs["maxSizeFrom"] = "sensor geometry";
    return inputs;
}

CropValue frameOf(const NSCam::MSize& size, const std::string& text) {
    return CropValue{0, 0, static_cast<double>(size.w), static_cast<double>(size.h), text};
}

std::string stepDetail(const StepRecord& step) {
    if (step.endedProcess) return "ended the process";
    const ChangeDescription change = describeChange(step);
    std::string detail = change.kind;
    if (!change.detail.empty()) detail += " " + change.detail;
    return detail;
}

}  // namespace

std::string plainText(const RunRecord& record) {
    std::string text;
    if (record.returned)
        text += std::string("returned ") + (*record.returned ? "true" : "false") + "\n";
    if (record.result) text += record.result->text + "\n";
    return text;
}

std::string traceText(const Request& request, const RunRecord& record) {
    std::ostringstream out;
    out << "request: " << describeRequest(request) << "\n";
    out << "input: " << record.input.text << " (" << typeName(request) << ")\n";
    int index = 1;
    for (const StepRecord& step : record.steps) {
        const ChangeDescription change = describeChange(step);
        out << index++ << " " << operationName(step.operation) << ": " << step.after.text << "  ";
        if (step.endedProcess) {
            out << "ended the process";
        } else {
            out << change.kind;
            if (!change.detail.empty()) out << " " << change.detail;
        }
        if (!change.aspectText.empty()) out << "; " << change.aspectText;
        out << "\n    " << operationCall(step.operation)
            << (step.note.empty() ? "" : ": " + step.note) << "\n";
        for (const LogLine& line : step.log) out << "    log " << logLineText(line) << "\n";
    }
    if (record.libraryError) out << "error: " << *record.libraryError << "\n";
    out << plainText(record);
    return out.str();
}

std::string jsonText(const Request& request, const RunRecord& record) {
    json j{{"schema", kJsonSchema}, {"command", operationName(request.operation)}};
    j.update(recordJson(record, request.useFloat ? RectType::MRectF : RectType::MRect));
    j["request"] = describeRequest(request);
    j["inputs"] = inputsJson(request);
    return j.dump(2) + "\n";
}

std::string pictureSvg(const Request& request, const RunRecord& record) {
    const std::string title = describeRequest(request);
    auto stepShapes = [&record](std::vector<SvgShape>& shapes) {
        int index = 1;
        for (const StepRecord& step : record.steps) {
            shapes.push_back(SvgShape{SvgShape::Role::Step,
                                      std::to_string(index++) + " " + operationName(step.operation),
                                      step.after, stepDetail(step)});
        }
    };
    auto resultShape = [&record](std::vector<SvgShape>& shapes) {
        if (record.result) {
            shapes.push_back(SvgShape{SvgShape::Role::Result, "result", *record.result, ""});
        }
    };

    if (isTransform(request.operation)) {
        const NSCamHW::SensorGeometry* sensor =
                NSCamHW::activeSensorGeometry().findSensor(request.sensorId);
        auto tgFrame = [&](std::int32_t mode) -> std::optional<NSCam::MSize> {
            const NSCamHW::SensorModeGeometry* geometry =
                    sensor != nullptr ? sensor->findMode(static_cast<std::uint32_t>(mode))
                                      : nullptr;
            if (geometry == nullptr) return std::nullopt;
            return geometry->tgSize;
        };
        SvgPanel source;
        if (request.operation == Operation::Transform) {
            source.title = "active array of sensor " + std::to_string(request.sensorId);
            if (sensor != nullptr) {
                source.shapes.push_back(
                        SvgShape{SvgShape::Role::Frame, "frame",
                                 frameOf(sensor->activeArray,
                                         "active array " + sizeText(sensor->activeArray)),
                                 ""});
                if (const auto* geometry =
                            sensor->findMode(static_cast<std::uint32_t>(request.sensorMode))) {
                    source.shapes.push_back(SvgShape{
                            SvgShape::Role::Frame,
                            "mode " + std::to_string(request.sensorMode) + " activeCrop",
                            toCropValue(geometry->activeCrop), "the region the TG output shows"});
                }
            }
        } else {
            source.title = "TG domain of mode " + std::to_string(request.sensorMode);
            if (const auto size = tgFrame(request.sensorMode)) {
                source.shapes.push_back(SvgShape{SvgShape::Role::Frame, "frame",
                                                 frameOf(*size, "TG " + sizeText(*size)), ""});
            }
        }
        source.shapes.push_back(SvgShape{SvgShape::Role::Input, "input", record.input, ""});
        const std::int32_t targetMode =
                request.operation == Operation::Transform ? request.sensorMode : request.targetMode;
        SvgPanel target;
        target.title = "TG domain of mode " + std::to_string(targetMode);
        if (const auto size = tgFrame(targetMode)) {
            target.shapes.push_back(SvgShape{SvgShape::Role::Frame, "frame",
                                             frameOf(*size, "TG " + sizeText(*size)), ""});
        }
        stepShapes(target.shapes);
        resultShape(target.shapes);
        return renderSvg(title, {source, target});
    }

    // A correction without a frame (the aspect ratio) is drawn in the crop's own coordinates.
    const bool framed = takesInput(request.operation, Input::Frame);
    SvgPanel panel;
    panel.title = framed ? "frame " + sizeText(request.frame)
                         : "crop coordinates (reference " + sizeText(request.reference) + ")";
    if (framed) {
        panel.shapes.push_back(
                SvgShape{SvgShape::Role::Frame, "frame",
                         frameOf(request.frame, "maxSize " + sizeText(request.frame)), ""});
    }
    panel.shapes.push_back(SvgShape{SvgShape::Role::Input, "input", record.input, ""});
    stepShapes(panel.shapes);
    resultShape(panel.shapes);
    if (record.fatalMessage) {
        panel.fatalMessage = *record.fatalMessage;
        // The bound test of the P1 minimum size refuses a crop whose top-left corner is negative.
        if (!record.steps.empty() &&
            record.fatalMessage->find("out of Bound") != std::string::npos) {
            const CropValue& tested = record.steps.back().after;
            if (tested.x < 0) panel.refusedEdges.push_back(SvgShape::Edge::Left);
            if (tested.y < 0) panel.refusedEdges.push_back(SvgShape::Edge::Top);
        }
    }
    return renderSvg(title, {panel});
}

RenderedRun renderRun(const Request& request, const RunRecord& record) {
    RenderedRun rendered;
    switch (request.output) {
        case OutputForm::Plain:
            rendered.standardOutput = plainText(record);
            break;
        case OutputForm::Trace:
            rendered.standardOutput = traceText(request, record);
            break;
        case OutputForm::Json:
            rendered.standardOutput = jsonText(request, record);
            break;
    }
    if (request.picture) rendered.picture = pictureSvg(request, record);
    return rendered;
}

std::string assertionReport(const Request& request, const std::string& message) {
    return "croputil: the library ended the request through its assertion:\n  " + message +
           "\ncroputil: request: " + describeRequest(request) + "\n";
}

}  // namespace zyrcam::croputil
