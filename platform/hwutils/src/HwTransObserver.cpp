/*
 * Keeps a per-thread stack of observers, each with a request log and a table of forced answers.
 * Construction makes an observer current and destruction brings back the one before it, while
 * current() gives access to the innermost. The three override setters all go through setOverride,
 * which findOverride later searches.
 */
#include <zyrcam/hwutils/HwTransObserver.h>

#include <utility>

namespace NSCamHW {

namespace {

thread_local HwTransObserver* tCurrentObserver = nullptr;

}  // namespace

HwTransObserver::HwTransObserver() : mPrevious(tCurrentObserver) { tCurrentObserver = this; }

HwTransObserver::~HwTransObserver() { tCurrentObserver = mPrevious; }

// Null when no observer is alive on the calling thread.
HwTransObserver* HwTransObserver::current() { return tCurrentObserver; }

void HwTransObserver::failRequest(HwTransRequest request, std::uint32_t sensorMode) {
    setOverride(Override{request, sensorMode, false, false, {}});
}

void HwTransObserver::answerRequest(HwTransRequest request, std::uint32_t sensorMode,
                                    const simplifiedMatrix& matrix) {
    setOverride(Override{request, sensorMode, true, true, matrix});
}

void HwTransObserver::answerWithoutWriting(HwTransRequest request, std::uint32_t sensorMode) {
    setOverride(Override{request, sensorMode, true, false, {}});
}

void HwTransObserver::onDestruction(std::function<void()> callback) {
    mOnDestruction = std::move(callback);
}

// Counted afresh from the log on each call, whether the requests succeeded or not.
int HwTransObserver::requests(HwTransRequest request) const {
    int count = 0;
    for (const HwTransRequestRecord& record : mRequests) {
        if (record.request == request) ++count;
    }
    return count;
}

void HwTransObserver::setOverride(const Override& entry) {
    for (Override& existing : mOverrides) {
        if (existing.request == entry.request && existing.sensorMode == entry.sensorMode) {
            // Replacing in place keeps each request and mode pair unique, so the first match in
            // findOverride is the only one.
            existing = entry;
            return;
        }
    }
    mOverrides.push_back(entry);
}

// The result points into mOverrides, so a later setOverride may change the entry or invalidate the
// pointer.
const HwTransObserver::Override* HwTransObserver::findOverride(HwTransRequest request,
                                                               std::uint32_t sensorMode) const {
    for (const Override& entry : mOverrides) {
        if (entry.request == request && entry.sensorMode == sensorMode) return &entry;
    }
    return nullptr;
}

}  // namespace NSCamHW
