#include "EventReview.h"

#include <croputils/CropUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "ChangeWords.h"
#include "MarkupText.h"
#include "NumberText.h"
#include "RunRecord.h"

namespace zyrcam::logread {

namespace {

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

// The field values bit for bit, so that a NaN the library keeps counts as kept.
template <typename T>
bool sameFields(const T& a, const T& b) {
    using croputil::sameBits;
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.w, b.w) && sameBits(a.h, b.h);
}

template <typename T>
croputil::TextCrop toTextCrop(const T& crop) {
    croputil::TextCrop rect;
    rect.x = crop.x;
    rect.y = crop.y;
    rect.w = crop.w;
    rect.h = crop.h;
    rect.type = std::is_same_v<T, NSCam::MRectF> ? croputil::RectType::MRectF
                                                 : croputil::RectType::MRect;
    rect.text = NSCam::Feature::CropUtils::toString(crop);
    return rect;
}

// The logged crop through one of this build's corrections: its result, or nothing when the
// correction leaves the crop as it is (its entry test fails, so it writes no line either).
template <typename T, typename Correction>
std::optional<croputil::TextCrop> throughThisBuild(const croputil::TextCrop& logged,
                                                   Correction correct) {
    const T start = toLibraryRect<T>(logged);
    T crop = start;
    correct(crop);
    if (sameFields(start, crop)) return std::nullopt;
    return toTextCrop(crop);
}

// An MRect crop is read as int32 texts; one that does not fit is none this build printed.
bool fitsItsType(const croputil::TextCrop& rect) { return rect.isFloat() || fitsInt32(rect); }

std::optional<croputil::TextCrop> fitThroughThisBuild(const CorrectionEvent& event) {
    const NSCam::MSize maxSize = *event.maxSize;
    const auto fit = [&](auto& crop) {
        NSCam::Feature::CropUtils::refineCropFromSensorMaxSize(
                event.sensorId.value_or(0), event.sensorMode.value_or(0), maxSize, crop);
    };
    return event.before->isFloat() ? throughThisBuild<NSCam::MRectF>(*event.before, fit)
                                   : throughThisBuild<NSCam::MRect>(*event.before, fit);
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
    if (!event.before || !event.maxSize || !fitsItsType(*event.before)) {
        cannotCheck(event, "the warning is incomplete");
        return;
    }
    const std::optional<croputil::TextCrop> computed = fitThroughThisBuild(event);
    if (!computed) {
        disagree(event, "this build leaves " + event.before->text + " alone: it fits maxSize " +
                                croputil::sizeText(*event.maxSize));
        return;
    }
    if (!event.after) {
        event.after = computed;
        event.afterComputed = true;
        agree(event, "no debug line in the log; this build gives " + computed->text);
    } else if (event.after->text == computed->text) {
        agree(event, "this build gives the same " + computed->text);
    } else {
        disagree(event, "this build gives " + computed->text + ", the log " + event.after->text);
    }
}

// The frame sides that may have given the logged result on one axis: the side at its far edge,
// below and above it for a float crop. A NaN edge does not bound the axis: any side will do.
std::vector<std::int32_t> frameSides(double start, double size) {
    const double edge = start + size;
    if (std::isnan(edge)) return {0};
    std::vector<std::int32_t> sides;
    for (double side : {std::floor(edge), std::ceil(edge)}) {
        if (side >= 0 && side <= 2147483647.0 &&
            (sides.empty() || sides.back() != static_cast<std::int32_t>(side))) {
            sides.push_back(static_cast<std::int32_t>(side));
        }
    }
    return sides;
}

// The lines do not give the frame: the crop is moved through this build in the frames at the
// origin whose far edges are those of the logged result, the frames in which this build leaves
// that result where it is.
void recheckOutOfBound(CorrectionEvent& event) {
    if (!event.before || !event.after || !fitsItsType(*event.before)) {
        cannotCheck(event, "the pair of lines is incomplete");
        return;
    }
    const croputil::TextCrop& a = *event.before;
    const croputil::TextCrop& b = *event.after;
    std::optional<croputil::TextCrop> computed;
    NSCam::MSize frame{};
    for (const std::int32_t w : frameSides(b.x, b.w)) {
        for (const std::int32_t h : frameSides(b.y, b.h)) {
            frame = NSCam::MSize{w, h};
            const auto move = [&](auto& crop) {
                NSCam::Feature::CropUtils::refineOutOfBound(0, 0, frame, crop);
            };
            computed = a.isFloat() ? throughThisBuild<NSCam::MRectF>(a, move)
                                   : throughThisBuild<NSCam::MRect>(a, move);
            if (computed && computed->text == b.text) {
                agree(event, "size kept; the result lies inside a frame at the origin");
                return;
            }
        }
    }
    const std::string inFrame = " in a frame of " + croputil::sizeText(frame);
    if (!computed && a.text == b.text) {
        disagree(event, "this build does not report a crop it leaves where it was");
    } else if (!computed) {
        disagree(event,
                 "this build leaves " + a.text + " where it is" + inFrame + ", the log " + b.text);
    } else {
        disagree(event, "this build gives " + computed->text + inFrame + ", the log " + b.text);
    }
}

// The line gives the two ratios and the tolerance, with six decimals each: this build's
// correction runs on a crop and a reference size of those ratios, with the tolerance less what
// the printing may have rounded away.
void recheckAspect(CorrectionEvent& event) {
    if (event.zeroReference) {
        cannotCheck(event, "the line gives no values");
        return;
    }
    if (!event.tolerance || !event.cropRatio || !event.referenceRatio) {
        cannotCheck(event, "the line is incomplete");
        return;
    }
    constexpr double kScale = 1e6;
    const double referenceWidth = std::round(*event.referenceRatio * kScale);
    const double slack = 2e-6 + 1e-6 * std::fabs(*event.referenceRatio);
    const double deviation = *event.cropRatio - *event.referenceRatio;
    bool reshapes = false;
    if (referenceWidth >= 1 && referenceWidth <= 2147483647.0) {
        const NSCam::MSize reference{static_cast<std::int32_t>(referenceWidth),
                                     static_cast<std::int32_t>(kScale)};
        NSCam::MRectF crop{0.0f, 0.0f, toFloat(*event.cropRatio * kScale), toFloat(kScale)};
        const NSCam::MRectF start = crop;
        NSCam::Feature::CropUtils::refineCropFromAspectRatio(
                event.sensorId.value_or(0), reference, crop,
                toFloat(std::fabs(*event.tolerance) - slack));
        reshapes = !sameFields(start, crop);
    } else {
        // A reference ratio this build cannot hold in a size: outside the int32 sides.
        reshapes = !std::isnan(deviation);
    }
    if (!reshapes) {
        disagree(event, "the ratios differ by " + decimal6(deviation) +
                                ", within the tolerance: this build would not reshape");
    } else {
        agree(event, "the ratios differ by more than the tolerance");
    }
}

// The bound test that ends the process: x or y below 0 (a float crop rounded first). This build's
// test cannot be called for it, since it ends the process.
// The bound test that ends the process: x or y below 0 (a float crop rounded first).
bool failsBoundTest(const croputil::TextCrop& crop) {
    if (crop.isFloat()) return std::round(crop.x) < 0 || std::round(crop.y) < 0;
    return crop.x < 0 || crop.y < 0;
}

// Whether this build enlarges the crop to the minimum: the crop at the origin of a frame with
// room for the enlarged one, so that the bound test passes and only the size test decides. A
// minimum with a zero side ends the process before that test, so it is not called for one.
bool enlargesThroughThisBuild(const croputil::TextCrop& logged, const NSCam::MSize& minimum) {
    if (minimum.w == 0 || minimum.h == 0 || !fitsItsType(logged)) return true;
    const auto room = [](std::int32_t side) {
        return static_cast<std::int32_t>(
                std::min<std::int64_t>(2 * std::abs(std::int64_t{side}) + 2, 2147483647));
    };
    const NSCam::MSize frame{room(minimum.w), room(minimum.h)};
    croputil::TextCrop atOrigin = logged;
    atOrigin.x = 0;
    atOrigin.y = 0;
    const auto enlarge = [&](auto& crop) {
        NSCam::Feature::CropUtils::refineCropFromP1MinSize(0, 0, frame, 1, minimum, crop,
                                                           "recheck");
    };
    return (logged.isFloat() ? throughThisBuild<NSCam::MRectF>(atOrigin, enlarge)
                             : throughThisBuild<NSCam::MRect>(atOrigin, enlarge))
            .has_value();
}

void recheckP1Min(CorrectionEvent& event) {
    if (event.binNum) {
        if (*event.binNum >= 1) {
            disagree(event,
                     "binNum " + std::to_string(*event.binNum) + " is accepted by this build");
        } else {
            agree(event, "this build refuses binNum " + std::to_string(*event.binNum));
        }
        return;
    }
    if (event.before && event.minimum && !enlargesThroughThisBuild(*event.before, *event.minimum)) {
        disagree(event, "this build does not enlarge " + event.before->text +
                                ": it is not smaller than " + croputil::sizeText(*event.minimum));
        return;
    }
    if (event.after && event.fatal) {
        if (!failsBoundTest(*event.after)) {
            disagree(event, "this build accepts " + event.after->text + " at the bound test");
            return;
        }
        if (event.before && event.minimum &&
            (std::fabs(event.after->w - event.minimum->w) > 1 ||
             std::fabs(event.after->h - event.minimum->h) > 1)) {
            disagree(event, "this build enlarges to " + croputil::sizeText(*event.minimum) +
                                    ", the log shows " + event.after->text);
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
                if (event.tolerance)
                    event.changeDetail += " (tolerance " + decimal6(*event.tolerance) + ")";
            }
        }
    } else if (croputil::isTransform(event.operation)) {
        event.changeKind = "error";
        event.changeDetail = "get matrix failed; the crop is left as it was";
    } else if (event.before && event.after) {
        const ChangeWords words = changeWords(event.operation, *event.before, *event.after);
        event.changeKind = words.kind;
        event.changeDetail = words.detail;
    } else if (event.operation == Operation::P1Min && event.minimum) {
        event.changeKind = "enlarged";
        event.changeDetail = "to about " + croputil::sizeText(*event.minimum) +
                             ", centred (position not logged)";
    } else if (event.operation == Operation::FitMax && event.maxSize) {
        event.changeKind = "scaled";
        event.changeDetail =
                "to fit " + croputil::sizeText(*event.maxSize) + " (result not logged)";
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
               !event.cut && !event.callerCapped &&
               (event.binNum ||
                event.fatalMessage.find("] MinSize cannot use 0") != std::string::npos)) {
        // These two end the call before the crop, refSize or the other side of minSize is read:
        // any value of those gives the same message.
        event.command = "croputil p1-min --crop 0,0,1,1 --ref 1x1";
        event.command +=
                event.binNum ? " --min 1x1 --bin " + std::to_string(*event.binNum) : " --min 0x1";
        // croputil refuses in --caller what the shown-text rule escapes: the command gives such a
        // name as shown, so that it runs as printed.
        const std::string caller = croputil::shownInFull(*event.callerName);
        event.command += " --caller " + croputil::singleQuoted(caller);
        if (caller != *event.callerName) {
            event.notes.push_back(
                    "the caller name holds control characters or bytes outside "
                    "UTF-8, which croputil refuses in --caller: the command gives "
                    "it as shown, escapes spelled out, so its message differs from "
                    "the logged one in the name");
        }
    }
    if (event.cut) {
        event.notes.push_back(
                "a line of it ends before its message does (cut by the 1024-byte "
                "log buffer, or the last line of the input)");
    }
}

void recheckEvent(CorrectionEvent& event) {
    if (event.unrecognised) {
        disagree(event, "this build writes no such text for " +
                                std::string(operationName(event.operation)));
        return;
    }
    switch (event.operation) {
        case Operation::FitMax:
            recheckFitMax(event);
            break;
        case Operation::OutOfBound:
            recheckOutOfBound(event);
            break;
        case Operation::Aspect:
            recheckAspect(event);
            break;
        case Operation::P1Min:
            recheckP1Min(event);
            break;
        case Operation::Transform:
        case Operation::TransformOther:
            cannotCheck(event, "depends on the device's sensor geometry");
            break;
        case Operation::Refine:  // writes no line of its own: its steps do
            break;
    }
    // A fit's computed result gives the words too.
    if (event.afterComputed && event.before) {
        const ChangeWords words = changeWords(event.operation, *event.before, *event.after);
        event.changeKind = words.kind;
        event.changeDetail = words.detail + " (computed)";
    }
}

}  // namespace zyrcam::logread
