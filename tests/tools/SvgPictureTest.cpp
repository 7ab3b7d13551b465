// The picture is well-formed XML, drawn to one scale, with a numbered badge on every box, equal
// crops told apart, small crops magnified in an inset and refused edges marked. Whether its labels
// overlap is checked where they are laid out, in a browser (check-picture-labels.py).
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <vector>

#include "RunReport.h"
#include "SvgPicture.h"

namespace zyrcam::croputil {
namespace {

// Tags nest and close, attributes are quoted, and every '&' starts a known entity: enough to
// tell that a browser will parse the file as SVG.
::testing::AssertionResult isWellFormedXml(const std::string& xml) {
    std::vector<std::string> open;
    std::size_t i = xml.find("<svg");
    if (i == std::string::npos) return ::testing::AssertionFailure() << "no <svg>";
    for (std::size_t amp = xml.find('&'); amp != std::string::npos; amp = xml.find('&', amp + 1)) {
        static const std::regex entity("&(lt|gt|amp|quot|apos);");
        if (!std::regex_search(xml.substr(amp, 6), entity, std::regex_constants::match_continuous))
            return ::testing::AssertionFailure() << "bare & at " << amp;
    }
    static const std::regex tag(
            R"(<(/?)([A-Za-z][A-Za-z0-9:-]*)((?:\s+[A-Za-z][A-Za-z0-9:-]*="[^"<]*")*)\s*(/?)>)");
    while ((i = xml.find('<', i)) != std::string::npos) {
        std::smatch m;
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
        i += static_cast<std::size_t>(m.length(0));
    }
    if (!open.empty()) return ::testing::AssertionFailure() << "<" << open.back() << "> left open";
    return ::testing::AssertionSuccess();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct DrawnRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// The rectangle of class `cls` after `opening` (the n-th one), as drawn.
DrawnRect rectAfter(const std::string& svg, const std::string& opening, const std::string& cls,
                    std::size_t n = 0) {
    static const std::regex rect(
            R"re(<rect class="([a-z -]+)" x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re");
    std::size_t at = svg.find(opening);
    if (at == std::string::npos) return DrawnRect{};
    std::string rest = svg.substr(at);
    for (std::smatch m; std::regex_search(rest, m, rect); rest = m.suffix()) {
        if (m[1] != cls) continue;
        if (n-- == 0)
            return DrawnRect{std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
    }
    return DrawnRect{};
}

CropValue crop(double x, double y, double w, double h) {
    char text[96];
    std::snprintf(text, sizeof text, "{%g,%g-%gx%g}", x, y, w, h);
    return CropValue{x, y, w, h, text};
}

SvgPanel pipelinePanel() {
    SvgPanel panel;
    panel.title = "frame 1920x1080";
    panel.shapes = {
            {SvgShape::Role::Frame, "frame", crop(0, 0, 1920, 1080), ""},
            {SvgShape::Role::Input, "input", crop(0, 0, 4000, 3000), ""},
            {SvgShape::Role::Step, "1 fit-max", crop(240, 0, 1440, 1080), "scaled"},
            {SvgShape::Role::Step, "2 out-of-bound", crop(240, 0, 1440, 1080), "unchanged"},
            {SvgShape::Role::Step, "3 p1-min", crop(240, 0, 1440, 1080), "unchanged"},
            {SvgShape::Role::Result, "result", crop(240, 0, 1440, 1080), ""},
    };
    return panel;
}

TEST(SvgPicture, EveryShapeHasABoxABadgeAndALabelDrawnToOneScale) {
    const std::string svg = renderSvg("croputil refine --caller 'a<b&c'", {pipelinePanel()});
    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_NE(svg.find("a&lt;b&amp;c"), std::string::npos);
    for (const char* badge : {"F", "I", "1", "2", "3", "R"}) {
        EXPECT_EQ(count(svg, std::string("data-badge=\"") + badge + "\""), 1u) << badge;
    }
    EXPECT_EQ(count(svg, "<rect class=\"box\""), 6u);
    EXPECT_EQ(count(svg, "class=\"leader\""), 6u);
    // Arrows from badge to badge in order: input, 1, 2, 3, result (where the badges lie apart).
    EXPECT_GE(count(svg, "class=\"order\""), 1u);
    EXPECT_NE(svg.find(">1 fit-max {240,0-1440x1080}</text>"), std::string::npos);
    // The frame and the input to one scale.
    const DrawnRect frame = rectAfter(svg, "<g class=\"frame\"", "box");
    const DrawnRect input = rectAfter(svg, "<g class=\"input\"", "box");
    EXPECT_NEAR(input.width / frame.width, 4000.0 / 1920.0, 0.002);
    EXPECT_NEAR(input.height / frame.height, 3000.0 / 1080.0, 0.002);
}

TEST(SvgPicture, EqualCropsSaySoAndAreDrawnOutsideTheEarlierOne) {
    const std::string svg = renderSvg("equal", {pipelinePanel()});
    EXPECT_NE(svg.find(">2 out-of-bound {240,0-1440x1080} = step 1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3 p1-min {240,0-1440x1080} = step 1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">R result {240,0-1440x1080} = step 1</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">1 fit-max {240,0-1440x1080}  ="), std::string::npos);
    // Each later copy lies around the one before, a few pixels out.
    const DrawnRect first = rectAfter(svg, "data-name=\"1 fit-max\"", "box");
    const DrawnRect second = rectAfter(svg, "data-name=\"2 out-of-bound\"", "box");
    const DrawnRect third = rectAfter(svg, "data-name=\"3 p1-min\"", "box");
    EXPECT_GT(second.width, first.width + 4);
    EXPECT_GT(third.width, second.width + 4);
    EXPECT_LT(second.x, first.x);
    EXPECT_LT(second.y, first.y);
}

TEST(SvgPicture, SmallCropsAreMagnifiedInAnInsetToScale) {
    SvgPanel panel;
    panel.title = "frame 1920x1080";
    panel.shapes = {
            {SvgShape::Role::Frame, "frame", crop(0, 0, 1920, 1080), ""},
            {SvgShape::Role::Input, "input", crop(1850, 1030, 66, 50), ""},
            {SvgShape::Role::Step, "1 out-of-bound", crop(1000, 500, 800, 400), ""},
    };
    const std::string svg = renderSvg("tiny", {panel});
    EXPECT_TRUE(isWellFormedXml(svg));
    ASSERT_EQ(count(svg, "<g class=\"inset\">"), 1u);
    // Only the small input is listed; the step is 800 wide.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m,
                                  std::regex("inset of I, magnified ([0-9.]+) times: 1 pixel of "
                                             "the crop = ([0-9.]+) px")));
    const double magnification = std::stod(m[1]);
    const double pixel = std::stod(m[2]);
    const DrawnRect frame = rectAfter(svg, "<g class=\"frame\"", "box");
    EXPECT_NEAR(magnification, pixel / (frame.width / 1920.0), 0.06 * magnification);
    EXPECT_GT(magnification, 3);
    // The input's outline in the inset keeps the crop's proportions at the written scale.
    const std::size_t inset = svg.find("<g class=\"inset\">");
    static const std::regex edge(
            R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" class="edge" stroke="#1f77b4")re");
    std::vector<double> xs, ys;
    std::string rest = svg.substr(inset);
    for (; std::regex_search(rest, m, edge); rest = m.suffix()) {
        xs.insert(xs.end(), {std::stod(m[1]), std::stod(m[3])});
        ys.insert(ys.end(), {std::stod(m[2]), std::stod(m[4])});
    }
    ASSERT_EQ(xs.size(), 8u);  // all four edges of the input lie inside the inset
    const auto [left, right] = std::minmax_element(xs.begin(), xs.end());
    const auto [top, bottom] = std::minmax_element(ys.begin(), ys.end());
    EXPECT_NEAR(*right - *left, 66 * pixel, 0.02 * 66 * pixel);
    EXPECT_NEAR(*bottom - *top, 50 * pixel, 0.02 * 50 * pixel);
}

TEST(SvgPicture, AnAssertionShowsItsMessageAndTheRefusedCorner) {
    Request r;
    r.operation = Operation::P1Min;
    r.intCrop = NSCam::MRect{-5, -5, 100, 100};
    r.frame = NSCam::MSize{1920, 1080};
    r.minimum = NSCam::MSize{64, 48};
    RunRecord record;
    record.input = crop(-5, -5, 100, 100);
    StepRecord step;
    step.before = record.input;
    step.after = record.input;
    step.endedProcess = true;
    record.steps.push_back(step);

    struct Case {
        const char* message;
        std::size_t refusedEdges;
    };
    for (const Case& c :
         {Case{"[refineCropFromP1MinSize] [croputil] out of Bound, please check "
               "crop region {-5,-5-100x100}",
               2},
          Case{"[refineCropFromP1MinSize] [croputil]binNum >= 1 is needed: 0", 0}}) {
        SCOPED_TRACE(c.message);
        record.fatalMessage = c.message;
        const std::string svg = pictureSvg(r, record);
        EXPECT_TRUE(isWellFormedXml(svg));
        EXPECT_NE(svg.find("the library ended the request through its assertion:"),
                  std::string::npos);
        // Marked in the drawing, and again in the inset that magnifies the tested crop.
        const std::string drawing = svg.substr(0, svg.find("<g class=\"inset\">"));
        EXPECT_EQ(count(drawing, "class=\"refused-edge\""), c.refusedEdges);
        EXPECT_EQ(count(svg, "class=\"refused-edge\""), 2 * c.refusedEdges);
        EXPECT_EQ(count(svg, "class=\"refused-corner\""), c.refusedEdges == 2 ? 1u : 0u);
        if (c.refusedEdges == 2) {
            EXPECT_NE(svg.find(">step 1: left edge x=-5 refused</text>"), std::string::npos);
            EXPECT_NE(svg.find(">step 1: top edge y=-5 refused</text>"), std::string::npos);
        }
    }
}

TEST(SvgPicture, NonFiniteCropsAreListedButNotDrawn) {
    SvgPanel panel = pipelinePanel();
    panel.shapes[2].rect.x = std::numeric_limits<double>::quiet_NaN();
    panel.shapes[2].rect.text = "{nan,0-1440x1080}";
    const std::string svg = renderSvg("nan", {panel, panel});
    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_EQ(count(svg, "<g class=\"panel\">"), 2u);
    EXPECT_EQ(count(svg, "(not drawn: not finite)"), 2u);
    EXPECT_EQ(count(svg, "<rect class=\"box\""), 10u);
    // Steps are numbered on across panels.
    EXPECT_NE(svg.find("data-badge=\"6\""), std::string::npos);
}

}  // namespace
}  // namespace zyrcam::croputil
