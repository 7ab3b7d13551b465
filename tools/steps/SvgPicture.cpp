#include "SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "MarkupText.h"

namespace zyrcam::croputil {

namespace {

constexpr double kWidth = 1200;
constexpr double kMargin = 20;
// The drawing on the left of each panel, the label column on its right.
constexpr double kDrawWidth = 620;
constexpr double kDrawMaxHeight = 480;
constexpr double kDrawPadding = 36;  // room around the shapes for offset outlines and badges
constexpr double kColumnLeft = kMargin + kDrawWidth + 30;
constexpr double kColumnWidth = kWidth - kMargin - kColumnLeft;
constexpr double kPanelGap = 30;

// Monospaced text: every character advances 0.602 em (DejaVu Sans Mono, Liberation Mono); the
// layout reckons a little more.
constexpr double kCharEm = 0.61;
constexpr double kTitleSize = 14;
constexpr double kPanelTitleSize = 13;
constexpr double kLabelSize = 12;
constexpr double kDetailSize = 11;
constexpr double kLineGap = 5;  // between the lines of the column

constexpr double kBadgeHeight = 18;
constexpr double kBadgeGap = 3;

// Small crops, below this share of the frame's width or height, get a magnified inset.
constexpr double kSmallShare = 0.05;
constexpr double kInsetHeight = 180;
constexpr double kInsetPadding = 14;

// Distinct hues for the steps, in order; the frame, input and result have their own.
constexpr const char* kStepColours[] = {"#e67e00", "#2ca02c", "#d62728",
                                        "#9467bd", "#8c564b", "#17becf"};
constexpr const char* kFrameColour = "#606060";
constexpr const char* kInputColour = "#1f77b4";
constexpr const char* kResultColour = "#000000";
constexpr const char* kRefusedColour = "#d00000";

std::string escaped(const std::string& text) { return markupText(text); }

std::string num(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// A coordinate of a crop as a reader writes it: whole numbers without a fraction.
std::string coordinateText(double value) {
    char buffer[64];
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
    }
    return buffer;
}

double charWidth(double fontSize) { return kCharEm * fontSize; }

std::size_t charsIn(double width, double fontSize) {
    return static_cast<std::size_t>(std::max(8.0, std::floor(width / charWidth(fontSize))));
}

// Counts characters, not bytes: a UTF-8 continuation byte takes no room of its own.
std::size_t displayLength(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Breaks text at blanks into lines of at most `limit` characters (a longer word is cut).
std::vector<std::string> wrapped(const std::string& text, std::size_t limit) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream words(text);
    std::string word;
    auto flush = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    while (words >> word) {
        while (displayLength(word) > limit) {
            flush();
            // Cut on a character boundary.
            std::size_t cut = 0;
            for (std::size_t chars = 0; cut < word.size() && chars < limit; ++cut) {
                if ((static_cast<unsigned char>(word[cut]) & 0xC0) != 0x80) ++chars;
            }
            while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                ++cut;
            // Rather after a path's or a call's separator, when there is one in the second half.
            const std::size_t separator = word.find_last_of("/{(:", cut - 1);
            if (separator != std::string::npos && separator + 1 > cut / 2) cut = separator + 1;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (word.empty()) continue;
        if (!line.empty() && displayLength(line) + 1 + displayLength(word) > limit) flush();
        line += (line.empty() ? "" : " ") + word;
    }
    flush();
    if (lines.empty()) lines.emplace_back();
    return lines;
}

bool isFinite(const CropValue& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

bool sameFields(const CropValue& a, const CropValue& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.w, b.w) && sameBits(a.h, b.h);
}

// Left, top, right and bottom; in crop coordinates whatever the signs of w and h, or on the page.
struct Box {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
    Box grown(double by) const { return Box{left - by, top - by, right + by, bottom + by}; }
    bool contains(const Box& other) const {
        return other.left >= left && other.right <= right && other.top >= top &&
               other.bottom <= bottom;
    }
    bool meets(const Box& other, double gap) const {
        return left < other.right + gap && other.left < right + gap && top < other.bottom + gap &&
               other.top < bottom + gap;
    }
};

Box boxOf(const CropValue& r) {
    return Box{std::min(r.x, r.x + r.w), std::min(r.y, r.y + r.h), std::max(r.x, r.x + r.w),
               std::max(r.y, r.y + r.h)};
}

Box unionOf(const Box& a, const Box& b) {
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

struct Point {
    double x, y;
};

// Maps crop coordinates onto the page: scale, then shift.
struct PageMapping {
    double scale = 1, originX = 0, originY = 0;
    Box toPage(const Box& b) const {
        return Box{originX + b.left * scale, originY + b.top * scale, originX + b.right * scale,
                   originY + b.bottom * scale};
    }
};

// Centres `content` in `area` at the largest scale that fits.
PageMapping fitInto(const Box& content, const Box& area) {
    const double spanX = std::max(content.width(), 1e-9);
    const double spanY = std::max(content.height(), 1e-9);
    PageMapping m;
    m.scale = std::min(area.width() / spanX, area.height() / spanY);
    m.originX = area.left + (area.width() - spanX * m.scale) / 2 - content.left * m.scale;
    m.originY = area.top + (area.height() - spanY * m.scale) / 2 - content.top * m.scale;
    return m;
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
    return "";
}

// A shape as the layout sees it.
struct Item {
    const SvgShape* shape = nullptr;
    std::string colour;
    std::string badge;      // "F", "I", "1".., "R"
    std::string reference;  // how another shape names this one: "frame", "input", "step 2"
    bool finite = false;
    Box crop{0, 0, 0, 0};  // in crop coordinates
    int sameAsIndex = -1;  // the first earlier shape of the panel with the same fields
    int duplicates = 0;    // how many earlier shapes of the panel have the same fields
    bool small = false;    // gets drawn again in the inset
};

std::string colourOf(SvgShape::Role role, std::size_t stepIndex) {
    switch (role) {
        case SvgShape::Role::Frame:
            return kFrameColour;
        case SvgShape::Role::Input:
            return kInputColour;
        case SvgShape::Role::Result:
            return kResultColour;
        case SvgShape::Role::Step:
            break;
    }
    return kStepColours[stepIndex % (sizeof kStepColours / sizeof kStepColours[0])];
}

double badgeWidth(const std::string& text) {
    return std::max(kBadgeHeight,
                    static_cast<double>(displayLength(text)) * charWidth(kLabelSize) + 8);
}

// The nearest point of the outline `box` to p.
Point nearestOn(const Box& box, Point p) {
    const double x = std::clamp(p.x, box.left, box.right);
    const double y = std::clamp(p.y, box.top, box.bottom);
    if (x != p.x || y != p.y) return Point{x, y};  // p lies outside: the clamp is on the outline
    const double toLeft = p.x - box.left, toRight = box.right - p.x;
    const double toTop = p.y - box.top, toBottom = box.bottom - p.y;
    const double least = std::min({toLeft, toRight, toTop, toBottom});
    if (least == toLeft) return Point{box.left, p.y};
    if (least == toRight) return Point{box.right, p.y};
    if (least == toTop) return Point{p.x, box.top};
    return Point{p.x, box.bottom};
}

// Where a badge of `width` goes on the outline `outline`: the first spot on its corners and along
// its edges, then on outlines further out, that lies inside `area` and clear of every badge
// already placed. Returns the badge's box.
Box placeBadge(const Box& outline, double width, const Box& area, const std::vector<Box>& taken) {
    auto freeAt = [&](Point p, Box& badge) {
        badge = Box{p.x - width / 2, p.y - kBadgeHeight / 2, p.x + width / 2,
                    p.y + kBadgeHeight / 2};
        if (!area.contains(badge)) return false;
        for (const Box& other : taken) {
            if (badge.meets(other, kBadgeGap)) return false;
        }
        return true;
    };
    static constexpr double kAlong[][2] = {{0, 0},   {1, 0},    {1, 1},    {0, 1},    {.5, 0},
                                           {1, .5},  {.5, 1},   {0, .5},   {.25, 0},  {.75, 0},
                                           {1, .25}, {1, .75},  {.75, 1},  {.25, 1},  {0, .75},
                                           {0, .25}, {.125, 0}, {.375, 0}, {.625, 0}, {.875, 0}};
    Box badge{0, 0, 0, 0};
    for (double out : {0.0, 22.0, 44.0, 66.0, 88.0}) {
        const Box o = outline.grown(out);
        for (const auto& f : kAlong) {
            if (freeAt(Point{o.left + f[0] * o.width(), o.top + f[1] * o.height()}, badge))
                return badge;
        }
    }
    // Anywhere free in the area, nearest to the outline.
    double best = -1;
    Box bestBadge = Box{area.left, area.top, area.left + width, area.top + kBadgeHeight};
    for (double y = area.top + kBadgeHeight / 2; y <= area.bottom - kBadgeHeight / 2; y += 6) {
        for (double x = area.left + width / 2; x <= area.right - width / 2; x += 6) {
            if (!freeAt(Point{x, y}, badge)) continue;
            const Point on = nearestOn(outline, Point{x, y});
            const double d = std::hypot(x - on.x, y - on.y);
            if (best < 0 || d < best) {
                best = d;
                bestBadge = badge;
            }
        }
    }
    return bestBadge;
}

std::string line(Point a, Point b, const std::string& attributes) {
    return "<line x1=\"" + num(a.x) + "\" y1=\"" + num(a.y) + "\" x2=\"" + num(b.x) + "\" y2=\"" +
           num(b.y) + "\" " + attributes + "/>\n";
}

std::string textElement(double x, double baseline, double size, const std::string& cls,
                        const std::string& attributes, const std::string& text) {
    return "<text class=\"" + cls + "\" x=\"" + num(x) + "\" y=\"" + num(baseline) +
           "\" font-size=\"" + num(size) + "\"" + (attributes.empty() ? "" : " " + attributes) +
           ">" + escaped(text) + "</text>\n";
}

std::string badgeElement(const Box& b, const std::string& text, const std::string& colour) {
    return "<g class=\"badge\" data-badge=\"" + escaped(text) + "\"><rect x=\"" + num(b.left) +
           "\" y=\"" + num(b.top) + "\" width=\"" + num(b.width()) + "\" height=\"" +
           num(b.height()) + "\" rx=\"9\" fill=\"#ffffff\" stroke=\"" + colour +
           "\" stroke-width=\"2\"/>" + "<text class=\"badge-text\" x=\"" + num(b.centreX()) +
           "\" y=\"" + num(b.centreY() + 4.2) + "\" font-size=\"" + num(kLabelSize) +
           "\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"" + colour + "\">" +
           escaped(text) + "</text></g>\n";
}

// The parts of a rectangle's four edges that lie inside `view`, as line segments.
std::vector<std::pair<Point, Point>> edgesInside(const Box& rect, const Box& view) {
    std::vector<std::pair<Point, Point>> out;
    auto horizontal = [&](double y) {
        if (y < view.top || y > view.bottom) return;
        const double a = std::max(rect.left, view.left), b = std::min(rect.right, view.right);
        if (a <= b) out.push_back({Point{a, y}, Point{b, y}});
    };
    auto vertical = [&](double x) {
        if (x < view.left || x > view.right) return;
        const double a = std::max(rect.top, view.top), b = std::min(rect.bottom, view.bottom);
        if (a <= b) out.push_back({Point{x, a}, Point{x, b}});
    };
    horizontal(rect.top);
    horizontal(rect.bottom);
    vertical(rect.left);
    vertical(rect.right);
    return out;
}

const char* edgeName(SvgShape::Edge edge) {
    switch (edge) {
        case SvgShape::Edge::Left:
            return "left edge";
        case SvgShape::Edge::Top:
            return "top edge";
        case SvgShape::Edge::Right:
            return "right edge";
        case SvgShape::Edge::Bottom:
            return "bottom edge";
    }
    return "";
}

std::string edgeValue(SvgShape::Edge edge, const CropValue& r) {
    switch (edge) {
        case SvgShape::Edge::Left:
            return "x=" + coordinateText(r.x);
        case SvgShape::Edge::Top:
            return "y=" + coordinateText(r.y);
        case SvgShape::Edge::Right:
            return "x+w=" + coordinateText(r.x + r.w);
        case SvgShape::Edge::Bottom:
            return "y+h=" + coordinateText(r.y + r.h);
    }
    return "";
}

std::pair<Point, Point> edgeOf(SvgShape::Edge edge, const Box& b) {
    switch (edge) {
        case SvgShape::Edge::Left:
            return {Point{b.left, b.top}, Point{b.left, b.bottom}};
        case SvgShape::Edge::Top:
            return {Point{b.left, b.top}, Point{b.right, b.top}};
        case SvgShape::Edge::Right:
            return {Point{b.right, b.top}, Point{b.right, b.bottom}};
        case SvgShape::Edge::Bottom:
            return {Point{b.left, b.bottom}, Point{b.right, b.bottom}};
    }
    return {};
}

std::string outlineElement(const Item& item, const Box& page, const std::string& cls) {
    const SvgShape::Role role = item.shape->role;
    const bool frame = role == SvgShape::Role::Frame;
    // A zero width or height still shows as a line.
    const double w = std::max(page.width(), 1.0), h = std::max(page.height(), 1.0);
    return "<rect class=\"" + cls + "\" x=\"" + num(page.left) + "\" y=\"" + num(page.top) +
           "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"" + item.colour +
           "\" fill-opacity=\"" + (frame ? "0.10" : "0.05") + "\" stroke=\"" + item.colour +
           "\" stroke-width=\"" + (role == SvgShape::Role::Result ? "3" : "2") + "\"" +
           (role == SvgShape::Role::Input ? " stroke-dasharray=\"8 4\"" : "") +
           (role == SvgShape::Role::Result ? " stroke-dasharray=\"2 3\"" : "") + "/>\n";
}

Box extentOf(const std::vector<Item>& items);

// One panel, laid out from `top`; returns its bottom.
class PanelLayout {
public:
    PanelLayout(const SvgPanel& panel, std::vector<Item> items, double top)
        : panel_(panel), items_(std::move(items)), whole_(extentOf(items_)), top_(top) {}

    double render(std::ostringstream& svg) {
        layOutDrawing();
        svg << "<g class=\"panel\">\n";
        double y = top_;
        for (const std::string& text :
             wrapped(panel_.title, charsIn(kWidth - 2 * kMargin, kPanelTitleSize))) {
            y += kPanelTitleSize + kLineGap;
            svg << textElement(kMargin, y - 3, kPanelTitleSize, "label panel-title",
                               "fill=\"#333333\" font-weight=\"bold\"", text);
        }
        drawTop_ = y + 8;
        mapping_ = mappingFor(drawTop_);
        placeBadges();

        std::ostringstream boxes, leaders, marks, badges, column;
        drawBoxes(boxes);
        drawArrows(boxes);
        const double columnBottom = drawColumn(column, leaders, marks);
        for (const Placed& p : placed_)
            badges << badgeElement(p.badge, p.item->badge, p.item->colour);

        svg << boxes.str() << leaders.str() << marks.str() << badges.str() << column.str()
            << "</g>\n";
        return std::max(drawTop_ + drawHeight_, columnBottom);
    }

private:
    struct Placed {
        const Item* item;
        Box outline;  // on the page
        Box badge;
    };

    void layOutDrawing() {
        bool any = false;
        for (const Item& item : items_) {
            if (!item.finite) continue;
            bounds_ = any ? unionOf(bounds_, item.crop) : item.crop;
            any = true;
        }
        if (!any) bounds_ = Box{0, 0, 1, 1};
        // Degenerate spans still get a drawing of some size.
        if (bounds_.width() <= 0)
            bounds_ = Box{bounds_.left - 0.5, bounds_.top, bounds_.left + 0.5, bounds_.bottom};
        if (bounds_.height() <= 0)
            bounds_ = Box{bounds_.left, bounds_.top - 0.5, bounds_.right, bounds_.top + 0.5};
        const double inner = kDrawWidth - 2 * kDrawPadding;
        const double scale = std::min(inner / bounds_.width(),
                                      (kDrawMaxHeight - 2 * kDrawPadding) / bounds_.height());
        drawHeight_ = std::max(bounds_.height() * scale + 2 * kDrawPadding, 3 * kBadgeHeight);
    }

    PageMapping mappingFor(double top) const {
        return fitInto(bounds_, drawingArea(top).grown(-kDrawPadding));
    }

    Box drawingArea(double top) const {
        return Box{kMargin, top, kMargin + kDrawWidth, top + drawHeight_};
    }

    // The outline as drawn: an equal crop's outline lies a few pixels further out per earlier one.
    static Box outlineOnPage(const Item& item, const PageMapping& mapping) {
        const double offset = std::min(5.0 * item.duplicates, kDrawPadding - 8);
        return mapping.toPage(item.crop).grown(offset);
    }

    void placeBadges() {
        std::vector<Box> taken;
        for (const Item& item : items_) {
            if (!item.finite) continue;
            const Box outline = outlineOnPage(item, mapping_);
            const Box badge =
                    placeBadge(outline, badgeWidth(item.badge), drawingArea(drawTop_), taken);
            taken.push_back(badge);
            placed_.push_back(Placed{&item, outline, badge});
        }
    }

    const Placed* placedOf(const Item& item) const {
        for (const Placed& p : placed_) {
            if (p.item == &item) return &p;
        }
        return nullptr;
    }

    void drawBoxes(std::ostringstream& out) const {
        for (const Placed& p : placed_) {
            out << "<g class=\"" << classOf(p.item->shape->role) << "\" data-name=\""
                << escaped(p.item->shape->name) << "\">\n<title>"
                << escaped(p.item->shape->name + " " + p.item->shape->rect.text +
                           (p.item->shape->detail.empty() ? "" : ": " + p.item->shape->detail))
                << "</title>\n"
                << outlineElement(*p.item, p.outline, "box");
            // A badge pushed off its outline is tied to it by a short line.
            const Point centre{p.badge.centreX(), p.badge.centreY()};
            const Point on = nearestOn(p.outline, centre);
            if (std::hypot(on.x - centre.x, on.y - centre.y) > kBadgeHeight / 2) {
                out << line(centre, on,
                            "class=\"connector\" stroke=\"" + p.item->colour +
                                    "\" stroke-width=\"1.5\"");
            }
            out << "</g>\n";
        }
    }

    // Arrows from badge to badge in the order of the crops: input, steps, result.
    void drawArrows(std::ostringstream& out) const {
        const Placed* previous = nullptr;
        for (const Placed& p : placed_) {
            if (p.item->shape->role == SvgShape::Role::Frame) continue;
            if (previous != nullptr) {
                const Point a{previous->badge.centreX(), previous->badge.centreY()};
                const Point b{p.badge.centreX(), p.badge.centreY()};
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                const double skipA = std::max(previous->badge.width(), kBadgeHeight) / 2 + 2;
                const double skipB = std::max(p.badge.width(), kBadgeHeight) / 2 + 4;
                if (length > skipA + skipB + 6) {
                    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
                    const Point from{a.x + ux * skipA, a.y + uy * skipA};
                    const Point tip{b.x - ux * skipB, b.y - uy * skipB};
                    out << line(from, Point{tip.x - ux * 6, tip.y - uy * 6},
                                "class=\"order\" stroke=\"#444444\" stroke-width=\"1.3\"");
                    // The arrowhead, drawn in place (the picture refers to nothing outside it).
                    out << "<path class=\"order\" d=\"M" << num(tip.x) << "," << num(tip.y) << " L"
                        << num(tip.x - ux * 8 - uy * 4) << "," << num(tip.y - uy * 8 + ux * 4)
                        << " L" << num(tip.x - ux * 8 + uy * 4) << ","
                        << num(tip.y - uy * 8 - ux * 4) << " z\" fill=\"#444444\"/>\n";
                }
            }
            previous = &p;
        }
    }

    // The labels in the column beside the drawing, with leader lines to the badges; the marks
    // of refused edges; the assertion's message; the inset. Returns the column's bottom.
    double drawColumn(std::ostringstream& out, std::ostringstream& leaders,
                      std::ostringstream& marks) {
        double y = drawTop_;
        const std::size_t labelChars = charsIn(kColumnWidth, kLabelSize);
        const std::size_t detailChars = charsIn(kColumnWidth - 16, kDetailSize);
        auto addLine = [&](double size, const std::string& cls, const std::string& attributes,
                           const std::string& text, double indent = 0) {
            y += size + kLineGap;
            out << textElement(kColumnLeft + indent, y - 0.25 * size, size, cls, attributes, text);
            return y - 0.55 * size;  // the line's middle, where a leader meets it
        };
        auto leader = [&](double atY, Point to, const std::string& colour) {
            leaders << line(Point{kColumnLeft - 6, atY}, to,
                            "class=\"leader\" stroke=\"" + colour +
                                    "\" stroke-width=\"1\" stroke-opacity=\"0.6\"");
        };

        for (const Item& item : items_) {
            const SvgShape& shape = *item.shape;
            out << "<g class=\"label-of-" << classOf(shape.role) << "\" data-name=\""
                << escaped(shape.name) << "\">\n";
            std::string text = (shape.role == SvgShape::Role::Step ? "" : item.badge + " ") +
                               shape.name + "  " + shape.rect.text;
            if (item.sameAsIndex >= 0) text += "  = " + items_[item.sameAsIndex].reference;
            if (!item.finite) text += " (not drawn: not finite)";
            bool first = true;
            for (const std::string& part : wrapped(text, labelChars)) {
                const double middle = addLine(kLabelSize, "label", "fill=\"" + item.colour + "\"",
                                              part, first ? 0 : 16);
                if (first) {
                    if (const Placed* p = placedOf(item)) {
                        leader(middle, Point{p->badge.right, p->badge.centreY()}, item.colour);
                    }
                }
                first = false;
            }
            if (!shape.detail.empty()) {
                for (const std::string& part : wrapped(shape.detail, detailChars)) {
                    addLine(kDetailSize, "label detail", "fill=\"#555555\"", part, 16);
                }
            }
            out << "</g>\n";
            y += 3;
        }

        if (!panel_.refusedEdges.empty() && !items_.empty()) {
            const Item& item = items_.back();
            const Placed* p = placedOf(item);
            for (SvgShape::Edge edge : panel_.refusedEdges) {
                const double middle =
                        addLine(kLabelSize, "label refused",
                                std::string("fill=\"") + kRefusedColour + "\" font-weight=\"bold\"",
                                item.reference + ": " + edgeName(edge) + " " +
                                        edgeValue(edge, item.shape->rect) + " refused");
                if (p == nullptr) continue;
                const auto [a, b] = edgeOf(edge, p->outline);
                marks << line(a, b,
                              std::string("class=\"refused-edge\" stroke=\"") + kRefusedColour +
                                      "\" stroke-width=\"5\" stroke-opacity=\"0.8\"");
                leader(middle, Point{(a.x + b.x) / 2, (a.y + b.y) / 2}, kRefusedColour);
            }
            if (p != nullptr && panel_.refusedEdges.size() >= 2) {
                // Two refused edges meet in a corner: the top-left one is the one the bound test
                // reads.
                marks << "<circle class=\"refused-corner\" cx=\"" << num(p->outline.left)
                      << "\" cy=\"" << num(p->outline.top) << "\" r=\"8\" fill=\"none\" stroke=\""
                      << kRefusedColour << "\" stroke-width=\"3\"/>\n";
            }
        }

        if (!panel_.fatalMessage.empty()) {
            y += 4;
            addLine(kLabelSize, "label fatal",
                    std::string("fill=\"") + kRefusedColour + "\" font-weight=\"bold\"",
                    "the library ended the request through its assertion:");
            for (const std::string& part : wrapped(panel_.fatalMessage, detailChars)) {
                addLine(kDetailSize, "label fatal", std::string("fill=\"") + kRefusedColour + "\"",
                        part, 16);
            }
        }

        return drawInsets(out, y);
    }

    // The small crops again, magnified, below the labels: one inset for each group of them that
    // lie close together. Returns the column's bottom.
    double drawInsets(std::ostringstream& out, double y) const {
        struct Group {
            Box region;
            std::vector<std::size_t> members;
        };
        std::vector<Group> groups;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].small) continue;
            bool joined = false;
            for (Group& group : groups) {
                const Box joint = unionOf(group.region, items_[i].crop);
                if (joint.width() < kSmallShare * 3 * whole_.width() &&
                    joint.height() < kSmallShare * 3 * whole_.height()) {
                    group.region = joint;
                    group.members.push_back(i);
                    joined = true;
                    break;
                }
            }
            if (!joined) groups.push_back(Group{items_[i].crop, {i}});
        }
        for (const Group& group : groups) y = drawInset(out, y, group.region, group.members);
        return y;
    }

