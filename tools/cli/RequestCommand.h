// A library request as a subcommand runs it: the request built from the options, run in this
// process or, when the library may end it, in a child, and its outputs written.
#ifndef ZYRCAM_TOOLS_REQUEST_COMMAND_H
#define ZYRCAM_TOOLS_REQUEST_COMMAND_H

#include <ostream>

#include "Operation.h"
#include "Request.h"
#include "Subcommands.h"

namespace zyrcam::croputil {

// Builds the request of `operation`: the crop and the outputs from the options they share,
// `buildInputs` the operation's own inputs. Runs it and writes standard output, the picture and
// the assertion's report; returns the exit status. Throws UsageError.
int runRequestCommand(Operation operation,
                      void (*buildInputs)(const CommandOptions& options, Request& request),
                      const CommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_REQUEST_COMMAND_H
