// Test observation of the host hardware-transform helper: the test-only library
// zyrcam_hwutils_observer, which is neither installed nor part of libzyrcam_hwutils.so.
//
// While an HwTransObserver is alive on a thread, every HwTransHelper built, destroyed or asked on
// that thread is recorded in it, and its override table decides the answer of the requests it
// names (before the sensor-geometry table is consulted). Observers are per thread: helpers on
// other threads neither see nor touch it, so concurrent tests share nothing. Without an observer
// the helper records nothing and allocates nothing.
#ifndef ZYRCAM_HWUTILS_HW_TRANS_OBSERVER_H
#define ZYRCAM_HWUTILS_HW_TRANS_OBSERVER_H

#include <zyrcam/hwutils/HwTransHelper.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace NSCamHW {

struct HwTransRequestRecord {
    HwTransRequest request = HwTransRequest::FromActive;
    std::int32_t sensorId = 0;  // of the helper that was asked
    std::uint32_t sensorMode = 0;
    simplifiedMatrix matrixIn{};  // the matrix as the caller handed it over
    bool answer = false;
};

class HwTransObserver {
public:
    // Becomes this thread's observer until destroyed; an observer created while another is alive
    // on the same thread hides it, and the earlier one is back once the later one is gone.
    HwTransObserver();
    ~HwTransObserver();
    HwTransObserver(const HwTransObserver&) = delete;
    HwTransObserver& operator=(const HwTransObserver&) = delete;

    // Overrides for one request kind and mode; a later override of the same pair replaces it.
    // The request answers false and leaves the matrix untouched.
    void failRequest(HwTransRequest request, std::uint32_t sensorMode);
    // The request answers true and writes `matrix`.
    void answerRequest(HwTransRequest request, std::uint32_t sensorMode,
                       const simplifiedMatrix& matrix);
    // The request answers true without writing the matrix.
    void answerWithoutWriting(HwTransRequest request, std::uint32_t sensorMode);

    // Runs inside ~HwTransHelper (after the destruction is counted), e.g. to see what had been
    // logged while the helper was still alive.
    void onDestruction(std::function<void()> callback);

    int constructions() const { return mConstructions; }
    int destructions() const { return mDestructions; }
    int requests(HwTransRequest request) const;
    const std::vector<std::int32_t>& constructedSensorIds() const { return mConstructedIds; }
    const std::vector<HwTransRequestRecord>& requestLog() const { return mRequests; }

private:
    friend class HwTransObserverReport;

    struct Override {
        HwTransRequest request;
        std::uint32_t sensorMode;
        bool answer;
        bool writesMatrix;
        simplifiedMatrix matrix;
    };

    void setOverride(const Override& entry);
    const Override* findOverride(HwTransRequest request, std::uint32_t sensorMode) const;

    HwTransObserver* mPrevious;
    int mConstructions = 0;
    int mDestructions = 0;
    std::vector<std::int32_t> mConstructedIds;
    std::vector<HwTransRequestRecord> mRequests;
    std::vector<Override> mOverrides;
    std::function<void()> mOnDestruction;
};

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_HW_TRANS_OBSERVER_H
