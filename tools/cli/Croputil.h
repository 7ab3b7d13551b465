// The croputil command line: parses the arguments, runs the request and writes the outputs,
// exiting with one of the statuses of ExitStatus.h.
#ifndef ZYRCAM_TOOLS_CROPUTIL_H
#define ZYRCAM_TOOLS_CROPUTIL_H

#include <ostream>
#include <string>
#include <vector>

#include "ExitStatus.h"

namespace zyrcam::croputil {

// `args` without the program name.
int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_CROPUTIL_H
