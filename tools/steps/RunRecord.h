// What one request did: the crop as it came in, each step the library ran with the crop before
// and after it and the log lines it issued, and the result or the assertion that ended it.
#ifndef ZYRCAM_TOOLS_RUN_RECORD_H
#define ZYRCAM_TOOLS_RUN_RECORD_H

#include <croputils/CropUtils.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Operation.h"

namespace zyrcam::croputil {

// Bit for bit: -0.0 differs from 0.0, and a NaN equals the same NaN.
bool sameBits(double a, double b);

// A crop of either rectangle type: its fields (exact in double for both) and the library's text
// form of it.
struct CropValue {
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;

    // Bit for bit: -0.0 differs from 0.0, and a NaN field equals the same NaN.
    bool sameAs(const CropValue& other) const;
};

template <typename T>
CropValue toCropValue(const T& crop) {
    return CropValue{static_cast<double>(crop.x), static_cast<double>(crop.y),
                     static_cast<double>(crop.w), static_cast<double>(crop.h),
                     NSCam::Feature::CropUtils::toString(crop)};
}

// One line that reached the Android log or the framework logger.
struct LogLine {
    enum class Output { AndroidLog, Logger };
    Output output = Output::AndroidLog;
    std::int32_t level = 0;  // Android priority, or the logger's level
    std::string text;

    bool operator==(const LogLine& other) const {
        return output == other.output && level == other.level && text == other.text;
    }
};

struct StepRecord {
    Operation operation = Operation::Refine;
    CropValue before;
    CropValue after;  // for a step that ended the process: the crop as the assertion left it
    std::vector<LogLine> log;
    std::optional<NSCam::MSize> reference;  // the size whose aspect ratio the crop should have
    std::string note;                       // what else the step used (matrix, tolerance...)
    bool endedProcess = false;
};

struct RunRecord {
    CropValue input;
    std::vector<StepRecord> steps;            // empty when the library was called in one piece
    std::optional<CropValue> result;          // absent when the process ended
    std::vector<LogLine> log;                 // every captured line, in order
    std::optional<bool> returned;             // transformOtherTgDomainIfNeed's result
    std::optional<std::string> fatalMessage;  // the assertion that ended the call
    // The error the library reported, leaving the crop unchanged: "no matrix for sensor S mode M:
    // crop unchanged".
    std::optional<std::string> libraryError;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_RUN_RECORD_H
