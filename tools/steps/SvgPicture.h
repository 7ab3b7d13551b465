// A picture of a request: the frame, the crop as it came in, each step's crop and the result,
// drawn to scale in one or more panels (one per coordinate domain).
//
// The picture is laid out so that it reads at a glance: every shape carries a badge with its
// number on one of its edges (F frame, I input, 1.. steps, R result), arrows lead from badge to
// badge in the order of the steps, and the labels sit in a column beside the drawing with leader
// lines to the badges, so that no box edge runs through a label and no two labels overlap. A
// crop equal to an earlier one is drawn as an outline offset outwards and labelled "= step N";
// crops under 5% of the frame's width or height are drawn again, magnified, in an inset; the edges
// an assertion refused are marked and the assertion's message is written out.
//
// Text is set in a monospaced font, so that the layout knows the width of every label.
#ifndef ZYRCAM_TOOLS_SVG_PICTURE_H
#define ZYRCAM_TOOLS_SVG_PICTURE_H

#include <string>
#include <vector>

#include "RunRecord.h"

namespace zyrcam::croputil {

struct SvgShape {
    enum class Role { Frame, Input, Step, Result };
    enum class Edge { Left, Top, Right, Bottom };
    Role role = Role::Step;
    std::string name;  // "frame", "input", "2 fit-max", "result"
    CropValue rect;
    std::string detail;  // what the step did; written under the label
};

struct SvgPanel {
    std::string title;  // e.g. "TG domain of mode 1"
    std::vector<SvgShape> shapes;
    // The assertion that ended the request (empty when none did), written beside the drawing,
    // and the edges of the panel's last shape, the crop it tested, that it refused; marked in red.
    std::string fatalMessage;
    std::vector<SvgShape::Edge> refusedEdges;
};

// The whole picture as SVG text. Steps are numbered 1.. in the order they appear, across panels.
std::string renderSvg(const std::string& title, const std::vector<SvgPanel>& panels);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SVG_PICTURE_H
