/*
 * Converts events, the summary and the input reports to JSON and writes them as one document, a
 * piece at a time. The writer must be called in order: begin opens the object and its events
 * array, the events follow one by one, and end closes the array and adds what is known once they
 * have all been seen. No event is held in the writer; it remembers only whether one has been
 * written, to place the commas. The JSON type keeps keys in the order they are added, so the order
 * of the statements here is the order in the output.
 */
#include "EventJson.h"

#include "JsonText.h"

namespace zyrcam::logread {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no literal for nan or infinity, so the doubles of crops, tolerances and ratios all pass
// through this one conversion.
Json number(double value) { return croputil::jsonNumber<Json>(value); }

Json rectJson(const croputil::TextCrop& rect) {
    return Json{{"text", rect.text},
                {"x", number(rect.x)},
                {"y", number(rect.y)},
                {"w", number(rect.w)},
                {"h", number(rect.h)}};
}

Json sizeJson(const NSCam::MSize& size) { return croputil::sizeJson<Json>(size); }

// A braced list of pairs that each begin with a string becomes a JSON object; the other builders
// here rely on the same rule.
Json placeJson(const EventPlace& place) {
    return Json{{"input", place.input},
                {"line", place.line},
                {"time", place.time},
                {"thread", place.thread}};
}

// The key is written even when there is no value, so a reader can tell "not given" (null) from a
// field that does not exist.
template <typename T>
void optional(Json& json, const char* key, const std::optional<T>& value) {
    // Both arms are spelled as Json to give the conditional one type. The parentheses matter:
    // Json{*value} could be taken as a list and write an array of one element.
    json[key] = value ? Json(*value) : Json(nullptr);
}

}  // namespace

// Missing crops, sizes and numbers become null rather than zero, since 0 is a value that a log can
// really give.
Json eventJson(const CorrectionEvent& event) {
    Json json;
    json["input"] = event.input;
    json["entry"] = event.entry.empty() ? Json(nullptr) : Json(event.entry);
    json["section"] = event.section.empty() ? Json(nullptr) : Json(event.section);
    json["where"] = (event.entry.empty() ? event.input : event.entry) + ":" +
                    std::to_string(event.lineNumbers.empty() ? 0 : event.lineNumbers.front());
    json["lines"] = event.lineNumbers;
    json["format"] = formatName(event.format);
    json["time"] = event.time;
    optional(json, "pid", event.pid);
    optional(json, "tid", event.tid);
    json["operation"] = operationName(event.operation);
    optional(json, "sensorId", event.sensorId);
    optional(json, "sensorMode", event.sensorMode);
    json["rect"] = event.floatForm() ? "MRectF" : "MRect";
    json["before"] = event.before ? rectJson(*event.before) : Json(nullptr);
    json["after"] = event.after ? rectJson(*event.after) : Json(nullptr);
    json["afterComputed"] = event.afterComputed;
    json["maxSize"] = event.maxSize ? sizeJson(*event.maxSize) : Json(nullptr);
    json["minimum"] = event.minimum ? sizeJson(*event.minimum) : Json(nullptr);
    json["tolerance"] = event.tolerance ? number(*event.tolerance) : Json(nullptr);
    json["cropRatio"] = event.cropRatio ? number(*event.cropRatio) : Json(nullptr);
    json["referenceRatio"] = event.referenceRatio ? number(*event.referenceRatio) : Json(nullptr);
    json["change"] = Json{{"kind", event.changeKind}, {"detail", event.changeDetail}};
    // The flag decides, not the text: a fatal with an empty message is still a string and not
    // null.
    json["fatal"] = event.fatal ? Json(event.fatalMessage) : Json(nullptr);
    optional(json, "callerName", event.callerName);
    optional(json, "binNum", event.binNum);
    json["site"] = event.site ? Json{{"operation", event.site->operation},
                                     {"line", event.site->line},
                                     {"path", event.site->path}}
                              : Json(nullptr);
    json["command"] = event.command.empty() ? Json(nullptr) : Json(event.command);
    // A recheck that was not run is null, which keeps it apart from one that ran and could not
    // decide.
    json["recheck"] =
            event.recheck == RecheckStatus::NotRun
                    ? Json(nullptr)
                    : Json{{"status", recheckName(event.recheck)}, {"note", event.recheckNote}};
    json["messages"] = event.messages;
    json["notes"] = event.notes;
    return json;
}

