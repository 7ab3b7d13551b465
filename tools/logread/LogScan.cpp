#include "LogScan.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_set>

#include "EventAssembler.h"
#include "EventReview.h"
#include "InputSource.h"
#include "LineReader.h"

namespace zyrcam::logread {

namespace {

// Lines read one by one at the start of an input, to see whether its format carries a tag. After
// them, a tagged input is searched for the tag alone.
constexpr std::uint64_t kSampleLines = 2000;
constexpr std::uint64_t kProgressBytes = 64ull << 20;

// Besides the library's tag, the lines the tag search stops at: logd's chatty lines and the
// section lines of a bugreport.
constexpr std::string_view kChattyTag = "chatty";
constexpr std::string_view kSectionMark = "------ ";

// logd's line for lines it did not keep: "uid=1047(cameraserver) Comm identical 3 lines" or
// "uid=1047 expire 12 lines". The number of lines, or nothing.
std::optional<std::uint64_t> chattyCount(std::string_view message) {
    if (message.compare(0, 4, "uid=") != 0) return std::nullopt;
    for (std::string_view word : {std::string_view(" identical "), std::string_view(" expire ")}) {
        const std::size_t at = message.rfind(word);
        if (at == std::string_view::npos) continue;
        const char* begin = message.data() + at + word.size();
        const char* end = message.data() + message.size();
        std::uint64_t count = 0;
        const auto [after, error] = std::from_chars(begin, end, count);
        if (error != std::errc() || after == begin) continue;
        const std::string_view rest(after, static_cast<std::size_t>(end - after));
        if (rest == " line" || rest == " lines") return count;
    }
    return std::nullopt;
}

// "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------": the name; and
// "------ 0.512s was the duration of 'SYSTEM LOG' ------": the end of the section.
struct SectionLine {
    std::string_view name;
    bool end = false;
    std::optional<LogFormat> format;  // of the logcat command the header names
};

std::optional<SectionLine> sectionLine(std::string_view text) {
    if (text.size() < 15 || text.compare(0, 7, kSectionMark) != 0 ||
        text.compare(text.size() - 7, 7, " ------") != 0) {
        return std::nullopt;
    }
    const std::string_view inside = text.substr(7, text.size() - 14);
    const std::size_t duration = inside.find(" was the duration of '");
    if (duration != std::string_view::npos && inside.back() == '\'') {
        const std::size_t start = duration + 22;
        return SectionLine{inside.substr(start, inside.size() - start - 1), true, std::nullopt};
    }
    const std::size_t open = inside.find(" (");
    if (open == std::string_view::npos) return SectionLine{inside, false, std::nullopt};
    std::string_view command = inside.substr(open + 2);
    if (!command.empty() && command.back() == ')') command.remove_suffix(1);
    return SectionLine{inside.substr(0, open), false, logcatCommandFormat(command)};
}

class Scan {
public:
    Scan(InputReport& report, const ScanOptions& options, const EventSink& sink)
        : mReport(report), mOptions(options), mSink(sink), mAssembler(newAssembler()) {}

    // The persisted logd history of a zip, after its main entry: each entry its own log, its
    // lines that the main entry held skipped.
    void runHistory(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) {
            mAssembler->finish();
            mDoneNotAttributable += mAssembler->notAttributable();
            if (!mNotAttributableFormat)
                mNotAttributableFormat = mAssembler->notAttributableFormat();
            mDoneBoots += mAssembler->boots();
            mAssembler = newAssembler();
            mSections.clear();
            mSectionFormat.reset();
            mEntry = entry;
            mHistory = true;
            try {
                OpenedInput input = openZipEntry(mReport.name, entry);
                mReport.history.push_back(entry);
                LineReader reader(*input.source, mOptions.bufferBytes);
                Line line;
                while (reader.next(line)) look(reader, line);
                mReport.lines += reader.lineCount();
            } catch (const InputError& error) {
                if (mReport.error.empty()) mReport.error = error.what();
            }
        }
    }

    // The history entries are keyed by the lines of the main entry.
    void keepLineKeys() { mKeepKeys = true; }

