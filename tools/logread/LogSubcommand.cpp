/*
 * Keeps the log options in one static object, so that what addLogSubcommandOptions binds still
 * exists when runLogSubcommand, called after parsing, copies it and runs the log command.
 */
#include "LogSubcommand.h"

#include <unistd.h>

#include <iostream>

#include "LogCommand.h"

namespace zyrcam::logread {

namespace {

LogOptions& boundOptions() {
    static LogOptions options;
    return options;
}

}  // namespace

void addLogSubcommandOptions(CLI::App& subcommand, croputil::CommandOptions& /*ignored*/) {
    boundOptions() = LogOptions{};
    addLogOptions(subcommand, boundOptions());
}

int runLogSubcommand(const croputil::CommandOptions& /*ignored*/, std::ostream& out) {
    LogOptions options = boundOptions();
    // Only the copy gets this flag: progress is on when standard error is a terminal.
    options.progress = ::isatty(STDERR_FILENO) == 1;
    return runLog(options, out, std::cerr);
}

}  // namespace zyrcam::logread
