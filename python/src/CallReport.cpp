/*
 * Turns a finished library call into its Python outcome. bindCallReport creates the logger and the
 * exception classes once at import; reportCall and raiseNoMatrix dereference those globals, so it
 * has to run before either. reportCall replays the collected lines through the logger, adds a
 * warning when lines were dropped, and only then raises or returns, so the lines of a refused call
 * reach Python's logging ahead of its exception. Both errors are raised through raiseWithRow. The
 * two settings functions read and write the framework logger's static fields directly. The code
 * handles Python objects throughout and needs the GIL.
 */
#include "CallReport.h"

#include <zyrcam/ulog/ULogger.h>

#include "Arguments.h"
#include "Bindings.h"

namespace zyrcam::python {

namespace {

using NSCam::Utils::ULog::ULogger;

// Python logging levels.
constexpr int kDebug = 10;
constexpr int kInfo = 20;
constexpr int kWarning = 30;
constexpr int kError = 40;
constexpr int kCritical = 50;

// The library writes at ULog level 2 what it sends to the Android log as a warning, at 5 what it
// sends as debug, and at 1 errors and the messages of requests that end the process (Android's
// fatal priority); Python gets the level of that Android priority.
int pythonLevel(const LogLine& line) {
    // Tested before the level: a fatal message arrives at level 1 like an ordinary error and would
    // otherwise come out as 40 instead of 50.
    if (line.fatal) return kCritical;
    if (line.ulogLevel <= 1) return kError;
    if (line.ulogLevel == 2) return kWarning;
    // Levels 3 and 4 end here as 20; 5 and anything above fall through to 10.
    if (line.ulogLevel < 5) return kInfo;
    return kDebug;
}

// Owns its text and row, because Python code may keep the object long after the CallLog of the
// call is gone.
struct PythonLogLine {
    int level;
    std::int32_t ulogLevel;
    std::string text;
    py::object row;  // int or None
};

// Module state, created at import and kept for the life of the process.
py::object* gLogger = nullptr;
py::object* gCropUtilsError = nullptr;
py::object* gCropRequestError = nullptr;
py::object* gNoMatrixError = nullptr;

// Tests whether a row is present, not its value: row 0 becomes the int 0, and only an absent row
// becomes None.
py::object rowObject(std::optional<std::size_t> row) {
    return row ? py::object(py::int_(*row)) : py::object(py::none());
}

// Builds the instance by hand because `row` has to be set on it before it is raised.
// error_already_set takes over the pending Python error, so PyErr_SetObject must come before the
// throw.
[[noreturn]] void raiseWithRow(const py::object& type, const std::string& message,
                               std::optional<std::size_t> row) {
    py::object error = type(message);
    error.attr("row") = rowObject(row);
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

}  // namespace

py::object reportCall(CallLog& log, const CallEnd& end, py::object result, bool withLog,
                      const char* operation) {
    // Has to precede the replay below: pythonLevel reads the mark, and a record already sent at 40
    // could not be raised to 50 afterwards.
    if (!end.returned) {
        // The assertion's own message is the last line the call wrote (plain or detailed form).
        log.markLastFatal();
    }
    py::list lines;
    if (!log.lines().empty() || log.droppedLines() != 0) {
        const py::object logMethod = gLogger->attr("log");
        const py::str operationName(operation);
        for (const LogLine& line : log.lines()) {
            const int level = pythonLevel(line);
            // kNoRow is the largest size_t; passed on as it is, it would show up in Python as a
            // huge row number.
            const py::object row = line.row == LogLine::kNoRow ? py::object(py::none())
                                                               : py::object(py::int_(line.row));
            // The text goes in without format arguments, so logging leaves a % in it alone. The
            // keys of `extra` become attributes of the record.
            logMethod(level, py::str(line.text),
                      py::arg("extra") =
                              py::dict(py::arg("row") = row, py::arg("operation") = operationName));
            if (withLog) {
                lines.append(py::cast(PythonLogLine{level, line.ulogLevel, line.text, row}));
            }
        }
        // If a call writes 1500 lines, the first 1000 are replayed above and this warning reports
        // the other 500. It goes to the logger only; the list returned for `withLog` does not show
        // that lines are missing.
        if (log.droppedLines() != 0) {
            gLogger->attr("warning")(
                    "%d further log lines of this call were dropped (a call keeps at most %d)",
                    log.droppedLines(), CallLog::kMaxLines,
                    py::arg("extra") = py::dict(py::arg("row") = py::none(),
                                                py::arg("operation") = operationName));
        }
    }
    // From here on `result` is discarded when the assertion fired, so callers may pass a
    // half-finished one.
    if (!end.returned) raiseWithRow(*gCropRequestError, end.assertionMessage, end.row);
    if (withLog) return py::make_tuple(result, lines);
    return result;
}

void raiseNoMatrix(const std::string& message, std::optional<std::size_t> row) {
    raiseWithRow(*gNoMatrixError, message, row);
}

void bindCallReport(py::module_& module) {
    py::class_<PythonLogLine>(module, "LogLine", "One line the library wrote during a call.")
            .def_readonly("level", &PythonLogLine::level, "Python logging level")
            .def_readonly("ulog_level", &PythonLogLine::ulogLevel,
                          "level the library gave the framework logger (1, 2 or 5)")
            .def_readonly("text", &PythonLogLine::text)
            .def_readonly("row", &PythonLogLine::row,
                          "batch row the line was written on, None for a single call")
            .def("__repr__", [](const PythonLogLine& l) {
                // The text is shown through Python's repr, so quotes and line breaks in it appear
                // escaped and the result stays on one line.
                std::string text = "LogLine(level=" + std::to_string(l.level) +
                                   ", text=" + std::string(py::repr(py::str(l.text)));
                if (!l.row.is_none()) text += ", row=" + std::string(py::str(l.row));
                return text + ")";
            });

    gLogger = new py::object(py::module_::import("logging").attr("getLogger")("zyrcam.croputils"));
    const auto newError = [](const char* name, const char* doc, py::handle bases) {
        // The C call returns a new reference, which reinterpret_steal takes over without counting
        // it twice. `bases` may be one class or a tuple of classes.
        return new py::object(py::reinterpret_steal<py::object>(
                PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), nullptr)));
    };
    // Created first because the two classes below are built with it as their base.
    gCropUtilsError = newError("zyrcam_croputils.CropUtilsError",
                               "Base of the errors the package raises for a request the library "
                               "does not carry out. `row` is the row of a batch call, or None.",
                               PyExc_Exception);
    // RuntimeError is a second base, so an `except RuntimeError` catches this error too. The
    // temporary tuple of bases lives until the call is over, which is as long as it is needed.
    gCropRequestError = newError(
            "zyrcam_croputils.CropRequestError",
            "A request the library refuses by ending the process (its assertion). The message is "
            "the assertion's text; `row` is the row of a batch call it fired on, or None.",
            py::make_tuple(*gCropUtilsError, py::handle(PyExc_RuntimeError)));
    gNoMatrixError = newError(
            "zyrcam_croputils.NoMatrixError",
            "A transform whose sensor mode has no matrix in the sensor geometry: the library "
            "leaves the crop unchanged with an error line, where croputil exits with status 5.",
            *gCropUtilsError);
    module.attr("CropUtilsError") = *gCropUtilsError;
    module.attr("CropRequestError") = *gCropRequestError;
    module.attr("NoMatrixError") = *gNoMatrixError;

