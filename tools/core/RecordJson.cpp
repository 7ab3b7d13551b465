#include "RecordJson.h"

#include <cmath>
#include <limits>

#include "ChangeDescription.h"

namespace zyrcam::croputil {

namespace {

using nlohmann::json;

json numberJson(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

double numberFromJson(const json& value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value.get<double>();
}

json sizeJson(const NSCam::MSize& size) { return json{{"w", size.w}, {"h", size.h}}; }

}  // namespace

void to_json(json& j, const CropValue& crop) {
    j = json{{"x", numberJson(crop.x)},
             {"y", numberJson(crop.y)},
             {"w", numberJson(crop.w)},
             {"h", numberJson(crop.h)},
             {"text", crop.text}};
}

void from_json(const json& j, CropValue& crop) {
    crop.x = numberFromJson(j.at("x"));
    crop.y = numberFromJson(j.at("y"));
    crop.w = numberFromJson(j.at("w"));
    crop.h = numberFromJson(j.at("h"));
    crop.text = j.at("text").get<std::string>();
}

void to_json(json& j, const LogLine& line) {
    j = json{{"output", line.output == LogLine::Output::AndroidLog ? "android" : "logger"},
             {"level", line.level},
             {"text", line.text}};
}

void from_json(const json& j, LogLine& line) {
    line.output = j.at("output").get<std::string>() == "android" ? LogLine::Output::AndroidLog
                                                                 : LogLine::Output::Logger;
    line.level = j.at("level").get<std::int32_t>();
    line.text = j.at("text").get<std::string>();
}

void to_json(json& j, const StepRecord& step) {
    const ChangeDescription change = describeChange(step);
    j = json{{"name", step.name},   {"call", step.call},     {"before", step.before},
             {"after", step.after}, {"change", change.kind}, {"detail", change.detail},
             {"note", step.note},   {"log", step.log},       {"endedProcess", step.endedProcess}};
    if (step.reference) {
        j["reference"] = sizeJson(*step.reference);
        j["aspectError"] = numberJson(change.aspectError);
    }
}

void from_json(const json& j, StepRecord& step) {
    step.name = j.at("name").get<std::string>();
    step.call = j.at("call").get<std::string>();
    step.before = j.at("before").get<CropValue>();
    step.after = j.at("after").get<CropValue>();
    step.note = j.at("note").get<std::string>();
    step.log = j.at("log").get<std::vector<LogLine>>();
    step.endedProcess = j.at("endedProcess").get<bool>();
    if (j.contains("reference")) {
        step.reference = NSCam::MSize{j["reference"].at("w").get<std::int32_t>(),
                                      j["reference"].at("h").get<std::int32_t>()};
    }
}

void to_json(json& j, const RunRecord& record) {
    j = json{{"input", record.input}, {"steps", record.steps}, {"log", record.log}};
    j["result"] = record.result ? json(*record.result) : json(nullptr);
    if (record.returned) j["returned"] = *record.returned;
    if (record.fatalMessage) j["fatal"] = *record.fatalMessage;
}

void from_json(const json& j, RunRecord& record) {
    record.input = j.at("input").get<CropValue>();
    record.steps = j.at("steps").get<std::vector<StepRecord>>();
    record.log = j.at("log").get<std::vector<LogLine>>();
    record.result.reset();
    if (!j.at("result").is_null()) record.result = j["result"].get<CropValue>();
    record.returned.reset();
    if (j.contains("returned")) record.returned = j["returned"].get<bool>();
    record.fatalMessage.reset();
    if (j.contains("fatal")) record.fatalMessage = j["fatal"].get<std::string>();
}

}  // namespace zyrcam::croputil
