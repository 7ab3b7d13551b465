/*
 * Converts a run record to JSON from the top down: the record's conversion triggers those of its
 * steps, crops and log lines, which nlohmann::json finds by argument-dependent lookup. Numbers
 * that may be non-finite pass through numberJson. Optional parts are either left out or written as
 * null, as the conversions below decide.
 */
#include "RecordJson.h"

#include <cmath>

#include "ChangeDescription.h"

namespace zyrcam::croputil {

namespace {

using nlohmann::json;

// Without this, the library would print NaN and the infinities as null, and they could not be told
// apart.
json numberJson(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

}  // namespace

json sizeJson(const NSCam::MSize& size) { return json{{"w", size.w}, {"h", size.h}}; }

void to_json(json& j, const CropValue& crop) {
    j = json{{"x", numberJson(crop.x)},
             {"y", numberJson(crop.y)},
             {"w", numberJson(crop.w)},
             {"h", numberJson(crop.h)},
             {"text", crop.text}};
}

void to_json(json& j, const LogLine& line) {
    j = json{{"output", line.output == LogLine::Output::AndroidLog ? "android" : "logger"},
             {"level", line.level},
             {"text", line.text}};
}

void to_json(json& j, const StepRecord& step) {
    const ChangeDescription change = describeChange(step);
    j = json{{"name", stepName(step.kind)},
             {"call", stepCall(step.kind)},
             {"before", step.before},
             {"after", step.after},
             {"change", change.kind},
             {"detail", change.detail},
             {"note", step.note},
             {"log", step.log},
             {"endedProcess", step.endedProcess}};
    // Both keys appear only for a step with a reference size, since the aspect error is reported
    // together with it.
    if (step.reference) {
        j["reference"] = sizeJson(*step.reference);
        j["aspectError"] = numberJson(change.aspectError);
    }
}

void to_json(json& j, const RunRecord& record) {
    j = json{{"input", record.input}, {"steps", record.steps}, {"log", record.log}};
    // "result" is present even without a value, as null; "returned" and "fatal" are absent when
    // unset.
    j["result"] = record.result ? json(*record.result) : json(nullptr);
    if (record.returned) j["returned"] = *record.returned;
    if (record.fatalMessage) j["fatal"] = *record.fatalMessage;
}

}  // namespace zyrcam::croputil
