// croputil log's reader, for zyrcam_croputils.read_log: runLog itself, its JSON report written into
// a string, so that Python reads the same events, counts and statuses as `croputil log --json`.
#include <LogCommand.h>

#include <sstream>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Bindings.h"

namespace zyrcam::python {

void bindLogRead(py::module_& module) {
    module.def(
            "run_log",
            [](py::object inputs, bool recheck, py::object jobs) {
                logread::LogOptions options;
                if (PyUnicode_Check(inputs.ptr()) || !py::isinstance<py::sequence>(inputs)) {
                    throw py::type_error("inputs must be a list of str, got " + describe(inputs));
                }
                for (py::handle input : inputs) options.inputs.push_back(toCString(input, "input"));
                options.json = true;
                options.recheck = recheck;
                options.jobs = toUInt32(jobs, "jobs");
                std::ostringstream out;
                std::ostringstream err;
                int status = 0;
                {
                    py::gil_scoped_release released;
                    status = logread::runLog(options, out, err);
                }
                return py::make_tuple(status, py::bytes(out.str()), py::bytes(err.str()));
            },
            py::arg("inputs"), py::kw_only(), py::arg("recheck") = false, py::arg("jobs") = 0,
            "run_log(inputs, *, recheck=False, jobs=0)\n--\n\n"
            "Runs croputil log --json over the inputs (files, folders). Returns (status, json, "
            "messages): the exit status, the JSON report and what croputil writes on standard "
            "error, as bytes. zyrcam_croputils.read_log turns them into a DataFrame.");
}

}  // namespace zyrcam::python
