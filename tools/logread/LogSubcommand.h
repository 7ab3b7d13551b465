// The croputil table's row for "log": its options and its run, in the form the other rows have.
// The log options live here rather than among the request options of the other subcommands.
#ifndef ZYRCAM_LOGREAD_LOG_SUBCOMMAND_H
#define ZYRCAM_LOGREAD_LOG_SUBCOMMAND_H

#include <ostream>

namespace CLI {
class App;
}

namespace zyrcam::croputil {
struct CommandOptions;
}

namespace zyrcam::logread {

inline constexpr const char* kLogSubcommandHelp =
        "Show every correction the library made, from logcat captures and bugreports (.txt, "
        ".gz, .zip, folders of them, or standard input)";

// Binds the options to this process's one set of log options (one command line per process).
void addLogSubcommandOptions(CLI::App& subcommand, croputil::CommandOptions& ignored);

// Runs with the options bound above; messages go to standard error.
int runLogSubcommand(const croputil::CommandOptions& ignored, std::ostream& out);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOG_SUBCOMMAND_H
