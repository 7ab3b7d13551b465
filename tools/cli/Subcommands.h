// The subcommands of croputil, one row each: its name and help, the options it takes, and either
// the library operation it runs with how the options make its request, or what it does instead.
// The command line, its help, its unknown-subcommand message and the request line of a report
// all come from these rows.
#ifndef ZYRCAM_TOOLS_SUBCOMMANDS_H
#define ZYRCAM_TOOLS_SUBCOMMANDS_H

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LogCommand.h"
#include "Request.h"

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
    // A library request: its operation, and how the options make its inputs (the crop and the
    // outputs are taken by the caller). Throws UsageError.
    std::optional<Operation> operation;
    void (*buildRequest)(const CommandOptions& options, Request& request);
    // Any other subcommand: what it does, returning the exit status. Throws UsageError.
    int (*run)(const CommandOptions& options, std::ostream& out, std::ostream& err);
};

// Every subcommand, in the order of the help.
const std::vector<Subcommand>& subcommands();

// The row named `name`, or null.
const Subcommand* findSubcommand(std::string_view name);

// The name of the subcommand that runs `operation` ("refine", "p1-min"...).
const char* subcommandName(Operation operation);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SUBCOMMANDS_H
