// Which events a person asked to see: by operation, sensor, mode, process, thread and time. An
// event passes when it meets every condition given; a condition on a value the lines do not give
// excludes the event.
#ifndef ZYRCAM_LOGREAD_EVENT_FILTER_H
#define ZYRCAM_LOGREAD_EVENT_FILTER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorrectionEvent.h"

namespace zyrcam::logread {

struct EventFilter {
    std::vector<std::string> operations;  // croputil names ("out-of-bound", "fit-max", ...)
    std::optional<std::int32_t> sensor, mode;
    std::optional<std::int64_t> pid, tid;
    // logcat's time forms: "MM-DD HH:MM:SS[.frac]", "YYYY-MM-DD HH:MM:SS[.frac]" or seconds
    // ("1700000000.123"); inclusive.
    std::string since, until;

    bool empty() const;
    bool passes(const CorrectionEvent& event) const;
};

// Empty when the filter is usable, else one line naming the value and what is expected.
std::string checkFilter(const EventFilter& filter);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_FILTER_H
