#include "CallLog.h"

#include <cstring>
#include <new>

namespace zyrcam::python {

namespace {

// The framework logger's text is NUL-terminated within its 1024-byte buffer.
constexpr std::size_t kMaxTextBytes = 1024;

thread_local CallLog* tActive = nullptr;

}  // namespace

CallLog::CallLog() : mPrevious(tActive) { tActive = this; }

CallLog::~CallLog() { tActive = mPrevious; }

CallLog* CallLog::active() { return tActive; }

void CallLog::add(std::int32_t ulogLevel, const char* text) {
    mLastDropped = true;
    if (mLines.size() >= kMaxLines) {
        ++mDropped;
        return;
    }
    // The logger must return to the library whatever happens: a line that cannot be stored is
    // counted as dropped.
    try {
        const std::size_t length = text != nullptr ? strnlen(text, kMaxTextBytes) : 0;
        mLines.push_back(LogLine{ulogLevel, false, std::string(text != nullptr ? text : "", length),
                                 mRow != nullptr ? *mRow : LogLine::kNoRow});
        mLastDropped = false;
    } catch (const std::bad_alloc&) {
        ++mDropped;
    }
}

void CallLog::markLastFatal() {
    if (!mLines.empty() && !mLastDropped) mLines.back().fatal = true;
}

}  // namespace zyrcam::python
