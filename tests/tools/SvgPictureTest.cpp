// The picture is well-formed XML with one labelled shape per step, drawn to one scale.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "RequestRun.h"
#include "RunReport.h"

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
            R"(<(/?)([A-Za-z][A-Za-z0-9:-]*)((?:\s+[A-Za-z:-]+="[^"<]*")*)\s*(/?)>)");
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

// The width of the first rectangle after `opening`.
double rectWidthIn(const std::string& svg, const std::string& opening) {
    const std::size_t group = svg.find(opening);
    const std::size_t width = svg.find(" width=\"", svg.find("<rect ", group));
    if (group == std::string::npos || width == std::string::npos) return 0;
    return std::stod(svg.substr(width + 8));
}

TEST(SvgPicture, RefineShowsFrameInputEachStepAndResult) {
    Request r;
    r.intCrop = NSCam::MRect{-100, 20, 100, 50};
    r.maxSize = NSCam::MSize{1920, 1080};
    r.minSize = NSCam::MSize{640, 480};
    r.binNum = 1;
    r.callerName = "a<b&c";  // must come out escaped
    r.picture = true;
    RequestRun run(r);
    const RunRecord record = run.run();
    const std::string svg = pictureSvg(r, record);

    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_EQ(count(svg, "<g class=\"frame\""), 1u);
    EXPECT_EQ(count(svg, "<g class=\"input\""), 1u);
    EXPECT_EQ(count(svg, "<g class=\"result\""), 1u);
    ASSERT_EQ(count(svg, "<g class=\"step\""), 4u);
    // Each step's group holds one rectangle and a label with the step's name and its text form.
    int index = 1;
    for (const StepRecord& step : record.steps) {
        SCOPED_TRACE(stepName(step.kind));
        const std::string name = std::to_string(index++) + " " + stepName(step.kind);
        const std::size_t begin = svg.find("<g class=\"step\" data-name=\"" + name + "\"");
        ASSERT_NE(begin, std::string::npos);
        const std::string group = svg.substr(begin, svg.find("</g>", begin) - begin);
        EXPECT_EQ(count(group, "<rect "), 1u);
        EXPECT_NE(group.find(">" + name + " " + step.after.text + "</text>"), std::string::npos)
                << group;
    }
    // The frame is drawn to the same scale as the crops: 1920 wide against the enlarged 640.
    EXPECT_NEAR(rectWidthIn(svg, "<g class=\"frame\"") / rectWidthIn(svg, "<g class=\"result\""),
                1920.0 / 640.0, 0.01);
}

struct DrawnRect {
    double x, y, width, height;
};

// The first rectangle after `opening`, as drawn.
DrawnRect rectIn(const std::string& svg, const std::string& opening) {
    static const std::regex rect(
            R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re");
    std::smatch m;
    const std::size_t group = svg.find(opening);
    if (group == std::string::npos) return DrawnRect{0, 0, 0, 0};
    const std::string rest = svg.substr(group);
    if (!std::regex_search(rest, m, rect)) return DrawnRect{0, 0, 0, 0};
    return DrawnRect{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// A single panel spans x 20..1180 and y 60..590 of the picture; the shapes are scaled to fill it
// less a 4% margin, centred, with y growing downwards as in the crop's coordinates.
TEST(SvgPicture, FrameFillsThePanelCentredAndCropsSitToItsScale) {
    Request r;
    r.operation = Operation::OutOfBound;
    r.intCrop = NSCam::MRect{100, 200, 300, 400};
    r.maxSize = NSCam::MSize{1920, 1080};
    r.picture = true;
    const std::string svg = pictureSvg(r, RequestRun(r).run());

    const DrawnRect frame = rectIn(svg, "<g class=\"frame\"");
    // The frame is wider than tall less than the panel is: its height sets the scale.
    const double scale = 530.0 / (1080 * 1.04);
    EXPECT_NEAR(frame.height, 1080 * scale, 0.01);
    EXPECT_NEAR(frame.width, 1920 * scale, 0.01);
    EXPECT_NEAR(frame.x + frame.width / 2, 20 + 1160 / 2.0, 0.01);
    EXPECT_NEAR(frame.y + frame.height / 2, 60 + 530 / 2.0, 0.01);

    const DrawnRect input = rectIn(svg, "<g class=\"input\"");
    EXPECT_NEAR(input.x - frame.x, 100 * scale, 0.01);
    EXPECT_NEAR(input.y - frame.y, 200 * scale, 0.01);
    EXPECT_NEAR(input.width, 300 * scale, 0.01);
    EXPECT_NEAR(input.height, 400 * scale, 0.01);
}

TEST(SvgPicture, TransformDrawsBothDomainsAndSkipsNonFiniteCrops) {
    Request r;
    r.operation = Operation::Transform;
    r.useFloat = true;
    r.floatCrop = NSCam::MRectF{80, 420, 3840, 2160};
    r.sensorMode = 2;
    r.picture = true;
    RunRecord record = RequestRun(r).run();
    std::string svg = pictureSvg(r, record);
    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_EQ(count(svg, "<g class=\"panel\">"), 2u);
    EXPECT_NE(svg.find("TG domain of mode 2"), std::string::npos);

    record.steps[0].after.x = std::numeric_limits<double>::quiet_NaN();
    svg = pictureSvg(r, record);
    EXPECT_TRUE(isWellFormedXml(svg));
    EXPECT_NE(svg.find("(not drawn: not finite)"), std::string::npos);
}

}  // namespace
}  // namespace zyrcam::croputil
