// The tool's outputs for a run: the trace and the JSON object on standard output, the picture,
// and the report of a call that the library's assertion ended.
#ifndef ZYRCAM_TOOLS_RUN_REPORT_H
#define ZYRCAM_TOOLS_RUN_REPORT_H

#include <string>

#include "Request.h"
#include "RunRecord.h"

namespace zyrcam::croputil {

// The result's text form on one line, preceded by the flag of transform-other.
std::string plainText(const RunRecord& record);

// The request, the crop as it came in, then per step its crop, what it did and its log lines, and
// the plain text last.
std::string traceText(const Request& request, const RunRecord& record);

// One JSON object: the request and its inputs, the input crop, the steps, the result (null when
// the process ended), every log line, and "fatal" with the assertion message when there was one.
std::string jsonText(const Request& request, const RunRecord& record);

// The picture of the run: for corrections the frame and every crop in one panel; for transforms
// one panel per coordinate domain.
std::string pictureSvg(const Request& request, const RunRecord& record);

// What a run writes: standard output in the form the request asks for, and the picture when it
// asks for one.
struct RenderedRun {
    std::string standardOutput;
    std::string picture;  // empty when no picture was asked for
};

RenderedRun renderRun(const Request& request, const RunRecord& record);

// For standard error: the assertion message and one line with every input of the request.
std::string assertionReport(const Request& request, const std::string& message);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_RUN_REPORT_H
