/*
 * Pairs the log lines that open a correction with the lines that close it, and hands the resulting
 * events to a sink in the order of their first lines. Each message enters through add, which
 * settles its time key, pairs it by thread id or, where the line has none, by process alone, and
 * then releases what is ready. Events wait in a queue of slots addressed by sequence number, and
 * the per-thread states hold those numbers rather than pointers. An event leaves once it is
 * complete and everything before it has left, so a call to finish must follow the last line to get
 * the rest out.
 */
#include "EventAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zyrcam::logread {

namespace {

bool isFatal(MessageKind kind) {
    return kind == MessageKind::P1BinFatal || kind == MessageKind::P1ZeroFatal ||
           kind == MessageKind::P1BoundFatal || kind == MessageKind::P1Fatal;
}

bool isOpening(MessageKind kind) {
    return kind == MessageKind::OutOfBoundCheck || kind == MessageKind::FitMaxWarning ||
           kind == MessageKind::P1MinWarning;
}

// The opening kind a closing line pairs with; Unrecognised when the line closes nothing.
MessageKind openingOf(MessageKind kind) {
    // Of the four fatal kinds only two close a P1MinWarning. P1BinFatal and P1ZeroFatal fall to
    // the default, so they get a row of their own.
    switch (kind) {
        case MessageKind::OutOfBoundAfter:
            return MessageKind::OutOfBoundCheck;
        case MessageKind::FitMaxResult:
            return MessageKind::FitMaxWarning;
        case MessageKind::P1BoundFatal:
        case MessageKind::P1Fatal:
            return MessageKind::P1MinWarning;
        default:
            return MessageKind::Unrecognised;
    }
}

// What the message tells, into the event.
void take(CorrectionEvent& event, const LibraryMessage& message) {
    // Runs once for the opening line and again for the closing one, so a value is copied only when
    // the message has it; a closing line without a sensor id leaves the opening's id in place.
    if (message.sensorId) event.sensorId = message.sensorId;
    if (message.sensorMode) event.sensorMode = message.sensorMode;
    if (message.site) event.site = message.site;
    if (message.cut) event.cut = true;
    switch (message.kind) {
        case MessageKind::OutOfBoundCheck:
        case MessageKind::FitMaxWarning:
            event.before = message.crop;
            event.maxSize = message.size;
            break;
        case MessageKind::P1MinWarning:
            event.before = message.crop;
            event.minimum = message.size;
            break;
        case MessageKind::OutOfBoundAfter:
        case MessageKind::FitMaxResult:
        case MessageKind::P1BoundFatal:
            event.after = message.crop;
            break;
        case MessageKind::AspectZeroReference:
            event.zeroReference = true;
            break;
        case MessageKind::AspectMismatch:
            event.tolerance = message.tolerance;
            event.cropRatio = message.cropRatio;
            event.referenceRatio = message.referenceRatio;
            break;
        case MessageKind::Unrecognised:
            event.unrecognised = true;
            break;
        default:
            break;
    }
    if (message.callerName) {
        event.callerName = cappedText(*message.callerName);
        // Measured on the original name, because the capped text has its own suffix and its length
        // would not tell.
        event.callerCapped = message.callerName->size() > kKeptTextBytes;
    }
    if (message.binNum) event.binNum = message.binNum;
    if (isFatal(message.kind)) event.fatal = true;
}

// The bytes an event waiting in the window holds: its own and its texts'.
std::size_t heldBytes(const CorrectionEvent& event) {
    // An estimate to hold against the byte budget. It covers the texts that can grow with the log,
    // not the allocator's overhead.
    std::size_t bytes = sizeof(CorrectionEvent) + event.input.size() + event.time.size() +
                        event.timeKey.size() + event.fatalMessage.size() +
                        event.lineNumbers.size() * sizeof(std::uint64_t);
    for (const std::string& message : event.messages) bytes += sizeof(std::string) + message.size();
    if (event.callerName) bytes += event.callerName->size();
    if (event.before) bytes += event.before->text.size();
    if (event.after) bytes += event.after->text.size();
    if (event.site) bytes += event.site->operation.size() + event.site->path.size();
    for (const std::string& note : event.notes) bytes += sizeof(std::string) + note.size();
    return bytes;
}

// Seconds of a sort key, for telling how far a time went back: exact enough to compare.
std::optional<double> keySeconds(const std::string& key) {
    // An 's' key holds plain seconds: "s12.5" gives 12.5. Other keys are read as a date and time,
    // and one that does not parse gives no value, so no step back is seen from it.
    if (key.empty()) return std::nullopt;
    if (key[0] == 's') return std::strtod(key.c_str() + 1, nullptr);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(key.c_str() + 1, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6) {
        return std::nullopt;
    }
    const std::size_t dot = key.find('.');
    const double fraction = dot == std::string::npos ? 0 : std::strtod(key.c_str() + dot, nullptr);
    // Every month counts as 31 days, which keeps the order right but stretches some gaps: from
    // April 30 to May 1 counts as two days. A gap can come out too long, never reversed, and that
    // is enough to notice time going back.
    return ((((year * 12.0 + month) * 31.0 + day) * 24.0 + hour) * 60.0 + minute) * 60.0 + second +
           fraction;
}

// Equal, NaN equal to NaN (a float crop prints "nan").
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
// a <= b where both are numbers.
bool notAbove(double a, double b) { return std::isnan(a) || std::isnan(b) || a <= b; }

}  // namespace

