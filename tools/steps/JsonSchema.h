// The name and version of the schema that croputil's JSON output follows, the log reader's
// included: docs/croputil.schema.json and docs/croputil-log.schema.json describe it.
#ifndef ZYRCAM_TOOLS_JSON_SCHEMA_H
#define ZYRCAM_TOOLS_JSON_SCHEMA_H

namespace zyrcam::croputil {

// The "schema" member of every object that --json prints.
inline constexpr const char kJsonSchema[] = "zyrcam-croputil/1";

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_JSON_SCHEMA_H
