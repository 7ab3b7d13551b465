/*
 * Lets a test watch the HwTransHelper calls made on its own thread and replace their answers. The
 * helper fetches the shared gReport through currentHwTransObservation(), and gReport forwards each
 * event to the observer in tCurrentObserver. For a request, decideRequest consults the override
 * table first, and requestAnswered then logs the final outcome. Nested observers form a stack
 * linked by mPrevious.
 */
#include <zyrcam/hwutils/HwTransObserver.h>

#include <utility>

#include "HwTransObservation.h"

namespace NSCamHW {

namespace {

thread_local HwTransObserver* tCurrentObserver = nullptr;

}  // namespace

// What the helper reports, recorded in this thread's observer. Holds no state of its own.
class HwTransObserverReport final : public HwTransObservation {
public:
    void helperBuilt(std::int32_t sensorId) override {
        // The pointer is not null here: currentHwTransObservation() hands out gReport only while
        // this thread has an observer.
        HwTransObserver& observer = *tCurrentObserver;
        ++observer.mConstructions;
        observer.mConstructedIds.push_back(sensorId);
    }

    void helperDestroyed() override {
        HwTransObserver& observer = *tCurrentObserver;
        ++observer.mDestructions;
        // Runs within ~HwTransHelper, which is implicitly noexcept, so an exception leaving the
        // callback ends the process.
        if (observer.mOnDestruction) observer.mOnDestruction();
    }

    bool decideRequest(HwTransRequest request, std::uint32_t sensorMode, bool& found,
                       simplifiedMatrix& matrix) override {
        const HwTransObserver::Override* entry =
                tCurrentObserver->findOverride(request, sensorMode);
        // False leaves found and matrix as they were, and the helper goes on to its geometry
        // table.
        if (entry == nullptr) return false;
        found = entry->answer;
        if (entry->writesMatrix) matrix = entry->matrix;
        return true;
    }

    void requestAnswered(HwTransRequest request, std::int32_t sensorId, std::uint32_t sensorMode,
                         const simplifiedMatrix& matrixIn, bool found) override {
        tCurrentObserver->mRequests.push_back(
                HwTransRequestRecord{request, sensorId, sensorMode, matrixIn, found});
    }
};

namespace {

// One instance can serve all threads, because each call picks its observer through the
// thread_local pointer.
HwTransObserverReport gReport;

}  // namespace

HwTransObservation* currentHwTransObservation() {
    return tCurrentObserver != nullptr ? &gReport : nullptr;
}

HwTransObserver::HwTransObserver() : mPrevious(tCurrentObserver) { tCurrentObserver = this; }

// Observers must end in reverse order of creation and on the thread that created them, or the
// restored pointer would not name the innermost live one.
HwTransObserver::~HwTransObserver() { tCurrentObserver = mPrevious; }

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

int HwTransObserver::requests(HwTransRequest request) const {
    int count = 0;
    for (const HwTransRequestRecord& record : mRequests) {
        if (record.request == request) ++count;
    }
    return count;
}

// Keeps at most one entry for a request and mode: failRequest(ToActive, 3) followed by
// answerRequest(ToActive, 3, m) leaves a single entry that answers true.
void HwTransObserver::setOverride(const Override& entry) {
    for (Override& existing : mOverrides) {
        if (existing.request == entry.request && existing.sensorMode == entry.sensorMode) {
            existing = entry;
            return;
        }
    }
    mOverrides.push_back(entry);
}

const HwTransObserver::Override* HwTransObserver::findOverride(HwTransRequest request,
                                                               std::uint32_t sensorMode) const {
    for (const Override& entry : mOverrides) {
        if (entry.request == request && entry.sensorMode == sensorMode) return &entry;
    }
    return nullptr;
}

}  // namespace NSCamHW
