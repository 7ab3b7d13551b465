// JSON form of a run record: what --json prints, and how a child process hands its record to the
// tool. Non-finite fields are written as the strings "nan", "inf" and "-inf", which JSON numbers
// cannot hold.
#ifndef ZYRCAM_TOOLS_RECORD_JSON_H
#define ZYRCAM_TOOLS_RECORD_JSON_H

#include <nlohmann/json.hpp>

#include "RunRecord.h"

namespace zyrcam::croputil {

void to_json(nlohmann::json& json, const CropValue& crop);
void from_json(const nlohmann::json& json, CropValue& crop);
void to_json(nlohmann::json& json, const LogLine& line);
void from_json(const nlohmann::json& json, LogLine& line);
void to_json(nlohmann::json& json, const StepRecord& step);
void from_json(const nlohmann::json& json, StepRecord& step);
void to_json(nlohmann::json& json, const RunRecord& record);
void from_json(const nlohmann::json& json, RunRecord& record);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_RECORD_JSON_H
