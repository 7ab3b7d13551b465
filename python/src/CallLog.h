// The log lines of one library call, collected on the calling thread.
//
// The library writes its lines to the framework logger from whatever thread runs the call, and
// batch calls run with the GIL released, so the Python logger cannot be touched there. A CallLog is
// made active on the calling thread for the duration of the call; the bridge logger appends each
// line to it, and the binding hands the lines to Python once the call is over and the GIL is held
// again.
#ifndef ZYRCAM_PYTHON_CALL_LOG_H
#define ZYRCAM_PYTHON_CALL_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zyrcam::python {

struct LogLine {
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

    std::int32_t ulogLevel;  // as the library handed it to the logger: 1 error, 2 warning, 5 debug
    bool fatal;  // followed by notifyFatal: the message of a request that ends the process
    std::string text;
    std::size_t row = kNoRow;  // the batch row being corrected when the line was written
};

class CallLog {
public:
    // A batch over a million crops can log a line per crop: past this many lines, further lines
    // are only counted, so the memory a call collects stays bounded.
    static constexpr std::size_t kMaxLines = 1000;

    // Active on this thread from construction to destruction; an earlier active log is hidden
    // meanwhile and back afterwards.
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // The log active on this thread, or null.
    static CallLog* active();

    // A batch call's loop stores the index of the row it corrects in `row`: each line added
    // afterwards is tagged with the index it holds then.
    void watchRow(const volatile std::size_t* row) { mRow = row; }

    void add(std::int32_t ulogLevel, const char* text);
    // Marks the last line added as a fatal request's message (nothing when that line was dropped).
    void markLastFatal();

    const std::vector<LogLine>& lines() const { return mLines; }
    std::size_t droppedLines() const { return mDropped; }

private:
    CallLog* mPrevious;
    const volatile std::size_t* mRow = nullptr;
    std::vector<LogLine> mLines;
    std::size_t mDropped = 0;
    bool mLastDropped = false;  // the last line added was only counted
};

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_CALL_LOG_H
