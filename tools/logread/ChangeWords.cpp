/*
 * Puts two crops parsed from log text into a step record and lets describeChange word the
 * difference, so the log reader holds no wording rules of its own; toCropValue carries the printed
 * text along.
 */
#include "ChangeWords.h"

#include "ChangeDescription.h"

namespace zyrcam::logread {

croputil::CropValue toCropValue(const croputil::TextCrop& rect) {
    return croputil::CropValue{rect.x, rect.y, rect.w, rect.h, rect.text};
}

ChangeWords changeWords(Operation operation, const croputil::TextCrop& before,
                        const croputil::TextCrop& after) {
    croputil::StepRecord step;
    step.operation = operation;
    step.before = toCropValue(before);
    step.after = toCropValue(after);
    const croputil::ChangeDescription change = croputil::describeChange(step);
    return ChangeWords{change.kind, change.detail};
}

}  // namespace zyrcam::logread
