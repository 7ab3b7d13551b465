// A value on the command line that the tool cannot use. The message names the option, the value
// and the form that was expected; the tool prints it on standard error and exits with status 2.
#ifndef ZYRCAM_TOOLS_USAGE_ERROR_H
#define ZYRCAM_TOOLS_USAGE_ERROR_H

#include <stdexcept>
#include <string>

namespace zyrcam::croputil {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}

    // "--crop '1,2,3': expected X,Y,W,H ..."
    static UsageError badValue(const std::string& option, const std::string& value,
                               const std::string& expected) {
        return UsageError(option + " '" + value + "': expected " + expected);
    }
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_USAGE_ERROR_H
