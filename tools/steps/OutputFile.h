// A file the tools write a result into (croputil --svg, croputil log --html), opened before
// anything is computed so that a path that cannot be written is refused first, with its reason.
//
// Taken: a regular file (created, or emptied), and a target that can be written at once: a
// character device (/dev/null, /dev/stdout, a terminal) or a FIFO or pipe that has a reader.
// Refused: a folder, a path in a missing folder, a FIFO with no reader (its open would wait for
// one for ever), anything else that is not a regular file or cannot be opened for writing.
#ifndef ZYRCAM_TOOLS_OUTPUT_FILE_H
#define ZYRCAM_TOOLS_OUTPUT_FILE_H

#include <string>
#include <string_view>

namespace zyrcam::croputil {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with the reason in `reason`, when `path` is refused. Throws std::bad_alloc when the
    // system has no memory for the open.
    bool open(const std::string& path, std::string& reason);
    // Writes all of `text`; after a failure, later writes do nothing and close() reports it.
    void write(std::string_view text);
    // False, with the reason of the first failed write or of the close.
    bool close(std::string& reason);

private:
    int mFd = -1;
    int mError = 0;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_OUTPUT_FILE_H