    void run(OpenedInput& input) {
        mEntry = input.entry;
        LineReader reader(*input.source, mOptions.bufferBytes);
        Line line;
        bool untagged = false;  // thread or raw lines seen: every line must be looked at
        while (!untagged && mSampled < kSampleLines && reader.next(line)) {
            ++mSampled;
            untagged = look(reader, line);
            progress(input);
        }
        mEveryLine = mEveryLine || untagged;
        // Each needle is one more pass over the bytes: logd's chatty lines and bugreport sections
        // are searched for where the lines read one by one showed them.
        std::vector<std::string_view> needles{kLibraryTag};
        if (mReport.chattyLines > 0) needles.push_back(kChattyTag);
        if (!mSections.empty() || mBugreport) needles.push_back(kSectionMark);
        while (mEveryLine ? reader.next(line) : reader.nextContainingAny(needles, line)) {
            look(reader, line);
            progress(input);
        }
        mReport.lines = reader.lineCount();
        noteCut(reader);
        finish();
    }

    void finish() {
        mAssembler->finish();
        mReport.notAttributableLines = mDoneNotAttributable + mAssembler->notAttributable();
        if (!mNotAttributableFormat) mNotAttributableFormat = mAssembler->notAttributableFormat();
        if (mNotAttributableFormat) {
            mReport.notAttributableFormat = formatName(*mNotAttributableFormat);
        }
        mReport.boots = mDoneBoots + mAssembler->boots() + 1;
    }

private:
    std::unique_ptr<EventAssembler> newAssembler() {
        return std::make_unique<EventAssembler>(
                mReport.name, [this](CorrectionEvent&& event) { finishEvent(std::move(event)); });
    }

    // A line of the main entry is kept (by its full text's hash) for the history; one of the
    // history that the main entry held is counted as repeated: true when it is to be skipped.
    bool repeated(std::string_view fullText) {
        if (!mKeepKeys) return false;
        const std::size_t key = std::hash<std::string_view>()(fullText);
        if (!mHistory) {
            mKeys.insert(key);
            return false;
        }
        if (mKeys.count(key) == 0) return false;
        ++mReport.repeatedLines;
        return true;
    }

    // An input that failed part-way, or whose last line has no line end, was read in part.
    void noteCut(const LineReader& reader) {
        if (reader.readError().empty() && !reader.endedInsideLine()) return;
        InputEnd end;
        end.byte = reader.bytesRead();
        end.reason = reader.readError();
        // The source's message starts with the input's name, which the report gives once.
        const std::string prefix = mReport.name + ": ";
        if (end.reason.compare(0, prefix.size(), prefix) == 0) end.reason.erase(0, prefix.size());
        if (end.reason.empty()) end.reason = "the last line has no line end";
        if (reader.endedInsideLine()) end.cutLine = reader.lineCount();
        mReport.error = mReport.name + ": input ended at byte " + std::to_string(end.byte) + ": " +
                        end.reason;
        if (end.cutLine > 0) mReport.error += "; line " + std::to_string(end.cutLine) + " is cut";
        mReport.ended = std::move(end);
    }

    void progress(const OpenedInput& input) {
        if (!mOptions.progress) return;
        const std::uint64_t done = input.source->consumed();
        if (done >= mNextProgress) {
            mOptions.progress(done, input.totalBytes);
            mNextProgress = done + kProgressBytes;
        }
    }

