/*
 * Builds the JSON tree of a run from the leaves up: fields form crops, crops and log lines form
 * steps, and steps form the record. The RectType passed down from the top decides at the leaves
 * whether a number is written as an integer or goes through jsonNumber. Some keys are present only
 * when the run has the value, so readers must test for them.
 */
#include "RecordJson.h"

#include "ChangeDescription.h"
#include "LogPriority.h"

namespace zyrcam::croputil {

namespace {

using nlohmann::json;

json fieldJson(double value, RectType type) {
    // An MRect's fields are int32 values, held exactly in the double.
    if (type == RectType::MRect) return static_cast<std::int64_t>(value);
    return jsonNumber(value);
}

json stepJson(const StepRecord& step, RectType type) {
    const ChangeDescription change = describeChange(step);
    // Starts as an explicit array because a default json is null: a step without log lines must
    // give [] and not null.
    json log = json::array();
    for (const LogLine& line : step.log) log.push_back(logLineJson(line));
    // The library reads a braced list as an object only while each entry is a pair that starts
    // with a string; one entry of another form would turn the whole into an array.
    json j{{"name", operationName(step.operation)},
           {"call", operationCall(step.operation)},
           {"before", cropJson(step.before, type)},
           {"after", cropJson(step.after, type)},
           {"change", change.kind},
           {"detail", change.detail},
           {"note", step.note},
           {"log", log},
           {"endedProcess", step.endedProcess}};
    // Both keys appear together or not at all, as the aspect error is written only for a step that
    // has a reference.
    if (step.reference) {
        j["reference"] = sizeJson(*step.reference);
        j["aspectError"] = jsonNumber(change.aspectError);
    }
    return j;
}

}  // namespace

json cropJson(const CropValue& crop, RectType type) {
    return json{{"x", fieldJson(crop.x, type)},
                {"y", fieldJson(crop.y, type)},
                {"w", fieldJson(crop.w, type)},
                {"h", fieldJson(crop.h, type)},
                {"text", crop.text}};
}

json logLineJson(const LogLine& line) {
    const bool android = line.output == LogLine::Output::AndroidLog;
    // An Android line's level already is a priority; the logger has its own scale, which is
    // converted so that `priority` and `level` compare across both outputs. The unconverted value
    // is kept as loggerLevel.
    const std::int32_t priority = android ? line.level : priorityOfLoggerLevel(line.level);
    json j{{"output", android ? "android" : "logger"},
           {"priority", priority},
           {"level", priorityName(priority)},
           {"text", line.text}};
    if (!android) j["loggerLevel"] = line.level;
    return j;
}

json recordJson(const RunRecord& record, RectType type) {
    json steps = json::array();
    for (const StepRecord& step : record.steps) steps.push_back(stepJson(step, type));
    json log = json::array();
    for (const LogLine& line : record.log) log.push_back(logLineJson(line));
    json j{{"input", cropJson(record.input, type)}, {"steps", steps}, {"log", log}};
    // Unlike the three keys after it, which are left out when unset, `result` is always written,
    // with null for a run that has none.
    j["result"] = record.result ? cropJson(*record.result, type) : json(nullptr);
    if (record.returned) j["returned"] = *record.returned;
    if (record.fatalMessage) j["fatal"] = *record.fatalMessage;
    if (record.libraryError) j["error"] = *record.libraryError;
    return j;
}

}  // namespace zyrcam::croputil
