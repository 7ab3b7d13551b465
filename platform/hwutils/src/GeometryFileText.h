// Reading the text of a sensor-geometry file: only a regular file, opened without waiting (a FIFO
// or a device is refused at once), and no more than kMaxSensorGeometryFileBytes of it.
#ifndef ZYRCAM_HWUTILS_GEOMETRY_FILE_TEXT_H
#define ZYRCAM_HWUTILS_GEOMETRY_FILE_TEXT_H

#include <cstddef>
#include <string>

namespace NSCamHW {

// A geometry file is a few KB; past this it is refused rather than read without limit.
inline constexpr std::size_t kMaxSensorGeometryFileBytes = 16u << 20;

// The file's text in `text` and true, or false and one sentence in `problem` saying why not
// (without the path). Throws only std::bad_alloc.
bool readSensorGeometryFileText(const std::string& path, std::string& text, std::string& problem);

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_GEOMETRY_FILE_TEXT_H
