// What HwTransHelper tells a test observer, and how it finds one.
//
// The shipped library defines no observer: it only refers, weakly, to
// currentHwTransObservation(), which the test-only library zyrcam_hwutils_observer defines. In a
// process without that library the function's address is null and the helper reports nothing.
#ifndef ZYRCAM_HWUTILS_HW_TRANS_OBSERVATION_H
#define ZYRCAM_HWUTILS_HW_TRANS_OBSERVATION_H

#include <zyrcam/hwutils/HwTransHelper.h>

#include <cstdint>

namespace NSCamHW {

class HwTransObservation {
public:
    virtual void helperBuilt(std::int32_t sensorId) = 0;
    // After the destruction is counted, runs the observer's destruction callback if it has one.
    virtual void helperDestroyed() = 0;
    // True when the observer decides the request itself: then `found` holds its answer and
    // `matrix` has been written if the answer writes one.
    virtual bool decideRequest(HwTransRequest request, std::uint32_t sensorMode, bool& found,
                               simplifiedMatrix& matrix) = 0;
    // Every request, however it was answered; `matrixIn` is the matrix as the caller handed it.
    virtual void requestAnswered(HwTransRequest request, std::int32_t sensorId,
                                 std::uint32_t sensorMode, const simplifiedMatrix& matrixIn,
                                 bool found) = 0;

protected:
    ~HwTransObservation() = default;
};

// This thread's observation, or null while no observer is alive on it.
[[gnu::weak, gnu::visibility("default")]] HwTransObservation* currentHwTransObservation();

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_HW_TRANS_OBSERVATION_H
