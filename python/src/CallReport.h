// What a library call leaves for Python once it is over (GIL held): its log lines go to the
// "zyrcam.croputils" logger of Python's logging, each record with the call's operation and the
// batch row it was written on (`record.operation`, `record.row`), and a request that would have
// ended the process becomes a CropRequestError. Both the package's errors derive from
// CropUtilsError.
#ifndef ZYRCAM_PYTHON_CALL_REPORT_H
#define ZYRCAM_PYTHON_CALL_REPORT_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>

#include "CallLog.h"

namespace zyrcam::python {

namespace py = pybind11;

struct CallEnd {
    bool returned = true;            // false: the library's assertion fired
    std::string assertionMessage;    // when it fired
    std::optional<std::size_t> row;  // batch calls: the row it fired on
};

// Hands the call's lines to Python's logging, then raises CropRequestError when the assertion
// fired; otherwise returns `result`, or (result, [LogLine, ...]) when `withLog`. `operation` is the
// library's name of the call, e.g. "refineOutOfBound".
py::object reportCall(CallLog& log, const CallEnd& end, py::object result, bool withLog,
                      const char* operation);

// Raises NoMatrixError with `message`; `row` is the batch row, or none for a single call.
[[noreturn]] void raiseNoMatrix(const std::string& message, std::optional<std::size_t> row);

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_CALL_REPORT_H
