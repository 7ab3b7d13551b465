// croputil log's reader, for zyrcam_croputils.read_log: runLog itself, its JSON report written into
// a string, so that Python reads the same events, counts and statuses as `croputil log --json`.
#include <EventFilter.h>
#include <LogCommand.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Bindings.h"

namespace zyrcam::python {

namespace {

// A process or thread id: an int in the int64 range.
std::int64_t toInt64(py::handle value, const char* name) {
    // bool is a subclass of int and has __index__, so True would pass as 1 if it were not refused
    // first. Other integer types, such as NumPy's, are accepted through __index__.
    if (PyBool_Check(value.ptr()) || PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be an int, got " + describe(value));
    }
    int overflow = 0;
    // PyNumber_Index returns a new reference; the temporary object owns it until the conversion
    // has finished and then releases it.
    const long long v = PyLong_AsLongLongAndOverflow(
            py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr())).ptr(), &overflow);
    // The flag is tested, not the result: -1 is a valid value, and it is also what comes back for
    // 9223372036854775808, where overflow is 1.
    if (overflow != 0) {
        throw py::value_error(std::string(name) + " must be an int in the int64 range, got " +
                              describe(value));
    }
    return v;
}

}  // namespace

void bindLogRead(py::module_& module) {
    module.def(
            "run_log",
            [](py::object inputs, bool recheck, py::object jobs, py::object operation,
               py::object sensor, py::object mode, py::object pid, py::object tid, py::object since,
               py::object until) {
                logread::LogOptions options;
                // A str is itself a sequence, so a bare path would otherwise be taken as one input
                // per character.
                if (PyUnicode_Check(inputs.ptr()) || !py::isinstance<py::sequence>(inputs)) {
                    throw py::type_error("inputs must be a list of str, got " + describe(inputs));
                }
                for (py::handle input : inputs) options.inputs.push_back(toCString(input, "input"));
                options.json = true;
                options.recheck = recheck;
                options.jobs = toUInt32(jobs, "jobs");
                // croputil log's filters (--operation, --sensor, ...); runLog checks their values.
                logread::EventFilter& filter = options.filter;
                // A single name is wrapped as a one-element list, since iterating over the str
                // would add its letters as operations. None adds nothing and leaves the list
                // empty.
                if (PyUnicode_Check(operation.ptr())) {
                    filter.operations.push_back(toCString(operation, "operation"));
                } else if (!operation.is_none()) {
                    for (py::handle name : operation) {
                        filter.operations.push_back(toCString(name, "operation"));
                    }
                }
                // None, not zero, means unfiltered, so sensor=0 does set the filter. An argument
                // left at None keeps the field as EventFilter initialises it.
                if (!sensor.is_none()) filter.sensor = toInt32(sensor, "sensor");
                if (!mode.is_none()) filter.mode = toInt32(mode, "mode");
                if (!pid.is_none()) filter.pid = toInt64(pid, "pid");
                if (!tid.is_none()) filter.tid = toInt64(tid, "tid");
                if (!since.is_none()) filter.since = toCString(since, "since");
                if (!until.is_none()) filter.until = toCString(until, "until");
                std::ostringstream out;
                std::ostringstream err;
                int status = 0;
                {
                    // Other Python threads can run while the logs are read. All arguments were
                    // converted to C++ values above, so runLog is given no Python object. The
                    // inner scope takes the lock back before the tuple is built, and also if
                    // runLog throws.
                    py::gil_scoped_release released;
                    status = logread::runLog(options, out, err);
                }
                // A nonzero status is returned, not raised, leaving the caller to judge it. Bytes
                // avoid a UTF-8 decode here, which could fail on text copied from a log.
                return py::make_tuple(status, py::bytes(out.str()), py::bytes(err.str()));
            },
            py::arg("inputs"), py::kw_only(), py::arg("recheck") = false, py::arg("jobs") = 0,
            py::arg("operation") = py::none(), py::arg("sensor") = py::none(),
            py::arg("mode") = py::none(), py::arg("pid") = py::none(), py::arg("tid") = py::none(),
            py::arg("since") = py::none(), py::arg("until") = py::none(),
            "run_log(inputs, *, recheck=False, jobs=0, operation=None, sensor=None, mode=None, "
            "pid=None, tid=None, since=None, until=None)\n--\n\n"
            "Runs croputil log --json over the inputs (files, folders), with croputil log's "
            "filters (--operation: a name or a list, --sensor, --mode, --pid, --tid, --since, "
            "--until; None: not filtered). Returns (status, json, "
            "messages): the exit status, the JSON report and what croputil writes on standard "
            "error, as bytes. zyrcam_croputils.read_log turns them into a DataFrame.");
}

}  // namespace zyrcam::python
