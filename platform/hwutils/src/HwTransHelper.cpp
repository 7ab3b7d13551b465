#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/hwutils/HwTransObserver.h>
#include <zyrcam/hwutils/SensorGeometry.h>

namespace NSCamHW {

HwTransHelper::HwTransHelper(std::int32_t sensorId)
    : mSensorId(sensorId), mSensor(activeSensorGeometry().findSensor(sensorId)) {
    if (HwTransObserver* observer = HwTransObserver::current()) {
        ++observer->mConstructions;
        observer->mConstructedIds.push_back(sensorId);
    }
}

HwTransHelper::~HwTransHelper() {
    if (HwTransObserver* observer = HwTransObserver::current()) {
        ++observer->mDestructions;
        if (observer->mOnDestruction) observer->mOnDestruction();
    }
}

// One request: an observer's override decides first, then the geometry table. A failed request
// leaves the caller's matrix as it was.
bool HwTransHelper::answer(HwTransRequest request, std::uint32_t sensorMode,
                           simplifiedMatrix& matrix) const {
    HwTransObserver* observer = HwTransObserver::current();
    const simplifiedMatrix matrixIn = matrix;
    bool found = false;
    if (const auto* entry =
                observer != nullptr ? observer->findOverride(request, sensorMode) : nullptr) {
        found = entry->answer;
        if (entry->writesMatrix) matrix = entry->matrix;
    } else if (const SensorModeGeometry* mode =
                       mSensor != nullptr ? mSensor->findMode(sensorMode) : nullptr) {
        matrix = request == HwTransRequest::FromActive ? mode->fromActive : mode->toActive;
        found = true;
    }
    if (observer != nullptr) {
        observer->mRequests.push_back(
                HwTransRequestRecord{request, mSensorId, sensorMode, matrixIn, found});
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
