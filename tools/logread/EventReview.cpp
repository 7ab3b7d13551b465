#include "EventReview.h"

#include <croputils/CropUtils.h>
#include <zyrcam/ulog/ULogger.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "ChangeWords.h"
#include "MarkupText.h"
#include "NumberText.h"

namespace zyrcam::logread {

namespace {

using NSCam::Utils::ULog::ULogger;

std::string decimal6(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The float nearest to a value read from a log; beyond the float range, an infinity.
float toFloat(double value) {
    constexpr double kLargest = 3.4028234663852886e38;
    if (value > kLargest) return std::numeric_limits<float>::infinity();
    if (value < -kLargest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

template <typename T>
T toLibraryRect(const croputil::TextCrop& rect);

template <>
NSCam::MRect toLibraryRect<NSCam::MRect>(const croputil::TextCrop& rect) {
    return NSCam::MRect{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y),
                        static_cast<std::int32_t>(rect.w), static_cast<std::int32_t>(rect.h)};
}

template <>
NSCam::MRectF toLibraryRect<NSCam::MRectF>(const croputil::TextCrop& rect) {
    return NSCam::MRectF{toFloat(rect.x), toFloat(rect.y), toFloat(rect.w), toFloat(rect.h)};
}

// An integer crop read from the log fits int32 (the parser read it as such a text).
bool fitsInt32(const croputil::TextCrop& rect) {
    for (double v : {rect.x, rect.y, rect.w, rect.h}) {
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    }
    return true;
}

template <typename T>
croputil::TextCrop fitThroughThisBuild(const CorrectionEvent& event) {
    T crop = toLibraryRect<T>(*event.before);
    const NSCam::MSize maxSize{event.maxSize->w, event.maxSize->h};
    NSCam::Feature::CropUtils::refineCropFromSensorMaxSize(event.sensorId.value_or(0),
                                                           event.sensorMode.value_or(0), maxSize,
                                                           crop);
    croputil::TextCrop result;
    result.x = crop.x;
    result.y = crop.y;
    result.w = crop.w;
    result.h = crop.h;
    result.type = event.before->type;
    result.text = NSCam::Feature::CropUtils::toString(crop);
    return result;
}

template <typename T>
bool exceedsThroughThisBuild(const CorrectionEvent& event) {
    const T crop = toLibraryRect<T>(*event.before);
    using Field = decltype(crop.w);
    return crop.w > static_cast<Field>(event.maxSize->w) ||
           crop.h > static_cast<Field>(event.maxSize->h);
}

void agree(CorrectionEvent& event, std::string note) {
    event.recheck = RecheckStatus::Agrees;
    event.recheckNote = std::move(note);
}

void disagree(CorrectionEvent& event, std::string note) {
    event.recheck = RecheckStatus::Disagrees;
    event.recheckNote = std::move(note);
}

void cannotCheck(CorrectionEvent& event, std::string note) {
    event.recheck = RecheckStatus::CannotCheck;
    event.recheckNote = std::move(note);
}

void recheckFitMax(CorrectionEvent& event) {
    if (!event.before || !event.maxSize || (!event.before->isFloat() && !fitsInt32(*event.before))) {
        cannotCheck(event, "the warning is incomplete");
        return;
    }
    const bool isFloat = event.before->isFloat();
    const bool exceeds = isFloat ? exceedsThroughThisBuild<NSCam::MRectF>(event)
                                 : exceedsThroughThisBuild<NSCam::MRect>(event);
    if (!exceeds) {
        disagree(event, "this build leaves " + event.before->text + " alone: it fits maxSize " +
                                croputil::sizeText(*event.maxSize));
        return;
    }
    const croputil::TextCrop computed = isFloat ? fitThroughThisBuild<NSCam::MRectF>(event)
                                        : fitThroughThisBuild<NSCam::MRect>(event);
    if (!event.after) {
        event.after = computed;
        event.afterComputed = true;
        agree(event, "no debug line in the log; this build gives " + computed.text);
    } else if (event.after->text == computed.text) {
        agree(event, "this build gives the same " + computed.text);
    } else {
        disagree(event, "this build gives " + computed.text + ", the log " + event.after->text);
    }
}

// The out-of-bound correction only moves: the size stays, and on each axis the crop ends at 0 or
// more, or further left only when it is larger than its frame (whose size the lines do not give).
void recheckOutOfBound(CorrectionEvent& event) {
    if (!event.before || !event.after) {
        cannotCheck(event, "the pair of lines is incomplete");
        return;
    }
    const croputil::TextCrop& a = *event.before;
    const croputil::TextCrop& b = *event.after;
    if (a.w != b.w || a.h != b.h) {
        if (!(std::isnan(a.w) && std::isnan(b.w)) && !(std::isnan(a.h) && std::isnan(b.h))) {
            disagree(event, "the size changed; this build only moves the crop");
            return;
        }
    }
    const auto axis = [](double before, double after, double size, const char* name) -> std::string {
        if (std::isnan(after) || std::isnan(size)) return {};
        if (after < 0 && !(after > -size)) {
            return std::string(name) + " " + decimal6(after) +
                   ": this build keeps an edge of the crop inside its frame";
        }
        if (after != before && !(after == 0 && before < 0) && !(after < before)) {
            return std::string(name) + " moved from " + decimal6(before) + " to " +
                   decimal6(after) + ": this build moves only to 0 or back inside the frame";
        }
        return {};
    };
    std::string problem = axis(a.x, b.x, b.w, "x");
    if (problem.empty()) problem = axis(a.y, b.y, b.h, "y");
    if (!problem.empty()) {
        disagree(event, problem);
    } else if (a.text == b.text && a.x >= 0 && a.y >= 0) {
        disagree(event, "this build does not report a crop it leaves where it was");
    } else {
        agree(event, "size kept; the result lies inside a frame at the origin");
    }
}

void recheckAspect(CorrectionEvent& event) {
    if (event.zeroReference) {
        cannotCheck(event, "the line gives no values");
        return;
    }
    if (!event.tolerance || !event.cropRatio || !event.referenceRatio) {
        cannotCheck(event, "the line is incomplete");
        return;
    }
    const double deviation = *event.cropRatio - *event.referenceRatio;
    // The three values are printed with six decimals: allow for their rounding.
    const double slack = 2e-6 + 1e-6 * std::fabs(*event.referenceRatio);
    if (std::isnan(deviation) || std::fabs(deviation) < std::fabs(*event.tolerance) - slack) {
        disagree(event, "the ratios differ by " + decimal6(deviation) +
                                ", within the tolerance: this build would not reshape");
    } else {
        agree(event, "the ratios differ by more than the tolerance");
    }
}

// The bound test that ends the process: x or y below 0 (a float crop rounded first).
bool failsBoundTest(const croputil::TextCrop& crop) {
    if (crop.isFloat()) return std::round(crop.x) < 0 || std::round(crop.y) < 0;
    return crop.x < 0 || crop.y < 0;
}

void recheckP1Min(CorrectionEvent& event) {
    if (event.binNum) {
        if (*event.binNum >= 1) {
            disagree(event, "binNum " + std::to_string(*event.binNum) + " is accepted by this build");
        } else {
            agree(event, "this build refuses binNum " + std::to_string(*event.binNum));
        }
        return;
    }
    if (event.before && event.minimum) {
        const croputil::TextCrop& crop = *event.before;
        const bool smaller = crop.isFloat()
                                     ? toFloat(crop.w) < static_cast<float>(event.minimum->w) ||
                                               toFloat(crop.h) < static_cast<float>(event.minimum->h)
                                     : crop.w < event.minimum->w || crop.h < event.minimum->h;
        if (!smaller) {
            disagree(event, "this build does not enlarge " + crop.text + ": it is not smaller than " +
                                    croputil::sizeText(*event.minimum));
            return;
        }
    }
    if (event.after && event.fatal) {
        if (!failsBoundTest(*event.after)) {
            disagree(event, "this build accepts " + event.after->text + " at the bound test");
            return;
        }
        if (event.before && event.minimum &&
            (std::fabs(event.after->w - event.minimum->w) > 1 ||
             std::fabs(event.after->h - event.minimum->h) > 1)) {
            disagree(event, "this build enlarges to " + croputil::sizeText(*event.minimum) + ", the log shows " +
                                    event.after->text);
            return;
        }
        agree(event, "the crop at the bound test has x or y below 0");
        return;
    }
    if (event.fatal) {
        cannotCheck(event, event.callerName ? "the line gives no values to check"
                                            : "the line is cut before its values");
        return;
    }
    if (event.before && event.minimum) {
        agree(event, "the crop is smaller than the minimum");
    } else {
        cannotCheck(event, "the line is incomplete");
    }
}

}  // namespace

const char* operationName(Operation operation) {
    switch (operation) {
        case Operation::OutOfBound: return "out-of-bound";
        case Operation::FitMax: return "fit-max";
        case Operation::Aspect: return "aspect";
        case Operation::P1Min: return "p1-min";
        case Operation::Transform: return "transform";
        case Operation::TransformOther: return "transform-other";
    }
    return "out-of-bound";
}

std::optional<Operation> operationOfCall(std::string_view call) {
    if (call == "refineOutOfBound") return Operation::OutOfBound;
    if (call == "refineCropFromSensorMaxSize") return Operation::FitMax;
    if (call == "refineCropFromAspectRatio") return Operation::Aspect;
    if (call == "refineCropFromP1MinSize") return Operation::P1Min;
    if (call == "transformTgDomain") return Operation::Transform;
    if (call == "transformOtherTgDomainIfNeed") return Operation::TransformOther;
    return std::nullopt;
}

const char* recheckName(RecheckStatus status) {
    switch (status) {
        case RecheckStatus::NotRun: return "not-run";
        case RecheckStatus::Agrees: return "agrees";
        case RecheckStatus::Disagrees: return "disagrees";
        case RecheckStatus::CannotCheck: return "cannot-check";
    }
    return "not-run";
}

void describeEvent(CorrectionEvent& event) {
    if (event.unrecognised) {
        event.changeKind = "unknown";
        event.changeDetail = "a message this build does not write";
    } else if (event.fatal) {
        event.changeKind = "fatal";
        event.changeDetail = "the process ended";
        if (event.before && event.after) {
            const ChangeWords words = changeWords(event.operation, *event.before, *event.after);
            event.changeDetail = words.kind + " " + words.detail + ", then the process ended";
        }
    } else if (event.operation == Operation::Aspect) {
        if (event.zeroReference) {
            event.changeKind = "refused";
            event.changeDetail = "the reference size has a zero side; the crop is left as it was";
        } else {
            event.changeKind = "reshaped";
            if (event.cropRatio && event.referenceRatio) {
                event.changeDetail = "aspect " + decimal6(*event.cropRatio) + " -> " +
                                     decimal6(*event.referenceRatio);
                if (event.tolerance) event.changeDetail += " (tolerance " + decimal6(*event.tolerance) + ")";
            }
        }
    } else if (event.operation == Operation::Transform ||
               event.operation == Operation::TransformOther) {
        event.changeKind = "error";
        event.changeDetail = "get matrix failed; the crop is left as it was";
    } else if (event.before && event.after) {
        const ChangeWords words = changeWords(event.operation, *event.before, *event.after);
        event.changeKind = words.kind;
        event.changeDetail = words.detail;
    } else if (event.operation == Operation::P1Min && event.minimum) {
        event.changeKind = "enlarged";
        event.changeDetail = "to about " + croputil::sizeText(*event.minimum) + ", centred (position not logged)";
    } else if (event.operation == Operation::FitMax && event.maxSize) {
        event.changeKind = "scaled";
        event.changeDetail = "to fit " + croputil::sizeText(*event.maxSize) + " (result not logged)";
    } else {
        event.changeKind = event.operation == Operation::OutOfBound ? "moved" : "changed";
        event.changeDetail = "(one line of the pair is missing)";
    }

    event.command.clear();
    if (event.operation == Operation::FitMax && event.before && event.maxSize &&
        event.maxSize->w > 0 && event.maxSize->h > 0 && event.sensorId && event.sensorMode) {
        event.command = "croputil fit-max --crop " + croputil::singleQuoted(event.before->text) +
                        " --max " + croputil::sizeText(*event.maxSize) + " --sensor " +
                        std::to_string(*event.sensorId) + " --mode " +
                        std::to_string(*event.sensorMode);
        if (event.before->isFloat()) event.command += " --float";
    } else if (event.operation == Operation::P1Min && event.fatal && event.callerName &&
               !event.cut && (event.binNum || event.fatalMessage.find("] MinSize cannot use 0") !=
                                                      std::string::npos)) {
        // These two end the call before the crop, refSize or the other side of minSize is read:
        // any value of those gives the same message.
        event.command = "croputil p1-min --crop 0,0,1,1 --ref 1x1";
        event.command += event.binNum ? " --min 1x1 --bin " + std::to_string(*event.binNum)
                                      : " --min 0x1";
        // croputil refuses in --caller what the shown-text rule escapes: the command gives such a
        // name as shown, so that it runs as printed.
        const std::string caller = croputil::shownInFull(*event.callerName);
        event.command += " --caller " + croputil::singleQuoted(caller);
        if (caller != *event.callerName) {
            event.notes.push_back("the caller name holds control characters or bytes outside "
                                  "UTF-8, which croputil refuses in --caller: the command gives "
                                  "it as shown, escapes spelled out, so its message differs from "
                                  "the logged one in the name");
        }
    }
    if (event.cut) {
        event.notes.push_back("a line of it ends before its message does (cut by the 1024-byte "
                              "log buffer, or the last line of the input)");
    }
}

void recheckEvent(CorrectionEvent& event) {
    if (event.unrecognised) {
        disagree(event, "this build writes no such text for " + std::string(operationName(event.operation)));
        return;
    }
    switch (event.operation) {
        case Operation::FitMax: recheckFitMax(event); break;
        case Operation::OutOfBound: recheckOutOfBound(event); break;
        case Operation::Aspect: recheckAspect(event); break;
        case Operation::P1Min: recheckP1Min(event); break;
        case Operation::Transform:
        case Operation::TransformOther:
            cannotCheck(event, "depends on the device's sensor geometry");
            break;
    }
    // A fit's computed result gives the words too.
    if (event.afterComputed && event.before) {
        const ChangeWords words = changeWords(event.operation, *event.before, *event.after);
        event.changeKind = words.kind;
        event.changeDetail = words.detail + " (computed)";
    }
}

// No output and no level: no site passes its gate. The mask stays as it was.
SilencedLibraryLog::SilencedLibraryLog()
    : mState(logstate::LoggerSettings{0, 0, ULogger::sNormalDetailsMask}) {}

SilencedLibraryLog::~SilencedLibraryLog() = default;

}  // namespace zyrcam::logread
