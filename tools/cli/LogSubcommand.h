// The croputil table's row for "log": its options, bound to the log reader's options, and its run.
#ifndef ZYRCAM_TOOLS_LOG_SUBCOMMAND_H
#define ZYRCAM_TOOLS_LOG_SUBCOMMAND_H

#include <ostream>

namespace CLI {
class App;
}

namespace zyrcam::croputil {

struct CommandOptions;

inline constexpr const char* kLogSubcommandHelp =
        "Show every correction the library made, from logcat captures and bugreports (.txt, "
        ".gz, .zip, folders of them, or standard input)";

// Adds the options of "log", bound to `options.log`.
void addLogOptions(CLI::App& subcommand, CommandOptions& options);

// Reads the inputs `options.log` names; a progress line goes to `err` when it is a terminal.
int runLogSubcommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_LOG_SUBCOMMAND_H
