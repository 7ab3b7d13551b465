// The picture's layout: an overview and one panel per changed step, one scale per domain, texts
// clear of each other and of every stroke, small things magnified with the factor written, and
// failures marked; the writer's SVG is well-formed and escaped. How a browser lays the texts out
// is checked in one (check-picture-labels.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <sstream>
#include <vector>

#include "RunReport.h"
#include "SvgPicture.h"

namespace zyrcam::croputil {
namespace {

// Tags nest and close, attributes are quoted, and every '&' starts a known entity: enough to
// tell that a browser will parse the file as SVG.
::testing::AssertionResult isWellFormedXml(const std::string& xml) {
    // Names of the elements opened and not yet closed, innermost last. For <g><path/></g>, g is
    // pushed, path leaves the stack alone, and </g> must find g on top. Anything left at the end
    // is an error.
    std::vector<std::string> open;
    // Tag checking starts at the svg element, so a declaration in front of it is not held against
    // the tag pattern. The ampersand check below covers the whole text.
    std::size_t i = xml.find("<svg");
    if (i == std::string::npos) return ::testing::AssertionFailure() << "no <svg>";
    for (std::size_t amp = xml.find('&'); amp != std::string::npos; amp = xml.find('&', amp + 1)) {
        static const std::regex entity("&(lt|gt|amp|quot|apos);");
        // Six characters are enough for the longest accepted entities, &quot; and &apos;.
        // match_continuous ties the match to the ampersand itself, so an entity further on cannot
        // excuse a bare one.
        if (!std::regex_search(xml.substr(amp, 6), entity, std::regex_constants::match_continuous))
            return ::testing::AssertionFailure() << "bare & at " << amp;
    }
    // Groups: 1 is the slash of a closing tag, 2 the name, 3 the attributes, 4 the slash of a
    // self-closing tag. A comment or CDATA section does not match and would be reported as
    // malformed.
    static const std::regex tag(
            R"(<(/?)([A-Za-z][A-Za-z0-9:-]*)((?:\s+[A-Za-z][A-Za-z0-9:-]*="[^"<]*")*)\s*(/?)>)");
    while ((i = xml.find('<', i)) != std::string::npos) {
        std::smatch m;
        // The match results point into this string, so it has to be a named variable that lives as
        // long as m is read.
        const std::string rest = xml.substr(i);
        if (!std::regex_search(rest, m, tag, std::regex_constants::match_continuous))
            return ::testing::AssertionFailure()
                   << "malformed tag at " << i << ": " << rest.substr(0, 60);
        const std::string name = m[2];
        if (m[1] == "/") {
            if (open.empty() || open.back() != name)
                return ::testing::AssertionFailure() << "</" << name << "> closes nothing open";
            open.pop_back();
        } else if (m[4] != "/") {
            open.push_back(name);
        }
        // Continues behind the tag; the next find then skips the character data up to the
        // following '<'.
        i += static_cast<std::size_t>(m.length(0));
    }
    if (!open.empty()) return ::testing::AssertionFailure() << "<" << open.back() << "> left open";
    return ::testing::AssertionSuccess();
}

// The arguments are a corner and a size, not two corners. %g writes whole numbers without a
// fraction, giving {240,0-1440x1080}, but keeps only six significant digits, so larger or finer
// values would differ from their text.
CropValue crop(double x, double y, double w, double h) {
    char text[96];
    std::snprintf(text, sizeof text, "{%g,%g-%gx%g}", x, y, w, h);
    return CropValue{x, y, w, h, text};
}

// Builds one step with its change word derived from the two crops. A test that alters before or
// after later has to adjust change and the crop's text itself if they matter.
PictureStep step(const char* name, const CropValue& before, const CropValue& after) {
    PictureStep s;
    s.name = name;
    s.before = before;
    s.after = after;
    s.change = before.sameAs(after) ? "unchanged" : "changed";
    return s;
}

// refine on {0,0-4000x3000} into 1920x1080: aspect and out-of-bound change nothing.
PictureRun pipelineRun() {
    // The title holds '<', '&' and quotes so that the escaping of the written SVG can be tested
    // with the same run.
    PictureRun run;
    run.title = "croputil refine --caller 'a<b&c'";
    run.domains.push_back(PictureDomain{
            "crop coordinates", PictureArea{"maxSize 1920x1080", crop(0, 0, 1920, 1080)}, {}});
    run.input = crop(0, 0, 4000, 3000);
    // Each step starts from the crop the previous one left. fit-max scales by 1080/3000 = 0.36 to
    // 1440x1080 and shifts the centre to x = 960. p1-min widens that crop to 1680 about the same
    // centre, 120 + 840 = 960, so only fit-max moves the centre.
    run.steps = {step("aspect", run.input, run.input),
                 step("fit-max", run.input, crop(240, 0, 1440, 1080)),
                 step("out-of-bound", crop(240, 0, 1440, 1080), crop(240, 0, 1440, 1080)),
                 step("p1-min", crop(240, 0, 1440, 1080), crop(120, 0, 1680, 1080))};
    run.result = run.steps.back().after;
    return run;
}

// The pointers refer into layout.items, so they are valid only while that layout exists and is not
// reassigned or changed. Items keep the order they have in the layout.
std::vector<const PlacedItem*> itemsOf(const PictureLayout& layout, const std::string& role) {
    std::vector<const PlacedItem*> found;
    for (const PlacedItem& item : layout.items) {
        if (item.role == role) found.push_back(&item);
    }
    return found;
}

// Whether the picture says `text`, on one line or wrapped over several.
bool holdsText(const PictureLayout& layout, const std::string& text) {
    // Text items are joined by single spaces in layout order, so a sentence wrapped between two
    // words is still found. The lines of one sentence must therefore follow each other in the
    // layout.
    std::string all;
    for (const PlacedItem& item : layout.items) {
        if (item.kind == PlacedItem::Kind::Text) all += item.text + " ";
    }
    return all.find(text) != std::string::npos;
}

// Whether the segment a-b passes through the box (Liang-Barsky), written apart from the layout's.
bool segmentMeets(double x1, double y1, double x2, double y2, double l, double t, double r,
                  double b) {
    // t0 to t1 is the part of the segment still inside the box, cut down by one side per round.
    // For (0,5)-(20,5) and a box from x 10 to 15 and y 0 to 10, the left side raises t0 to 0.5 and
    // the right side lowers t1 to 0.75, so they meet.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[] = {-dx, dx, -dy, dy}, q[] = {x1 - l, r - x1, y1 - t, b - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, or is a single point. It is then either inside
        // for its whole length or never, and lying exactly on the side counts as outside.
        if (p[i] == 0) {
            if (q[i] <= 0) return false;
            continue;
        }
        const double v = q[i] / p[i];
        // A negative p means the segment enters across this side, a positive one that it leaves.
        if (p[i] < 0)
            t0 = std::max(t0, v);
        else
            t1 = std::min(t1, v);
        // Equality counts as a miss, so a stroke that only touches a text's corner or side is
        // allowed.
        if (t0 >= t1) return false;
    }
    return true;
}