    double drawInset(std::ostringstream& out, double y, const Box& region,
                     const std::vector<std::size_t>& members) const {
        std::string names;
        for (std::size_t i : members) names += (names.empty() ? "" : ", ") + items_[i].badge;
        // Twice the small crops' extent, shaped like the inset.
        const Box area{kColumnLeft, 0, kColumnLeft + kColumnWidth, kInsetHeight};
        const double aspect = area.width() / area.height();
        double viewW = std::max(region.width() * 2, 1.0),
               viewH = std::max(region.height() * 2, 1.0);
        viewW = std::max(viewW, viewH * aspect);
        viewH = viewW / aspect;
        const Box view{region.centreX() - viewW / 2, region.centreY() - viewH / 2,
                       region.centreX() + viewW / 2, region.centreY() + viewH / 2};
        const double insetScale =
                fitInto(view, Box{0, 0, area.width(), area.height()}.grown(-kInsetPadding)).scale;
        const double magnification = insetScale / mapping_.scale;
        if (magnification < 1.5) return y;

        char scaleText[160];
        std::snprintf(scaleText, sizeof scaleText,
                      "inset of %s, magnified %.1f times: 1 pixel of the crop = %.3g px",
                      names.c_str(), magnification, insetScale);
        y += 6;
        for (const std::string& part : wrapped(scaleText, charsIn(kColumnWidth, kLabelSize))) {
            y += kLabelSize + kLineGap;
            out << textElement(kColumnLeft, y - 0.25 * kLabelSize, kLabelSize, "label inset-title",
                               "fill=\"#333333\"", part);
        }
        y += 6;
        const Box inset{area.left, y, area.right, y + area.height()};
        out << "<g class=\"inset\">\n"
            << "<rect class=\"box inset-border\" x=\"" << num(inset.left) << "\" y=\""
            << num(inset.top) << "\" width=\"" << num(inset.width()) << "\" height=\""
            << num(inset.height())
            << "\" fill=\"#fafafa\" stroke=\"#999999\" stroke-width=\"1\"/>\n";
        const PageMapping m = fitInto(view, inset.grown(-kInsetPadding));
        const Box clip = inset.grown(-1);
        std::vector<Box> taken;
        std::ostringstream badges;
        for (const Item& item : items_) {
            if (!item.finite) continue;
            const Box outline = outlineOnPage(item, m);
            for (const auto& [a, b] : edgesInside(outline, clip)) {
                out << line(a, b,
                            "class=\"edge\" stroke=\"" + item.colour + "\" stroke-width=\"2\"" +
                                    (item.shape->role == SvgShape::Role::Input
                                             ? " stroke-dasharray=\"8 4\""
                                             : ""));
            }
            if (&item == &items_.back()) {
                for (SvgShape::Edge edge : panel_.refusedEdges) {
                    auto [a, b] = edgeOf(edge, outline);
                    if (a.x < clip.left || a.x > clip.right || a.y < clip.top || a.y > clip.bottom)
                        continue;  // a refused edge lies at the crop's top-left corner
                    b.x = std::clamp(b.x, clip.left, clip.right);
                    b.y = std::clamp(b.y, clip.top, clip.bottom);
                    out << line(a, b,
                                std::string("class=\"refused-edge\" stroke=\"") + kRefusedColour +
                                        "\" stroke-width=\"5\" stroke-opacity=\"0.8\"");
                }
            }
            if (std::find_if(members.begin(), members.end(),
                             [&](std::size_t i) { return &items_[i] == &item; }) == members.end())
                continue;
            const Box badge = placeBadge(outline, badgeWidth(item.badge), inset.grown(-2), taken);
            taken.push_back(badge);
            badges << badgeElement(badge, item.badge, item.colour);
        }
        out << badges.str() << "</g>\n";
        return inset.bottom;
    }