// Returns false only when the two lines contradict each other. A sensor id, mode, crop or size
// that either line lacks counts as no objection, so lines that say little still pair.
bool consistentPair(const CorrectionEvent& opening, const LibraryMessage& closing) {
    if (opening.sensorId && closing.sensorId && *opening.sensorId != *closing.sensorId)
        return false;
    if (opening.sensorMode && closing.sensorMode && *opening.sensorMode != *closing.sensorMode) {
        return false;
    }
    const std::optional<croputil::TextCrop>& before = opening.before;
    const std::optional<croputil::TextCrop>& after = closing.crop;
    if (!before || !after) return true;
    // One correction prints both of its crops in the same number form, so an integer crop and a
    // float crop belong to different calls.
    if (before->isFloat() != after->isFloat()) return false;
    switch (closing.kind) {
        // With x = -20 before, x after may be at most 0; with x = 100 before, at most 100. A NaN
        // coordinate passes, as there is nothing to compare.
        case MessageKind::OutOfBoundAfter:
            // The size stays; each corner coordinate goes to 0 or back into the frame.
            return same(after->w, before->w) && same(after->h, before->h) &&
                   notAbove(after->x, std::max(before->x, 0.0)) &&
                   notAbove(after->y, std::max(before->y, 0.0));
        case MessageKind::FitMaxResult: {
            // For a maximum width of 4000, x = 100 with w = 3900 just fits, while x = 101 with the
            // same width rules the pair out.
            if (!opening.maxSize) return true;
            // The result lies inside the maximum size (where exactly is the recheck's question).
            const double maxW = opening.maxSize->w, maxH = opening.maxSize->h;
            return notAbove(0, after->x) && notAbove(0, after->y) &&
                   notAbove(after->x + after->w, maxW) && notAbove(after->y + after->h, maxH);
        }
        case MessageKind::P1BoundFatal:
            // One side equal to the scaled minimum is enough, since the other may have been large
            // enough already and kept its size.
            if (!opening.minimum) return true;
            return same(after->w, opening.minimum->w) || same(after->h, opening.minimum->h) ||
                   std::isnan(after->w) || std::isnan(after->h);
        default:
            return true;
    }
}

// Builds a key that sorts as text: the form letter, a four-digit boot number, then the time. It
// depends on the line before, so lines must come in input order. A line without a usable time
// gives an empty key and leaves the remembered time alone.
std::string TimeLine::key(std::string_view time) {
    mRebooted = false;
    std::string base = timeSortKey(time);
    if (base.empty()) return {};
    // "t0000-MM-DD ...": a date printed without its year.
    if (base[0] == 't' && base.compare(1, 5, "0000-") == 0) {
        // Characters 6 and 7 of a date key are the month. December followed by January raises the
        // year count, so that January 1 sorts after December 31 and does not look like a step back
        // in time.
        if (mLast.size() > 8 && mLast[0] == 't' && mLast.compare(6, 2, "12") == 0 &&
            base.compare(6, 2, "01") == 0) {
            ++mYears;
        }
        char years[8];
        std::snprintf(years, sizeof years, "%04d", mYears % 10000);
        base.replace(1, 4, years);
    }
    // Keys of different forms share no scale, so a change from dates to seconds is not taken for a
    // reboot.
    if (!mLast.empty() && mLast[0] == base[0]) {
        const std::optional<double> last = keySeconds(mLast), now = keySeconds(base);
        // Lines may be slightly out of order, so a step back of up to one second is tolerated:
        // after 100.0, a time of 99.5 stays in the same boot and 98.5 starts a new one.
        if (last && now && *now < *last - 1.0) {
            ++mBoot;
            mRebooted = true;
        }
    }
    // Kept without the boot number, because the month test and keySeconds both rely on the
    // positions of the bare key.
    mLast = base;
    char boot[8];
    std::snprintf(boot, sizeof boot, "%04u", mBoot % 10000);
    return base.substr(0, 1) + boot + base.substr(1);
}

