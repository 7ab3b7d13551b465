#include "RecordJson.h"

#include <cmath>

#include "ChangeDescription.h"

namespace zyrcam::croputil {

namespace {

using nlohmann::json;

json floatJson(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

json fieldJson(double value, RectType type) {
    // An MRect's fields are int32 values, held exactly in the double.
    if (type == RectType::MRect) return static_cast<std::int64_t>(value);
    return floatJson(value);
}

// The Android priorities (android/log.h) and their names.
constexpr std::int32_t kPriorityDebug = 3, kPriorityWarn = 5, kPriorityError = 6;

const char* priorityName(std::int32_t priority) {
    switch (priority) {
        case 2:
            return "verbose";
        case 3:
            return "debug";
        case 4:
            return "info";
        case 5:
            return "warn";
        case 6:
            return "error";
        case 7:
            return "fatal";
        default:
            return "unknown";
    }
}

// The framework logger's levels of the library's messages: 1 errors (fatal ones too), 2 warnings,
// 5 debug messages.
std::int32_t priorityOfLoggerLevel(std::int32_t level) {
    switch (level) {
        case 1:
            return kPriorityError;
        case 2:
            return kPriorityWarn;
        case 5:
            return kPriorityDebug;
        default:
            return 0;
    }
}

json stepJson(const StepRecord& step, RectType type) {
    const ChangeDescription change = describeChange(step);
    json log = json::array();
    for (const LogLine& line : step.log) log.push_back(logLineJson(line));
    json j{{"name", stepName(step.kind)},
           {"call", stepCall(step.kind)},
           {"before", cropJson(step.before, type)},
           {"after", cropJson(step.after, type)},
           {"change", change.kind},
           {"detail", change.detail},
           {"note", step.note},
           {"log", log},
           {"endedProcess", step.endedProcess}};
    if (step.reference) {
        j["reference"] = sizeJson(*step.reference);
        j["aspectError"] = floatJson(change.aspectError);
    }
    return j;
}

}  // namespace

json sizeJson(const NSCam::MSize& size) { return json{{"w", size.w}, {"h", size.h}}; }

json cropJson(const CropValue& crop, RectType type) {
    return json{{"x", fieldJson(crop.x, type)},
                {"y", fieldJson(crop.y, type)},
                {"w", fieldJson(crop.w, type)},
                {"h", fieldJson(crop.h, type)},
                {"text", crop.text}};
}

json logLineJson(const LogLine& line) {
    const bool android = line.output == LogLine::Output::AndroidLog;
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
    j["result"] = record.result ? cropJson(*record.result, type) : json(nullptr);
    if (record.returned) j["returned"] = *record.returned;
    if (record.fatalMessage) j["fatal"] = *record.fatalMessage;
    if (record.libraryError) j["error"] = *record.libraryError;
    return j;
}

}  // namespace zyrcam::croputil
