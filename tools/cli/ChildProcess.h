// Runs a call that the library may end through its assertion in a child process, so that the
// tool outlives it and can report it.
//
// In the child, the assertion's route (AssertionRoute.h) hands the message to `onAssertion`,
// writes what that returns in place of the call's result and leaves with _exit: no abort, no core
// dump. The child's standard error is collected; the assertion's own copy of its message is taken
// out of it (the tool reports the message itself), as is the fatal line of the Android log.
#ifndef ZYRCAM_TOOLS_CHILD_PROCESS_H
#define ZYRCAM_TOOLS_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace zyrcam::croputil {

struct ChildOutcome {
    enum class End {
        Completed,  // `work` returned
        Asserted,   // the library's assertion ended the call
        Failed,     // anything else: a signal, an exception, a failed fork
    };
    End end = End::Failed;
    std::string payload;           // what `work` or `onAssertion` returned
    std::string assertionMessage;  // for Asserted: the message as the assertion formatted it
    std::string childStderr;       // what the child wrote on standard error
    std::string failure;           // for Failed: what happened, in words
};

ChildOutcome runInChild(const std::function<std::string()>& work,
                        const std::function<std::string(const std::string&)>& onAssertion);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_CHILD_PROCESS_H
