/*
 * Adds events one by one into a LogSummary of bounded size and folds one summary into another.
 * Events come in through add, which counts the group, widens the time span, keeps the longest
 * moves and lists the first fatal requests. Lists and groups stop growing at their limits while
 * the plain counters go on. What is kept at a limit depends on arrival order, so inputs should be
 * added and merged in the order they are to be listed.
 */
#include "LogSummary.h"

#include <algorithm>
#include <cmath>

namespace zyrcam::logread {

namespace {

// Earlier when both times compare; otherwise the one seen first stays.
bool earlier(const EventPlace& a, const EventPlace& b) {
    // The first character of a key names its kind, 's' for seconds or 't' for a date in
    // timeSortKey, and the two kinds have no common order.
    if (a.timeKey.empty() || b.timeKey.empty() || a.timeKey[0] != b.timeKey[0]) return false;
    return a.timeKey < b.timeKey;
}

void addMove(std::vector<MoveRecord>& moves, MoveRecord move) {
    moves.push_back(std::move(move));
    // The new move comes last among equal distances, so the cut below drops it before an older one
    // that moved as far.
    std::stable_sort(moves.begin(), moves.end(), [](const MoveRecord& a, const MoveRecord& b) {
        return a.distance > b.distance;
    });
    if (moves.size() > LogSummary::kLargestMoves) moves.resize(LogSummary::kLargestMoves);
}

void countRecheck(LogSummary& summary, RecheckStatus status) {
    if (status == RecheckStatus::Agrees) ++summary.agrees;
    if (status == RecheckStatus::Disagrees) ++summary.disagrees;
    if (status == RecheckStatus::CannotCheck) ++summary.cannotCheck;
}

}  // namespace

std::string threadText(const CorrectionEvent& event) {
    // A tid without a pid is not shown; a pid without a tid gives "1234/-".
    if (!event.pid) return "-";
    return std::to_string(*event.pid) + "/" + (event.tid ? std::to_string(*event.tid) : "-");
}

EventPlace placeOf(const CorrectionEvent& event) {
    // The order must follow the fields of EventPlace: nearly all are strings, so a swap would
    // still compile.
    return EventPlace{event.input,      event.entry,
                      event.section,    event.lineNumbers.empty() ? 0 : event.lineNumbers.front(),
                      event.time,       event.timeKey,
                      threadText(event)};
}

void LogSummary::add(const CorrectionEvent& event) {
    ++events;
    auto key = std::make_tuple(std::string(operationName(event.operation)),
                               event.sensorId ? std::to_string(*event.sensorId) : "-",
                               event.sensorMode ? std::to_string(*event.sensorMode) : "-");
    auto found = counts.find(key);
    if (found != counts.end()) {
        ++found->second;
    } else if (counts.size() < kGroups) {
        counts.emplace(std::move(key), 1);
    } else {
        // Counts events, not groups: five events of a group that found no room add five.
        ++otherGroups;
    }
    const EventPlace place = placeOf(event);
    if (!first || earlier(place, *first)) first = place;
    // An equal or incomparable time replaces last but leaves first alone.
    if (!last || !earlier(place, *last)) last = place;
    if (event.before && event.after) {
        const double distance = std::fabs(event.after->x - event.before->x) +
                                std::fabs(event.after->y - event.before->y);
        // A NaN must not reach the sort in addMove, whose comparison it would upset. From (10, 20)
        // to (13, 16) the distance is 3 + 4 = 7.
        if (std::isfinite(distance) && distance > 0 &&
            (largestMoves.size() < kLargestMoves || distance > largestMoves.back().distance)) {
            addMove(largestMoves,
                    MoveRecord{distance, operationName(event.operation),
                               cappedText(event.before->text), cappedText(event.after->text),
                               cappedText(event.changeDetail), place});
        }
    }
    if (event.fatal) {
        ++fatalCount;
        if (fatals.size() < kFatalsListed) fatals.push_back(FatalRecord{event.fatalMessage, place});
    }
    countRecheck(*this, event.recheck);
}

void LogSummary::merge(const LogSummary& other) {
    events += other.events;
    for (const auto& [key, count] : other.counts) {
        auto found = counts.find(key);
        if (found != counts.end()) {
            found->second += count;
        } else if (counts.size() < kGroups) {
            counts.emplace(key, count);
        } else {
            // The whole count moves over, so the groups and otherGroups together still add up to
            // events.
            otherGroups += count;
        }
    }
    otherGroups += other.otherGroups;
    if (other.first && (!first || earlier(*other.first, *first))) first = other.first;
    if (other.last && (!last || earlier(*last, *other.last))) last = other.last;
    for (const MoveRecord& move : other.largestMoves) addMove(largestMoves, move);
    fatalCount += other.fatalCount;
    for (const FatalRecord& fatal : other.fatals) {
        if (fatals.size() < kFatalsListed) fatals.push_back(fatal);
    }
    agrees += other.agrees;
    disagrees += other.disagrees;
    cannotCheck += other.cannotCheck;
}

}  // namespace zyrcam::logread
