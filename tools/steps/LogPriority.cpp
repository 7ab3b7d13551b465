/*
 * Maps framework logger levels to Android priorities, and priorities to the words and letters the
 * tools print. Both texts come from one table through a shared lookup, and a priority without a
 * row gets a fixed fallback, so neither text function returns null.
 */
#include "LogPriority.h"

namespace zyrcam::croputil {

namespace {

// android/log.h's priorities, which this layer names without linking the Android log.
constexpr std::int32_t kVerbose = 2, kDebug = 3, kInfo = 4, kWarn = 5, kError = 6, kFatal = 7;

struct PriorityRow {
    std::int32_t priority;
    const char* name;
    const char* letter;
};

constexpr PriorityRow kPriorities[] = {
        {kVerbose, "verbose", "V"}, {kDebug, "debug", "D"}, {kInfo, "info", "I"},
        {kWarn, "warn", "W"},       {kError, "error", "E"}, {kFatal, "fatal", "F"},
};

// The row is part of a constant table, so the pointer stays valid; null tells the caller to use
// its fallback.
const PriorityRow* rowOf(std::int32_t priority) {
    for (const PriorityRow& row : kPriorities) {
        if (row.priority == priority) return &row;
    }
    return nullptr;
}

}  // namespace

std::int32_t priorityOfLoggerLevel(std::int32_t level) {
    switch (level) {
        case 1:
            return kError;
        case 2:
            return kWarn;
        case 5:
            return kDebug;
        // 0 has no row in kPriorities, so such a level is later shown as "unknown" or "?".
        default:
            return 0;
    }
}

const char* priorityName(std::int32_t priority) {
    const PriorityRow* row = rowOf(priority);
    return row != nullptr ? row->name : "unknown";
}

const char* priorityLetter(std::int32_t priority) {
    const PriorityRow* row = rowOf(priority);
    return row != nullptr ? row->letter : "?";
}

}  // namespace zyrcam::croputil
