/*
 * Turns a recorded run into placed items and then into SVG text. layoutPicture clamps the run's
 * domain indices, plans an overview panel and a panel for each step that changed something, and
 * gives each domain one extent and scale, so that panels of the same domain can be compared. One
 * PanelDrawer per panel then appends to a shared Canvas. Labels avoid the items already there, so
 * shapes have to go in before labels. writeSvg measures nothing more: it writes the finished items
 * out, panels first.
 */
#include "SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "MarkupText.h"

namespace zyrcam::croputil {

namespace {

// Sizes are in the SVG's user units. The viewBox is as large as the picture, so one unit is one
// pixel at natural size.
constexpr double kMargin = 16;
constexpr double kPanelWidth = 350;
constexpr double kPanelGap = 20;
constexpr double kPad = 10;  // inside a panel's border
constexpr std::size_t kColumns = 3;
constexpr double kDrawWidth = kPanelWidth - 2 * kPad;
constexpr double kDrawMaxHeight = 190;
constexpr double kDrawMinHeight = 24;
// With a drawing width of 350 - 2 * 10 = 330 the inset is shaped 330:120, or 2.75:1; framed()
// gives that shape to the part it magnifies.
constexpr double kInsetHeight = 120;

// Monospaced text: every character advances 0.602 em (DejaVu Sans Mono, Liberation Mono), and a
// line reaches 0.93 em above its baseline and 0.24 em below it; the layout reckons a little more.
constexpr double kCharEm = 0.61;
constexpr double kAscentEm = 0.95;
constexpr double kDescentEm = 0.27;
// From baseline to baseline. It exceeds ascent and descent together (0.95 + 0.27 = 1.22), so
// wrapped lines do not touch.
constexpr double kLineEm = 1.35;
constexpr double kTitleSize = 14;
constexpr double kHeadingSize = 13;
constexpr double kTextSize = 12;
constexpr double kSmallSize = 11;  // the smallest text of the picture
constexpr double kTextGap = 2;     // between a text and anything else

// A crop narrower or lower than this share of its panel's drawing, or a move shorter than
// kSmallMove pixels, is drawn again, magnified, in an inset.
constexpr double kSmallShare = 0.05;
constexpr double kSmallMove = 12;
constexpr double kMinMagnification = 2;

constexpr const char* kStepColours[] = {"#e67e00", "#2ca02c", "#d62728",
                                        "#9467bd", "#8c564b", "#17becf"};
constexpr const char* kFrameColour = "#606060";
constexpr const char* kBeforeColour = "#1f77b4";
constexpr const char* kResultColour = "#000000";
constexpr const char* kAlertColour = "#c00000";
constexpr const char* kOutsideColour = "#a0208c";
constexpr const char* kTextColour = "#222222";
constexpr const char* kQuietColour = "#555555";

// snprintf keeps within the buffer, so a huge value loses its tail instead of overrunning it.
std::string num(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// A coordinate as a reader writes it: whole numbers without a fraction.
std::string coordinateText(double value) {
    char buffer[64];
    // Below 1e15 a double holds whole numbers exactly, so 1940 is written "1940". Fractions get
    // six significant digits: 0.123456789 becomes "0.123457". Infinity and NaN also take the
    // second branch.
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.6g", value);
    }
    return buffer;
}

// coordinateText brings the minus sign itself, so just the plus is added: 12 gives "+12", -3 gives
// "-3".
std::string signedText(double value) { return (value >= 0 ? "+" : "") + coordinateText(value); }

// From 100 on the fraction is dropped, because %.3g would turn 1234 into "1.23e+03".
std::string ratioText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, value >= 100 ? "%.0f" : "%.3g", value);
    return buffer;
}

// "scale 1:12.5", or "scale 3:1" where the picture is larger than the crop's pixels.
std::string scaleText(double scale) {
    // Below 1 the scale is inverted: 0.08 gives 1 / 0.08 = 12.5. A scale of exactly 1 takes the
    // other branch and reads "1:1".
    return scale < 1 ? "scale 1:" + ratioText(1 / scale) : "scale " + ratioText(scale) + ":1";
}

// Counts characters, not bytes: a UTF-8 continuation byte takes no room of its own.
std::size_t displayLength(const std::string& text) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them alone and the
    // comparison adds 1 for any other byte. An e with an acute accent is the bytes C3 A9 and
    // counts as 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

double textWidth(const std::string& text, double size) {
    return static_cast<double>(displayLength(text)) * kCharEm * size;
}

// A drawing width of 330 at size 12 gives 330 / 7.32 = 45.08, hence 45 characters. The floor of 8
// matters to wrapped(): with a limit of 0 it could cut nothing from a word and loop without end.
std::size_t charsIn(double width, double size) {
    return static_cast<std::size_t>(std::max(8.0, std::floor(width / (kCharEm * size))));
}

// A text drawn is at most this long; the rest is said in a last line. A log's message can be a
// megabyte long, and the wrapping below is quadratic in the length of a word.
constexpr std::size_t kMaxDrawnTextBytes = 2048;

