#include <zyrcam/hwutils/HwTransHelper.h>

namespace NSCamHW {

HwTransHelper::HwTransHelper(std::int32_t sensorId) : mSensorId(sensorId), mSensor(nullptr) {}

HwTransHelper::~HwTransHelper() = default;

bool HwTransHelper::getMatrixFromActive(std::uint32_t, simplifiedMatrix&) const { return false; }

bool HwTransHelper::getMatrixToActive(std::uint32_t, simplifiedMatrix&) const { return false; }

}  // namespace NSCamHW