    module.def(
            "logger_settings",
            [] {
                py::dict settings;
                settings["mode"] = ULogger::sMode;
                settings["details_level"] = ULogger::sDetailsLevel;
                settings["details_mask"] = ULogger::sNormalDetailsMask;
                return settings;
            },
            "logger_settings()\n--\n\n"
            "The framework logger's settings the library reads: mode (output bits: 0x1 Android "
            "log, 0x2 or 0x8 plain form, 0x40 detailed form; the plain and detailed forms reach "
            "Python's logging), details_level and details_mask.");
    module.def(
            "set_logger_settings",
            [](py::object mode, py::object detailsLevel, py::object detailsMask) {
                // Read before anything is written, so that a refused value changes nothing.
                const auto read = [](py::object v, const char* name, std::uint32_t current) {
                    return v.is_none() ? current : toUInt32(v, name);
                };
                const std::uint32_t m = read(mode, "mode", ULogger::sMode);
                const std::uint32_t l = read(detailsLevel, "details_level", ULogger::sDetailsLevel);
                const std::uint32_t k =
                        read(detailsMask, "details_mask", ULogger::sNormalDetailsMask);
                // Reached only once all three values were accepted. A setting given as None is
                // written back with the value just read.
                ULogger::sMode = m;
                ULogger::sDetailsLevel = l;
                ULogger::sNormalDetailsMask = k;
            },
            py::kw_only(), py::arg("mode") = py::none(), py::arg("details_level") = py::none(),
            py::arg("details_mask") = py::none(),
            "set_logger_settings(*, mode=None, details_level=None, details_mask=None)\n--\n\n"
            "Changes the framework logger's settings for the whole process (None keeps one). They "
            "start as the ZYRCAM_ULOG_* variables set them; without ZYRCAM_ULOG_MODE the module "
            "selects the plain form (mode 0x2), so the lines go to Python's logging.");
}

}  // namespace zyrcam::python
