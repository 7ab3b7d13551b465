#include "ChangeWords.h"

#include "ChangeDescription.h"

namespace zyrcam::logread {

namespace {

croputil::StepKind stepKindOf(Operation operation) {
    switch (operation) {
        case Operation::OutOfBound:
            return croputil::StepKind::OutOfBound;
        case Operation::FitMax:
            return croputil::StepKind::FitMax;
        case Operation::Aspect:
            return croputil::StepKind::Aspect;
        case Operation::P1Min:
            return croputil::StepKind::P1Min;
        case Operation::Transform:
            return croputil::StepKind::Transform;
        case Operation::TransformOther:
            return croputil::StepKind::TransformOther;
    }
    return croputil::StepKind::OutOfBound;  // not reached: every operation has a kind
}

}  // namespace

croputil::CropValue toCropValue(const croputil::TextCrop& rect) {
    return croputil::CropValue{rect.x, rect.y, rect.w, rect.h, rect.text};
}

ChangeWords changeWords(Operation operation, const croputil::TextCrop& before, const croputil::TextCrop& after) {
    croputil::StepRecord step;
    step.kind = stepKindOf(operation);
    step.before = toCropValue(before);
    step.after = toCropValue(after);
    const croputil::ChangeDescription change = croputil::describeChange(step);
    return ChangeWords{change.kind, change.detail};
}

}  // namespace zyrcam::logread
