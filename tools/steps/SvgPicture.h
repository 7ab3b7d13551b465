// A picture of a request, read at a glance: a first overview panel with the frame, the input
// (dashed) and the result (solid), then one small panel per step that changed the crop, left to
// right in step order, each with the frame, the crop before (dashed) and after (solid), the move as
// an arrow, the moved edges labelled and the step's numbers beside it. Steps that changed nothing
// are one line of text under the panels.
//
// The picture is made in two parts: layoutPicture places every box, line, arrow and text (with the
// extent it takes) in one coordinate system, the SVG canvas's pixels; writeSvg writes those items
// out. Panels of one domain (the crop's frame, the active array, the TG domain of a mode) share one
// scale, and every panel says its scale and names its frame. Whatever is too small to see is drawn
// again, magnified, in an inset under the drawing, with its magnification written.
//
// Text is set in a monospaced font, so that the layout knows the width of every text; no text is
// smaller than 11 px.
#ifndef ZYRCAM_TOOLS_SVG_PICTURE_H
#define ZYRCAM_TOOLS_SVG_PICTURE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "RunRecord.h"

namespace zyrcam::croputil {

enum class Edge { Left, Top, Right, Bottom };

// A rectangle of a domain that is not a crop: its frame ("maxSize 1920x1080", "refSize ...",
// "TG 1920x1080 of mode 2", "active array 4000x3000") or another region of it ("activeCrop of
// mode 2").
struct PictureArea {
    std::string label;
    CropValue rect;
};

// The coordinates a crop is in.
struct PictureDomain {
    std::string name;  // "crop coordinates", "active array of sensor 0", "TG domain of mode 2"
    std::optional<PictureArea> frame;
    std::vector<PictureArea> regions;
};

struct PictureStep {
    std::string name;  // "fit-max"
    CropValue before, after;
    std::size_t beforeDomain = 0, afterDomain = 0;
    std::string change;  // what it did, in words: "scaled 4000x3000 -> 1440x1080 (x0.36)"
    std::string note;    // what else it used: "reference 640x480, tolerance 0.1"
    bool endedProcess = false;
};

struct PictureRun {
    std::string title;  // written once, at the top
    std::vector<PictureDomain> domains;
    CropValue input;
    std::size_t inputDomain = 0;
    std::vector<PictureStep> steps;
    std::optional<CropValue> result;
    std::size_t resultDomain = 0;
    // The assertion that ended the request, and the edges of the last step's crop that it refused.
    std::string fatalMessage;
    std::vector<Edge> refusedEdges;
    // The error the library reported, leaving the crop unchanged.
    std::string libraryError;
};

// The edges of `tested` that the library's bound test refused, when `fatalMessage` is that test's
// ("out of Bound"): those with a negative coordinate.
std::vector<Edge> refusedEdgesOf(const std::string& fatalMessage, const CropValue& tested);

// One thing drawn, in the canvas's pixels.
struct PlacedItem {
    enum class Kind {
        Box,    // a rectangle: left, top, right, bottom
        Line,   // from (x1, y1) to (x2, y2)
        Arrow,  // a line with a head at (x2, y2)
        Text,   // `text` from (x1, baseline); it takes the extent left, top, right, bottom
    };
    Kind kind = Kind::Box;
    std::string role;  // its class in the SVG: "frame", "before", "after", "caption", ...
    double left = 0, top = 0, right = 0, bottom = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string colour = "#000000";
    std::string fill;  // a box's fill colour, or none
    double strokeWidth = 1;
    bool dashed = false, dotted = false;
    std::string text;
    double fontSize = 12, baseline = 0;
    bool bold = false;
    int step = -1;  // a panel's step number (0 for the overview); -1 for anything else
};

struct PictureLayout {
    double width = 0, height = 0;
    std::vector<PlacedItem> items;
};

PictureLayout layoutPicture(const PictureRun& run);

// The items as an SVG document; every text goes through markupText.
std::string writeSvg(const PictureLayout& layout);

inline std::string renderSvg(const PictureRun& run) { return writeSvg(layoutPicture(run)); }

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SVG_PICTURE_H
