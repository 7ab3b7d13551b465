// One correction the library made, as the lines of a log tell it: one row of the table. Its
// values are those the lines print; what the lines do not say is absent.
#ifndef ZYRCAM_LOGREAD_CORRECTION_EVENT_H
#define ZYRCAM_LOGREAD_CORRECTION_EVENT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CropText.h"
#include "LibraryMessage.h"
#include "LogcatLine.h"
#include "Operation.h"

namespace zyrcam::logread {

// The operations of the tools' table (Operation.h); the log holds messages of all but refine,
// whose steps write their own.
using croputil::Operation;
using croputil::operationName;

enum class RecheckStatus {
    NotRun,       // --recheck not asked for
    Agrees,       // this build does the same, or what the lines fix holds
    Disagrees,    // this build does otherwise
    CannotCheck,  // the lines hold too little
};

const char* recheckName(RecheckStatus status);

// The most an event keeps of one text from the log (a message, the fatal message, the caller
// name): a longer one keeps its first kKeptTextBytes bytes and says how many more there were, so
// that an event's size does not grow with its lines.
inline constexpr std::size_t kKeptTextBytes = 4096;

// At most `limit` bytes of `text`, cut on a character boundary, followed by
// " ... and N more bytes" when bytes were left out.
std::string cappedText(std::string_view text, std::size_t limit = kKeptTextBytes);

struct CorrectionEvent {
    std::uint64_t sequence = 0;  // order of its first line in the input
    std::string input;
    std::string entry;    // the zip entry it was read from, or empty
    std::string section;  // the bugreport section ("SYSTEM LOG", "LAST LOGCAT", ...), or empty
    std::vector<std::uint64_t> lineNumbers;
    std::vector<std::string> messages;  // the message texts, as logged (cappedText)
    LogFormat format = LogFormat::Raw;
    std::string time;  // of the first line, as printed
    std::string timeKey;
    std::optional<std::int64_t> pid, tid;

    Operation operation = Operation::OutOfBound;
    std::optional<std::int32_t> sensorId, sensorMode;
    std::optional<croputil::TextCrop> before, after;
    bool afterComputed = false;           // `after` comes from this build, not from the log
    std::optional<NSCam::MSize> maxSize;  // fit-max
    std::optional<NSCam::MSize> minimum;  // p1-min: the scaled minimum
    std::optional<double> tolerance, cropRatio, referenceRatio;  // aspect
    bool zeroReference = false;
    bool fatal = false;
    std::string fatalMessage;  // the message that ended the process, as logged (cappedText)
    std::optional<std::string> callerName;  // cappedText
    bool callerCapped = false;              // the caller name was longer than what is kept
    std::optional<std::int32_t> binNum;
    std::optional<SiteSuffix> site;
    bool unrecognised = false;  // the library's operation, with a text this build does not write
    bool cut = false;           // a line of it ended before its message did

    // Filled when the event is complete.
    std::string changeKind;  // moved, scaled, reshaped, enlarged, unchanged, refused, fatal, error
    std::string changeDetail;  // by how much
    std::string command;       // a croputil command line that repeats the call, or empty
    RecheckStatus recheck = RecheckStatus::NotRun;
    std::string recheckNote;
    std::vector<std::string> notes;

    bool floatForm() const { return (before && before->isFloat()) || (after && after->isFloat()); }
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_CORRECTION_EVENT_H
