// One request to the library, as the command line gave it.
#ifndef ZYRCAM_TOOLS_REQUEST_H
#define ZYRCAM_TOOLS_REQUEST_H

#include <zyrcam/types/Geometry.h>

#include <string>

#include "Operation.h"

namespace zyrcam::croputil {

// What the run prints on standard output.
enum class OutputForm {
    Plain,  // the result's text form
    Trace,  // each step, what it did and its log lines, then the result
    Json,   // the same as one JSON object
};

// The operation and its inputs by role (OperationInputs), the crop in both types, and what the
// run should show.
struct Request : OperationInputs {
    Operation operation = Operation::Refine;
    bool useFloat = false;  // MRectF instead of MRect
    NSCam::MRect intCrop{};
    NSCam::MRectF floatCrop{};
    std::string cropText;          // the crop as given on the command line
    bool frameFromSensor = false;  // the frame is the TG size of --sensor/--mode

    OutputForm output = OutputForm::Plain;
    bool picture = false;  // an SVG picture of the run is asked for

    // Run the pipeline step by step (trace, JSON or picture asked for).
    bool stepwise() const { return output != OutputForm::Plain || picture; }
    // Capture the library's log lines into the record instead of letting them through.
    bool captureLog() const { return output != OutputForm::Plain; }
    // Whether the library's assertion can end the call; refine's short form never does.
    bool mayEndProcess() const { return operationRow(operation).mayEndProcess && !shortForm; }
};

// One line with every input of the request, in the tool's own syntax, so that it can be pasted
// back into a shell.
std::string describeRequest(const Request& request);

// The value of one input, as describeRequest writes it after the input's option.
std::string inputText(const Request& request, Input input);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_REQUEST_H