// Texts inside the canvas, at least 11 px, apart from each other and from every stroke.
::testing::AssertionResult readable(const PictureLayout& layout) {
    std::vector<const PlacedItem*> texts;
    for (const PlacedItem& item : layout.items) {
        if (item.kind == PlacedItem::Kind::Text) texts.push_back(&item);
    }
    for (const PlacedItem* t : texts) {
        // Exactly 11 passes.
        if (t->fontSize < 11) return ::testing::AssertionFailure() << "small: " << t->text;
        if (t->left < 0 || t->top < 0 || t->right > layout.width || t->bottom > layout.height)
            return ::testing::AssertionFailure() << "outside the canvas: " << t->text;
        for (const PlacedItem* u : texts) {
            // Strict comparisons let two text boxes share a side. Items are told apart by address,
            // so the same words placed twice on one spot are still reported.
            if (u != t && t->left < u->right && u->left < t->right && t->top < u->bottom &&
                u->top < t->bottom)
                return ::testing::AssertionFailure() << t->text << " meets " << u->text;
        }
        for (const PlacedItem& item : layout.items) {
            const double l = t->left, tp = t->top, r = t->right, b = t->bottom;
            bool hit = false;
            if (item.kind == PlacedItem::Kind::Line || item.kind == PlacedItem::Kind::Arrow) {
                hit = segmentMeets(item.x1, item.y1, item.x2, item.y2, l, tp, r, b);
            } else if (item.kind == PlacedItem::Kind::Box) {
                // Only the four sides are tested, not the area, because a text may stand inside a
                // panel or crop as long as no outline runs through it.
                hit = segmentMeets(item.left, item.top, item.right, item.top, l, tp, r, b) ||
                      segmentMeets(item.left, item.bottom, item.right, item.bottom, l, tp, r, b) ||
                      segmentMeets(item.left, item.top, item.left, item.bottom, l, tp, r, b) ||
                      segmentMeets(item.right, item.top, item.right, item.bottom, l, tp, r, b);
            }
            if (hit) return ::testing::AssertionFailure() << item.role << " through " << t->text;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SvgPicture, AnOverviewAndOnePanelPerChangedStepAtOneScale) {
    const PictureLayout layout = layoutPicture(pipelineRun());
    EXPECT_TRUE(readable(layout));
    std::vector<int> panels;
    for (const PlacedItem* panel : itemsOf(layout, "panel")) panels.push_back(panel->step);
    // Panel 0 is the overview, and the others carry the step's number counted from 1: fit-max is 2
    // and p1-min is 4.
    EXPECT_EQ(panels, (std::vector<int>{0, 2, 4}));
    // The steps that changed nothing are one line each.
    EXPECT_TRUE(holdsText(layout, "1 aspect: {0,0-4000x3000} unchanged"));
    EXPECT_TRUE(holdsText(layout, "3 out-of-bound: {240,0-1440x1080} unchanged"));
    EXPECT_TRUE(holdsText(layout, "frame: maxSize 1920x1080"));
    // The frame is as large in every panel, and the input keeps its proportion to it.
    const auto frames = itemsOf(layout, "frame");
    ASSERT_EQ(frames.size(), 3u);
    for (const PlacedItem* frame : frames) {
        EXPECT_DOUBLE_EQ(frame->right - frame->left, frames[0]->right - frames[0]->left);
    }
    // The first item drawn as "before" is the 4000 wide input, which must come out 4000/1920,
    // about 2.08, times as wide as the frame.
    const PlacedItem* input = itemsOf(layout, "before").front();
    EXPECT_NEAR((input->right - input->left) / (frames[0]->right - frames[0]->left),
                4000.0 / 1920.0, 1e-9);
    // The title once.
    std::size_t titles = itemsOf(layout, "title").size();
    EXPECT_EQ(titles, 1u);
    // The resize's edges are labelled with how far each moved: beside the edge where there is
    // room, else in the panel's numbers.
    std::vector<std::string> labels;
    for (const PlacedItem* label : itemsOf(layout, "edge-label")) labels.push_back(label->text);
    for (const PlacedItem* caption : itemsOf(layout, "caption")) {
        const std::string prefix = "edges moved: ";
        // Splits a caption such as "edges moved: left +240, right -2320" at its commas and strips
        // the space in front of each label.
        if (caption->text.rfind(prefix, 0) != 0) continue;
        std::istringstream list(caption->text.substr(prefix.size()));
        for (std::string label; std::getline(list, label, ',');) {
            labels.push_back(label.substr(label.find_first_not_of(' ')));
        }
    }
    // Which labels find room beside their edge decides the order in which they are collected, so
    // they are sorted before comparing.
    std::sort(labels.begin(), labels.end());
    // For fit-max the right edge goes from 4000 to 240 + 1440 = 1680, hence -2320, and the bottom
    // from 3000 to 1080. For p1-min the left edge goes from 240 to 120 and the right from 1680 to
    // 1800. Edges that stay put get no label.
    EXPECT_EQ(labels, (std::vector<std::string>{"bottom -1920", "left +240", "left -120",
                                                "right +120", "right -2320"}));
    // At least one label must really be placed beside its edge; with all of them in captions the
    // list above would still match.
    EXPECT_FALSE(itemsOf(layout, "edge-label").empty());
    // The move is an arrow from the crop before to the crop after (p1-min keeps the centre).
    EXPECT_EQ(itemsOf(layout, "move").size(), 1u);

    const std::string svg = writeSvg(layout);
    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_NE(svg.find("a&lt;b&amp;c&apos;"), std::string::npos);
}

TEST(SvgPicture, WhatIsTooSmallToSeeIsMagnifiedWithItsFactorWritten) {
    struct Case {
        const char* name;
        CropValue frame, before, after;
    };
    for (const Case& c : {Case{"tiny crop", crop(0, 0, 1920, 1080), crop(1850, 1030, 66, 50),
                               crop(1850, 1030, 66, 50)},
                          Case{"12 px move in 4000", crop(0, 0, 4000, 3000),
                               crop(3012, 0, 1000, 1000), crop(3000, 0, 1000, 1000)}}) {
        SCOPED_TRACE(c.name);
        PictureRun run;
        run.title = c.name;
        run.domains.push_back(PictureDomain{"crop coordinates", PictureArea{"f", c.frame}, {}});
        run.input = c.before;
        run.steps = {step("out-of-bound", c.before, c.after)};
        // The tiny crop's row has equal crops, so a shift of 10 to x = 1840 gives the step a real
        // change to draw. The text and change word set by step() stay as they were.
        if (c.before.sameAs(c.after)) run.steps[0].after.x -= 10;
        run.result = run.steps[0].after;
        const PictureLayout layout = layoutPicture(run);
        EXPECT_TRUE(readable(layout));
        const auto insets = itemsOf(layout, "inset");
        ASSERT_FALSE(insets.empty());
        // The written factor is the inset's scale over the panel's.
        std::smatch m;
        std::string title;
        // A title may be wrapped over several items, so they are joined first. The space added at
        // the end also lets the pattern's final space match, which makes sure the last number is
        // read whole.
        for (const PlacedItem* line : itemsOf(layout, "inset-title")) title += line->text + " ";
        ASSERT_TRUE(std::regex_search(
                title, m, std::regex("magnified ([0-9.]+)x, scale ([0-9.]+):([0-9.]+) ")))
                << title;
        // The scale is written as a ratio, so 2:1 reads as 2 and 1:4 as 0.25.
        const double insetScale = std::stod(m[2]) / std::stod(m[3]);
        const PlacedItem* frame = nullptr;
        for (const PlacedItem* item : itemsOf(layout, "frame")) {
            // Other items can share the frame's role, so only boxes count, and the last one found
            // is kept.
            if (item->kind == PlacedItem::Kind::Box) frame = item;
        }
        ASSERT_NE(frame, nullptr);
        // Derived from the drawn width, independent of any written text: a frame 4000 wide drawn
        // over 1000 units has a scale of 0.25, and an inset at 2:1 must then say 8.
        const double panelScale = (frame->right - frame->left) / c.frame.w;
        // The written figures are rounded, so one percent of the factor is allowed.
        EXPECT_NEAR(std::stod(m[1]), insetScale / panelScale, 0.01 * std::stod(m[1]));
        EXPECT_GE(std::stod(m[1]), 2);
        // The inset lies under the drawing, over no box of it.
        for (const PlacedItem* inset : insets) EXPECT_GT(inset->top, frame->bottom);
        // The dotted square in the drawing says where.
        EXPECT_EQ(itemsOf(layout, "inset-region").size(), insets.size());
    }
}

TEST(SvgPicture, FailuresAreDrawnAsFailures) {
    PictureRun run;
    run.title = "p1-min";
    run.domains.push_back(PictureDomain{
            "crop coordinates", PictureArea{"refSize 1920x1080", crop(0, 0, 1920, 1080)}, {}});
    // Left and top lie at -5, below zero, while the right and bottom edges end at 95, well within
    // 1920x1080, so exactly two edges are refused.
    run.input = crop(-5, -5, 100, 100);
    run.steps = {step("p1-min", run.input, run.input)};
    // Before and after are equal here, so without this flag the step would count as one that
    // changed nothing.
    run.steps[0].endedProcess = true;
    run.fatalMessage =
            "[refineCropFromP1MinSize] [croputil] out of Bound, please check crop "
            "region {-5,-5-100x100}";
    run.refusedEdges = refusedEdgesOf(run.fatalMessage, run.input);
    EXPECT_EQ(run.refusedEdges, (std::vector<Edge>{Edge::Left, Edge::Top}));
    // The same crop gives no edges when the message is about something other than its bounds.
    EXPECT_TRUE(refusedEdgesOf("binNum >= 1 is needed: 0", run.input).empty());
    PictureLayout layout = layoutPicture(run);
    EXPECT_TRUE(readable(layout));
    EXPECT_TRUE(holdsText(layout, "no result: the library ended the request"));
    EXPECT_TRUE(holdsText(layout, "refused: left edge x=-5 < 0"));
    EXPECT_TRUE(holdsText(layout, "refused: top edge y=-5 < 0"));
    EXPECT_TRUE(holdsText(layout, "out of Bound"));
    // In the drawing and again in the inset that magnifies the tested crop; the origin marked.
    EXPECT_EQ(itemsOf(layout, "refused").size(), 4u);
    EXPECT_FALSE(itemsOf(layout, "origin").empty());
    std::vector<int> panels;
    for (const PlacedItem* panel : itemsOf(layout, "panel")) panels.push_back(panel->step);
    // The step that ended the process gets a panel although its crop did not change.
    EXPECT_EQ(panels, (std::vector<int>{0, 1}));

    // A transform with no matrix: no panel of its own, the error in the overview.
    PictureRun error;
    // Unlike the fatal run above, this one has a result, namely the unchanged input, and reports
    // its failure through libraryError. Neither domain has a frame, so the layout must also cope
    // without one.
    error.title = "transform";
    error.domains = {PictureDomain{"active array of sensor 0", {}, {}},
                     PictureDomain{"TG domain of mode 7", {}, {}}};
    error.input = crop(0, 0, 100, 100);
    error.steps = {step("transform", error.input, error.input)};
    error.result = error.input;
    error.libraryError = "no matrix for sensor 0 mode 7: crop unchanged";
    layout = layoutPicture(error);
    EXPECT_TRUE(holdsText(layout, "error: no matrix for sensor 0 mode 7: crop unchanged"));
    // The single panel is the overview.
    EXPECT_EQ(itemsOf(layout, "panel").size(), 1u);
}

TEST(SvgPicture, AResultPastItsFrameIsMarkedOnTheEdgesThatCross) {
    PictureRun run;
    run.title = "transform-other";
    run.domains = {PictureDomain{"TG domain of mode 1",
                                 PictureArea{"TG 2000x1500 of mode 1", crop(0, 0, 2000, 1500)},
                                 {}},
                   PictureDomain{"TG domain of mode 2",
                                 PictureArea{"TG 1920x1080 of mode 2", crop(0, 0, 1920, 1080)},
                                 {}}};
    run.input = crop(0, 0, 2000, 1500);
    // Measured against 1920x1080, the top is at -210 and the right edge at 100 + 1900 = 2000. The
    // left at 100 and the bottom at -210 + 1200 = 990 are inside.
    run.steps = {step("transform-other", run.input, crop(100, -210, 1900, 1200))};
    // Index into domains: the crop after this step belongs to the second one. The choice matters,
    // as 2000 would not cross the first domain's width of 2000.
    run.steps[0].afterDomain = 1;
    run.result = run.steps[0].after;
    run.resultDomain = 1;
    const PictureLayout layout = layoutPicture(run);
    EXPECT_TRUE(readable(layout));
    std::vector<std::string> marks;
    for (const PlacedItem& item : layout.items) {
        // rfind with position 0 tests for a prefix, so only items that begin with the phrase are
        // collected, in layout order.
        if (item.kind == PlacedItem::Kind::Text && item.text.rfind("outside the frame: ", 0) == 0)
            marks.push_back(item.text);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"outside the frame: top edge y=-210 < 0",
                                               "outside the frame: right edge x+w=2000 > 1920"}));
    // Besides the two texts, each crossing edge has its own mark in the drawing.
    EXPECT_EQ(itemsOf(layout, "outside").size(), 2u);
    EXPECT_TRUE(holdsText(layout, "(0,0)") || holdsText(layout, "origin (0,0)"));
    // Two domains, two scales, each said.
    EXPECT_TRUE(holdsText(layout, ", TG domain of mode 1"));
    EXPECT_TRUE(holdsText(layout, ", TG domain of mode 2"));
}

TEST(SvgPicture, NonFiniteCropsAreListedButNotDrawn) {
    PictureRun run = pipelineRun();
    // Coordinates and text are separate members, so both are changed by hand. The next step's
    // before is replaced as well, which keeps the chain of crops unbroken, while its after stays
    // finite.
    run.steps[1].after.x = std::numeric_limits<double>::quiet_NaN();
    run.steps[1].after.text = "{nan,0-1440x1080}";
    run.steps[2].before = run.steps[1].after;
    const PictureLayout layout = layoutPicture(run);
    EXPECT_TRUE(readable(layout));
    EXPECT_TRUE(holdsText(layout, "{nan,0-1440x1080} (not drawn: not finite)"));
    // The rest of the picture must still be written as a complete SVG.
    EXPECT_TRUE(isWellFormedXml(writeSvg(layout)));
}

}  // namespace
}  // namespace zyrcam::croputil
