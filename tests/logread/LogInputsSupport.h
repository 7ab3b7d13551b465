// Runs croputil log (or croputil) in a child process with an alarm, for the cases where the
// system is made unlucky (few file descriptors, FIFOs) or where a fault would hang.
#ifndef ZYRCAM_TESTS_LOGREAD_LOG_INPUTS_SUPPORT_H
#define ZYRCAM_TESTS_LOGREAD_LOG_INPUTS_SUPPORT_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zyrcam::test {

struct ChildResult {
    int status = -1;  // the exit status, or -1 when the child was killed
    int signal = 0;   // the signal that ended it, or 0 (SIGALRM: it hung)
    std::string out, err;
    std::string describe() const;
};

// Runs `body` in a child process that is ended by SIGALRM after `seconds`; its streams come
// back through pipes opened before `body` runs.
ChildResult runInChild(const std::function<int(std::ostream& out, std::ostream& err)>& body,
                       unsigned seconds = 20);

// Lowers the limit of open files so that `free` more descriptors can be opened.
void limitOpenFiles(int free);

// croputil log with `options` and the path of a stream that holds `bytes`: a FIFO, or a pipe
// named /dev/fd/N. A writer process writes the bytes (to a FIFO once it is opened).
ChildResult runLogOnStream(const std::string& bytes, bool fifo,
                           const std::vector<std::string>& options);

// `text` deflated with zlib's `windowBits`: 16 + MAX_WBITS for a gzip member, -MAX_WBITS for the
// raw data of a zip entry.
std::string deflatedOf(const std::string& text, int windowBits);
std::string gzipOf(const std::string& text);

// croputil log with `args` in-process; its outputs as text.
int croputilLog(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_LOGREAD_LOG_INPUTS_SUPPORT_H
