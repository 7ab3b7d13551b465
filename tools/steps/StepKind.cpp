/*
 * Looks up a step kind's two texts in one constant table, so both accessors read the same row and
 * return string literals that stay valid until the program ends.
 */
#include "StepKind.h"

namespace zyrcam::croputil {

namespace {

struct StepKindRow {
    StepKind kind;
    const char* name;
    const char* call;
};

// clang-format off
constexpr StepKindRow kStepKinds[] = {
        {StepKind::Refine,         "refine",          "refineTgCrop"},
        {StepKind::Aspect,         "aspect",          "refineCropFromAspectRatio"},
        {StepKind::FitMax,         "fit-max",         "refineCropFromSensorMaxSize"},
        {StepKind::OutOfBound,     "out-of-bound",    "refineOutOfBound"},
        {StepKind::P1Min,          "p1-min",          "refineCropFromP1MinSize"},
        {StepKind::Transform,      "transform",       "transformTgDomain"},
        {StepKind::TransformOther, "transform-other", "transformOtherTgDomainIfNeed"},
};
// clang-format on

const StepKindRow& rowOf(StepKind kind) {
    // Matches on `kind`, so the order of the rows is free. A kind added to the enum needs a row
    // too, or it would be reported as "refine".
    for (const StepKindRow& row : kStepKinds) {
        if (row.kind == kind) return row;
    }
    return kStepKinds[0];  // not reached: every kind has a row
}

}  // namespace

const char* stepName(StepKind kind) { return rowOf(kind).name; }

const char* stepCall(StepKind kind) { return rowOf(kind).call; }

}  // namespace zyrcam::croputil
