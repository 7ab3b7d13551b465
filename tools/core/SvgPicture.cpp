/*
 * Draws panels of crop rectangles as one SVG text, with a legend below. A first pass gives each
 * shape its colour and counts the legend rows, which fixes the height of the picture. The second
 * pass finds a common scale for each panel and draws its shapes, and the third writes the legend
 * from the same placed shapes, so colours agree in both. Shapes with non-finite fields get a text
 * in place of a rectangle but keep their legend row.
 */
#include "SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zyrcam::croputil {

namespace {

// Lengths are in SVG user units, which equal pixels here because the viewBox has the same size as
// the picture.
constexpr double kWidth = 1200;
constexpr double kTitleHeight = 40;
constexpr double kPanelHeight = 560;
constexpr double kPanelGap = 30;
constexpr double kMargin = 20;
constexpr double kLegendLine = 22;
constexpr double kLabelLine = 15;

// Distinct hues for the steps, in order; the frame, input and result have their own.
constexpr const char* kStepColours[] = {"#e67e00", "#2ca02c", "#d62728",
                                        "#9467bd", "#8c564b", "#17becf"};
constexpr const char* kFrameColour = "#606060";
constexpr const char* kInputColour = "#1f77b4";
constexpr const char* kResultColour = "#000000";

// Used for element text and for attribute values, hence the quotes as well. Bytes from 0x80 up
// pass unchanged, which keeps UTF-8 sequences whole; the cast to unsigned char matters, because
// with a signed char they would compare below 0x20 and become spaces.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// Two fraction digits for every coordinate: 565 becomes "565.00".
std::string num(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

bool isFinite(const CropValue& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// Left, top, right and bottom, whatever the signs of w and h.
struct Box {
    // From boxOf, left <= right and top <= bottom hold for finite input, so widths taken from a
    // box are not negative.
    double left, top, right, bottom;
};

Box boxOf(const CropValue& r) {
    // With x = 100 and w = -40 the box runs from 60 to 100.
    return Box{std::min(r.x, r.x + r.w), std::min(r.y, r.y + r.h), std::max(r.x, r.x + r.w),
               std::max(r.y, r.y + r.h)};
}

// stepIndex is the number of step shapes before this one and matters only for the Step role.
std::string colourOf(const SvgShape& shape, std::size_t stepIndex) {
    switch (shape.role) {
        case SvgShape::Role::Frame:
            return kFrameColour;
        case SvgShape::Role::Input:
            return kInputColour;
        case SvgShape::Role::Result:
            return kResultColour;
        case SvgShape::Role::Step:
            break;
    }
    // The palette repeats: with six colours, step index 6 gets the first one again.
    return kStepColours[stepIndex % (sizeof kStepColours / sizeof kStepColours[0])];
}

const char* classOf(SvgShape::Role role) {
    switch (role) {
        case SvgShape::Role::Frame:
            return "frame";
        case SvgShape::Role::Input:
            return "input";
        case SvgShape::Role::Step:
            return "step";
        case SvgShape::Role::Result:
            return "result";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

struct Placed {
    // Borrowed from the caller's panels, which outlive the rendering.
    const SvgShape* shape;
    std::string colour;
};

}  // namespace

std::string renderSvg(const std::string& title, const std::vector<SvgPanel>& panels) {
    std::vector<std::vector<Placed>> placed(panels.size());
    std::size_t legendRows = 0;
    // Runs on across panels, so the steps of a second panel continue the palette instead of
    // starting over.
    std::size_t stepIndex = 0;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        for (const SvgShape& shape : panels[p].shapes) {
            placed[p].push_back(Placed{&shape, colourOf(shape, stepIndex)});
            // Advanced after the colour is taken, so the first step has index 0.
            if (shape.role == SvgShape::Role::Step) ++stepIndex;
            ++legendRows;
        }
    }
    // The legend starts at 40 + 560 + 20 = 620. With three shapes the picture is 620 + 3 * 22 + 20
    // = 706 high.
    const double legendTop = kTitleHeight + kPanelHeight + kMargin;
    const double height = legendTop + kLegendLine * static_cast<double>(legendRows) + kMargin;
    // Two panels share 1200 - 40 - 30 = 1130, so each is 565 wide; a single one gets 1160.
    const double panelWidth =
            (kWidth - 2 * kMargin - kPanelGap * static_cast<double>(panels.size() - 1)) /
            static_cast<double>(std::max<std::size_t>(panels.size(), 1));

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(kWidth) << "\" height=\""
        << num(height) << "\" viewBox=\"0 0 " << num(kWidth) << " " << num(height) << "\""
        << " font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << num(kMargin) << "\" y=\"26\" font-size=\"16\" font-weight=\"bold\">"
        << escaped(title) << "</text>\n";

    for (std::size_t p = 0; p < panels.size(); ++p) {
        const double left = kMargin + static_cast<double>(p) * (panelWidth + kPanelGap);
        // The drawing area runs from 60 to 590. The panel title sits just above it, and it ends 10
        // short of the panel's bottom at 600.
        const double top = kTitleHeight + 20;
        const double areaHeight = kPanelHeight - 30;
        svg << "<g class=\"panel\">\n<text x=\"" << num(left) << "\" y=\"" << num(top - 6)
            << "\" font-size=\"13\" fill=\"#333333\">" << escaped(panels[p].title) << "</text>\n";

        // One scale for every shape of the panel, so that they are drawn to scale.
        bool any = false;
        Box bounds{0, 0, 0, 0};
        for (const Placed& item : placed[p]) {
            // One infinite or NaN rectangle would spoil the bounds, and with them the scale of the
            // whole panel.
            if (!isFinite(item.shape->rect)) continue;
            const Box b = boxOf(item.shape->rect);
            // The first finite box replaces the zeros, so the point 0,0 is not drawn into the
            // bounds by itself.
            bounds = any ? Box{std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                               std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)}
                         : b;
            any = true;
        }
        // At least 1, so that the scale does not divide by zero when the shapes have no extent or
        // none is finite.
        const double spanX = std::max(bounds.right - bounds.left, 1.0);
        const double spanY = std::max(bounds.bottom - bounds.top, 1.0);
        // The smaller ratio fits both directions and keeps proportions; 1.04 leaves a little room
        // around the shapes. For bounds of 4000 by 3000 in a panel 1160 wide, 1160 / 4160 is about
        // 0.279 and 530 / 3120 about 0.170, so the height decides.
        const double scale = std::min(panelWidth / (spanX * 1.04), areaHeight / (spanY * 1.04));
        // Centres the bounds in the panel. Taking off bounds.left * scale lets the code below map
        // a crop coordinate as origin + value * scale, also for negative ones.
        const double originX = left + (panelWidth - spanX * scale) / 2 - bounds.left * scale;
        const double originY = top + (areaHeight - spanY * scale) / 2 - bounds.top * scale;

        std::size_t labelRow = 0;
        for (const Placed& item : placed[p]) {
            const SvgShape& shape = *item.shape;
            const std::string label = shape.name + " " + shape.rect.text;
            // The title element is what browsers show as a tooltip; it carries the detail, which
            // the drawn label omits.
            svg << "<g class=\"" << classOf(shape.role) << "\" data-name=\"" << escaped(shape.name)
                << "\">\n<title>"
                << escaped(label + (shape.detail.empty() ? "" : ": ") + shape.detail)
                << "</title>\n";
            if (isFinite(shape.rect)) {
                const Box b = boxOf(shape.rect);
                const double x = originX + b.left * scale;
                const double y = originY + b.top * scale;
                // A zero width or height still shows as a line.
                const double w = std::max((b.right - b.left) * scale, 1.0);
                const double h = std::max((b.bottom - b.top) * scale, 1.0);
                const bool frame = shape.role == SvgShape::Role::Frame;
                // A dashed input and a finely dashed, thicker result stay recognisable where
                // rectangles lie on top of each other.
                svg << "<rect x=\"" << num(x) << "\" y=\"" << num(y) << "\" width=\"" << num(w)
                    << "\" height=\"" << num(h) << "\" fill=\"" << item.colour
                    << "\" fill-opacity=\"" << (frame ? "0.10" : "0.05") << "\" stroke=\""
                    << item.colour << "\" stroke-width=\""
                    << (shape.role == SvgShape::Role::Result ? "3" : "2") << "\""
                    << (shape.role == SvgShape::Role::Input ? " stroke-dasharray=\"8 4\"" : "")
                    << (shape.role == SvgShape::Role::Result ? " stroke-dasharray=\"2 3\"" : "")
                    << "/>\n";
                // Labels of shapes that share a corner are stacked instead of overprinted.
                const double labelY = std::min(y + 14 + kLabelLine * static_cast<double>(labelRow),
                                               top + areaHeight - 4);
                svg << "<text x=\"" << num(std::max(x + 4, left)) << "\" y=\"" << num(labelY)
                    << "\" font-size=\"12\" fill=\"" << item.colour << "\">" << escaped(label)
                    << "</text>\n";
                // Counts drawn shapes, so the third label stands 14 + 2 * 15 = 44 below its own
                // rectangle's top, unless the lower limit of the area holds it up.
                ++labelRow;
            } else {
                // NaN or infinity is no valid SVG coordinate, so only the label is written, at the
                // bottom of the area.
                svg << "<text x=\"" << num(left) << "\" y=\"" << num(top + areaHeight - 4)
                    << "\" font-size=\"12\" fill=\"" << item.colour << "\">" << escaped(label)
                    << " (not drawn: not finite)</text>\n";
            }
            svg << "</g>\n";
        }
        svg << "</g>\n";
    }

    // Legend: one row per shape, in drawing order.
    svg << "<g class=\"legend\">\n";
    double y = legendTop;
    // Must visit the same shapes as the first pass, whose count reserved the height. Rows start at
    // 620, 642, 664 and so on.
    for (std::size_t p = 0; p < panels.size(); ++p) {
        for (const Placed& item : placed[p]) {
            const SvgShape& shape = *item.shape;
            // The panel title is added in brackets only when there are several panels to tell
            // apart.
            svg << "<rect x=\"" << num(kMargin) << "\" y=\"" << num(y) << "\" width=\"24\""
                << " height=\"14\" fill=\"" << item.colour << "\" fill-opacity=\"0.25\" stroke=\""
                << item.colour << "\" stroke-width=\"2\"/>\n"
                << "<text x=\"" << num(kMargin + 34) << "\" y=\"" << num(y + 12)
                << "\" font-size=\"13\"><tspan font-weight=\"bold\">" << escaped(shape.name)
                << "</tspan> " << escaped(shape.rect.text)
                << (shape.detail.empty() ? "" : "  \u2014  ") << escaped(shape.detail)
                << (panels.size() > 1 ? "  [" + escaped(panels[p].title) + "]" : "") << "</text>\n";
            y += kLegendLine;
        }
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace zyrcam::croputil
