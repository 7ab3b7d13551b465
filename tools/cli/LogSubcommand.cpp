/*
 * Connects the command-line parser to the log reader. The parse writes its values straight into
 * the `log` part of the shared CommandOptions, and the run hands a copy of that part to
 * logread::runLog, adding only whether a progress line may be shown. The options must therefore be
 * bound before the parse, and the run must get the same CommandOptions object.
 */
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
    // The callback runs only when --html is given. Its captured reference names `o.log` itself, so
    // it stays valid after this function has returned, when the parse calls it.
    app.add_option_function<std::string>(
            "--html", [&options](const std::string& path) { options.html = path; },
            "Write a self-contained HTML page to this file (a regular file, or a device or pipe "
            "that can be written at once)");
    app.add_option("-j,--jobs", options.jobs, "Inputs read at once (default: one per core)");
    logread::EventFilter& filter = options.filter;
    // An option that fills a list would otherwise also take the words after its value. With one
    // word for each use, `--operation p1-min capture.txt` leaves capture.txt to the inputs, while
    // `--operation p1-min,aspect` is split at the comma into two operations.
    app.add_option("--operation", filter.operations,
                   "Only these operations (out-of-bound, fit-max, aspect, p1-min, transform, "
                   "transform-other); may be repeated or separated by commas")
            ->allow_extra_args(false)
            ->delimiter(',');
    app.add_option("--sensor", filter.sensor, "Only events of this sensor id");
    app.add_option("--mode", filter.mode, "Only events of this sensor mode");
    app.add_option("--pid", filter.pid, "Only events of this process id");
    app.add_option("--tid", filter.tid, "Only events of this thread id");
    app.add_option("--since", filter.since,
                   "Only events at or after this logcat time ('MM-DD HH:MM:SS.mmm', "
                   "'YYYY-MM-DD HH:MM:SS.mmm' or seconds)");
    app.add_option("--until", filter.until, "Only events at or before this logcat time");
    app.add_flag("--summary", options.summaryOnly, "Print the summary alone, without the rows");
    app.add_option("--svg", options.svg,
                   "Draw the picture of the row --row names into this SVG file");
    app.add_option("--row", options.row,
                   "The row whose picture --svg draws: its number from 1, as the table shows the "
                   "rows after the filters");
}

int runLogSubcommand(const CommandOptions& o, std::ostream& out, std::ostream& err) {
    // Copied because `o` is const and progress depends on the stream passed in. It needs both
    // std::cerr itself as `err` and a terminal on its descriptor, so a run that writes its errors
    // to a string stream shows none.
    logread::LogOptions options = o.log;
    // The progress line is for a person watching standard error.
    options.progress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    return logread::runLog(options, out, err);
}

}  // namespace zyrcam::croputil
