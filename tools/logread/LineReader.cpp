/*
 * Splits a byte stream into numbered lines inside one fixed buffer, either one by one or by
 * searching the buffer for given words and stepping over the lines between. The unread bytes lie
 * from mBegin to mEnd; refill() moves them to the front and adds what one read returns. Both ways
 * of reading first drop the rest of a cut line, then search the buffer and refill it when it holds
 * no complete answer. They share position and line count, so calls can be mixed.
 */
#include "LineReader.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace zyrcam::logread {

// A buffer without room would look full at once and cut each line, hence the minimum of 64. The
// source is held by reference and must outlive the reader.
LineReader::LineReader(ByteSource& source, std::size_t bufferBytes)
    : mSource(source), mBuffer(std::max<std::size_t>(bufferBytes, 64)) {}

bool LineReader::refill() {
    if (mEof) return false;
    // The bytes are about to move, which makes the offsets kept in mFound stale.
    ++mFilling;
    if (mBegin > 0) {
        std::memmove(mBuffer.data(), mBuffer.data() + mBegin, mEnd - mBegin);
        mEnd -= mBegin;
        mBegin = 0;
    }
    bool added = false;
    while (mEnd < mBuffer.size()) {
        std::size_t n = 0;
        try {
            n = mSource.read(mBuffer.data() + mEnd, mBuffer.size() - mEnd);
        } catch (const InputError& error) {
            // n stays 0, so a failed read ends the input like a normal end, and the bytes already
            // buffered are still handed out.
            mReadError = error.what();
        }
        mBytesRead += n;
        if (n == 0) {
            mEof = true;
            break;
        }
        mEnd += n;
        added = true;
        // One read is enough to go on with; the buffer need not be full.
        break;
    }
    return added;
}

// For lines stepped over; the returned line is counted by takeLine or takeCutLine.
void LineReader::countLines(const char* from, const char* to) {
    mLineNumber += static_cast<std::uint64_t>(std::count(from, to, '\n'));
}

bool LineReader::takeLine(const char* start, const char* end, bool terminated, Line& line) {
    const char* data = mBuffer.data();
    mBegin = static_cast<std::size_t>((terminated ? end + 1 : end) - data);
    const char* textEnd = end;
    if (textEnd > start && textEnd[-1] == '\r') --textEnd;
    line.text = std::string_view(start, static_cast<std::size_t>(textEnd - start));
    line.number = ++mLineNumber;
    line.cut = false;
    line.unterminated = !terminated;
    if (!terminated) mEndedInsideLine = true;
    return true;
}

bool LineReader::takeCutLine(Line& line) {
    const char* start = mBuffer.data() + mBegin;
    line.text = std::string_view(start, mEnd - mBegin);
    line.number = ++mLineNumber;
    line.cut = true;
    line.unterminated = false;
    // The rest is skipped at the next call, not here: a refill would overwrite the bytes line.text
    // points to.
    mBegin = mEnd;
    mSkipping = true;
    return true;
}

void LineReader::skipRestOfCutLine() {
    while (mSkipping) {
        const char* data = mBuffer.data();
        const void* nl = std::memchr(data + mBegin, '\n', mEnd - mBegin);
        if (nl != nullptr) {
            // This line end is not counted, as the cut line already has its number.
            mBegin = static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1;
            mSkipping = false;
            return;
        }
        mBegin = mEnd;
        if (!refill()) {
            mSkipping = false;
            return;
        }
    }
}

bool LineReader::next(Line& line) {
    skipRestOfCutLine();
    for (;;) {
        const char* data = mBuffer.data();
        const void* nl = std::memchr(data + mBegin, '\n', mEnd - mBegin);
        if (nl != nullptr) return takeLine(data + mBegin, static_cast<const char*>(nl), true, line);
        // No room is left to read more. With 64 bytes, 63 characters and their "\n" fit; 64
        // characters are cut even when "\n" comes next.
        if (mBegin == 0 && mEnd == mBuffer.size()) return takeCutLine(line);
        // There is room here, so false means the input has ended.
        if (!refill()) {
            if (mBegin == mEnd) return false;
            return takeLine(mBuffer.data() + mBegin, mBuffer.data() + mEnd, false, line);
        }
    }
}