// Breaks text at blanks into lines of at most `limit` characters; a longer word is cut, after a
// separator where there is one in its second half. Past kMaxDrawnTextBytes (cut on a character
// boundary) a last line says how many bytes are left out.
std::vector<std::string> wrapped(const std::string& text, std::size_t limit) {
    std::size_t shown = text.size();
    if (shown > kMaxDrawnTextBytes) {
        // The byte at `shown` is the first one left out. While it continues a character the cut
        // steps back, so no half character is drawn.
        shown = kMaxDrawnTextBytes;
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    }
    std::vector<std::string> lines;
    std::string line;
    std::istringstream words(text.substr(0, shown));
    std::string word;
    // Ends the current line. An empty line is not stored, so a text of blanks yields no lines at
    // all and takes no room on the canvas.
    auto flush = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    // Extraction skips line breaks as well as blanks, so runs of white space shrink to one blank
    // and the text's own line breaks are lost.
    while (words >> word) {
        while (displayLength(word) > limit) {
            // An overlong word starts on a line of its own, so the unfinished line goes out first.
            flush();
            std::size_t cut = 0;
            for (std::size_t chars = 0; cut < word.size() && chars < limit; ++cut) {
                if ((static_cast<unsigned char>(word[cut]) & 0xC0) != 0x80) ++chars;
            }
            // The loop above stopped behind the first byte of the last character that fits; the
            // rest of that character's bytes come along.
            while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                ++cut;
            // Searches back from the last byte kept. The separator stays at the end of this line
            // and counts just when it lies past half the cut, so that no line is left nearly
            // empty: with a cut of 45, a separator at index 30 moves the cut to 31, while one at
            // index 10 is passed over.
            const std::size_t separator = word.find_last_of("/{(:,-", cut - 1);
            if (separator != std::string::npos && separator + 1 > cut / 2) cut = separator + 1;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (word.empty()) continue;
        // The 1 is the blank that joins the word to the line. A line of exactly `limit` characters
        // still fits.
        if (!line.empty() && displayLength(line) + 1 + displayLength(word) > limit) flush();
        line += (line.empty() ? "" : " ") + word;
    }
    flush();
    if (shown < text.size()) {
        // Of 5000 ASCII bytes 2048 are wrapped, and this line reads "... and 2952 more bytes". It
        // is not itself wrapped to `limit`.
        lines.push_back("... and " + std::to_string(text.size() - shown) + " more bytes");
    }
    return lines;
}

// A crop that fails this test is left out of the extents and the drawing, since one NaN or
// infinity would spoil the scale of its domain's panels. Its text still appears in the captions.
bool isFinite(const CropValue& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// A position in crop coordinates or on the page; Mapping::at leads from the first to the second.
struct Point {
    double x, y;
};

// Left, top, right and bottom; in crop coordinates whatever the signs of w and h, or on the page.
struct Box {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    Point centre() const { return Point{(left + right) / 2, (top + bottom) / 2}; }
    // A negative `by` shrinks the box, as drawInset does with grown(-1).
    Box grown(double by) const { return Box{left - by, top - by, right + by, bottom + by}; }
    // Shared edges count as contained, whereas meets() wants a real overlap: two boxes that merely
    // touch do not meet.
    bool contains(const Box& o) const {
        return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
    }
    bool contains(Point p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    bool meets(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// A negative w or h reaches left or up from the corner; min and max put the sides in order. x=10
// with w=-4 gives left 6 and right 10.
Box boxOf(const CropValue& r) {
    return Box{std::min(r.x, r.x + r.w), std::min(r.y, r.y + r.h), std::max(r.x, r.x + r.w),
               std::max(r.y, r.y + r.h)};
}

Box unionOf(const Box& a, const Box& b) {
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// The part of the segment a-b inside `box` (Liang-Barsky); false when none is.
bool clipSegment(Point& a, Point& b, const Box& box) {
    // t runs from 0 at `a` to 1 at `b`; t0 to t1 is the part still inside the sides looked at so
    // far.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // For left, right, top and bottom in turn, the point at t is inside the side while p[i] * t <=
    // q[i]. A negative p[i] means the segment comes in across that side and raises t0; a positive
    // one means it goes out and lowers t1.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is wholly outside when q[i] is negative, else
        // the side cuts nothing. This also prevents a division by zero below. A segment of no
        // length comes here for all four sides and is kept when its point is inside.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        // With a.x = -5, b.x = 15 and the left side at 0, p is -20 and q is -5, so t is 0.25 and
        // the segment enters at -5 + 0.25 * 20 = 0.
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        // Equality passes, so a segment that just touches the box is returned as a single point.
        if (t0 > t1) return false;
    }
    // Kept apart from `a` until `b` is computed, because the new `b` still needs the old `a`.
    const Point start{a.x + t0 * dx, a.y + t0 * dy};
    b = Point{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    return true;
}

// The ends run from top to bottom or from left to right.
std::pair<Point, Point> edgeOf(Edge edge, const Box& b) {
    switch (edge) {
        case Edge::Left:
            return {Point{b.left, b.top}, Point{b.left, b.bottom}};
        case Edge::Top:
            return {Point{b.left, b.top}, Point{b.right, b.top}};
        case Edge::Right:
            return {Point{b.right, b.top}, Point{b.right, b.bottom}};
        case Edge::Bottom:
            return {Point{b.left, b.bottom}, Point{b.right, b.bottom}};
    }
    return {};
}

const char* edgeName(Edge edge) {
    switch (edge) {
        case Edge::Left:
            return "left";
        case Edge::Top:
            return "top";
        case Edge::Right:
            return "right";
        case Edge::Bottom:
            return "bottom";
    }
    return "";
}

// The edge's coordinate in a crop's own terms: "x=-5", "x+w=1940".
std::string edgeValue(Edge edge, const CropValue& r) {
    switch (edge) {
        case Edge::Left:
            return "x=" + coordinateText(r.x);
        case Edge::Top:
            return "y=" + coordinateText(r.y);
        case Edge::Right:
            return "x+w=" + coordinateText(r.x + r.w);
        case Edge::Bottom:
            return "y+h=" + coordinateText(r.y + r.h);
    }
    return "";
}

// An x for left and right, a y for top and bottom, so that loops over kEdges can compare the same
// edge of two boxes.
double sideOf(Edge edge, const Box& b) {
    switch (edge) {
        case Edge::Left:
            return b.left;
        case Edge::Top:
            return b.top;
        case Edge::Right:
            return b.right;
        case Edge::Bottom:
            return b.bottom;
    }
    return 0;
}

constexpr Edge kEdges[] = {Edge::Left, Edge::Top, Edge::Right, Edge::Bottom};

// Crop coordinates onto the canvas: scale, then shift.
struct Mapping {
    // originX and originY are where crop coordinate (0,0) lands on the page, even if that point is
    // not shown. With scale 0.1 and originX 26, x=1920 lands at 26 + 192 = 218.
    double scale = 1, originX = 0, originY = 0;
    Point at(Point p) const { return Point{originX + p.x * scale, originY + p.y * scale}; }
    // The sides keep their order because the scale is positive.
    Box of(const Box& b) const {
        return Box{originX + b.left * scale, originY + b.top * scale, originX + b.right * scale,
                   originY + b.bottom * scale};
    }
};

// The items placed so far, and where a text may still go.
class Canvas {
public:
    // Kept in the order of drawing. A reference returned by box() or line() holds just until the
    // next item is added, since the vector may then move its contents; set further fields at once.
    std::vector<PlacedItem> items;

    PlacedItem& box(const Box& b, const std::string& role, const std::string& colour,
                    double width) {
        PlacedItem& item = place(PlacedItem::Kind::Box, role, b, colour);
        item.strokeWidth = width;
        return item;
    }

    PlacedItem& line(Point a, Point b, const std::string& role, const std::string& colour,
                     double width, bool arrow = false) {
        // The extent is ordered whichever way the line runs. x1 to y2 keep the direction, which an
        // arrow needs for its head.
        const Box extent{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                         std::max(a.y, b.y)};
        PlacedItem& item = place(arrow ? PlacedItem::Kind::Arrow : PlacedItem::Kind::Line, role,
                                 extent, colour);
        item.x1 = a.x;
        item.y1 = a.y;
        item.x2 = b.x;
        item.y2 = b.y;
        item.strokeWidth = width;
        return item;
    }

    // text() stores this box and place() tests candidates with it, so both use the same measure.
    // Size 12 on baseline 100 reaches from 88.6 to 103.24.
    static Box textExtent(double x, double baseline, double size, const std::string& text) {
        return Box{x, baseline - kAscentEm * size, x + textWidth(text, size),
                   baseline + kDescentEm * size};
    }

    // Puts the text down without asking clear(). place() asks first; lines() relies on its caller
    // for free room below `top`.
    void text(double x, double baseline, double size, const std::string& role,
              const std::string& colour, const std::string& text, bool bold = false) {
        PlacedItem& item =
                place(PlacedItem::Kind::Text, role, textExtent(x, baseline, size, text), colour);
        item.x1 = x;
        item.baseline = baseline;
        item.fontSize = size;
        item.text = text;
        item.bold = bold;
    }

    // Lines of `text` wrapped to `width`, from `top` down; returns the bottom of the last.
    double lines(double x, double top, double width, double size, const std::string& role,
                 const std::string& colour, const std::string& text, bool bold = false) {
        for (const std::string& part : wrapped(text, charsIn(width, size))) {
            // `top` is a line's upper edge while text() wants the baseline, hence the ascent. At
            // size 12 the lines are 16.2 apart. The parameter hides the method of the same name,
            // so this-> is needed.
            this->text(x, top + kAscentEm * size, size, role, colour, part, bold);
            top += kLineEm * size;
        }
        return top;
    }

    // Whether a text may take the extent `e`: inside `area`, clear of every text and of every
    // line, arrow and box edge.
    bool clear(const Box& e, const Box& area) const {
        if (!area.contains(e)) return false;
        const Box near = e.grown(kTextGap);
        for (const PlacedItem& item : items) {
            const Box extent{item.left, item.top, item.right, item.bottom};
            switch (item.kind) {
                case PlacedItem::Kind::Text:
                    if (near.meets(extent)) return false;
                    break;
                case PlacedItem::Kind::Line:
                case PlacedItem::Kind::Arrow: {
                    // Tested as a segment, not by its extent, because a slanted line leaves much
                    // of that box free. The points are copies, as clipSegment overwrites them.
                    // Half the stroke covers the line's thickness, and the 4 equals the reach of
                    // an arrow's head to either side in writeSvg.
                    Point a{item.x1, item.y1}, b{item.x2, item.y2};
                    if (clipSegment(a, b, near.grown(item.strokeWidth / 2 + 4))) return false;
                    break;
                }
                case PlacedItem::Kind::Box:
                    // Just the four edges are in the way. A label may sit inside a box, as it must
                    // inside the frame.
                    for (Edge edge : kEdges) {
                        auto [a, b] = edgeOf(edge, extent);
                        if (clipSegment(a, b, near.grown(item.strokeWidth / 2))) return false;
                    }
                    break;
            }
        }
        return true;
    }

    // The first of the candidate spots (text's left end and baseline) where `text` is clear.
    bool place(const std::vector<Point>& spots, double size, const Box& area,
               const std::string& role, const std::string& colour, const std::string& text) {
        // The spots come in order of preference. When none is clear nothing is drawn, and the
        // caller decides what to do: labelEdges and labelOrigin write a caption instead, drawInset
        // goes without.
        for (Point p : spots) {
            if (clear(textExtent(p.x, p.y, size, text), area)) {
                this->text(p.x, p.y, size, role, colour, text);
                return true;
            }
        }
        return false;
    }

private:
    // A new item of `kind` taking `extent`, the part every kind has; the caller sets the rest.
    PlacedItem& place(PlacedItem::Kind kind, const std::string& role, const Box& extent,
                      const std::string& colour) {
        PlacedItem& item = items.emplace_back();
        item.kind = kind;
        item.role = role;
        item.left = extent.left;
        item.top = extent.top;
        item.right = extent.right;
        item.bottom = extent.bottom;
        item.colour = colour;
        return item;
    }
};

// One domain as every panel of it draws it: the same extent at the same scale.
struct DomainView {
    // Tells whether `extent` holds anything yet. Without it the zero box would be joined to the
    // first crop and pull (0,0) into the view.
    bool any = false;
    Box extent{0, 0, 0, 0};
    double scale = 1;
    double height = kDrawMinHeight;

    void include(const CropValue& r) {
        if (!isFinite(r)) return;
        extent = any ? unionOf(extent, boxOf(r)) : boxOf(r);
        any = true;
    }
    void settle() {
        // A domain with nothing in it, or a crop without width or height, gives an extent of zero;
        // the tiny floor keeps the divisions below valid.
        const double w = std::max(extent.width(), 1e-9), h = std::max(extent.height(), 1e-9);
        // The smaller ratio lets both sides fit. For 4000 x 3000 it is min(0.0825, 0.0633), so the
        // height decides. For 4000 x 100 it is 0.0825, and the shape would be 8.25 high, so the
        // drawing's height is raised to 24.
        scale = std::min(kDrawWidth / w, kDrawMaxHeight / h);
        height = std::max(kDrawMinHeight, h * scale);
    }
};

// What one panel shows.
struct PanelPlan {
    std::string heading;
    int step = 0;  // 0 for the overview
    std::size_t domain = 0;
    // Points into the run, as `after` does, so the run has to outlive the plan. Null when there is
    // no such crop or it belongs to another domain.
    const CropValue* before = nullptr;  // dashed
    const CropValue* after = nullptr;   // solid
    std::string beforeName = "before", afterName = "after";
    std::string afterColour;
    bool showChange = true;  // the move as an arrow, the moved edges labelled
    std::vector<std::string> lines;
    std::vector<std::string> alerts;  // in red
    std::vector<Edge> refused;        // edges of `after` the library refused
};

// The inset: a part of the drawing, magnified.
struct InsetPlan {
    Box view{0, 0, 0, 0};  // in crop coordinates
    bool move = false;     // the move's corners, not the crops, are what is small
    // The ends of the arrow when `move` is set, in crop coordinates like `view`.
    Point from{0, 0}, to{0, 0};
};

// Draws one panel from top to bottom and its border last, when the height is known. Use a new
// object for each panel: draw() gathers extraLines_, alertLines_ and originInInset_ and does not
// clear them. Canvas, run, plan and view are held by reference and have to outlive the object.
class PanelDrawer {
public:
    PanelDrawer(Canvas& canvas, const PictureRun& run, const PanelPlan& plan,
                const DomainView& view, double left, double top)
        : canvas_(canvas), run_(run), plan_(plan), view_(view), left_(left), top_(top) {}

    // Returns the panel's bottom, from which layoutPicture finds where the next row starts.
    double draw() {
        const PictureDomain& domain = run_.domains[plan_.domain];
        double y = canvas_.lines(left_ + kPad, top_ + kPad, kDrawWidth, kHeadingSize, "heading",
                                 plan_.alerts.empty() ? kTextColour : kAlertColour, plan_.heading,
                                 true);
        y += 6;
        // Has to be set before the shapes are drawn: the edge marks, the labels and the inset all
        // measure against it.
        area_ = Box{left_ + kPad, y, left_ + kPad + kDrawWidth, y + view_.height};
        const double spanX = view_.extent.width() * view_.scale;
        const double spanY = view_.extent.height() * view_.scale;
        mapping_.scale = view_.scale;
        // Centres the domain's extent in the area. An extent from 0 to 2000 at scale 0.1 spans 200
        // of the 330 units, so it starts 65 units in. Subtracting the scaled extent.left then
        // gives the place of crop coordinate 0.
        mapping_.originX = area_.left + (kDrawWidth - spanX) / 2 - view_.extent.left * view_.scale;
        mapping_.originY = area_.top + (view_.height - spanY) / 2 - view_.extent.top * view_.scale;

        // Comes before the labels, which avoid just what is already on the canvas, and before the
        // captions, because markEdges, called from here, adds to extraLines_ and alertLines_.
        drawShapes(mapping_, nullptr);
        const std::optional<InsetPlan> inset = insetPlan();
        // The dotted box goes in before the edge labels so that they keep clear of it.
        if (inset) markInsetRegion(*inset);
        labelEdges();
        labelOrigin();
        y = area_.bottom + 8;
        if (inset) y = drawInset(*inset, y);

        std::vector<std::string> lines;
        if (domain.frame) lines.push_back("frame: " + domain.frame->label);
        for (const PictureArea& region : domain.regions) {
            lines.push_back(region.label + " (dotted): " + region.rect.text);
        }
        lines.push_back(scaleText(view_.scale) + ", " + domain.name);
        const auto crop = [](const CropValue* r) {
            return r->text + (isFinite(*r) ? "" : " (not drawn: not finite)");
        };
        if (plan_.before) lines.push_back(plan_.beforeName + " (dashed): " + crop(plan_.before));
        if (plan_.after) lines.push_back(plan_.afterName + " (solid): " + crop(plan_.after));
        lines.insert(lines.end(), plan_.lines.begin(), plan_.lines.end());
        // Complete by now: the shapes and both kinds of label, which may add lines, are done.
        lines.insert(lines.end(), extraLines_.begin(), extraLines_.end());
        for (const std::string& line : lines) {
            y = canvas_.lines(left_ + kPad, y, kDrawWidth, kTextSize, "caption", kTextColour, line);
        }
        std::vector<std::string> alerts = plan_.alerts;
        alerts.insert(alerts.end(), alertLines_.begin(), alertLines_.end());
        for (const std::string& line : alerts) {
            y = canvas_.lines(left_ + kPad, y, kDrawWidth, kTextSize, "alert", kAlertColour, line);
        }
        const double bottom = y + kPad;
        // The height depends on the captions, so the border comes last. writeSvg puts items with
        // the role "panel" beneath the others, so it covers nothing.
        canvas_.box(Box{left_, top_, left_ + kPanelWidth, bottom}, "panel", "#c8c8c8", 1).step =
                plan_.step;
        return bottom;
    }

private:
    bool drawn(const CropValue* r) const { return r != nullptr && isFinite(*r); }

    // The frame, the regions, the crops, the move and the marked edges through `m`, clipped to
    // `clip` when one is given (an inset).
    void drawShapes(const Mapping& m, const Box* clip) {
        const PictureDomain& domain = run_.domains[plan_.domain];
        const bool inset = clip != nullptr;
        auto outline = [&](const CropValue& r, const std::string& role, const std::string& colour,
                           double width, bool dashed, bool dotted, const char* fill) {
            const Box b = m.of(boxOf(r));
            if (!inset) {
                PlacedItem& item = canvas_.box(b, role, colour, width);
                item.dashed = dashed;
                item.dotted = dotted;
                item.fill = fill;
                return;
            }
            // In an inset each edge is clipped by itself and the fill is dropped. A clipped
            // rectangle would show the clip's border as if it were an edge of the crop.
            for (Edge edge : kEdges)
                segment(edgeOf(edge, b), *clip, role, colour, width, dashed, dotted);
        };
        if (domain.frame) {
            // Goes first, because its fill would cover whatever was drawn before it.
            outline(domain.frame->rect, "frame", kFrameColour, 1.5, false, false, "#f2f2f2");
        }
        for (const PictureArea& region : domain.regions) {
            outline(region.rect, "region", kFrameColour, 1.5, false, true, "none");
        }
        if (drawn(plan_.before))
            outline(*plan_.before, "before", kBeforeColour, 2, true, false, "none");
        if (drawn(plan_.after)) {
            outline(*plan_.after, "after", plan_.afterColour, 2.5, false, false, "none");
        }
        if (plan_.showChange && drawn(plan_.before) && drawn(plan_.after)) {
            // The arrow runs from centre to centre. In an inset clipSegment also shortens it, so
            // the length tested is the visible one, in page units. For a crop that moved less than
            // kSmallMove without changing size, insetPlan() may magnify the move.
            Point a = m.at(boxOf(*plan_.before).centre()), b = m.at(boxOf(*plan_.after).centre());
            if ((!inset || clipSegment(a, b, *clip)) &&
                std::hypot(b.x - a.x, b.y - a.y) >= kSmallMove) {
                canvas_.line(a, b, "move", kQuietColour, 1.5, true);
            }
        }
        // Comes last so that the thick marks lie on top of the crops' outlines.
        markEdges(m, clip);
    }

    void segment(std::pair<Point, Point> s, const Box& clip, const std::string& role,
                 const std::string& colour, double width, bool dashed, bool dotted) {
        // Adds nothing when the segment lies wholly outside the clip. `s` is a copy, so shortening
        // it does not reach the caller.
        if (!clipSegment(s.first, s.second, clip)) return;
        PlacedItem& item = canvas_.line(s.first, s.second, role, colour, width);
        item.dashed = dashed;
        item.dotted = dotted;
    }

    // The refused edges of the tested crop, the edges of the crop after the step that lie outside
    // the frame, and the frame's origin where a crop has a negative corner.
    void markEdges(const Mapping& m, const Box* clip) {
        const PictureDomain& domain = run_.domains[plan_.domain];
        const bool inset = clip != nullptr;
        // In the main drawing the limit is 4 units wider than the area, so an edge on the area's
        // very border still counts as inside.
        const Box whole = inset ? *clip : area_.grown(4);
        if (drawn(plan_.after)) {
            const Box b = m.of(boxOf(*plan_.after));
            for (Edge edge : plan_.refused) {
                segment(edgeOf(edge, b), whole, "refused", kAlertColour, 5, false, false);
                // The inset marks the same edges a second time, so the text is added just for the
                // main drawing; otherwise the captions would repeat it.
                if (!inset) {
                    alertLines_.push_back("refused: " + std::string(edgeName(edge)) + " edge " +
                                          edgeValue(edge, *plan_.after) + " < 0");
                }
            }
            if (domain.frame) {
                const Box frame = boxOf(domain.frame->rect);
                const Box crop = boxOf(*plan_.after);
                for (Edge edge : kEdges) {
                    // A refused edge already has its alert mark, and the one drawn here would lie
                    // on top of it.
                    if (std::find(plan_.refused.begin(), plan_.refused.end(), edge) !=
                        plan_.refused.end())
                        continue;
                    // An edge level with the frame's is inside. A right edge at 1940 against a
                    // frame ending at 1920 is out, and its caption reads "outside the frame: right
                    // edge x+w=1940 > 1920".
                    const bool out = edge == Edge::Left || edge == Edge::Top
                                             ? sideOf(edge, crop) < sideOf(edge, frame)
                                             : sideOf(edge, crop) > sideOf(edge, frame);
                    if (!out) continue;
                    segment(edgeOf(edge, b), whole, "outside", kOutsideColour, 4, false, false);
                    if (!inset) {
                        const bool low = edge == Edge::Left || edge == Edge::Top;
                        extraLines_.push_back("outside the frame: " + std::string(edgeName(edge)) +
                                              " edge " + edgeValue(edge, *plan_.after) +
                                              (low ? " < " : " > ") +
                                              coordinateText(sideOf(edge, frame)));
                    }
                }
            }
        }
        if (domain.frame && negativeCorner()) {
            const Point o = m.at(Point{domain.frame->rect.x, domain.frame->rect.y});
            // Two strokes form a cross reaching 7 page units each way, whatever the scale, less
            // what the clip takes off.
            segment({Point{o.x - 7, o.y}, Point{o.x + 7, o.y}}, whole, "origin", kTextColour, 1.5,
                    false, false);
            segment({Point{o.x, o.y - 7}, Point{o.x, o.y + 7}}, whole, "origin", kTextColour, 1.5,
                    false, false);
            // Kept for drawInset(), which writes the label once the inset's shapes are on the
            // canvas.
            if (inset) originInInset_ = o;
        }
    }

    // Looks at both crops, before and after the step. boxOf orders the sides, so a negative w or h
    // that reaches below 0 counts as well.
    bool negativeCorner() const {
        for (const CropValue* r : {plan_.before, plan_.after}) {
            if (drawn(r) && (boxOf(*r).left < 0 || boxOf(*r).top < 0)) return true;
        }
        return false;
    }

    // What is too small to see at the panel's scale, if anything.
    std::optional<InsetPlan> insetPlan() const {
        // One small side is enough. The width is measured against the full 330 units, so 5 % is
        // 16.5; the height is measured against the domain's own drawing height, so at 190 it is
        // 9.5.
        auto small = [&](const CropValue* r, double share) {
            if (!drawn(r)) return false;
            const Box b = mapping_.of(boxOf(*r));
            return b.width() < share * kDrawWidth || b.height() < share * view_.height;
        };
        // The crop whose corner the library refused is magnified from a larger size on, so that
        // the marked corner can be seen.
        const double afterShare = plan_.refused.empty() ? kSmallShare : 3 * kSmallShare;
        InsetPlan plan;
        bool any = false;
        auto focus = [&](const Box& b) {
            plan.view = any ? unionOf(plan.view, b) : b;
            any = true;
        };
        if (small(plan_.before, kSmallShare)) focus(boxOf(*plan_.before));
        if (small(plan_.after, afterShare)) focus(boxOf(*plan_.after));
        // Neither crop is small, so what may be hard to see is the move between them. Width and
        // height have to match exactly below: a resized crop has its moved edges labelled instead.
        if (!any && plan_.showChange && drawn(plan_.before) && drawn(plan_.after) &&
            !plan_.before->sameAs(*plan_.after)) {
            const Box a = boxOf(*plan_.before), b = boxOf(*plan_.after);
            const Point pa = mapping_.at(a.centre()), pb = mapping_.at(b.centre());
            if (std::hypot(pb.x - pa.x, pb.y - pa.y) < kSmallMove && a.width() == b.width() &&
                a.height() == b.height()) {
                // A move too short to see: the moved edge across the move nearest to the frame's
                // edge, at its middle.
                const PictureDomain& domain = run_.domains[plan_.domain];
                // Without a frame the domain's whole extent stands in for it.
                const Box frame = domain.frame ? boxOf(domain.frame->rect) : view_.extent;
                const double dx = b.left - a.left, dy = b.top - a.top;
                // The larger component of the move picks the pair of edges. On equal distances the
                // left or top edge wins, since `right` and `bottom` need a strictly smaller one.
                if (std::fabs(dx) >= std::fabs(dy)) {
                    const bool right =
                            std::fabs(b.right - frame.right) < std::fabs(b.left - frame.left);
                    // The middle of the height both crops cover. Adding dy at the other end keeps
                    // the arrow on the new edge: for a crop from 0 to 100 moved down by 4, y is (4
                    // + 100) / 2 = 52 and the arrow ends at 56.
                    const double y = (std::max(a.top, b.top) + std::min(a.bottom, b.bottom)) / 2;
                    plan.from = Point{right ? a.right : a.left, y};
                    plan.to = Point{right ? b.right : b.left, y + dy};
                } else {
                    const bool bottom =
                            std::fabs(b.bottom - frame.bottom) < std::fabs(b.top - frame.top);
                    const double x = (std::max(a.left, b.left) + std::min(a.right, b.right)) / 2;
                    plan.from = Point{x, bottom ? a.bottom : a.top};
                    plan.to = Point{x + dx, bottom ? b.bottom : b.top};
                }
                plan.move = true;
                focus(Box{std::min(plan.from.x, plan.to.x), std::min(plan.from.y, plan.to.y),
                          std::max(plan.from.x, plan.to.x), std::max(plan.from.y, plan.to.y)});
            }
        }
        if (!any) return std::nullopt;
        if (std::optional<InsetPlan> all = framed(plan)) return all;
        // The small crops lie far apart: the one after the step alone.
        if (!small(plan_.before, kSmallShare) || !small(plan_.after, afterShare)) {
            // With fewer than two small crops there is no tighter view to try, so the panel gets
            // no inset.
            return std::nullopt;
        }
        return framed(InsetPlan{boxOf(*plan_.after), false, {0, 0}, {0, 0}});
    }

    // The plan's view widened to twice the small things' extent and more, shaped like the inset;
    // none when the inset would then magnify less than kMinMagnification.
    std::optional<InsetPlan> framed(InsetPlan plan) const {
        // A view of 10 x 10 grows to 22 x 22 and is widened to 60.5 x 22 for the 2.75:1 shape. The
        // inset's scale is then 330 / 60.5 = 5.45; over a panel scale of 0.1 that magnifies about
        // 54.5 times, well above the minimum of 2.
        const double aspect = kDrawWidth / kInsetHeight;
        // At least 8 crop units a side: a straight move has no extent across its direction, and
        // the view must have a size to be scaled.
        double w = std::max(plan.view.width() * 2.2, 8.0),
               h = std::max(plan.view.height() * 2.2, 8.0);
        w = std::max(w, h * aspect);
        h = w / aspect;
        const Point c = plan.view.centre();
        plan.view = Box{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
        if (kDrawWidth / w / mapping_.scale < kMinMagnification) return std::nullopt;
        return plan;
    }

    void markInsetRegion(const InsetPlan& inset) {
        Box b = mapping_.of(inset.view);
        const Point c = b.centre();
        // At least 8 page units a side, because a strongly magnified region would otherwise shrink
        // to a dot.
        const double w = std::max(b.width(), 8.0), h = std::max(b.height(), 8.0);
        b = Box{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
        // The widened view may reach past the drawing, so the box is held within 4 units of the
        // area.
        b = Box{std::max(b.left, area_.left - 4), std::max(b.top, area_.top - 4),
                std::min(b.right, area_.right + 4), std::min(b.bottom, area_.bottom + 4)};
        PlacedItem& item = canvas_.box(b, "inset-region", kTextColour, 1);
        item.dotted = true;
        item.fill = "none";
    }

    double drawInset(const InsetPlan& inset, double y) {
        // Used just for its width. The inset's real box needs the bottom of the title and follows
        // below.
        const Box frame{area_.left, 0, area_.right, kInsetHeight};
        // One scale serves both directions, because framed() gave the view the inset's own shape.
        const double scale = frame.width() / inset.view.width();
        std::string title = "inset of the dotted square: magnified " +
                            ratioText(scale / mapping_.scale) + "x, " + scaleText(scale);
        y = canvas_.lines(area_.left, y, kDrawWidth, kSmallSize, "inset-title", kTextColour, title);
        y += 4;
        const Box box{area_.left, y, area_.right, y + kInsetHeight};
        PlacedItem& border = canvas_.box(box, "inset", "#999999", 1);
        border.fill = "#fcfcfc";
        Mapping m;
        m.scale = scale;
        m.originX = box.left - inset.view.left * scale;
        m.originY = box.top - inset.view.top * scale;
        // One unit inside the border, so that clipped lines do not run over it.
        const Box clip = box.grown(-1);
        drawShapes(m, &clip);
        if (inset.move) {
            Point a = m.at(inset.from), b = m.at(inset.to);
            // Measured after clipping. Below 10 units there would be little left of the shaft, as
            // the head alone takes 8.
            if (clipSegment(a, b, clip) && std::hypot(b.x - a.x, b.y - a.y) >= 10) {
                canvas_.line(a, b, "move", kQuietColour, 1.5, true);
            }
        }
        // Set by drawShapes when a crop has a negative corner. The point itself is not clipped, so
        // it may lie outside the part shown.
        if (originInInset_ && clip.contains(*originInInset_)) {
            const Point o = *originInInset_;
            // Tries below right, above left, above right and below left of the cross. On the left,
            // room for six characters is left where "(0,0)" has five.
            canvas_.place({Point{o.x + 4, o.y + 4 + kSmallSize},
                           Point{o.x - 4 - 6 * 0.61 * kSmallSize, o.y - 5}, Point{o.x + 4, o.y - 5},
                           Point{o.x - 4 - 6 * 0.61 * kSmallSize, o.y + 4 + kSmallSize}},
                          kSmallSize, clip, "origin-label", kTextColour, "(0,0)");
        }
        return box.bottom + 8;
    }

    // The moved edges of a resized crop, labelled with how far each moved, beside the edge.
    void labelEdges() {
        if (!plan_.showChange || !drawn(plan_.before) || !drawn(plan_.after)) return;
        const Box a = boxOf(*plan_.before), b = boxOf(*plan_.after);
        if (a.width() == b.width() && a.height() == b.height()) return;  // a move: the arrow
        const Box page = mapping_.of(b);
        std::string unplaced;
        for (Edge edge : kEdges) {
            // In crop units, positive to the right or downwards: a left edge going from 0 to 12 is
            // labelled "left +12".
            const double by = sideOf(edge, b) - sideOf(edge, a);
            if (by == 0) continue;
            const std::string label = std::string(edgeName(edge)) + " " + signedText(by);
            const double w = textWidth(label, kSmallSize);
            std::vector<Point> spots;
            // Tries the middle of the edge first, then spots nearer its ends, each on both sides
            // of the edge.
            for (double f : {0.5, 0.3, 0.7, 0.15, 0.85}) {
                if (edge == Edge::Left || edge == Edge::Right) {
                    const double x = edge == Edge::Left ? page.left : page.right;
                    const double baseline = page.top + f * page.height() + 0.35 * kSmallSize;
                    spots.push_back(Point{x + 5, baseline});
                    spots.push_back(Point{x - 5 - w, baseline});
                } else {
                    const double yEdge = edge == Edge::Top ? page.top : page.bottom;
                    // Here f runs along the width and w / 2 centres the label on the spot. The
                    // ascent and descent below keep the whole text 5 units off the edge.
                    const double x = page.left + f * page.width() - w / 2;
                    spots.push_back(Point{x, yEdge + 5 + kAscentEm * kSmallSize});
                    spots.push_back(Point{x, yEdge - 5 - kDescentEm * kSmallSize});
                }
            }
            if (!canvas_.place(spots, kSmallSize, area_, "edge-label", plan_.afterColour, label)) {
                // A label that finds no room is not lost: such labels are gathered into one
                // caption line.
                unplaced += (unplaced.empty() ? "" : ", ") + label;
            }
        }
        if (!unplaced.empty()) extraLines_.push_back("edges moved: " + unplaced);
    }

    void labelOrigin() {
        const PictureDomain& domain = run_.domains[plan_.domain];
        if (!domain.frame || !negativeCorner()) return;
        const Point o = mapping_.at(Point{domain.frame->rect.x, domain.frame->rect.y});
        const double w = textWidth("(0,0)", kSmallSize);
        // The area is widened by 9 units, just short of the panel's border, so that a cross at the
        // edge of the drawing can have its label in the pad. The caption below takes over when
        // that fails too.
        if (!canvas_.place(
                    {Point{o.x + 6, o.y + 6 + kAscentEm * kSmallSize}, Point{o.x - 6 - w, o.y - 6},
                     Point{o.x + 6, o.y - 6}, Point{o.x - 6 - w, o.y + 6 + kAscentEm * kSmallSize}},
                    kSmallSize, area_.grown(kPad - 1), "origin-label", kTextColour, "(0,0)")) {
            extraLines_.push_back("the frame's origin (0,0) is marked +");
        }
    }

    Canvas& canvas_;
    const PictureRun& run_;
    const PanelPlan& plan_;
    const DomainView& view_;
    double left_, top_;
    Box area_{0, 0, 0, 0};
    Mapping mapping_;
    // Page position of the frame's origin in the inset; empty unless the cross was to be marked
    // there.
    std::optional<Point> originInInset_;
    // Found while drawing and written after the plan's own lines and alerts.
    std::vector<std::string> extraLines_, alertLines_;
};

// Decides whether a step gets a panel. A change of domain with equal crops counts just when the
// run has no library error; a step that ended the process counts in any case.
bool changedStep(const PictureStep& step, const PictureRun& run) {
    return !step.before.sameAs(step.after) || step.endedProcess ||
           (step.beforeDomain != step.afterDomain && run.libraryError.empty());
}

// The overview is always the first plan, so the list is never empty; layoutPicture relies on that
// when it computes columns - 1 and steps through the rows by `columns`. The plans keep pointers
// into `run`.
std::vector<PanelPlan> planPanels(const PictureRun& run, std::vector<std::string>& quietLines) {
    std::vector<PanelPlan> plans;
    PanelPlan overview;
    overview.heading = "overview: input and result";
    overview.domain = run.inputDomain;
    overview.before = &run.input;
    overview.beforeName = "input";
    overview.afterName = "result";
    overview.afterColour = kResultColour;
    overview.showChange = false;
    // The result is outlined here just when it lies in the input's domain, as two domains share no
    // scale. Otherwise a line gives its numbers.
    if (run.result && run.resultDomain == run.inputDomain) {
        overview.after = &*run.result;
    } else if (run.result) {
        overview.lines.push_back("result: " + run.result->text + " in the " +
                                 run.domains[run.resultDomain].name + ", drawn in the last panel");
    } else if (!run.fatalMessage.empty()) {
        overview.alerts.push_back("no result: the library ended the request");
    }
    if (!run.libraryError.empty()) overview.alerts.push_back("error: " + run.libraryError);
    plans.push_back(overview);

    for (std::size_t i = 0; i < run.steps.size(); ++i) {
        const PictureStep& step = run.steps[i];
        // Numbered by position in the run, from 1, so the numbers stay true although unchanged
        // steps get no panel.
        const std::string name = std::to_string(i + 1) + " " + step.name;
        if (!changedStep(step, run)) {
            quietLines.push_back(name + ": " + step.after.text + " " + step.change);
            continue;
        }
        PanelPlan plan;
        plan.step = static_cast<int>(i + 1);
        plan.heading = name + (step.endedProcess ? ": ended by the library's assertion" : "");
        plan.domain = step.afterDomain;
        // The quotient is the number of colours, 6, so step 7, at index 6, takes the first colour
        // again. Unchanged steps use up their colour too.
        plan.afterColour = kStepColours[i % (sizeof kStepColours / sizeof kStepColours[0])];
        // Crops of two domains cannot share one drawing. A step that changes the domain outlines
        // its `after` alone, gives the other crop as text and shows no move.
        if (step.beforeDomain == step.afterDomain) {
            plan.before = &step.before;
        } else {
            plan.lines.push_back("before, in the " + run.domains[step.beforeDomain].name + ": " +
                                 step.before.text);
            plan.showChange = false;
        }
        plan.after = &step.after;
        // Here `after` is the crop the library tested, not a result; markEdges marks its refused
        // edges.
        if (step.endedProcess) {
            plan.afterName = "tested";
            plan.refused = run.refusedEdges;
            plan.alerts.push_back("the library ended the request through its assertion:");
            plan.alerts.push_back(run.fatalMessage);
        } else if (!step.change.empty()) {
            plan.lines.push_back(step.change);
        }
        if (!step.note.empty()) plan.lines.push_back(step.note);
        plans.push_back(plan);
    }
    return plans;
}

}  // namespace

// The message just shows that bounds were the reason; the edges come from the crop itself. x=-5
// with y=0 gives Left alone. A crop reaching too far right or down gives no edge, and neither does
// NaN, which is not below 0.
std::vector<Edge> refusedEdgesOf(const std::string& fatalMessage, const CropValue& tested) {
    std::vector<Edge> edges;
    if (fatalMessage.find("out of Bound") == std::string::npos) return edges;
    if (tested.x < 0) edges.push_back(Edge::Left);
    if (tested.y < 0) edges.push_back(Edge::Top);
    return edges;
}

PictureLayout layoutPicture(const PictureRun& run) {
    // A copy, because indices are clamped and a domain may be added. The plans point into it, so
    // it must stay unchanged from planPanels until the last panel is drawn.
    PictureRun safe = run;
    if (safe.domains.empty()) safe.domains.push_back(PictureDomain{"crop coordinates", {}, {}});
    // An index past the end becomes the last domain. The list has an entry by now, so size() - 1
    // cannot wrap round.
    auto domainIndex = [&](std::size_t& d) { d = std::min(d, safe.domains.size() - 1); };
    domainIndex(safe.inputDomain);
    domainIndex(safe.resultDomain);
    for (PictureStep& step : safe.steps) {
        domainIndex(step.beforeDomain);
        domainIndex(step.afterDomain);
    }

    std::vector<std::string> quietLines;
    const std::vector<PanelPlan> plans = planPanels(safe, quietLines);

    // One extent and scale per domain, over everything drawn in it.
    std::vector<DomainView> views(safe.domains.size());
    for (std::size_t d = 0; d < safe.domains.size(); ++d) {
        if (safe.domains[d].frame) views[d].include(safe.domains[d].frame->rect);
        for (const PictureArea& region : safe.domains[d].regions) views[d].include(region.rect);
    }
    // Goes through the plans, not the steps, so a crop that no panel outlines does not stretch its
    // domain.
    for (const PanelPlan& plan : plans) {
        if (plan.before) views[plan.domain].include(*plan.before);
        if (plan.after) views[plan.domain].include(*plan.after);
    }
    // Comes after every include(), since it derives scale and height from the finished extent.
    for (DomainView& view : views) view.settle();

    // Three columns make 2 * 16 + 3 * 350 + 2 * 20 = 1122 units. A run with the overview alone has
    // one column and is 382 wide.
    const std::size_t columns = std::min(kColumns, plans.size());
    const double width = 2 * kMargin + static_cast<double>(columns) * kPanelWidth +
                         static_cast<double>(columns - 1) * kPanelGap;
    Canvas canvas;
    double y = canvas.lines(kMargin, kMargin, width - 2 * kMargin, kTitleSize, "title", kTextColour,
                            safe.title, true);
    y += 10;
    for (std::size_t first = 0; first < plans.size(); first += columns) {
        // A row is as high as its tallest panel, and the next one starts kPanelGap below that.
        double rowBottom = y;
        for (std::size_t i = first; i < std::min(plans.size(), first + columns); ++i) {
            const double left =
                    kMargin + static_cast<double>(i - first) * (kPanelWidth + kPanelGap);
            PanelDrawer drawer(canvas, safe, plans[i], views[plans[i].domain], left, y);
            rowBottom = std::max(rowBottom, drawer.draw());
        }
        y = rowBottom + kPanelGap;
    }
    // Takes back the gap added after the last row.
    y -= kPanelGap;
    if (!quietLines.empty()) {
        y = canvas.lines(kMargin, y + 10, width - 2 * kMargin, kTextSize, "caption", kTextColour,
                         "steps that changed nothing:");
        for (const std::string& line : quietLines) {
            y = canvas.lines(kMargin + 12, y, width - 2 * kMargin - 12, kTextSize, "unchanged",
                             kQuietColour, line);
        }
    }
    PictureLayout layout;
    layout.width = width;
    layout.height = y + kMargin;
    layout.items = std::move(canvas.items);
    return layout;
}

std::string writeSvg(const PictureLayout& layout) {
    std::ostringstream svg;
    svg.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(layout.width)
        << "\" height=\"" << num(layout.height) << "\" viewBox=\"0 0 " << num(layout.width) << " "
        << num(layout.height) << "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\""
        << " style=\"background:#ffffff\">\n";
    // Panels first, under everything else.
    std::vector<const PlacedItem*> order;
    // SVG paints later elements over earlier ones, and the panels were added after their contents.
    // Two passes bring them to the front of the list and keep the order within each group.
    for (const PlacedItem& item : layout.items) {
        if (item.role == "panel") order.push_back(&item);
    }
    for (const PlacedItem& item : layout.items) {
        if (item.role != "panel") order.push_back(&item);
    }
    for (const PlacedItem* item : order) {
        // Role, colour and fill go into the markup as they are, so they must hold no markup
        // characters; layoutPicture sets them from constants. Texts go through markupText. Dashed
        // wins when an item is dotted as well.
        const std::string stroke = " stroke=\"" + item->colour + "\" stroke-width=\"" +
                                   num(item->strokeWidth) + "\"" +
                                   (item->dashed   ? " stroke-dasharray=\"8 4\""
                                    : item->dotted ? " stroke-dasharray=\"2 3\""
                                                   : "");
        switch (item->kind) {
            case PlacedItem::Kind::Box:
                svg << "<rect class=\"" << item->role << "\" x=\"" << num(item->left) << "\" y=\""
                    << num(item->top) << "\" width=\"" << num(item->right - item->left)
                    << "\" height=\"" << num(item->bottom - item->top) << "\" fill=\""
                    << (item->fill.empty() ? "none" : item->fill) << "\"" << stroke;
                // A step below 0 writes no attribute. draw() sets it on the panels, with 0 for the
                // overview.
                if (item->step >= 0) svg << " data-step=\"" << item->step << "\"";
                svg << "/>\n";
                break;
            case PlacedItem::Kind::Line:
                svg << "<line class=\"" << item->role << "\" x1=\"" << num(item->x1) << "\" y1=\""
                    << num(item->y1) << "\" x2=\"" << num(item->x2) << "\" y2=\"" << num(item->y2)
                    << "\"" << stroke << "/>\n";
                break;
            case PlacedItem::Kind::Arrow: {
                // The head drawn in place (the picture refers to nothing outside it).
                const double length = std::hypot(item->x2 - item->x1, item->y2 - item->y1);
                // The unit vector from start to tip. It needs a length above zero, which holds for
                // the arrows made here, since none shorter than 10 units is drawn.
                const double ux = (item->x2 - item->x1) / length,
                             uy = (item->y2 - item->y1) / length;
                // The shaft ends 8 units before the tip, and the head's other corners lie 4 units
                // to either side of that point. An arrow from (0,0) to (20,0) has its base at
                // (12,0) and corners at (12,4) and (12,-4).
                const Point base{item->x2 - ux * 8, item->y2 - uy * 8};
                svg << "<line class=\"" << item->role << "\" x1=\"" << num(item->x1) << "\" y1=\""
                    << num(item->y1) << "\" x2=\"" << num(base.x) << "\" y2=\"" << num(base.y)
                    << "\"" << stroke << "/>\n"
                    << "<path class=\"" << item->role << " head\" d=\"M" << num(item->x2) << ","
                    << num(item->y2) << " L" << num(base.x - uy * 4) << "," << num(base.y + ux * 4)
                    << " L" << num(base.x + uy * 4) << "," << num(base.y - ux * 4) << " z\" fill=\""
                    << item->colour << "\"/>\n";
                break;
            }
            case PlacedItem::Kind::Text:
                svg << "<text class=\"" << item->role << "\" x=\"" << num(item->x1) << "\" y=\""
                    << num(item->baseline) << "\" font-size=\"" << num(item->fontSize)
                    << "\" fill=\"" << item->colour << "\""
                    << (item->bold ? " font-weight=\"bold\"" : "") << ">" << markupText(item->text)
                    << "</text>\n";
                break;
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace zyrcam::croputil
