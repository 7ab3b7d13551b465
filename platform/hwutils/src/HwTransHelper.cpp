#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include "HwTransObservation.h"

namespace NSCamHW {

namespace {

// Null unless the test-only observer library is linked in and an observer is alive on this thread.
HwTransObservation* observation() {
    return currentHwTransObservation != nullptr ? currentHwTransObservation() : nullptr;
}

}  // namespace

HwTransHelper::HwTransHelper(std::int32_t sensorId)
    : mSensorId(sensorId), mSensor(activeSensorGeometry().findSensor(sensorId)) {
    if (HwTransObservation* observer = observation()) observer->helperBuilt(sensorId);
}

HwTransHelper::~HwTransHelper() {
    if (HwTransObservation* observer = observation()) observer->helperDestroyed();
}

// One request: an observer decides first, then the geometry table. A failed request leaves the
// caller's matrix as it was.
bool HwTransHelper::answer(HwTransRequest request, std::uint32_t sensorMode,
                           simplifiedMatrix& matrix) const {
    HwTransObservation* observer = observation();
    const simplifiedMatrix matrixIn = matrix;
    bool found = false;
    const bool decided =
            observer != nullptr && observer->decideRequest(request, sensorMode, found, matrix);
    if (!decided) {
        if (const SensorModeGeometry* mode =
                    mSensor != nullptr ? mSensor->findMode(sensorMode) : nullptr) {
            matrix = request == HwTransRequest::FromActive ? mode->fromActive : mode->toActive;
            found = true;
        }
    }
    if (observer != nullptr) {
        observer->requestAnswered(request, mSensorId, sensorMode, matrixIn, found);
    }
    return found;
}

bool HwTransHelper::getMatrixFromActive(std::uint32_t sensorMode, simplifiedMatrix& matrix) const {
    return answer(HwTransRequest::FromActive, sensorMode, matrix);
}

bool HwTransHelper::getMatrixToActive(std::uint32_t sensorMode, simplifiedMatrix& matrix) const {
    return answer(HwTransRequest::ToActive, sensorMode, matrix);
}

}  // namespace NSCamHW
