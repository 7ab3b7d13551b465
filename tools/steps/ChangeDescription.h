// What a step did to the crop, in words: unchanged, moved, scaled, reshaped, enlarged or mapped,
// by how much, and how far the crop's aspect ratio still is from the step's reference size.
#ifndef ZYRCAM_TOOLS_CHANGE_DESCRIPTION_H
#define ZYRCAM_TOOLS_CHANGE_DESCRIPTION_H

#include <string>

#include "RunRecord.h"

namespace zyrcam::croputil {

struct ChangeDescription {
    std::string kind;    // unchanged, moved, scaled, reshaped, enlarged, resized or mapped
    std::string detail;  // e.g. "4000x3000 -> 1440x1080 (x0.36), moved by +240,+0"
    // The crop's w/h after the step minus the reference's w/h; NaN without a reference.
    double aspectError = 0;
    std::string aspectText;  // e.g. "aspect 1.333333 vs 1.333333 (640x480): error +0"; or empty
};

ChangeDescription describeChange(const StepRecord& step);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_CHANGE_DESCRIPTION_H
