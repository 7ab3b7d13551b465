// Hardware-transform helper (libzyrcam_hwutils.so), host build: the scale-and-offset matrices
// between a sensor's active array and the TG domain of each of its sensor modes.
#ifndef ZYRCAM_HWUTILS_HW_TRANS_HELPER_H
#define ZYRCAM_HWUTILS_HW_TRANS_HELPER_H

#include <cstdint>

#define ZYRCAM_HWUTILS_EXPORT __attribute__((visibility("default")))

namespace NSCamHW {

// Maps a point (px, py) to (offsetX + scaleX * px, offsetY + scaleY * py) and a size (sw, sh) to
// (scaleX * sw, scaleY * sh). No rotation, no shear.
struct simplifiedMatrix {
    float scaleX;
    float offsetX;
    float scaleY;
    float offsetY;
};

class SensorGeometry;

// The two requests a helper answers.
enum class HwTransRequest { FromActive, ToActive };

class ZYRCAM_HWUTILS_EXPORT HwTransHelper {
public:
    // Looks the sensor up in activeSensorGeometry() (loading it on first use).
    explicit HwTransHelper(std::int32_t sensorId);
    ~HwTransHelper();
    HwTransHelper(const HwTransHelper&) = delete;
    HwTransHelper& operator=(const HwTransHelper&) = delete;

    // Fills `matrix` with the mapping from active-array coordinates into the TG domain of
    // `sensorMode`. Returns false, leaving `matrix` untouched, for an unknown sensor or mode.
    bool getMatrixFromActive(std::uint32_t sensorMode, simplifiedMatrix& matrix) const;

    // Fills `matrix` with the mapping from the TG domain of `sensorMode` into active-array
    // coordinates. Returns false, leaving `matrix` untouched, for an unknown sensor or mode.
    bool getMatrixToActive(std::uint32_t sensorMode, simplifiedMatrix& matrix) const;

private:
    bool answer(HwTransRequest request, std::uint32_t sensorMode, simplifiedMatrix& matrix) const;

    std::int32_t mSensorId;
    const SensorGeometry* mSensor;  // null for an unknown sensor
};

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_HW_TRANS_HELPER_H
