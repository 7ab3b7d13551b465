/*
 * Turns a finished or interrupted RunRecord and its Request into text, JSON, an SVG picture and
 * the report for standard error. renderRun picks the standard output by the request's output form
 * and adds the picture when asked. The trace ends with the plain text, and the trace and the
 * picture both describe steps through describeChange, so their wording agrees. The picture is
 * built as a PictureRun whose steps refer to coordinate domains by index, so the order in which
 * domains are added matters.
 */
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

// Android lines show the priority as a letter, the framework logger's show the level as a number:
// level 3 gives "logger L3: " and the text.
std::string logLineText(const LogLine& line) {
    if (line.output == LogLine::Output::AndroidLog) {
        return std::string("android ") + priorityLetter(line.level) + ": " + line.text;
    }
    return "logger L" + std::to_string(line.level) + ": " + line.text;
}

std::string typeName(const Request& request) { return request.useFloat ? "MRectF" : "MRect"; }

// The switch has no default, so a compiler that warns about unhandled enumerators points out an
// Input added without a case here.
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
    // The operation's row decides which inputs appear and under which name. The short form skips
    // those that just the full form uses, so the object does not show values that had no part in
    // the run.
    for (const InputUse& use : operationRow(r.operation).inputs) {
        if (r.shortForm && use.fullFormOnly) continue;
        inputs[use.parameter] = inputJson(r, use.input);
    }
    if (r.operation == Operation::Refine) inputs["form"] = r.shortForm ? "short" : "full";
    if (r.frameFromSensor) inputs["maxSizeFrom"] = "sensor geometry";
    return inputs;
}

// Places a size at the origin so that it can be drawn like a crop: 4000x3000 becomes x 0, y 0, w
// 4000, h 3000.
CropValue frameOf(const NSCam::MSize& size, const std::string& text) {
    return CropValue{0, 0, static_cast<double>(size.w), static_cast<double>(size.h), text};
}

// An interrupted step is described by its ending alone, since its crop may be half corrected.
std::string stepDetail(const StepRecord& step) {
    if (step.endedProcess) return "ended the process";
    const ChangeDescription change = describeChange(step);
    std::string detail = change.kind;
    if (!change.detail.empty()) detail += " " + change.detail;
    return detail;
}

}  // namespace

// Both parts are optional: a record with neither a returned flag nor a result gives an empty
// string, and a flag comes on its own line before the crop.
std::string plainText(const RunRecord& record) {
    std::string text;
    if (record.returned)
        text += std::string("returned ") + (*record.returned ? "true" : "false") + "\n";
    if (record.result) text += record.result->text + "\n";
    return text;
}

