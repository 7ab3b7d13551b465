// Recognises the message text of a line as one of the crop library's messages and reads its
// values: the operation name in brackets, the sensor and mode, the crop in either text form, the
// sizes, the aspect ratios, the caller name and bin number of the fatal requests, and the site
// suffix " (operation){#line:path}" that the assertion and the Android form of errors carry.
#ifndef ZYRCAM_LOGREAD_LIBRARY_MESSAGE_H
#define ZYRCAM_LOGREAD_LIBRARY_MESSAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CropText.h"

namespace zyrcam::logread {

enum class MessageKind {
    OutOfBoundCheck,      // "out of Bound, please check crop region"
    OutOfBoundAfter,      // "out of Bound, after refine crop region"
    FitMaxWarning,        // "crop > maxSize"
    FitMaxResult,         // "max size correctedTgCrop" (debug)
    AspectZeroReference,  // "refer img size contains zero"
    AspectMismatch,       // "aspect ratio mismatch->"
    P1MinWarning,         // "crop ... < minSize"
    P1BinFatal,           // "binNum >= 1 is needed"
    P1ZeroFatal,          // "MinSize cannot use 0"
    P1BoundFatal,         // "[caller] out of Bound, please check crop region"
    P1Fatal,              // a fatal line cut inside its caller name: which one is unknown
    MatrixFailed,         // "get matrix failed"
    Unrecognised,         // the library's operation in brackets, but no text of this build
};

struct SiteSuffix {
    std::string operation;
    int line = 0;
    std::string path;
};

struct LibraryMessage {
    MessageKind kind = MessageKind::Unrecognised;
    std::string operation;  // "refineOutOfBound", ...
    std::optional<std::int32_t> sensorId, sensorMode;
    std::optional<croputil::TextCrop> crop;
    std::optional<NSCam::MSize> size;  // maxSize of the fit, the scaled minimum of the P1 warning
    std::optional<double> tolerance, cropRatio, referenceRatio;
    std::optional<std::string> callerName;
    std::optional<std::int32_t> binNum;
    std::optional<SiteSuffix> site;
    // The text ended before the message did: the line was cut (the 1024-byte buffer) or is the
    // truncated last line of the input. The values read before the end are kept.
    bool cut = false;
};

// The operation names of the library, as the messages print them in brackets.
bool isLibraryOperation(std::string_view name);

// Nothing when the text does not begin with "[operation] " for an operation of the library.
std::optional<LibraryMessage> matchLibraryMessage(std::string_view text);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LIBRARY_MESSAGE_H
