// The kinds of step a run records: one per library operation the tool calls, each with the
// tool's name for it and the library operation it calls.
#ifndef ZYRCAM_TOOLS_STEP_KIND_H
#define ZYRCAM_TOOLS_STEP_KIND_H

namespace zyrcam::croputil {

enum class StepKind {
    Refine,          // refineTgCrop in one piece
    Aspect,          // refineCropFromAspectRatio
    FitMax,          // refineCropFromSensorMaxSize
    OutOfBound,      // refineOutOfBound
    P1Min,           // refineCropFromP1MinSize
    Transform,       // transformTgDomain
    TransformOther,  // transformOtherTgDomainIfNeed
};

// The tool's name of the step: "refine", "aspect", "fit-max", "out-of-bound", "p1-min",
// "transform", "transform-other".
const char* stepName(StepKind kind);

// The library operation the step calls, e.g. "refineCropFromAspectRatio".
const char* stepCall(StepKind kind);

// A transform maps the crop into another coordinate domain instead of correcting it.
inline bool isTransform(StepKind kind) {
    return kind == StepKind::Transform || kind == StepKind::TransformOther;
}

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_STEP_KIND_H
