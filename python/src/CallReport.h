// What a library call leaves for Python once it is over (GIL held): its log lines go to the
// "zyrcam.croputils" logger of Python's logging, and a request that would have ended the process
// becomes a CropRequestError.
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
    bool returned = true;             // false: the library's assertion fired
    std::string assertionMessage;     // when it fired
    std::optional<std::size_t> row;   // batch calls: the row it fired on
};

// Hands the call's lines to Python's logging, then raises CropRequestError when the assertion fired;
// otherwise returns `result`, or (result, [LogLine, ...]) when `withLog`.
py::object reportCall(CallLog& log, const CallEnd& end, py::object result, bool withLog);

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_CALL_REPORT_H
