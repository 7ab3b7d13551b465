// What a set of events adds up to: counts per operation, sensor and mode, the first and last
// time, the largest moves, the fatal requests with their messages, and the recheck's tally.
// Its size is bounded whatever the number of events, and summaries of several inputs merge.
#ifndef ZYRCAM_LOGREAD_LOG_SUMMARY_H
#define ZYRCAM_LOGREAD_LOG_SUMMARY_H

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CorrectionEvent.h"

namespace zyrcam::logread {

// Where an event is, in short: input, line, time, pid/tid.
struct EventPlace {
    std::string input;
    std::string entry, section;  // the zip entry and the bugreport section, or empty
    std::uint64_t line = 0;
    std::string time, timeKey;
    std::string thread;  // "pid/tid", or "-"
};

struct MoveRecord {
    double distance = 0;  // |dx| + |dy|
    std::string operation;
    std::string before, after, detail;
    EventPlace place;
};

struct FatalRecord {
    std::string message;
    EventPlace place;
};

struct LogSummary {
    static constexpr std::size_t kLargestMoves = 5;
    static constexpr std::size_t kFatalsListed = 50;
    static constexpr std::size_t kGroups = 1000;

    std::uint64_t events = 0;
    // operation, sensor, mode ("-" where the lines do not give it) -> events.
    std::map<std::tuple<std::string, std::string, std::string>, std::uint64_t> counts;
    std::uint64_t otherGroups = 0;  // events beyond kGroups distinct groups
    std::optional<EventPlace> first, last;
    std::vector<MoveRecord> largestMoves;  // largest first
    std::vector<FatalRecord> fatals;       // in order, at most kFatalsListed
    std::uint64_t fatalCount = 0;
    std::uint64_t agrees = 0, disagrees = 0, cannotCheck = 0;

    void add(const CorrectionEvent& event);
    void merge(const LogSummary& other);
};

EventPlace placeOf(const CorrectionEvent& event);
std::string threadText(const CorrectionEvent& event);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOG_SUMMARY_H
