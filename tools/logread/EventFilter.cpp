#include "EventFilter.h"

#include <algorithm>

namespace zyrcam::logread {

namespace {

// -1, 0, 1 as `time` is before, at or after `bound`; nothing when they do not compare (one is
// seconds and the other a date). A bound without a year compares with the date's month and day.
std::optional<int> compareTime(const std::string& time, const std::string& bound) {
    std::string a = timeSortKey(time);
    std::string b = timeSortKey(bound);
    if (a.empty() || b.empty() || a[0] != b[0]) return std::nullopt;
    if (a[0] == 't' && (b.compare(1, 5, "0000-") == 0 || a.compare(1, 5, "0000-") == 0)) {
        a.erase(1, 5);
        b.erase(1, 5);
    }
    // The bound's fraction is as long as it was written: compare as far as it goes.
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

bool EventFilter::empty() const {
    return operations.empty() && !sensor && !mode && !pid && !tid && since.empty() && until.empty();
}

bool EventFilter::passes(const CorrectionEvent& event) const {
    if (!operations.empty() && std::find(operations.begin(), operations.end(),
                                         operationName(event.operation)) == operations.end()) {
        return false;
    }
    if (sensor && event.sensorId != sensor) return false;
    if (mode && event.sensorMode != mode) return false;
    if (pid && event.pid != pid) return false;
    if (tid && event.tid != tid) return false;
    if (!since.empty()) {
        const std::optional<int> order = compareTime(event.time, since);
        if (!order || *order < 0) return false;
    }
    if (!until.empty()) {
        const std::optional<int> order = compareTime(event.time, until);
        if (!order || *order > 0) return false;
    }
    return true;
}

std::string checkFilter(const EventFilter& filter) {
    static const char* const kOperations[] = {"out-of-bound", "fit-max",   "aspect",
                                              "p1-min",       "transform", "transform-other"};
    for (const std::string& operation : filter.operations) {
        if (std::find_if(std::begin(kOperations), std::end(kOperations), [&](const char* name) {
                return operation == name;
            }) == std::end(kOperations)) {
            return "--operation '" + operation +
                   "': expected out-of-bound, fit-max, aspect, p1-min, transform or "
                   "transform-other";
        }
    }
    for (const auto& [name, value] :
         {std::pair{"--since", &filter.since}, std::pair{"--until", &filter.until}}) {
        if (!value->empty() && timeSortKey(*value).empty()) {
            return std::string(name) + " '" + *value +
                   "': expected a logcat time: MM-DD HH:MM:SS[.mmm], YYYY-MM-DD HH:MM:SS[.mmm] or "
                   "seconds such as 1700000000.123";
        }
    }
    return {};
}

}  // namespace zyrcam::logread
