// The sensor geometry in use, as a listing, and its checks beyond parsing.
#ifndef ZYRCAM_TOOLS_SENSOR_REPORT_H
#define ZYRCAM_TOOLS_SENSOR_REPORT_H

#include <zyrcam/hwutils/SensorGeometry.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zyrcam::croputil {

// One block per sensor: the active array, then per mode the TG size, the active-array region the
// mode shows and both matrices (marked "derived" or "given").
std::string listSensorGeometry(const NSCamHW::SensorGeometryTable& table);

// {"source", "sensors": [{"id", "activeArray", "modes": [{"mode", "tgSize", "activeCrop",
// "fromActive", "toActive"}]}], "problems"}; a matrix is {"scaleX", "offsetX", "scaleY",
// "offsetY", "given"}, "given" telling whether the file gave it or it was derived.
nlohmann::json sensorGeometryJson(const NSCamHW::SensorGeometryTable& table);

struct SensorCheck {
    std::vector<std::string> problems;  // parse problems and faults of the geometry
    std::vector<std::string> warnings;  // legal but worth a look: scale differs between axes
};

// Beyond the parser's own problems: every mode's activeCrop lies inside the active array and has
// a positive size; the matrix from the active array maps the crop's corners onto the corners of
// the TG frame, and the matrix to the active array maps them back, each within half a pixel; a
// mode whose scale differs between the axes is pointed out. Each line names the sensor, the mode
// and the values.
SensorCheck checkSensorGeometry(const NSCamHW::SensorGeometryTable& table);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SENSOR_REPORT_H
