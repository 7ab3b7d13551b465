// Lines of a byte source, read through one fixed buffer: memory does not grow with the input.
// A line ends at "\n"; a "\r" before it is dropped. A line longer than the buffer is cut at the
// buffer's size and the rest of it is skipped. An input that fails part-way (a cut gzip member, a
// read error) ends there: the lines before it are read as usual, the bytes after the last line end
// make an unterminated last line, and readError() says why it ended.
#ifndef ZYRCAM_LOGREAD_LINE_READER_H
#define ZYRCAM_LOGREAD_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "InputSource.h"

namespace zyrcam::logread {

struct Line {
    std::string_view text;      // valid until the next call on the reader
    std::uint64_t number = 0;   // 1-based
    bool cut = false;           // longer than the reader's buffer
    bool unterminated = false;  // the last line of the input, without its "\n"
};

class LineReader {
public:
    static constexpr std::size_t kDefaultBufferBytes = 1 << 20;

    explicit LineReader(ByteSource& source, std::size_t bufferBytes = kDefaultBufferBytes);

    // The next line; false at the end of the input.
    bool next(Line& line);

    // The next line that contains `needle`, skipping (and counting) the others. Much faster than
    // next() when few lines match: the buffer is searched as a whole.
    bool nextContaining(std::string_view needle, Line& line);

    // The next line that contains any of `needles` (at most kMaxNeedles, none empty). Each needle
    // is searched once per buffer, however many lines match the others.
    static constexpr std::size_t kMaxNeedles = 4;
    bool nextContainingAny(const std::vector<std::string_view>& needles, Line& line);

    // Lines read or skipped so far.
    std::uint64_t lineCount() const { return mLineNumber; }
    // Bytes of text taken from the source so far.
    std::uint64_t bytesRead() const { return mBytesRead; }
    // Why the source stopped before its end (its InputError's text), or empty.
    const std::string& readError() const { return mReadError; }
    // The input ended inside a line: the last line (lineCount()) had no line end.
    bool endedInsideLine() const { return mEndedInsideLine; }

private:
    // Moves the unread bytes to the front and reads more; false when nothing more came.
    bool refill();
    void countLines(const char* from, const char* to);
    bool takeLine(const char* start, const char* end, bool terminated, Line& line);
    // The unread bytes are one line longer than the buffer: cut it, skip its rest.
    bool takeCutLine(Line& line);
    // The first of `needles` in [begin, end), or nullptr.
    const char* findAny(const std::vector<std::string_view>& needles, const char* begin,
                        const char* end);
    void skipRestOfCutLine();

    ByteSource& mSource;
    std::vector<char> mBuffer;
    std::size_t mBegin = 0, mEnd = 0;
    bool mEof = false;
    bool mSkipping = false;  // inside the rest of a cut line
    bool mEndedInsideLine = false;
    std::uint64_t mLineNumber = 0;
    // Where each needle of nextContainingAny was found last, in this buffer's filling.
    struct Found {
        std::size_t from = 0, to = 0;  // the span searched
        std::size_t at = 0;            // the hit, or `to` when there was none
    };
    Found mFound[kMaxNeedles];
    std::uint64_t mFilling = 0;  // refill() count: offsets of mFound hold within one filling
    std::uint64_t mFoundFilling = ~std::uint64_t{0};
    std::uint64_t mBytesRead = 0;
    std::string mReadError;
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LINE_READER_H