    const SvgPanel& panel_;
    std::vector<Item> items_;
    Box whole_;
    double top_;
    Box bounds_{0, 0, 1, 1};
    double drawTop_ = 0;
    double drawHeight_ = 0;
    PageMapping mapping_;
    std::vector<Placed> placed_;
};

// What "small" is measured against: the frame, or without one everything drawn.
Box extentOf(const std::vector<Item>& items) {
    Box whole{0, 0, 0, 0};
    bool any = false;
    for (const Item& item : items) {
        if (!item.finite) continue;
        if (item.shape->role == SvgShape::Role::Frame) return item.crop;
        whole = any ? unionOf(whole, item.crop) : item.crop;
        any = true;
    }
    return whole;
}

std::vector<Item> itemsOf(const SvgPanel& panel, std::size_t& stepIndex) {
    std::vector<Item> items;
    for (const SvgShape& shape : panel.shapes) {
        Item item;
        item.shape = &shape;
        item.colour = colourOf(shape.role, stepIndex);
        item.finite = isFinite(shape.rect);
        item.crop = item.finite ? boxOf(shape.rect) : Box{0, 0, 0, 0};
        switch (shape.role) {
            case SvgShape::Role::Frame:
                item.badge = "F";
                item.reference = "frame";
                break;
            case SvgShape::Role::Input:
                item.badge = "I";
                item.reference = "input";
                break;
            case SvgShape::Role::Step:
                ++stepIndex;
                item.badge = std::to_string(stepIndex);
                item.reference = "step " + item.badge;
                break;
            case SvgShape::Role::Result:
                item.badge = "R";
                item.reference = "result";
                break;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!item.finite || !sameFields(items[i].shape->rect, shape.rect)) continue;
            if (item.sameAsIndex < 0) item.sameAsIndex = static_cast<int>(i);
            ++item.duplicates;
        }
        items.push_back(item);
    }
    const Box whole = extentOf(items);
    for (Item& item : items) {
        if (!item.finite || item.shape->role == SvgShape::Role::Frame) continue;
        item.small = item.crop.width() < kSmallShare * whole.width() ||
                     item.crop.height() < kSmallShare * whole.height();
    }
    // The crop whose edges the assertion refused is magnified from a larger size on, so that the
    // marked corner can be seen.
    if (!panel.refusedEdges.empty() && !items.empty() && items.back().finite) {
        Item& tested = items.back();
        tested.small = tested.small || tested.crop.width() < 3 * kSmallShare * whole.width() ||
                       tested.crop.height() < 3 * kSmallShare * whole.height();
    }
    return items;
}

}  // namespace

std::string renderSvg(const std::string& title, const std::vector<SvgPanel>& panels) {
    std::ostringstream body;
    double y = kMargin;
    for (const std::string& text : wrapped(title, charsIn(kWidth - 2 * kMargin, kTitleSize))) {
        y += kTitleSize + kLineGap;
        body << textElement(kMargin, y - 3, kTitleSize, "label title", "font-weight=\"bold\"",
                            text);
    }
    y += 10;
    std::size_t stepIndex = 0;
    for (const SvgPanel& panel : panels) {
        PanelLayout layout(panel, itemsOf(panel, stepIndex), y);
        y = layout.render(body) + kPanelGap;
    }
    const double height = y - kPanelGap + kMargin;

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(kWidth) << "\" height=\""
        << num(height) << "\" viewBox=\"0 0 " << num(kWidth) << " " << num(height) << "\""
        << " font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << body.str() << "</svg>\n";
    return svg.str();
}

}  // namespace zyrcam::croputil
