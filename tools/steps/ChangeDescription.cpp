/*
 * Turns the crops before and after a step into a verb, a detail text and an aspect error. Cases
 * are tried in order: a transform, then a size change, then a pure move, so a resize that also
 * shifts the crop keeps its resize verb and gets the shift appended. The aspect text does not
 * depend on that choice and is filled only when the step has a reference.
 */
#include "ChangeDescription.h"

#include <cmath>
#include <limits>

#include "NumberText.h"

namespace zyrcam::croputil {

namespace {

std::string sizeOf(const CropValue& crop) {
    return decimalText(crop.w) + "x" + decimalText(crop.h);
}

// The verb for a correction that changed the crop's size.
std::string resizeKind(const StepRecord& step) {
    // A word in the operation's row wins over what the sizes show.
    if (const char* word = operationRow(step.operation).resizeWord) return word;
    // Equal areas do not count as growth: 100x100 to 200x50 is "resized".
    const bool grew = step.after.w * step.after.h > step.before.w * step.before.h;
    return grew ? "enlarged" : "resized";
}

}  // namespace

ChangeDescription describeChange(const StepRecord& step) {
    ChangeDescription change;
    const CropValue& a = step.before;
    const CropValue& b = step.after;
    const bool moved = !sameBits(a.x, b.x) || !sameBits(a.y, b.y);
    const bool resized = !sameBits(a.w, b.w) || !sameBits(a.h, b.h);
    const std::string shift =
            "by " + decimalText(b.x - a.x, true) + "," + decimalText(b.y - a.y, true);

    if (isTransform(step.operation)) {
        change.kind = moved || resized ? "mapped" : "unchanged";
        if (moved || resized) change.detail = a.text + " -> " + b.text;
    } else if (resized) {
        change.kind = resizeKind(step);
        change.detail = sizeOf(a) + " -> " + sizeOf(b);
        // The factor comes from the widths alone: 4000 to 1440 gives x0.36. A zero starting width
        // cannot be divided by, so it takes the signed differences instead.
        if (change.kind == "scaled" && a.w != 0) {
            change.detail += " (x" + decimalText(b.w / a.w) + ")";
        } else {
            change.detail += " (w " + decimalText(b.w - a.w, true) + ", h " +
                             decimalText(b.h - a.h, true) + ")";
        }
        if (moved) change.detail += ", moved " + shift;
    } else if (moved) {
        change.kind = "moved";
        change.detail = shift;
    } else {
        change.kind = "unchanged";
    }

    // Replaces the field's default 0, which would read as a perfect match.
    change.aspectError = std::numeric_limits<double>::quiet_NaN();
    if (step.reference) {
        const double cropRatio = b.w / b.h;
        const double referenceRatio =
                static_cast<double>(step.reference->w) / static_cast<double>(step.reference->h);
        change.aspectError = cropRatio - referenceRatio;
        change.aspectText = "aspect " + decimalText(cropRatio) + " vs " +
                            decimalText(referenceRatio) + " (" + sizeText(*step.reference) +
                            "): error " + decimalText(change.aspectError, true);
    }
    return change;
}

}  // namespace zyrcam::croputil