bool LineReader::nextContaining(std::string_view needle, Line& line) {
    if (needle.empty()) return next(line);
    return nextContainingAny({needle}, line);
}

const char* LineReader::findAny(const std::vector<std::string_view>& needles, const char* begin,
                                const char* end) {
    const char* data = mBuffer.data();
    const auto from = static_cast<std::size_t>(begin - data);
    const auto to = static_cast<std::size_t>(end - data);
    if (mFoundFilling != mFilling) {
        for (Found& found : mFound) found = Found{};
        mFoundFilling = mFilling;
    }
    const char* first = nullptr;
    for (std::size_t i = 0; i < needles.size() && i < kMaxNeedles; ++i) {
        Found& found = mFound[i];
        // A kept result holds if its search began here or earlier, had the same end, and its hit
        // is not yet passed. With hits at 100 and 900, taking the line at 100 leaves 900 usable
        // and only the first needle is searched again. A miss is stored as `to` and holds for the
        // whole filling. Entries go by index, so successive calls need the same needles in the
        // same order.
        const bool known = found.from <= from && found.to == to && found.at >= from && found.to > 0;
        if (!known) {
            const void* hit = memmem(begin, to - from, needles[i].data(), needles[i].size());
            found = Found{from, to,
                          hit != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(hit) - data)
                                  : to};
        }
        if (found.at < to && (first == nullptr || data + found.at < first)) first = data + found.at;
    }
    return first;
}

bool LineReader::nextContainingAny(const std::vector<std::string_view>& needles, Line& line) {
    skipRestOfCutLine();
    for (;;) {
        const char* data = mBuffer.data();
        const char* begin = data + mBegin;
        const char* end = data + mEnd;
        const char* hit = findAny(needles, begin, end);
        if (hit != nullptr) {
            const char* at = static_cast<const char*>(hit);
            // begin is itself a line start, so it serves when no line end precedes the hit.
            const void* before = memrchr(begin, '\n', static_cast<std::size_t>(at - begin));
            const char* lineStart =
                    before != nullptr ? static_cast<const char*>(before) + 1 : begin;
            const void* nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
            if (nl != nullptr || mEof) {
                countLines(begin, lineStart);
                mBegin = static_cast<std::size_t>(lineStart - data);
                return takeLine(lineStart, nl != nullptr ? static_cast<const char*>(nl) : end,
                                nl != nullptr, line);
            }
            // The matching line goes on past the buffer: keep it whole and read more.
            countLines(begin, lineStart);
            mBegin = static_cast<std::size_t>(lineStart - data);
            if (mBegin == 0 && mEnd == mBuffer.size()) return takeCutLine(line);
            // The result is not needed: when nothing more comes, mEof is set and the next round
            // takes the line as unterminated.
            refill();
            continue;
        }
        // No match in the complete lines: drop them, keep the unfinished last one.
        const void* last = memrchr(begin, '\n', static_cast<std::size_t>(end - begin));
        // The unfinished line stays because a needle may be split at the buffer's end; it is found
        // once the rest arrives.
        if (last != nullptr) {
            const char* after = static_cast<const char*>(last) + 1;
            countLines(begin, after);
            mBegin = static_cast<std::size_t>(after - data);
        }
        if (mBegin == 0 && mEnd == mBuffer.size()) {
            // One line fills the buffer without the needle: it is cut, and skipped.
            ++mLineNumber;
            mBegin = mEnd;
            mSkipping = true;
            // No text of this line is handed out, so its rest can go at once.
            skipRestOfCutLine();
            continue;
        }
        if (!refill()) {
            if (mBegin < mEnd) {
                ++mLineNumber;  // the unterminated last line, without the needle
                mBegin = mEnd;
                mEndedInsideLine = true;
            }
            return false;
        }
    }
}

}  // namespace zyrcam::logread
