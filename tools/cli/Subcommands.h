// The subcommands of croputil, one row each: its name and help, the options it takes, and what it
// runs. The rows of library requests take their names from the operation table and run a request
// built from the options. The command line, its help and its unknown-subcommand message all come
// from these rows.
#ifndef ZYRCAM_TOOLS_SUBCOMMANDS_H
#define ZYRCAM_TOOLS_SUBCOMMANDS_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LogCommand.h"

namespace CLI {
class App;
}

namespace zyrcam::croputil {

// The raw text of every option; the subcommand that runs decides which ones mean something.
struct CommandOptions {
    std::string crop, max, min, bin = "1", caller = "croputil", sensor, mode, ref,
                                tolerance = "0.1", from, to, svg, cropIndex;
    bool useFloat = false, shortForm = false, trace = false, json = false;
    bool check = false;
    std::string file;
    std::vector<std::string> keys;
    bool verbose = false;
    logread::LogOptions log;  // the log subcommand's
};

struct Subcommand {
    const char* name;
    const char* help;
    // Adds the subcommand's options, bound to the fields of CommandOptions.
    void (*addOptions)(CLI::App& subcommand, CommandOptions& options);
    // Runs it, returning the exit status. Throws UsageError.
    int (*run)(const CommandOptions& options, std::ostream& out, std::ostream& err);
};

// Every subcommand, in the order of the help.
const std::vector<Subcommand>& subcommands();

// The row named `name`, or null.
const Subcommand* findSubcommand(std::string_view name);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SUBCOMMANDS_H
