// What croputil does for its own process, around the run: standard descriptors that are always
// open, an exit status that says when standard output could not be written, and an end with
// "out of memory" and status 4 (no core dump) when memory runs out.
#ifndef ZYRCAM_TOOLS_PROCESS_GUARDS_H
#define ZYRCAM_TOOLS_PROCESS_GUARDS_H

namespace zyrcam::croputil {

// Opens /dev/null on each of descriptors 0-2 that is closed, before anything else is opened, so
// that no file the tool opens becomes its standard input, output or error. A closed standard
// output gets a read-only descriptor: writing to it then fails, as writing to a closed one would.
void openClosedStandardDescriptors();

// Makes std::terminate end the process with status 4 and a line saying why ("out of memory" for
// std::bad_alloc) instead of aborting with a core dump.
void endWithStatusFourOnTerminate();

// Writes "croputil: out of memory" on standard error without allocating.
void reportOutOfMemory();

// Flushes standard output. When it could not be written, says why on standard error and returns
// the tool's failure status (4); otherwise returns `status`. With SIGPIPE at its default, a
// reader that went away ends the process through the signal first (status 141 in a shell).
int finishStandardOutput(int status);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_PROCESS_GUARDS_H