std::string traceText(const Request& request, const RunRecord& record) {
    std::ostringstream out;
    out.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    out << "request: " << describeRequest(request) << "\n";
    out << "input: " << record.input.text << " (" << typeName(request) << ")\n";
    int index = 1;
    for (const StepRecord& step : record.steps) {
        const ChangeDescription change = describeChange(step);
        // A step starts as "1 name: crop  kind detail; aspect", where an empty detail or aspect is
        // left out with its separator. The library call and the step's note follow on an indented
        // line, then the log lines.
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
    // update() replaces keys of the same name, so the request and the inputs are set after it and
    // win over whatever the record brings. The json type keeps its keys sorted, so this order does
    // not show in the output.
    j.update(recordJson(record, request.useFloat ? RectType::MRectF : RectType::MRect));
    j["request"] = describeRequest(request);
    j["inputs"] = inputsJson(request);
    return j.dump(2) + "\n";
}

std::string pictureSvg(const Request& request, const RunRecord& record) {
    PictureRun run;
    run.title = describeRequest(request);
    run.input = record.input;
    const bool transform = request.operation == Operation::Transform ||
                           request.operation == Operation::TransformOther;
    if (transform) {
        // Null for an unknown sensor. The panels are then still drawn with their names, but
        // without a frame or regions.
        const NSCamHW::SensorGeometry* sensor =
                NSCamHW::activeSensorGeometry().findSensor(request.sensorId);
        auto modeOf = [&](std::int32_t mode) -> const NSCamHW::SensorModeGeometry* {
            return sensor != nullptr ? sensor->findMode(static_cast<std::uint32_t>(mode)) : nullptr;
        };
        // The frame is filled in just when the geometry has the mode; otherwise the domain keeps
        // its name alone.
        auto tgDomain = [&](std::int32_t mode) {
            PictureDomain domain{"TG domain of mode " + std::to_string(mode), {}, {}};
            if (const auto* geometry = modeOf(mode)) {
                domain.frame = PictureArea{
                        "TG " + sizeText(geometry->tgSize) + " of mode " + std::to_string(mode),
                        frameOf(geometry->tgSize, "")};
            }
            return domain;
        };
        if (request.operation == Operation::Transform) {
            PictureDomain source{
                    "active array of sensor " + std::to_string(request.sensorId), {}, {}};
            if (sensor != nullptr) {
                source.frame = PictureArea{"active array " + sizeText(sensor->activeArray),
                                           frameOf(sensor->activeArray, "")};
                // Marks in the active array the part that the target mode shows, so that the crop
                // can be compared with it.
                if (const auto* geometry = modeOf(request.sensorMode)) {
                    source.regions.push_back(
                            PictureArea{"activeCrop of mode " + std::to_string(request.sensorMode),
                                        toCropValue(geometry->activeCrop)});
                }
            }
            // The source must be added first and the target second: steps and the result refer to
            // them as 0 and 1.
            run.domains.push_back(source);
            run.domains.push_back(tgDomain(request.sensorMode));
        } else {
            run.domains.push_back(tgDomain(request.sensorMode));
            run.domains.push_back(tgDomain(request.targetMode));
        }
    } else {
        // Corrections stay in one coordinate system, so a single domain at index 0 holds all their
        // crops. Aspect has no frame to draw, just a reference ratio, which goes into the domain's
        // name.
        PictureDomain domain{"crop coordinates", {}, {}};
        if (request.operation == Operation::Aspect) {
            domain.name = "crop coordinates (reference " + sizeText(request.reference) + ")";
        } else {
            domain.frame = PictureArea{
                    std::string(request.operation == Operation::P1Min ? "refSize " : "maxSize ") +
                            sizeText(request.frame),
                    frameOf(request.frame, "")};
        }
        run.domains.push_back(domain);
    }
    // A transform that found no matrix leaves the crop where it was.
    const std::size_t target = transform && !record.libraryError ? 1 : 0;
    for (const StepRecord& step : record.steps) {
        PictureStep drawn;
        drawn.name = operationName(step.operation);
        drawn.before = step.before;
        drawn.after = step.after;
        // The crop before a step belongs to domain 0. After a transform it belongs to domain 1,
        // unless a matrix was missing, when it stays in 0. Transform-other between equal modes
        // reports no error and so still ends in 1.
        drawn.afterDomain = isTransform(step.operation) ? target : 0;
        drawn.change = stepDetail(step);
        drawn.note = step.note;
        const std::string aspect = describeChange(step).aspectText;
        // The separator appears just between two texts: note "a" and aspect "b" give "a; b", and
        // an empty note gives "b".
        if (!aspect.empty()) drawn.note += (drawn.note.empty() ? "" : "; ") + aspect;
        drawn.endedProcess = step.endedProcess;
        run.steps.push_back(drawn);
    }
    run.result = record.result;
    run.resultDomain = target;
    if (record.fatalMessage) {
        run.fatalMessage = *record.fatalMessage;
        // recordAtAssertion adds the interrupted step last, so the last step's crop is the one the
        // assertion's message is about. The check covers a record without steps, on which back()
        // would be undefined.
        if (!record.steps.empty()) {
            run.refusedEdges = refusedEdgesOf(run.fatalMessage, record.steps.back().after);
        }
    }
    if (record.libraryError) run.libraryError = *record.libraryError;
    return renderSvg(run);
}

// The output forms exclude each other, while the picture is independent of them and can go with
// any.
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

// Uses the message and the request alone, so it needs no record of the run.
std::string assertionReport(const Request& request, const std::string& message) {
    return "croputil: the library ended the request through its assertion:\n  " + message +
           "\ncroputil: request: " + describeRequest(request) + "\n";
}

}  // namespace zyrcam::croputil