EventAssembler::EventAssembler(std::string input, Sink sink)
    : mInput(std::move(input)), mSink(std::move(sink)) {}

// Finds a waiting event by its number: with mFirstSequence 10 and three slots, 12 is index 2 and
// 13 gives null. Null also stands for an event that has left or is complete, so callers can take
// any non-null slot as still open for a partner.
EventAssembler::Slot* EventAssembler::slot(std::uint64_t sequence) {
    if (sequence < mFirstSequence || sequence - mFirstSequence >= mSlots.size()) return nullptr;
    Slot& found = mSlots[sequence - mFirstSequence];
    return found.complete ? nullptr : &found;
}

// Appends a slot under the next sequence number. Numbers and slots must advance together, since
// slot() turns one into an index of the other; callers that need the number read it back as
// mNextSequence - 1. The time key is the one add has just computed.
CorrectionEvent& EventAssembler::open(const LogcatLine& line, const LibraryMessage& message,
                                      std::string_view messageText, std::uint64_t lineNumber,
                                      bool complete, const Key& key) {
    Slot& created = mSlots.emplace_back();
    created.complete = complete;
    created.kind = message.kind;
    created.key = key;
    CorrectionEvent& event = created.event;
    event.sequence = mNextSequence++;
    event.input = mInput;
    event.format = line.format;
    event.time = std::string(line.time);
    event.timeKey = mTimeKey;
    event.pid = line.pid;
    event.tid = line.tid;
    event.operation =
            croputil::operationOfLogName(message.operation).value_or(Operation::OutOfBound);
    event.lineNumbers.push_back(lineNumber);
    event.messages.push_back(cappedText(messageText));
    take(event, message);
    if (isFatal(message.kind)) event.fatalMessage = cappedText(messageText);
    // The size is stored with the slot so that attach and release subtract exactly what was added,
    // even if the event has changed since.
    created.bytes = heldBytes(event);
    mHeldBytes += created.bytes;
    return event;
}

// Completes a waiting event with its closing line. Time, process and operation stay those of the
// opening line. The caller takes the sequence number out of the thread's waiting list.
void EventAssembler::attach(Slot& waiting, const LibraryMessage& message,
                            std::string_view messageText, std::uint64_t lineNumber) {
    CorrectionEvent& event = waiting.event;
    event.lineNumbers.push_back(lineNumber);
    event.messages.push_back(cappedText(messageText));
    take(event, message);
    if (isFatal(message.kind)) event.fatalMessage = cappedText(messageText);
    waiting.complete = true;
    mHeldBytes -= waiting.bytes;
    waiting.bytes = heldBytes(event);
    mHeldBytes += waiting.bytes;
}

// Makes a row from a single line, complete from the start. For a closing line the note tells the
// reader why the crop before is missing.
void EventAssembler::openAlone(const LogcatLine& line, const LibraryMessage& message,
                               std::string_view messageText, std::uint64_t lineNumber,
                               const Key& key) {
    CorrectionEvent& event = open(line, message, messageText, lineNumber, true, key);
    if (message.kind == MessageKind::OutOfBoundAfter) {
        event.notes.push_back("no \"please check\" line before it in this thread");
    } else if (message.kind == MessageKind::FitMaxResult) {
        event.notes.push_back("no \"crop > maxSize\" warning before it in this thread");
    }
}

void EventAssembler::dropLine(LogFormat format) {
    ++mNotAttributable;
    // Only the first format is kept, while the count goes on.
    if (!mNotAttributableFormat) mNotAttributableFormat = format;
}

