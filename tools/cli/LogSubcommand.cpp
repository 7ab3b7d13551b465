#include "LogSubcommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "JsonSchema.h"
#include "LogCommand.h"
#include "Subcommands.h"

namespace zyrcam::croputil {

void addLogOptions(CLI::App& app, CommandOptions& o) {
    logread::LogOptions& options = o.log;
    app.add_option("inputs", options.inputs,
                   "Logcat captures or bugreports (.txt, .gz, .zip), folders of them, or - for "
                   "standard input (the default)");
    app.add_flag("--json", options.json,
                 std::string("Print one JSON object (schema ") + kJsonSchema + ")");
    app.add_flag("--recheck", options.recheck,
                 "Re-run the events through this build and mark where it does otherwise "
                 "(exit status 1)");
    app.add_option("--html", options.html, "Write a self-contained HTML page to this file");
    app.add_option("-j,--jobs", options.jobs, "Inputs read at once (default: one per core)");
}

int runLogSubcommand(const CommandOptions& o, std::ostream& out, std::ostream& err) {
    logread::LogOptions options = o.log;
    // The progress line is for a person watching standard error.
    options.progress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    return logread::runLog(options, out, err);
}

}  // namespace zyrcam::croputil