    // One line; true when it is of a format without a tag that holds a message of the library.
    bool look(LineReader& reader, const Line& line) {
        const std::string_view text = withoutColour(line.text, mColourless);
        if (text.compare(0, 13, "== dumpstate:") == 0) mBugreport = true;
        if (text.compare(0, kSectionMark.size(), kSectionMark) == 0) {
            if (const std::optional<SectionLine> section = sectionLine(text)) {
                enterSection(*section, line.number);
                return false;
            }
        }
        LogcatLine parsed;
        if (mSectionFormat) {
            // A section's lines are of the format its header names.
            std::optional<LogcatLine> inFormat = parseLogcatLineAs(text, *mSectionFormat);
            if (!inFormat) {
                const LogcatLine other = parseLogcatLine(text);
                if (other.tag == kLibraryTag || matchLibraryMessage(other.message)) {
                    ++mReport.outOfFormatLines;
                }
                return false;
            }
            parsed = *inFormat;
        } else {
            parsed = parseLogcatLine(text);
        }
        if (parsed.format == LogFormat::Long) {
            if (parsed.tag != kLibraryTag) {
                // Another tag's message, up to the blank line: not looked at, whatever it holds.
                Line skipped;
                std::string firstLine;
                for (bool first = true; reader.next(skipped) && !skipped.text.empty();
                     first = false) {
                    if (first && parsed.tag == kChattyTag) {
                        std::string storage;  // `text` lies in mColourless
                        firstLine = std::string(withoutColour(skipped.text, storage));
                    }
                }
                if (parsed.tag == kChattyTag && !repeated(std::string(text) + "\n" + firstLine)) {
                    chatty(parsed, firstLine);
                }
                return false;
            }
            // The message follows the header, up to a blank line.
            const std::string header(text);
            const LogcatLine headerLine = parseLogcatLine(header);
            Line messageLine;
            bool first = true;
            while (reader.next(messageLine) && !messageLine.text.empty()) {
                if (!first) continue;
                first = false;
                std::string messageText(withoutColour(messageLine.text, mColourless));
                LogcatLine entry = headerLine;
                entry.message = messageText;
                if (matchLibraryMessage(messageText) && repeated(header + "\n" + messageText)) {
                    continue;
                }
                library(entry, messageLine.number);
            }
            return false;
        }
        if (mKeepKeys &&
            (parsed.tag == kChattyTag || parsed.tag == kLibraryTag ||
             (parsed.format == LogFormat::Thread && matchLibraryMessage(parsed.message))) &&
            repeated(text)) {
            return false;
        }
        if (parsed.hasTag) {
            if (parsed.tag == kChattyTag) chatty(parsed, parsed.message);
            if (parsed.tag != kLibraryTag) return false;
            if (!library(parsed, line.number)) ++mReport.otherTaggedLines;
            return false;
        }
        if (parsed.format == LogFormat::Thread) {
            // No tag: logd's chatty line is told by its message alone.
            if (chattyCount(parsed.message)) {
                chatty(parsed, parsed.message);
                return false;
            }
            // A -v process line with a uid that lost its end lost its "  (tag)" too and reads as
            // a thread line with the uid as pid: a cut line of this form is not read.
            if ((line.unterminated || line.cut) && !mSectionFormat) {
                if (matchLibraryMessage(parsed.message)) ++mReport.unattributedLines;
                return false;
            }
            return library(parsed, line.number);
        }
        // Raw: the message of the library may be there, but nothing tells whose it is.
        if (matchLibraryMessage(parsed.message)) {
            ++mReport.unattributedLines;
            return true;
        }
        return false;
    }

    bool library(const LogcatLine& line, std::uint64_t number) {
        const std::optional<LibraryMessage> message = matchLibraryMessage(line.message);
        if (!message) return false;
        ++mReport.libraryLines;
        ++mReport.formats[formatName(line.format)];
        mAssembler->add(line, *message, line.message, number);
        return true;
    }

    // logd did not keep lines of the process: nothing waiting there pairs across them.
    void chatty(const LogcatLine& line, std::string_view message) {
        const std::optional<std::uint64_t> count = chattyCount(message);
        if (!count) return;
        ++mReport.chattyLines;
        mReport.droppedLines += count.value_or(0);
        mAssembler->linesLost(line.pid);
    }

    void enterSection(const SectionLine& section, std::uint64_t lineNumber) {
        // Each section is its own log (LAST LOGCAT is the boot before): no pair spans two.
        mAssembler->linesLost(std::nullopt);
        mSectionFormat = section.end ? std::nullopt : section.format;
        // A format without a tag is read line by line: the tag search would pass its lines by.
        if (mSectionFormat &&
            (*mSectionFormat == LogFormat::Thread || *mSectionFormat == LogFormat::Raw)) {
            mEveryLine = true;
        }
        if (section.end) {
            mSections.emplace_back(lineNumber, std::string());
            return;
        }
        mSections.emplace_back(lineNumber, std::string(section.name));
        mReport.sections.emplace_back(section.name);
    }