// With a thread id, a closing line can only belong to the message just before it in that thread.
// The list is emptied on every message before an opening is added, so it never holds more than one
// number.
void EventAssembler::addWithThread(const Key& key, const LogcatLine& line,
                                   const LibraryMessage& message, std::string_view messageText,
                                   std::uint64_t lineNumber) {
    Waiting& waiting = mThreads[key];
    Slot* partner = nullptr;
    const MessageKind opening = openingOf(message.kind);
    for (std::uint64_t sequence : waiting.open) {
        Slot* candidate = slot(sequence);
        if (candidate != nullptr && candidate->kind == opening &&
            consistentPair(candidate->event, message)) {
            partner = candidate;
        }
    }
    if (partner != nullptr) attach(*partner, message, messageText, lineNumber);
    // The thread's next message closes what waited in it.
    for (std::uint64_t sequence : waiting.open) {
        // The partner is complete by now and slot() skips it; this reaches an opening whose
        // closing line did not come, which goes out as it is.
        if (Slot* other = slot(sequence)) other->complete = true;
    }
    waiting.open.clear();
    if (partner == nullptr) {
        if (isOpening(message.kind)) {
            open(line, message, messageText, lineNumber, false, key);
            waiting.open.push_back(mNextSequence - 1);
        } else {
            openAlone(line, message, messageText, lineNumber, key);
        }
    }
    if (waiting.open.empty()) mThreads.erase(key);
}

// Without thread ids, lines of several threads mix within a process, so several openings may wait
// at once. A closing line is attached only when exactly one opening fits and no earlier doubt
// remains; otherwise the lines are counted as not attributable rather than paired by guess.
void EventAssembler::addWithoutThread(const Key& key, const LogcatLine& line,
                                      const LibraryMessage& message, std::string_view messageText,
                                      std::uint64_t lineNumber) {
    Waiting& waiting = mThreads[key];
    // What left through the window waits no more.
    waiting.open.erase(std::remove_if(waiting.open.begin(), waiting.open.end(),
                                      [&](std::uint64_t s) { return slot(s) == nullptr; }),
                       waiting.open.end());
    for (auto* marks : {&waiting.contested, &waiting.lost}) {
        for (auto it = marks->begin(); it != marks->end();) {
            // Each mark holds a count and the sequence number at which it was set. It expires once
            // more than kWindow events have been opened since, as its partner line is no longer
            // expected.
            it = mNextSequence - it->second.second > kWindow ? marks->erase(it) : std::next(it);
        }
    }
    if (isOpening(message.kind)) {
        open(line, message, messageText, lineNumber, false, key);
        waiting.open.push_back(mNextSequence - 1);
        if (waiting.open.size() > kProcessWaiting) {
            // The oldest opening gives up its place and becomes a row without a result, which
            // bounds the list that each closing line has to search.
            if (Slot* oldest = slot(waiting.open.front())) oldest->complete = true;
            waiting.open.erase(waiting.open.begin());
        }
    } else if (const MessageKind opening = openingOf(message.kind);
               opening != MessageKind::Unrecognised) {
        std::vector<std::uint64_t> candidates;
        for (std::uint64_t sequence : waiting.open) {
            // No null test is needed: the clean-up at the top removed every number that slot()
            // does not find, and nothing has completed since.
            Slot* candidate = slot(sequence);
            if (candidate->kind == opening && consistentPair(candidate->event, message)) {
                candidates.push_back(sequence);
            }
        }
        // An opening line that left with lines the device did not keep may be the partner of
        // any closing line of its kind in the window: one alone still makes its own row, one
        // beside candidates makes none.
        const bool lost = waiting.lost.count(opening) > 0;
        auto contested = waiting.contested.find(opening);
        // How many openings dropped earlier may still have a closing line to come.
        const std::uint64_t earlier =
                contested != waiting.contested.end() ? contested->second.first : 0;
        if (candidates.size() == 1 && earlier == 0 && !lost) {
            attach(*slot(candidates.front()), message, messageText, lineNumber);
            waiting.open.erase(
                    std::find(waiting.open.begin(), waiting.open.end(), candidates.front()));
        } else if (candidates.empty() && earlier == 0) {
            openAlone(line, message, messageText, lineNumber, key);
        } else {
            // More than one line could be its partner: none of them makes a row, and the
            // partners of the others may still come.
            dropLine(line.format);
            for (std::uint64_t sequence : candidates) {
                Slot* dropped = slot(sequence);
                // The slot stays in the queue until its turn, because taking it out of the middle
                // would shift the index of every later event. Release then discards it without
                // calling the sink.
                dropped->dropped = true;
                dropped->complete = true;
                dropLine(line.format);
                waiting.open.erase(std::find(waiting.open.begin(), waiting.open.end(), sequence));
            }
            // Suppose openings A and B both fit a closing line. All three lines are dropped, the
            // pool is 2, and one closing line is still owed. When that one comes it finds no
            // candidates but a count of 1, so it is dropped too instead of making a row, the pool
            // is 1, and the mark goes.
            const std::uint64_t pool = earlier + candidates.size();
            if (pool > 1) {
                waiting.contested[opening] = {pool - 1, mNextSequence};
            } else if (contested != waiting.contested.end()) {
                waiting.contested.erase(contested);
            }
        }
    } else {
        openAlone(line, message, messageText, lineNumber, key);
    }
    if (waiting.open.empty() && waiting.contested.empty() && waiting.lost.empty()) {
        mThreads.erase(key);
    }
}

