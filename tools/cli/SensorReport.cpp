/*
 * Lists a sensor geometry table as text or JSON and checks that its numbers agree with each other.
 * The check walks every mode of every sensor and compares the two matrices with the activeCrop and
 * the TG size, which describe the same mapping by its corners. Findings are collected as lines
 * instead of stopping at the first, so one call reports on the whole table.
 */
#include "SensorReport.h"

#include <croputils/CropUtils.h>

#include <cmath>
#include <sstream>

#include "NumberText.h"
#include "RecordJson.h"

namespace zyrcam::croputil {

namespace {

using NSCam::Feature::CropUtils::toString;
using NSCamHW::simplifiedMatrix;

// Largest distance, in pixels, at which a mapped corner still counts as on the frame's corner.
constexpr double kCornerTolerance = 0.5;
// Relative difference from which the two axes' scales count as different.
constexpr double kScaleTolerance = 1e-6;

std::string pointText(double x, double y) { return decimalText(x) + "," + decimalText(y); }

struct Point {
    double x, y;
};

// Each axis is scaled first and then shifted: scale 0.5 and offset -100 take 1000 to 400. The
// floats are widened to double before the arithmetic, so it adds no float rounding of its own.
Point apply(const simplifiedMatrix& m, Point p) {
    return Point{static_cast<double>(m.offsetX) + static_cast<double>(m.scaleX) * p.x,
                 static_cast<double>(m.offsetY) + static_cast<double>(m.scaleY) * p.y};
}

// The axes are compared separately, so a point half a pixel off in both x and y still counts as
// near.
bool near(Point a, Point b) {
    return std::fabs(a.x - b.x) <= kCornerTolerance && std::fabs(a.y - b.y) <= kCornerTolerance;
}

// Checks that `m` maps the corners `from` onto `to`; names the first corner that misses.
void checkCorners(const std::string& where, const char* what, const simplifiedMatrix& m,
                  const Point (&from)[2], const Point (&to)[2], std::vector<std::string>& out) {
    // Two opposite corners are enough, because each axis has just a scale and an offset, which two
    // points determine.
    for (int k = 0; k < 2; ++k) {
        const Point mapped = apply(m, from[k]);
        if (!near(mapped, to[k])) {
            out.push_back(where + ": " + what + " (" + matrixText(m) + ") maps corner " +
                          pointText(from[k].x, from[k].y) + " to " + pointText(mapped.x, mapped.y) +
                          ", expected " + pointText(to[k].x, to[k].y));
            return;
        }
    }
}

}  // namespace

std::string listSensorGeometry(const NSCamHW::SensorGeometryTable& table) {
    std::ostringstream out;
    out.exceptions(std::ios::badbit);  // out of memory is thrown on, not the text cut short
    out << "sensor geometry: " << table.source << "\n";
    for (const NSCamHW::SensorGeometry& sensor : table.sensors) {
        out << "sensor " << sensor.id << ": active array " << sizeText(sensor.activeArray) << "\n";
        for (const NSCamHW::SensorModeGeometry& mode : sensor.modes) {
            // Without the "(given)" mark the matrix was derived and not read from the file.
            out << "  mode " << mode.mode << ": tg " << sizeText(mode.tgSize) << ", activeCrop "
                << toString(mode.activeCrop) << ", from active " << matrixText(mode.fromActive)
                << (mode.fromActiveExplicit ? " (given)" : "") << ", to active "
                << matrixText(mode.toActive) << (mode.toActiveExplicit ? " (given)" : "") << "\n";
        }
    }
    for (const std::string& problem : table.problems) out << "problem: " << problem << "\n";
    return out.str();
}

SensorCheck checkSensorGeometry(const NSCamHW::SensorGeometryTable& table) {
    SensorCheck check;
    // Starts from the parser's problems, so a table that parsed badly fails the check even when
    // its remaining modes agree.
    check.problems = table.problems;
    for (const NSCamHW::SensorGeometry& sensor : table.sensors) {
        for (const NSCamHW::SensorModeGeometry& mode : sensor.modes) {
            const std::string where =
                    "sensor " + std::to_string(sensor.id) + " mode " + std::to_string(mode.mode);
            const NSCam::MRect& crop = mode.activeCrop;
            // The sums are taken in 64 bits, because x and w can each be near the 32-bit limit and
            // a wrapped sum would look like a crop inside the array.
            const std::int64_t right = std::int64_t{crop.x} + crop.w;
            const std::int64_t bottom = std::int64_t{crop.y} + crop.h;
            if (crop.w <= 0 || crop.h <= 0) {
                check.problems.push_back(where + ": activeCrop " + toString(crop) + " has no area");
                // The remaining checks need an area: the corners would coincide or be swapped, and
                // the scale between crop and TG size would mean nothing.
                continue;
            }
            // Touching the edge is allowed: x 1000 with w 3000 ends at 4000 and fits an array 4000
            // wide. A crop outside is still checked against its matrices below.
            if (crop.x < 0 || crop.y < 0 || right > sensor.activeArray.w ||
                bottom > sensor.activeArray.h) {
                check.problems.push_back(where + ": activeCrop " + toString(crop) +
                                         " reaches outside the active array " +
                                         sizeText(sensor.activeArray));
            }
            // The second corner is the exclusive end: a crop at 100,50 of 200x100 has the corners
            // 100,50 and 300,150.
            const Point cropCorners[2] = {
                    {static_cast<double>(crop.x), static_cast<double>(crop.y)},
                    {static_cast<double>(right), static_cast<double>(bottom)}};
            const Point tgCorners[2] = {
                    {0, 0},
                    {static_cast<double>(mode.tgSize.w), static_cast<double>(mode.tgSize.h)}};
            // Each matrix is checked against the sizes and not against the other, so the message
            // tells which of the two is off. A mode can thus add a line for each.
            checkCorners(where, "the matrix from the active array", mode.fromActive, cropCorners,
                         tgCorners, check.problems);
            checkCorners(where, "the matrix to the active array", mode.toActive, tgCorners,
                         cropCorners, check.problems);
            const double sx = mode.fromActive.scaleX;
            const double sy = mode.fromActive.scaleY;
            // The difference is measured against the larger scale: 0.5 and 0.501 differ by 0.001,
            // far above 0.000000501, and are reported. The quotients in the message come from the
            // sizes, so for a given matrix they may differ from the scale printed before them.
            if (std::fabs(sx - sy) > kScaleTolerance * std::max(std::fabs(sx), std::fabs(sy))) {
                check.warnings.push_back(
                        where + ": scale differs between the axes: x " +
                        floatText(mode.fromActive.scaleX) + " (" + std::to_string(mode.tgSize.w) +
                        "/" + std::to_string(crop.w) + "), y " + floatText(mode.fromActive.scaleY) +
                        " (" + std::to_string(mode.tgSize.h) + "/" + std::to_string(crop.h) + ")");
            }
        }
    }
    return check;
}

namespace {

nlohmann::json matrixJson(const simplifiedMatrix& m, bool given) {
    return nlohmann::json{{"scaleX", m.scaleX},
                          {"offsetX", m.offsetX},
                          {"scaleY", m.scaleY},
                          {"offsetY", m.offsetY},
                          {"given", given}};
}

}  // namespace

// "problems" holds the parser's problems alone; the findings of checkSensorGeometry are left to
// the caller to add.
nlohmann::json sensorGeometryJson(const NSCamHW::SensorGeometryTable& table) {
    nlohmann::json sensors = nlohmann::json::array();
    for (const NSCamHW::SensorGeometry& sensor : table.sensors) {
        nlohmann::json modes = nlohmann::json::array();
        for (const NSCamHW::SensorModeGeometry& mode : sensor.modes) {
            modes.push_back(
                    {{"mode", mode.mode},
                     {"tgSize", sizeJson(mode.tgSize)},
                     {"activeCrop", cropJson(toCropValue(mode.activeCrop), RectType::MRect)},
                     {"fromActive", matrixJson(mode.fromActive, mode.fromActiveExplicit)},
                     {"toActive", matrixJson(mode.toActive, mode.toActiveExplicit)}});
        }
        sensors.push_back({{"id", sensor.id},
                           {"activeArray", sizeJson(sensor.activeArray)},
                           {"modes", modes}});
    }
    return nlohmann::json{
            {"source", table.source}, {"sensors", sensors}, {"problems", table.problems}};
}

}  // namespace zyrcam::croputil
