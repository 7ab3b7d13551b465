#include "EventAssembler.h"

namespace zyrcam::logread {

namespace {

bool isFatal(MessageKind kind) {
    return kind == MessageKind::P1BinFatal || kind == MessageKind::P1ZeroFatal ||
           kind == MessageKind::P1BoundFatal || kind == MessageKind::P1Fatal;
}

// What the message tells, into the event.
void take(CorrectionEvent& event, const LibraryMessage& message) {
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
    if (message.callerName) event.callerName = message.callerName;
    if (message.binNum) event.binNum = message.binNum;
    if (isFatal(message.kind)) event.fatal = true;
}

}  // namespace

EventAssembler::EventAssembler(std::string input, Sink sink)
    : mInput(std::move(input)), mSink(std::move(sink)) {}

EventAssembler::Slot* EventAssembler::slot(std::optional<std::uint64_t> sequence) {
    if (!sequence || *sequence < mFirstSequence) return nullptr;
    Slot& found = mSlots[*sequence - mFirstSequence];
    return found.complete ? nullptr : &found;
}

CorrectionEvent& EventAssembler::open(const LogcatLine& line, const LibraryMessage& message,
                                      std::string_view messageText, std::uint64_t lineNumber,
                                      bool complete) {
    Slot& created = mSlots.emplace_back();
    created.complete = complete;
    CorrectionEvent& event = created.event;
    event.sequence = mNextSequence++;
    event.input = mInput;
    event.format = line.format;
    event.time = std::string(line.time);
    event.timeKey = timeSortKey(line.time);
    event.pid = line.pid;
    event.tid = line.tid;
    event.operation = operationOfCall(message.operation).value_or(Operation::OutOfBound);
    event.lineNumbers.push_back(lineNumber);
    event.messages.emplace_back(messageText);
    take(event, message);
    if (isFatal(message.kind)) event.fatalMessage = std::string(messageText);
    return event;
}

void EventAssembler::attach(Slot& waiting, const LibraryMessage& message,
                            std::string_view messageText, std::uint64_t lineNumber) {
    CorrectionEvent& event = waiting.event;
    event.lineNumbers.push_back(lineNumber);
    event.messages.emplace_back(messageText);
    take(event, message);
    if (isFatal(message.kind)) event.fatalMessage = std::string(messageText);
    waiting.complete = true;
}

void EventAssembler::closeWaiting(Waiting& waiting) {
    for (std::optional<std::uint64_t>* sequence :
         {&waiting.outOfBound, &waiting.fitMax, &waiting.p1Min}) {
        if (Slot* open = slot(*sequence)) open->complete = true;
        sequence->reset();
    }
}

void EventAssembler::add(const LogcatLine& line, const LibraryMessage& message,
                         std::string_view messageText, std::uint64_t lineNumber) {
    // The framework logger's plain and detailed lines of one message come one after the other:
    // each form pairs within itself.
    const std::int64_t stream = line.format == LogFormat::Framework && !line.sourceFile.empty() ? -2 : -1;
    const std::pair<std::int64_t, std::int64_t> key{line.pid.value_or(stream), line.tid.value_or(-1)};
    Waiting& waiting = mThreads[key];

    // The partner of an event waiting in this thread.
    Slot* partner = nullptr;
    if (message.kind == MessageKind::OutOfBoundAfter) {
        partner = slot(waiting.outOfBound);
    } else if (message.kind == MessageKind::FitMaxResult) {
        partner = slot(waiting.fitMax);
        if (partner != nullptr && (partner->event.sensorId != message.sensorId ||
                                   partner->event.sensorMode != message.sensorMode)) {
            partner = nullptr;
        }
    } else if (message.kind == MessageKind::P1BoundFatal || message.kind == MessageKind::P1Fatal) {
        partner = slot(waiting.p1Min);
    }
    if (partner != nullptr) attach(*partner, message, messageText, lineNumber);
    closeWaiting(waiting);

    if (partner == nullptr) {
        switch (message.kind) {
            case MessageKind::OutOfBoundCheck:
                open(line, message, messageText, lineNumber, false);
                waiting.outOfBound = mNextSequence - 1;
                break;
            case MessageKind::FitMaxWarning:
                open(line, message, messageText, lineNumber, false);
                waiting.fitMax = mNextSequence - 1;
                break;
            case MessageKind::P1MinWarning:
                open(line, message, messageText, lineNumber, false);
                waiting.p1Min = mNextSequence - 1;
                break;
            case MessageKind::OutOfBoundAfter:
                open(line, message, messageText, lineNumber, true)
                        .notes.push_back("no \"please check\" line before it in this thread");
                break;
            case MessageKind::FitMaxResult:
                open(line, message, messageText, lineNumber, true)
                        .notes.push_back("no \"crop > maxSize\" warning before it in this thread");
                break;
            default:
                open(line, message, messageText, lineNumber, true);
                break;
        }
    }
    if (!waiting.outOfBound && !waiting.fitMax && !waiting.p1Min) mThreads.erase(key);
    if (mSlots.size() > kWindow) mSlots.front().complete = true;
    release();
}

void EventAssembler::release() {
    while (!mSlots.empty() && mSlots.front().complete) {
        CorrectionEvent event = std::move(mSlots.front().event);
        mSlots.pop_front();
        ++mFirstSequence;
        mSink(std::move(event));
    }
}

void EventAssembler::finish() {
    for (Slot& waiting : mSlots) waiting.complete = true;
    mThreads.clear();
    release();
}

}  // namespace zyrcam::logread