void EventAssembler::add(const LogcatLine& line, const LibraryMessage& message,
                         std::string_view messageText, std::uint64_t lineNumber) {
    // Must come first: open copies the key into the event, and rebooted() speaks of the time
    // passed here. After a reboot everything waiting is closed before this message is matched, so
    // no pair spans two boots.
    mTimeKey = mTimes.key(line.time);
    if (mTimes.rebooted()) closeAll();
    // The framework logger's plain and detailed lines of one message come one after the other:
    // each form pairs within itself.
    const std::int64_t stream =
            line.format == LogFormat::Framework && !line.sourceFile.empty() ? -2 : -1;
    // A missing thread id becomes -1, which linesLost later uses to recognise states kept by
    // process alone.
    const Key key{line.pid.value_or(stream), line.tid.value_or(-1)};
    if (line.tid) {
        addWithThread(key, line, message, messageText, lineNumber);
    } else {
        addWithoutThread(key, line, message, messageText, lineNumber);
    }
    mThreadsPeak = std::max(mThreadsPeak, mThreads.size());
    // A message opens at most one slot, so completing the front one is enough to bring the queue
    // back to kWindow.
    if (mSlots.size() > kWindow) mSlots.front().complete = true;
    release();
    // Long texts reach the byte budget before the window's count: the oldest events leave first.
    while (mHeldBytes > kWindowBytes && !mSlots.empty()) {
        mSlots.front().complete = true;
        release();
    }
}

// Closes what waits in one process, or in all of them when no pid is given, because the closing
// lines may be among those lost. States whose lines carried no pid are touched only in the second
// case.
void EventAssembler::linesLost(std::optional<std::int64_t> pid) {
    for (auto it = mThreads.begin(); it != mThreads.end();) {
        if (pid && it->first.first != *pid) {
            ++it;
            continue;
        }
        for (std::uint64_t sequence : it->second.open) {
            Slot* waiting = slot(sequence);
            if (waiting == nullptr) continue;
            waiting->complete = true;
            // Without thread ids, the partner of a line that leaves here may still come: it is
            // then one of the candidates of a later closing line, which pairs with none.
            if (it->first.second == -1) {
                // Filed under the opening's kind, which is how addWithoutThread looks it up when a
                // closing line arrives.
                auto& lost = it->second.lost[waiting->kind];
                lost = {lost.first + 1, mNextSequence};
            }
        }
        it->second.open.clear();
        it = it->second.contested.empty() && it->second.lost.empty() ? mThreads.erase(it)
                                                                     : std::next(it);
    }
    release();
}

// Forgets the contested and lost marks along with the waiting lines. It only marks the slots; the
// caller has to run release to send them out.
void EventAssembler::closeAll() {
    for (Slot& waiting : mSlots) waiting.complete = true;
    mThreads.clear();
}

// Stops at the first event still waiting, which keeps the output in sequence order: if 5 waits and
// 6 is complete, neither leaves until 5 is complete, then both do.
void EventAssembler::release() {
    while (!mSlots.empty() && mSlots.front().complete) {
        Slot& front = mSlots.front();
        // A thread whose waiting line leaves through the window waits no more: the states of
        // threads that stopped logging do not pile up.
        if (auto thread = mThreads.find(front.key); thread != mThreads.end()) {
            std::vector<std::uint64_t>& open = thread->second.open;
            open.erase(std::remove(open.begin(), open.end(), front.event.sequence), open.end());
            if (open.empty() && thread->second.contested.empty() && thread->second.lost.empty()) {
                mThreads.erase(thread);
            }
        }
        // The event is moved out and the queue, byte count and first number are brought up to date
        // before the sink runs, so the sink is never called with the bookkeeping half done.
        CorrectionEvent event = std::move(front.event);
        const bool dropped = front.dropped;
        mHeldBytes -= front.bytes;
        mSlots.pop_front();
        ++mFirstSequence;
        if (!dropped) mSink(std::move(event));
    }
}

// Openings still without a closing line go out as they stand, with no crop after.
void EventAssembler::finish() {
    closeAll();
    release();
}

}  // namespace zyrcam::logread
