// Pairs the lines that belong to one correction, per process and thread, so that interleaved
// lines of many threads pair correctly:
// - the out-of-bound "please check" line and the "after refine" line that follows it;
// - the max-size warning and its correctedTgCrop debug line;
// - the P1 minimum warning and the out-of-bound fatal that follows it.
// Any other line of the same thread closes what was waiting there. Events leave in the order of
// their first line; one waiting for a partner that never comes leaves after kWindow more events,
// which bounds the memory whatever the input.
#ifndef ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H
#define ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "CorrectionEvent.h"

namespace zyrcam::logread {

class EventAssembler {
public:
    static constexpr std::size_t kWindow = 4096;
    using Sink = std::function<void(CorrectionEvent&&)>;

    EventAssembler(std::string input, Sink sink);

    // One line of the library: its prefix, its message and where it stands.
    void add(const LogcatLine& line, const LibraryMessage& message, std::string_view messageText,
             std::uint64_t lineNumber);

    // Lets every waiting event go.
    void finish();

private:
    struct Slot {
        CorrectionEvent event;
        bool complete = false;
    };
    struct Waiting {
        std::optional<std::uint64_t> outOfBound, fitMax, p1Min;
    };

    Slot* slot(std::optional<std::uint64_t> sequence);
    CorrectionEvent& open(const LogcatLine& line, const LibraryMessage& message,
                          std::string_view messageText, std::uint64_t lineNumber, bool complete);
    void attach(Slot& slot, const LibraryMessage& message, std::string_view messageText,
                std::uint64_t lineNumber);
    void closeWaiting(Waiting& waiting);
    void release();

    std::string mInput;
    Sink mSink;
    std::deque<Slot> mSlots;
    std::uint64_t mFirstSequence = 0;
    std::uint64_t mNextSequence = 0;
    std::map<std::pair<std::int64_t, std::int64_t>, Waiting> mThreads;
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H