// The lists start as Json::array() because a default Json is null: a summary without moves or
// fatals must still give [] to a reader that loops over them.
Json summaryJson(const LogSummary& summary) {
    Json json;
    json["events"] = summary.events;
    Json counts = Json::array();
    for (const auto& [key, count] : summary.counts) {
        // The sensor and mode of a group are texts here, as they come from the key of the count,
        // while eventJson writes them as numbers or null.
        counts.push_back(Json{{"operation", std::get<0>(key)},
                              {"sensorId", std::get<1>(key)},
                              {"sensorMode", std::get<2>(key)},
                              {"count", count}});
    }
    json["counts"] = counts;
    json["otherGroups"] = summary.otherGroups;
    json["first"] = summary.first ? placeJson(*summary.first) : Json(nullptr);
    json["last"] = summary.last ? placeJson(*summary.last) : Json(nullptr);
    Json moves = Json::array();
    for (const MoveRecord& move : summary.largestMoves) {
        moves.push_back(Json{{"operation", move.operation},
                             {"before", move.before},
                             {"after", move.after},
                             {"distance", move.distance},
                             {"detail", move.detail},
                             {"at", placeJson(move.place)}});
    }
    json["largestMoves"] = moves;
    json["fatalCount"] = summary.fatalCount;
    Json fatals = Json::array();
    for (const FatalRecord& fatal : summary.fatals) {
        fatals.push_back(Json{{"message", fatal.message}, {"at", placeJson(fatal.place)}});
    }
    json["fatals"] = fatals;
    json["recheck"] = Json{{"agrees", summary.agrees},
                           {"disagrees", summary.disagrees},
                           {"cannotCheck", summary.cannotCheck}};
    return json;
}

// Empty texts for the entry, compression, format and error are written as null. The formats start
// as an object for the same reason the lists start as arrays: an input without any gives {}.
Json inputJson(const InputReport& input) {
    Json formats = Json::object();
    for (const auto& [name, count] : input.formats) formats[name] = count;
    return Json{
            {"name", input.name},
            {"entry", input.entry.empty() ? Json(nullptr) : Json(input.entry)},
            {"compression", input.compression.empty() ? Json(nullptr) : Json(input.compression)},
            {"lines", input.lines},
            {"libraryLines", input.libraryLines},
            {"events", input.events},
            {"unattributedLines", input.unattributedLines},
            {"otherTaggedLines", input.otherTaggedLines},
            {"notAttributableLines", input.notAttributableLines},
            {"notAttributableFormat", input.notAttributableFormat.empty()
                                              ? Json(nullptr)
                                              : Json(input.notAttributableFormat)},
            {"chattyLines", input.chattyLines},
            {"droppedLines", input.droppedLines},
            {"sections", input.sections},
            {"outOfFormatLines", input.outOfFormatLines},
            {"history", input.history},
            {"repeatedLines", input.repeatedLines},
            {"boots", input.boots},
            {"formats", formats},
            {"error", input.error.empty() ? Json(nullptr) : Json(input.error)},
            {"ended",
             input.ended ? Json{{"byte", input.ended->byte},
                                {"reason", input.ended->reason},
                                {"cutLine", input.ended->cutLine > 0 ? Json(input.ended->cutLine)
                                                                     : Json(nullptr)}}
                         : Json(nullptr)}};
}

// Indent -1 puts the value on one line, and newlines inside strings are escaped, so the result has
// no line break. Log text may hold any bytes: with `replace`, invalid UTF-8 such as a lone 0xFF is
// written as U+FFFD, where the default handler would throw and end the output halfway. Valid
// non-ASCII text stays as it is.
std::string jsonLine(const Json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Leaves the array open and the line unfinished, as each event brings its own newline. The
// first-event flag is not reset here, so one writer serves one document.
void EventJsonWriter::begin() {
    mOut << "{\"schema\":" << jsonLine(kJsonSchema) << ",\"command\":\"log\",\"events\":[";
}

// The separator goes before the event because the writer cannot know whether another will follow.
// Events A and B give a newline, A, a comma and newline, then B, and no comma is left over for end
// to remove.
void EventJsonWriter::event(const CorrectionEvent& event) {
    mOut << (mFirst ? "\n" : ",\n") << jsonLine(eventJson(event));
    mFirst = false;
}

// Takes an event already serialized, as jsonLine(eventJson(event)) returns it. The text is copied
// in unchecked, so anything but one complete JSON value breaks the document. It shares the flag
// with event(), and the two can be mixed freely.
void EventJsonWriter::eventText(const std::string& line) {
    mOut << (mFirst ? "\n" : ",\n") << line;
    mFirst = false;
}

// Must be called once, after the last event, or the document stays unclosed. With no events the
// array holds only a newline, which is still valid JSON. `status` goes through jsonLine to be
// quoted and escaped.
void EventJsonWriter::end(const std::vector<InputReport>& inputs, const LogSummary& summary,
                          bool rechecked, const std::string& status) {
    Json inputList = Json::array();
    for (const InputReport& input : inputs) inputList.push_back(inputJson(input));
    mOut << "\n],\n\"inputs\":" << jsonLine(inputList)
         << ",\n\"summary\":" << jsonLine(summaryJson(summary))
         << ",\n\"rechecked\":" << (rechecked ? "true" : "false")
         << ",\"status\":" << jsonLine(status) << "}\n";
}

}  // namespace zyrcam::logread
