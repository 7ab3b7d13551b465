// The framework logger instance that the Python module installs.
//
// While a CallLog is active on the writing thread, each line goes into it (to reach Python's
// logging once the call is over); lines written on other threads, by code that is not the module's,
// go to the logger that was installed before.
#ifndef ZYRCAM_PYTHON_BRIDGE_LOGGER_H
#define ZYRCAM_PYTHON_BRIDGE_LOGGER_H

namespace zyrcam::python {

// Points ULogger::sULogger at the bridge (once per process; later calls do nothing). When the
// environment does not set ZYRCAM_ULOG_MODE, also selects the logger's plain form as the only
// output, so that the library's lines reach Python instead of standard error; the details level
// and mask, and a mode the environment sets, stay as the logger read them.
void installBridgeLogger();

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_BRIDGE_LOGGER_H
