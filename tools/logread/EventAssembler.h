// Pairs the lines that belong to one correction, so that interleaved lines of many threads never
// make a wrong row:
// - the out-of-bound "please check" line and the "after refine" line that follows it;
// - the max-size warning and its correctedTgCrop debug line;
// - the P1 minimum warning and the out-of-bound fatal that follows it.
// Two lines pair only when they are consistent: the same rectangle type, the same sensor and mode
// where both print them, and a change the operation can make (an out-of-bound move keeps the
// size and moves toward the frame; a fit lies inside the maximum size; a P1 enlargement reaches
// the minimum).
//
// Where the format has a thread id, a line pairs with what waits in its own thread, and any other
// line of the thread closes what was waiting there. Where it has none, a line pairs only when it
// is the one consistent partner of the one line that waits in its process; when two could be its
// partner, neither it nor they make a row: they are counted as not attributable.
//
// Events leave in the order of their first line; one waiting for a partner that never comes
// leaves after kWindow more events, or sooner when the events behind it hold more than
// kWindowBytes, and so do the states of threads that stopped logging. Each event keeps at most
// kKeptTextBytes of each text: memory is bounded whatever the input. Times that go back (a
// reboot: ids are reused) end every wait.
#ifndef ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H
#define ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CorrectionEvent.h"

namespace zyrcam::logread {

// Whether `closing` (an "after refine", a correctedTgCrop or a P1 out-of-bound fatal) can be the
// partner of the event `opening` started: structurally, so that a device whose library computes
// otherwise still pairs and the recheck can tell.
bool consistentPair(const CorrectionEvent& opening, const LibraryMessage& closing);

// The times of one input in order: a date without a year that goes from December to January is a
// new year; a time that goes back by more than a second is a new boot.
class TimeLine {
public:
    // The sort key of `time` (see timeSortKey), with the boot and the years passed before it; empty
    // when `time` is no time.
    std::string key(std::string_view time);
    // The last key() began a new boot.
    bool rebooted() const { return mRebooted; }
    unsigned boots() const { return mBoot; }

private:
    std::string mLast;  // key of the last time, without the prefix
    unsigned mBoot = 0;
    int mYears = 0;
    bool mRebooted = false;
};

class EventAssembler {
public:
    static constexpr std::size_t kWindow = 4096;
    // What the events in the window may hold; a window of events of the usual size holds less.
    static constexpr std::size_t kWindowBytes = 8u << 20;
    // Lines waiting in one process of a format without thread ids.
    static constexpr std::size_t kProcessWaiting = 64;
    using Sink = std::function<void(CorrectionEvent&&)>;

    EventAssembler(std::string input, Sink sink);

    // One line of the library: its prefix, its message and where it stands.
    void add(const LogcatLine& line, const LibraryMessage& message, std::string_view messageText,
             std::uint64_t lineNumber);

    // Lines of `pid` were dropped by the device (logd's "chatty" lines): nothing waiting in the
    // process pairs across them.
    void linesLost(std::optional<std::int64_t> pid);

    // Lets every waiting event go.
    void finish();

    // Library lines that made no row: their format has no thread id and another thread's line
    // could have been their partner.
    std::uint64_t notAttributable() const { return mNotAttributable; }
    // The format of the first of them.
    std::optional<LogFormat> notAttributableFormat() const { return mNotAttributableFormat; }
    // Times that went back: boots after the first.
    unsigned boots() const { return mTimes.boots(); }
    // Threads (or processes) with a line waiting, at most.
    std::size_t waitingThreadsPeak() const { return mThreadsPeak; }

private:
    using Key = std::pair<std::int64_t, std::int64_t>;
    struct Slot {
        CorrectionEvent event;
        bool complete = false;
        bool dropped = false;  // not attributable: counted, no row
        MessageKind kind = MessageKind::Unrecognised;
        Key key{};
        std::size_t bytes = 0;  // heldBytes of the event
    };
    // What waits in one thread (formats with thread ids: at most one of each kind) or in one
    // process (formats without).
    struct Waiting {
        std::vector<std::uint64_t> open;
        // Lines of this process that were the partners' candidates of a closing line that could
        // not be told apart, per opening kind: a later closing line of that kind may be theirs.
        std::map<MessageKind, std::pair<std::uint64_t, std::uint64_t>> contested;  // count, since
        // Opening lines that left when lines of the process were lost (formats without thread
        // ids), per kind: a later closing line of that kind may be theirs.
        std::map<MessageKind, std::pair<std::uint64_t, std::uint64_t>> lost;  // count, since
    };

    Slot* slot(std::uint64_t sequence);
    CorrectionEvent& open(const LogcatLine& line, const LibraryMessage& message,
                          std::string_view messageText, std::uint64_t lineNumber, bool complete,
                          const Key& key);
    void attach(Slot& slot, const LibraryMessage& message, std::string_view messageText,
                std::uint64_t lineNumber);
    void addWithThread(const Key& key, const LogcatLine& line, const LibraryMessage& message,
                       std::string_view messageText, std::uint64_t lineNumber);
    void addWithoutThread(const Key& key, const LogcatLine& line, const LibraryMessage& message,
                          std::string_view messageText, std::uint64_t lineNumber);
    void openAlone(const LogcatLine& line, const LibraryMessage& message,
                   std::string_view messageText, std::uint64_t lineNumber, const Key& key);
    void closeAll();
    void dropLine(LogFormat format);
    void release();

    std::string mInput;
    Sink mSink;
    std::deque<Slot> mSlots;
    std::uint64_t mFirstSequence = 0;
    std::uint64_t mNextSequence = 0;
    std::size_t mHeldBytes = 0;  // of the events in mSlots
    std::map<Key, Waiting> mThreads;
    std::size_t mThreadsPeak = 0;
    TimeLine mTimes;
    std::string mTimeKey;
    std::uint64_t mNotAttributable = 0;
    std::optional<LogFormat> mNotAttributableFormat;
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_ASSEMBLER_H
