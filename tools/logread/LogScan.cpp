#include "LogScan.h"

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

class Scan {
public:
    Scan(InputReport& report, const ScanOptions& options, const EventSink& sink)
        : mReport(report), mOptions(options), mSink(sink),
          mAssembler(report.name, [this](CorrectionEvent&& event) { finishEvent(std::move(event)); }) {}

    void run(OpenedInput& input) {
        LineReader reader(*input.source, mOptions.bufferBytes);
        Line line;
        bool untagged = false;  // thread or raw lines seen: every line must be looked at
        while (!untagged && mSampled < kSampleLines && reader.next(line)) {
            ++mSampled;
            untagged = look(reader, line);
            progress(input);
        }
        const bool everyLine = untagged;
        while (everyLine ? reader.next(line) : reader.nextContaining(kLibraryTag, line)) {
            look(reader, line);
            progress(input);
        }
        mReport.lines = reader.lineCount();
        mAssembler.finish();
    }

    void finish() { mAssembler.finish(); }

private:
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
        LogcatLine parsed = parseLogcatLine(text);
        if (parsed.format == LogFormat::Long) {
            if (parsed.tag != kLibraryTag) return false;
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
                library(entry, messageLine.number);
            }
            return false;
        }
        if (parsed.hasTag) {
            if (parsed.tag != kLibraryTag) return false;
            if (!library(parsed, line.number)) ++mReport.otherTaggedLines;
            return false;
        }
        if (parsed.format == LogFormat::Thread) return library(parsed, line.number);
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
        mAssembler.add(line, *message, line.message, number);
        return true;
    }

    void finishEvent(CorrectionEvent&& event) {
        describeEvent(event);
        if (mOptions.recheck) recheckEvent(event);
        ++mReport.events;
        mSink(std::move(event));
    }

    InputReport& mReport;
    const ScanOptions& mOptions;
    const EventSink& mSink;
    EventAssembler mAssembler;
    std::string mColourless;
    std::uint64_t mSampled = 0;
    std::uint64_t mNextProgress = 0;
};

}  // namespace

InputReport scanInput(const std::string& path, const ScanOptions& options, const EventSink& sink) {
    InputReport report;
    report.name = path;
    Scan scan(report, options, sink);
    try {
        OpenedInput input = openInput(path);
        report.entry = input.entry;
        report.compression = input.compression;
        scan.run(input);
    } catch (const InputError& error) {
        report.error = error.what();
        scan.finish();
    }
    return report;
}

}  // namespace zyrcam::logread