    std::string sectionAt(std::uint64_t lineNumber) const {
        std::string name;
        for (const auto& [start, section] : mSections) {
            if (start > lineNumber) break;
            name = section;
        }
        return name;
    }

    void finishEvent(CorrectionEvent&& event) {
        if (!mOptions.filter.passes(event)) return;
        event.entry = mEntry;
        if (!mSections.empty() && !event.lineNumbers.empty()) {
            event.section = sectionAt(event.lineNumbers.front());
        }
        describeEvent(event);
        if (mOptions.recheck) recheckEvent(event);
        ++mReport.events;
        mSink(std::move(event));
    }

    InputReport& mReport;
    const ScanOptions& mOptions;
    const EventSink& mSink;
    std::unique_ptr<EventAssembler> mAssembler;
    std::uint64_t mDoneNotAttributable = 0;  // of the logs read before the current one
    std::optional<LogFormat> mNotAttributableFormat;
    unsigned mDoneBoots = 0;
    std::string mEntry;     // the entry being read
    bool mHistory = false;  // reading the persisted history
    bool mKeepKeys = false;
    std::unordered_set<std::size_t> mKeys;  // hashes of the main entry's lines
    std::string mColourless;
    bool mBugreport = false;                  // dumpstate's header seen
    std::optional<LogFormat> mSectionFormat;  // the format the current section's header names
    bool mEveryLine = false;                  // every line looked at, not only the tagged ones
    std::vector<std::pair<std::uint64_t, std::string>>
            mSections;  // first line, name ("" after its end)
    std::uint64_t mSampled = 0;
    std::uint64_t mNextProgress = 0;
};

}  // namespace

std::vector<std::string> inputNotes(const InputReport& report) {
    std::vector<std::string> notes;
    if (report.unattributedLines > 0) {
        notes.push_back(std::to_string(report.unattributedLines) +
                        " line(s) hold the library's messages without tag, pid or tid (raw "
                        "format): they cannot be attributed; capture with logcat -v threadtime");
    }
    if (report.notAttributableLines > 0) {
        notes.push_back(
                std::to_string(report.notAttributableLines) +
                " line(s) of the library not attributable: the format has no thread id (-v " +
                report.notAttributableFormat +
                ") and another thread's line could be their partner; capture with logcat "
                "-v threadtime");
    }
    if (report.outOfFormatLines > 0) {
        notes.push_back(std::to_string(report.outOfFormatLines) +
                        " line(s) with the library's tag or messages are not in the format their "
                        "bugreport section names: not read");
    }
    if (report.chattyLines > 0) {
        notes.push_back("the device did not keep " + std::to_string(report.droppedLines) +
                        " line(s) (" + std::to_string(report.chattyLines) +
                        " chatty line(s) of logd): corrections among them are missing");
    }
    return notes;
}

// logd's persisted logs in a zip bugreport, oldest first: logcat.NNN from the highest number down,
// then logcat.
std::vector<std::string> persistedHistory(const OpenedInput& input) {
    if (input.compression != "zip") return {};
    static const std::string kPrefix = "FS/data/misc/logd/logcat";
    std::vector<std::pair<long, std::string>> found;
    for (const std::string& name : zipEntryNames(input.name, kPrefix)) {
        const std::string rest = name.substr(kPrefix.size());
        long number = -1;
        if (rest.size() > 1 && rest[0] == '.' &&
            std::all_of(rest.begin() + 1, rest.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            number = std::strtol(rest.c_str() + 1, nullptr, 10);
        } else if (!rest.empty()) {
            continue;
        }
        found.emplace_back(number, name);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> names;
    for (auto& [number, name] : found) names.push_back(std::move(name));
    return names;
}

InputReport scanInput(const std::string& path, const ScanOptions& options, const EventSink& sink) {
    InputReport report;
    report.name = path;
    Scan scan(report, options, sink);
    try {
        OpenedInput input = openInput(path);
        report.entry = input.entry;
        report.compression = input.compression;
        const std::vector<std::string> history = persistedHistory(input);
        if (!history.empty()) scan.keepLineKeys();
        scan.run(input);
        scan.runHistory(history);
    } catch (const InputError& error) {
        report.error = error.what();
        scan.finish();
    }
    return report;
}

}  // namespace zyrcam::logread
