// A picture of a request: the frame, the crop as it came in, each step's crop and the result,
// drawn to scale in one or more panels (one per coordinate domain), each shape labelled with its
// name and text form, and a legend below.
#ifndef ZYRCAM_TOOLS_SVG_PICTURE_H
#define ZYRCAM_TOOLS_SVG_PICTURE_H

#include <optional>
#include <string>
#include <vector>

#include "RunRecord.h"

namespace zyrcam::croputil {

struct SvgShape {
    enum class Role { Frame, Input, Step, Result };
    Role role = Role::Step;
    std::string name;  // "frame", "input", "2 fit-max", "result"
    CropValue rect;
    std::string detail;  // what the step did; shown in the legend
};

struct SvgPanel {
    std::string title;  // e.g. "TG domain of mode 1"
    std::vector<SvgShape> shapes;
};

std::string renderSvg(const std::string& title, const std::vector<SvgPanel>& panels);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SVG_PICTURE_H
