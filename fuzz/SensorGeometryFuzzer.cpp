// The sensor-geometry loader on any file text, then lookups of the sensors and modes the input
// asks for. Input: the file text up to the first NUL byte, then requests of 8 bytes each (sensor id
// and mode, little-endian 32-bit). Properties: nothing crashes or grows without bound; every
// problem is one short line without control characters; at most the first 50 are listed, with a
// last line counting the rest; every sensor served has positive sizes and finite matrices.
#include <zyrcam/hwutils/SensorGeometry.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "FuzzSupport.h"

namespace {

using NSCamHW::SensorGeometryTable;
using NSCamHW::SensorModeGeometry;
using zyrcam::fuzz::check;

constexpr const char* kSource = "fuzz.json";
// The source name, a location such as sensors[123].modes[45], two cut echoes of 80 characters
// (which escapes make up to 8 bytes each) and the words around them.
constexpr std::size_t kLongestProblem = 2 * 80 * 8 + 400;

bool finite(const NSCamHW::simplifiedMatrix& m) {
    return std::isfinite(m.scaleX) && std::isfinite(m.offsetX) && std::isfinite(m.scaleY) &&
           std::isfinite(m.offsetY);
}

void checkTable(const SensorGeometryTable& table) {
    check(table.problems.size() <= 51, "more than 50 problems listed");
    check((table.unlistedProblems > 0) == (table.problems.size() == 51),
          "the count of unlisted problems does not match the list");
    for (const std::string& problem : table.problems) {
        check(problem.rfind(std::string(kSource) + ": ", 0) == 0, "a problem names no source");
        check(problem.size() <= kLongestProblem, "a problem line is too long");
        for (const char c : problem) {
            const auto byte = static_cast<unsigned char>(c);
            check(byte >= 0x20 && byte != 0x7F, "a problem holds a control character");
        }
    }
    for (const NSCamHW::SensorGeometry& sensor : table.sensors) {
        check(sensor.activeArray.w > 0 && sensor.activeArray.h > 0, "a sensor without area");
        check(!sensor.modes.empty(), "a sensor without modes");
        for (const SensorModeGeometry& mode : sensor.modes) {
            check(mode.tgSize.w > 0 && mode.tgSize.h > 0, "a mode without TG area");
            check(mode.activeCrop.w > 0 && mode.activeCrop.h > 0, "a mode without crop area");
            check(finite(mode.fromActive) && finite(mode.toActive), "a matrix is not finite");
            check(sensor.findMode(mode.mode) == &mode, "a mode is not found by its number");
        }
        check(table.findSensor(sensor.id) == &sensor, "a sensor is not found by its id");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zyrcam::fuzz::installFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t textSize = end != nullptr ? static_cast<std::size_t>(end - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    const SensorGeometryTable table = NSCamHW::parseSensorGeometry(text, kSource);
    checkTable(table);

    const std::size_t rest = textSize < size ? size - textSize - 1 : 0;
    zyrcam::fuzz::FuzzInput requests(data + (size - rest), rest);
    for (std::size_t i = 0; i < rest / 8; ++i) {
        const std::int32_t sensorId = requests.int32();
        const std::uint32_t mode = requests.uint32();
        if (const NSCamHW::SensorGeometry* sensor = table.findSensor(sensorId)) {
            check(sensor->id == sensorId, "findSensor gave another sensor");
            if (const SensorModeGeometry* found = sensor->findMode(mode)) {
                check(found->mode == mode, "findMode gave another mode");
            }
        }
    }
    return 0;
}
