/*
 * Renders correction events as text, one table row at a time straight to the caller's stream, and
 * builds the summary as a returned string. The row writer takes the event as const and prints the
 * fields it finds, so the wording, command, recheck result and notes have to be filled in before
 * the event gets here. Its one piece of state is whether the column heads are out for the current
 * input, which starting a new input resets. Rows and summary share one padding helper.
 */
#include "EventTable.h"

#include <sstream>

#include "MarkupText.h"

namespace zyrcam::logread {

namespace {

using croputil::shownInFull;

// Minimum widths in bytes, without the two-space gap that column() adds. They are not limits: a
// longer text is written whole and shifts the rest of its row to the right.
constexpr int kLineWidth = 7, kTimeWidth = 18, kThreadWidth = 12, kOperationWidth = 15,
              kSensorWidth = 7, kCropWidth = 34;

// Pads after the text and never cuts it. With width 34, the 29-byte "{-4,0-100x50} ->
// {0,0-100x50}" gets 5 spaces and then the gap of 2; a 40-byte text skips the loop and gets the
// gap alone, so neighbouring columns never touch.
void column(std::ostream& out, const std::string& text, int width) {
    out << text;
    for (int i = static_cast<int>(text.size()); i < width; ++i) out << ' ';
    out << "  ";
}

// Every text that comes from a log or names an input is written through the platform's shown-text
// rule: a terminal acts on none of its bytes.
std::string placeText(const EventPlace& place) {
    // In a zip, the entry and its line: the line numbers are the entry's.
    std::string text = shownInFull(place.entry.empty() ? place.input : place.entry) + ":" +
                       std::to_string(place.line);
    if (!place.section.empty()) text += " (" + shownInFull(place.section) + ")";
    if (!place.time.empty()) text += " " + shownInFull(place.time);
    // "-" stands for no thread here, so it is dropped rather than printed.
    if (place.thread != "-") text += " " + shownInFull(place.thread);
    return text;
}

}  // namespace

// The crop texts are joined as they came, without escaping; event() passes the result through
// shownInFull before it reaches the stream.
std::string cropColumn(const CorrectionEvent& event) {
    if (!event.before && !event.after) return "-";
    std::string text = event.before ? event.before->text : "?";
    text += " -> ";
    text += event.after ? event.after->text : "?";
    if (event.afterComputed) text += "*";
    return text;
}

// The two halves are independent: a mode without a sensor gives "-/1", and a lone "-" means that
// neither is known.
std::string sensorModeColumn(const CorrectionEvent& event) {
    if (!event.sensorId && !event.sensorMode) return "-";
    return (event.sensorId ? std::to_string(*event.sensorId) : "-") + "/" +
           (event.sensorMode ? std::to_string(*event.sensorMode) : "-");
}

void EventTableWriter::beginInput(const std::string& name) {
    mOut << "== " << shownInFull(name) << "\n";
    // Makes the next event() write the column heads again below this title. An input without
    // events therefore shows its title alone.
    mHeaderWritten = false;
}

void EventTableWriter::event(const CorrectionEvent& event) {
    // The flag starts false, so the heads also appear when beginInput() is not called.
    if (!mHeaderWritten) {
        column(mOut, "LINE", kLineWidth);
        column(mOut, "TIME", kTimeWidth);
        column(mOut, "PID/TID", kThreadWidth);
        column(mOut, "OPERATION", kOperationWidth);
        column(mOut, "SENSOR", kSensorWidth);
        column(mOut, "CROP", kCropWidth);
        mOut << "CHANGE\n";
        mHeaderWritten = true;
    }
    // In a zip, the entry and its line: the line numbers are the entry's.
    const std::string line =
            event.lineNumbers.empty() ? "-" : std::to_string(event.lineNumbers.front());
    // An event built from several log lines is listed under the first of them.
    column(mOut, event.entry.empty() ? line : shownInFull(event.entry) + ":" + line, kLineWidth);
    column(mOut, event.time.empty() ? "-" : shownInFull(event.time), kTimeWidth);
    column(mOut, shownInFull(threadText(event)), kThreadWidth);
    column(mOut, operationName(event.operation), kOperationWidth);
    column(mOut, sensorModeColumn(event), kSensorWidth);
    column(mOut, shownInFull(cropColumn(event)), kCropWidth);
    mOut << shownInFull(event.changeKind);
    if (!event.changeDetail.empty()) mOut << " " << shownInFull(event.changeDetail);
    mOut << "\n";
    // 7 + 2 = 9 spaces, which puts the follow-up lines under the TIME column.
    const std::string indent(kLineWidth + 2, ' ');
    if (event.fatal) mOut << indent << "fatal: " << shownInFull(event.fatalMessage) << "\n";
    if (!event.command.empty()) mOut << indent << "$ " << shownInFull(event.command) << "\n";
    // NotRun prints nothing, whereas an event that could not be checked still prints its reason.
    if (event.recheck != RecheckStatus::NotRun) {
        mOut << indent << "recheck: "
             << (event.recheck == RecheckStatus::Disagrees ? "DISAGREES"
                                                           : recheckName(event.recheck))
             << ": " << shownInFull(event.recheckNote) << "\n";
    }
    for (const std::string& note : event.notes) {
        mOut << indent << "note: " << shownInFull(note) << "\n";
    }
}

std::string summaryText(const LogSummary& summary, const std::vector<InputReport>& inputs,
                        bool rechecked) {
    std::ostringstream out;
    out.exceptions(std::ios::badbit);  // out of memory is thrown on, not a summary cut short
    std::uint64_t libraryLines = 0, lines = 0;
    for (const InputReport& input : inputs) {
        libraryLines += input.libraryLines;
        lines += input.lines;
    }
    out << "\nSummary: " << summary.events << " correction" << (summary.events == 1 ? "" : "s")
        << " from " << libraryLines << " line" << (libraryLines == 1 ? "" : "s")
        << " of the library in " << lines << " line" << (lines == 1 ? "" : "s");
    if (inputs.size() > 1) out << " of " << inputs.size() << " inputs";
    out << "\n";
    if (summary.first) out << "  first: " << placeText(*summary.first) << "\n";
    if (summary.last) out << "  last:  " << placeText(*summary.last) << "\n";
    if (!summary.counts.empty()) {
        // The spacing is typed by hand to match the column() calls below: 15 + 2, 6 + 2 and 4 + 2
        // characters. A change to kOperationWidth needs the same change here.
        out << "  OPERATION        SENSOR  MODE  COUNT\n";
        for (const auto& [key, count] : summary.counts) {
            std::ostringstream row;
            out << "  ";
            column(out, std::get<0>(key), kOperationWidth);
            column(out, std::get<1>(key), 6);
            column(out, std::get<2>(key), 4);
            out << count << "\n";
        }
        if (summary.otherGroups > 0) {
            out << "  (" << summary.otherGroups << " more in groups beyond the first "
                << LogSummary::kGroups << ")\n";
        }
    }
    if (!summary.largestMoves.empty()) {
        out << "  largest moves:\n";
        for (const MoveRecord& move : summary.largestMoves) {
            out << "    " << move.operation << " " << shownInFull(move.before) << " -> "
                << shownInFull(move.after) << " (" << shownInFull(move.detail) << ") at "
                << placeText(move.place) << "\n";
        }
    }
    if (summary.fatalCount > 0) {
        out << "  fatal requests: " << summary.fatalCount << "\n";
        for (const FatalRecord& fatal : summary.fatals) {
            out << "    " << placeText(fatal.place) << ": " << shownInFull(fatal.message) << "\n";
        }
        // The list may hold fewer records than were counted: 12 counted with 10 listed prints "(2
        // more)". The test also keeps the unsigned subtraction from wrapping.
        if (summary.fatalCount > summary.fatals.size()) {
            out << "    (" << summary.fatalCount - summary.fatals.size() << " more)\n";
        }
    }
    if (rechecked) {
        out << "  recheck: " << summary.agrees << " agree, " << summary.disagrees << " disagree, "
            << summary.cannotCheck << " cannot be checked\n";
    }
    for (const InputReport& input : inputs) {
        for (const std::string& note : inputNotes(input)) {
            out << "  " << shownInFull(input.name) << ": " << note << "\n";
        }
        if (input.otherTaggedLines > 0) {
            out << "  " << shownInFull(input.name) << ": " << input.otherTaggedLines
                << " line(s) with the library's tag hold no message of the library\n";
        }
        // No input name is put in front, unlike the lines above, so the error text has to identify
        // the input itself.
        if (!input.error.empty()) out << "  " << shownInFull(input.error) << "\n";
    }
    return out.str();
}

}  // namespace zyrcam::logread
