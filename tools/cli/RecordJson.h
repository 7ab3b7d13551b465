// JSON form of a run record, as --json prints it (docs/croputil.schema.json). Crops of MRect come
// out as integers, those of MRectF as floats; non-finite fields are written as the strings "nan",
// "inf" and "-inf", which JSON numbers cannot hold.
#ifndef ZYRCAM_TOOLS_RECORD_JSON_H
#define ZYRCAM_TOOLS_RECORD_JSON_H

#include <zyrcam/types/Geometry.h>

#include <nlohmann/json.hpp>

#include "CropText.h"
#include "JsonSchema.h"
#include "JsonText.h"
#include "RunRecord.h"

namespace zyrcam::croputil {

// {"x", "y", "w", "h", "text"}: integers for MRect, floats (or "nan", "inf", "-inf") for MRectF.
nlohmann::json cropJson(const CropValue& crop, RectType type);

// {"output": "android" or "logger", "priority": the Android priority the line has or, for the
// framework logger's lines, that of the same kind of message, "level": its name ("debug", "warn",
// "error"...), "text"}; a logger line also has "loggerLevel", the logger's own level.
nlohmann::json logLineJson(const LogLine& line);

// The input, the steps, the result (null when the process ended), every log line, and "fatal"
// or "error" when the library ended the call or reported an error.
nlohmann::json recordJson(const RunRecord& record, RectType type);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_RECORD_JSON_H
