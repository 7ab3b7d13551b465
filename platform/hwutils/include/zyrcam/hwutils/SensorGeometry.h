// Sensor geometry behind the host hardware-transform helper: each sensor's active array and, per
// sensor mode, the TG output size and the active-array region that output shows.
//
// The table in use comes from the JSON file named by ZYRCAM_SENSOR_GEOMETRY, or from a built-in
// default when the variable is unset. It is loaded once per process, on first use.
//
// The file's format, the matrices derived when it gives none and the built-in default are
// described in docs/sensor-geometry.md. Whether an activeCrop lies inside the active array is
// checked by `croputil sensors --check`, not here.
//
// Hostile sources stay cheap: only regular files are read, opened without waiting (a FIFO is
// refused at once) and refused past 16 MiB; nesting deeper than 16 levels is not followed; values
// echoed in problems are escaped and cut to 80 characters; the first 50 problems are listed and
// the rest counted. Reading and parsing throw nothing but std::bad_alloc; activeSensorGeometry()
// throws nothing.
#ifndef ZYRCAM_HWUTILS_SENSOR_GEOMETRY_H
#define ZYRCAM_HWUTILS_SENSOR_GEOMETRY_H

#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NSCamHW {

inline constexpr const char kSensorGeometryEnvVar[] = "ZYRCAM_SENSOR_GEOMETRY";

struct ZYRCAM_HWUTILS_EXPORT SensorModeGeometry {
    std::uint32_t mode = 0;
    NSCam::MSize tgSize{};       // the mode's TG output size: the maxSize callers pass
    NSCam::MRect activeCrop{};   // active-array region the TG output shows
    simplifiedMatrix fromActive{1.0f, 0.0f, 1.0f, 0.0f};  // active array -> TG domain
    simplifiedMatrix toActive{1.0f, 0.0f, 1.0f, 0.0f};    // TG domain -> active array
    bool fromActiveExplicit = false;  // true when the file gave the matrix instead of deriving it
    bool toActiveExplicit = false;
};

class ZYRCAM_HWUTILS_EXPORT SensorGeometry {
public:
    std::int32_t id = 0;
    NSCam::MSize activeArray{};
    std::vector<SensorModeGeometry> modes;

    const SensorModeGeometry* findMode(std::uint32_t mode) const;  // null when unknown
};

struct ZYRCAM_HWUTILS_EXPORT SensorGeometryTable {
    std::string source;                 // the file's path, or "built-in default"
    std::vector<SensorGeometry> sensors;  // only the sensors that passed validation
    std::vector<std::string> problems;    // one readable line per problem found, naming the source;
                                          // past the first 50, a last line counts the rest
    std::size_t unlistedProblems = 0;     // the problems that line counts
    bool outOfMemory = false;             // loading ran out of memory: no sensors, whatever the
                                          // source holds (activeSensorGeometry only)

    const SensorGeometry* findSensor(std::int32_t id) const;  // null when unknown
};

// Parses the JSON text of a sensor-geometry file; `sourceName` names it in problem lines.
ZYRCAM_HWUTILS_EXPORT SensorGeometryTable parseSensorGeometry(const std::string& jsonText,
                                                              const std::string& sourceName);

// Reads and parses a file; a file that cannot be read is one problem and no sensors.
ZYRCAM_HWUTILS_EXPORT SensorGeometryTable loadSensorGeometryFile(const std::string& path);

// The built-in default: one 4000x3000 sensor (id 0) with a full mode, a 2x2-binned mode and a
// cropped 16:9 video mode.
ZYRCAM_HWUTILS_EXPORT const SensorGeometryTable& builtInSensorGeometry();

// What activeSensorGeometry() loads, read afresh: the file ZYRCAM_SENSOR_GEOMETRY names, or the
// built-in default when it is unset (also when it is empty, with a problem saying so).
ZYRCAM_HWUTILS_EXPORT SensorGeometryTable loadSensorGeometryFromEnvironment();

// Writes each problem of `table` as one line, prefixed "libzyrcam_hwutils: ".
ZYRCAM_HWUTILS_EXPORT void reportSensorGeometryProblems(const SensorGeometryTable& table,
                                                        std::FILE* out);

// The table HwTransHelper uses: ZYRCAM_SENSOR_GEOMETRY's file, or the built-in default. Loaded
// once; its problems are reported once on standard error, without waiting for a reader and never
// raising SIGPIPE. When memory runs out while loading, the table has no sensors (every request
// answers false), its outOfMemory is set, and that is reported once instead.
ZYRCAM_HWUTILS_EXPORT const SensorGeometryTable& activeSensorGeometry();

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_SENSOR_GEOMETRY_H
