// JSON form of a run record, as --json prints it. Non-finite fields are written as the strings
// "nan", "inf" and "-inf", which JSON numbers cannot hold.
#ifndef ZYRCAM_TOOLS_RECORD_JSON_H
#define ZYRCAM_TOOLS_RECORD_JSON_H

#include <zyrcam/types/Geometry.h>

#include <nlohmann/json.hpp>

#include "RunRecord.h"

namespace zyrcam::croputil {

// {"w": W, "h": H}
nlohmann::json sizeJson(const NSCam::MSize& size);

void to_json(nlohmann::json& json, const CropValue& crop);
void to_json(nlohmann::json& json, const LogLine& line);
void to_json(nlohmann::json& json, const StepRecord& step);
void to_json(nlohmann::json& json, const RunRecord& record);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_RECORD_JSON_H
