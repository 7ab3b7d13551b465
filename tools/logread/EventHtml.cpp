/*
 * Turns correction events into the pieces of a self-contained HTML report and then joins them into
 * one page. Events arrive one at a time at a collector, which renders each straight to a finished
 * table row, and sometimes a picture, and keeps only that markup up to fixed limits. The page
 * builder later walks the collectors in the order given, applies the same limits again over all of
 * them together, and adds the summary, the selects and the script. Log text is capped as plain
 * text first and escaped afterwards, so a cut cannot fall inside a tag or an entity.
 */
#include "EventHtml.h"

#include <algorithm>
#include <set>

#include "ChangeWords.h"
#include "EventTable.h"
#include "MarkupText.h"
#include "NumberText.h"
#include "SvgPicture.h"

namespace zyrcam::logread {

namespace {

// Text for a cell: escaped, with each crop text "{...}" and each arrow "->" kept on one line (the
// cell wraps between them and between words, and breaks a word too long for it anywhere else).
std::string breakable(const std::string& text) {
    // `at` marks the first byte not yet written to `html`, while `i` below scans ahead of it.
    // Plain text is written only when a kept piece or the end of the text is reached, so every
    // byte is escaped once and in order.
    std::string html;
    std::size_t at = 0;
    // Writes the plain text waiting before `from`, then [from, to) inside a span whose class
    // forbids wrapping. Both parts go through htmlText, as the span is the only markup added here.
    // `to` becomes the new start of the unwritten text, so the caller must move `i` there too.
    auto keep = [&](std::size_t from, std::size_t to) {
        html += htmlText(text.substr(at, from - at));
        html += "<span class=\"nb\">" + htmlText(text.substr(from, to - from)) + "</span>";
        at = to;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "->") == 0) {
            keep(i, i + 2);
            i += 2;
            continue;
        }
        if (text[i] == '{') {
            // The characters of the library's crop texts, int and float, nan and inf included.
            const std::size_t close = text.find_first_not_of("0123456789.,-+xeinfa", i + 1);
            // The closing brace must be the first character outside the crop alphabet and at most
            // 80 bytes after the opening one. Other braces in a message, or a very long run, stay
            // ordinary text that may wrap; an unbreakable run of any length could push the table
            // wider than the window.
            if (close != std::string::npos && text[close] == '}' && close - i <= 80) {
                // A crop's text and what sticks to it ("*" for a computed one).
                std::size_t end = close + 1;
                // For "{0,0,10,20}*" at i = 0, `close` is 10 and `end` goes from 11 to 12, so the
                // star stays on the crop's line.
                if (end < text.size() && text[end] == '*') ++end;
                keep(i, end);
                i = end;
                continue;
            }
        }
        ++i;
    }
    return html + htmlText(text.substr(at));
}

// The cap counts bytes of plain text, before the escapes and spans are added, so the markup of a
// cell can be longer than kMaxCellBytes.
std::string cell(const std::string& text) {
    return "<td>" + breakable(cappedText(text, EventHtmlCollector::kMaxCellBytes)) + "</td>";
}

// Builds one table row whose data attributes carry the values the page's script filters by. They
// must be spelled as in the keys of the summary's counts, which fill the selects: a sensor written
// differently in the two places would leave its option matching no row. An absent sensor or mode
// is "-".
std::string rowOf(const CorrectionEvent& event) {
    const std::string operation = operationName(event.operation);
    const std::string sensor = event.sensorId ? std::to_string(*event.sensorId) : "-";
    const std::string mode = event.sensorMode ? std::to_string(*event.sensorMode) : "-";
    std::string row = "<tr data-operation=\"" + htmlText(operation) + "\" data-sensor=\"" +
                      htmlText(sensor) + "\" data-mode=\"" + htmlText(mode) + "\"" +
                      (event.recheck == RecheckStatus::Disagrees ? " class=\"disagrees\"" : "") +
                      ">";
    // A text from the log is cut before it is shown, so that a huge one costs no more than the
    // cell keeps of it.
    const auto shownInFull = [](const std::string& text) {
        return croputil::shownInFull(
                std::string_view(text).substr(0, 2 * EventHtmlCollector::kMaxCellBytes));
    };
    // In a zip, the entry and its line: the line numbers are the entry's.
    row += cell(shownInFull(event.input) + ":" +
                (event.entry.empty() ? std::string() : shownInFull(event.entry) + ":") +
                (event.lineNumbers.empty() ? "-" : std::to_string(event.lineNumbers.front())));
    row += cell(event.time.empty() ? "-" : shownInFull(event.time));
    row += cell(shownInFull(threadText(event)));
    row += cell(operation);
    row += cell(sensorModeColumn(event));
    row += cell(cropColumn(event));
    row += cell(event.changeKind + (event.changeDetail.empty() ? "" : " " + event.changeDetail));
    // The last cell gathers what has no column of its own, each item ended by a newline. Its
    // "more" class keeps those newlines when shown, unlike the other cells, and its cap is twice
    // theirs because it holds several texts.
    std::string more;
    if (event.fatal) more += "fatal: " + shownInFull(event.fatalMessage) + "\n";
    if (!event.command.empty()) more += "$ " + shownInFull(event.command) + "\n";
    if (event.recheck != RecheckStatus::NotRun) {
        more += std::string("recheck: ") + recheckName(event.recheck) + ": " +
                shownInFull(event.recheckNote) + "\n";
    }
    for (const std::string& note : event.notes) more += "note: " + shownInFull(note) + "\n";
    row += "<td class=\"more\">" +
           breakable(cappedText(more, 2 * EventHtmlCollector::kMaxCellBytes)) + "</td></tr>";
    return row;
}

}  // namespace

// Describes the event as a croputil run of a single step and lets croputil draw it. The order
// matters: the input crop is chosen first, the step is filled from it, and the step is copied into
// the run last.
std::string eventSvg(const CorrectionEvent& event) {
    using croputil::shownInFull;
    croputil::PictureRun run;
    const std::string operation = operationName(event.operation);
    run.title = operation + " at " + shownInFull(event.input) + ":" +
                std::to_string(event.lineNumbers.empty() ? 0 : event.lineNumbers.front());
    if (event.sensorId || event.sensorMode) run.title += ", sensor/mode " + sensorModeColumn(event);
    const bool transform =
            event.operation == Operation::Transform || event.operation == Operation::TransformOther;
    croputil::PictureDomain domain{"crop coordinates", {}, {}};
    // Only an event that gives a maximum size has a frame to draw, placed at the origin: a maxSize
    // of 4000x3000 becomes the area from 0,0 with width 4000 and height 3000.
    if (event.maxSize) {
        domain.frame = croputil::PictureArea{
                "maxSize " + croputil::sizeText(*event.maxSize),
                croputil::CropValue{0, 0, static_cast<double>(event.maxSize->w),
                                    static_cast<double>(event.maxSize->h), ""}};
    }
    run.domains.push_back(domain);
    // Both arms are members of `event`, so the reference binds to one of them without a copy. An
    // event with only an `after` uses that crop as its input as well, and the step then shows no
    // move instead of one from an invented crop.
    const std::optional<croputil::TextCrop>& first = event.before ? event.before : event.after;
    if (first) run.input = *first;
    croputil::PictureStep step;
    step.name = operation;
    step.before = run.input;
    // Without an `after` the crop is drawn as unchanged.
    step.after = event.after ? croputil::CropValue(*event.after) : run.input;
    step.change = event.changeKind + (event.changeDetail.empty() ? "" : " " + event.changeDetail);
    if (event.afterComputed) step.note = "after: computed by this build, not in the log";
    // A fatal ended the process before any crop was returned, so the step goes back to its input
    // even if the event has an `after`, and the run gets no result. `step.after` must be set
    // before refusedEdgesOf, which is given that crop together with the message as logged, not the
    // form prepared for display.
    if (event.fatal) {
        step.endedProcess = true;
        step.after = run.input;
        run.fatalMessage = shownInFull(event.fatalMessage);
        run.refusedEdges = croputil::refusedEdgesOf(event.fatalMessage, step.after);
    } else {
        run.result = step.after;
    }
    // A transform whose change is "error" is shown as a library error with the crop unchanged. The
    // sensor and mode are named only when both are known.
    if (transform && event.changeKind == "error") {
        run.libraryError = event.sensorId && event.sensorMode
                                   ? "no matrix for sensor " + std::to_string(*event.sensorId) +
                                             " mode " + std::to_string(*event.sensorMode) +
                                             ": crop unchanged"
                                   : "no matrix: crop unchanged";
    }
    // With neither crop known there is nothing to draw as a step, and adding one would show a
    // default crop as if it came from the log.
    if (first) run.steps.push_back(step);
    return croputil::renderSvg(run);
}

namespace {

// Whatever renderSvg writes before the <svg tag is dropped, because a prologue that suits a
// standalone SVG file does not belong inside an HTML body. If no tag is found the text is kept
// whole.
std::string pictureOf(const CorrectionEvent& event) {
    const std::string svg = eventSvg(event);
    // The picture's own title names it; the figure adds none.
    const std::size_t start = svg.find("<svg");
    return "<figure>" + (start == std::string::npos ? svg : svg.substr(start)) + "</figure>";
}

// Sizes in px, so that no text is smaller than 11 px at 100% zoom whatever the browser's default;
// the table is as wide as the window and its columns share it.
const char* kStyle = R"(body{font-family:sans-serif;font-size:14px;margin:12px}
h1{font-size:22px}h2{font-size:18px}select,label{font-size:13px}
table{border-collapse:collapse;table-layout:fixed;width:100%}
td,th{border:1px solid #ccc;padding:2px 6px;font-family:monospace;font-size:11px;
vertical-align:top;text-align:left;overflow-wrap:anywhere;white-space:normal}
td.more{white-space:pre-wrap}.nb{white-space:nowrap}
tr.disagrees{background:#fdd}figure{display:inline-block;margin:0 12px 12px 0;vertical-align:top}
figure svg{display:block}.summary{white-space:pre-wrap;font-family:monospace;font-size:12px})";

// Shares of the window's width, so that in a 1400 px window the crop column holds two float crops
// on two lines and the last one a float crop on one.
const char* kColumns =
        "<colgroup><col style=\"width:10%\"><col style=\"width:8%\">"
        "<col style=\"width:6%\"><col style=\"width:7%\"><col style=\"width:5%\">"
        "<col style=\"width:23%\"><col style=\"width:17%\"><col style=\"width:24%\">"
        "</colgroup>";

// A row stays visible when it matches every select that is not on "all", whose value is the empty
// string. The ids come from selectOf and the dataset names from rowOf, so a rename must be made in
// all three. The last line runs the filter once at load to fill the row count, which is why the
// script has to stand after the table and the selects.
const char* kScript = R"(function applyFilter(){
  var want={operation:document.getElementById('f-operation').value,
            sensor:document.getElementById('f-sensor').value,
            mode:document.getElementById('f-mode').value};
  var rows=document.querySelectorAll('#events tbody tr');var shown=0;
  rows.forEach(function(r){var ok=true;
    for(var k in want){if(want[k]!==''&&r.dataset[k]!==want[k])ok=false;}
    r.style.display=ok?'':'none';if(ok)shown++;});
  document.getElementById('shown').textContent=shown+' of '+rows.length+' rows shown';
}
document.querySelectorAll('select').forEach(function(s){s.addEventListener('change',applyFilter);});
applyFilter();)";

// `name` goes unescaped into both the label and the id, so it must be a plain word. The values are
// sorted as text, which puts "10" before "2".
std::string selectOf(const std::string& name, const std::set<std::string>& values) {
    std::string html =
            "<label>" + name + " <select id=\"f-" + name + "\"><option value=\"\">all</option>";
    for (const std::string& value : values) {
        html += "<option>" + htmlText(value) + "</option>";
    }
    return html + "</select></label> ";
}

}  // namespace

std::string htmlText(const std::string& text) { return croputil::markupText(text); }

// Rows and pictures have separate limits: the 5001st event adds no row, but it still gets a
// picture if it is the first of its kind.
void EventHtmlCollector::add(const CorrectionEvent& event) {
    if (rows.size() < kMaxRows) {
        rows.push_back(rowOf(event));
    } else {
        ++rowsLeftOut;
    }
    // A kind is the operation and its change without the detail, so two moves of different
    // distances share one picture.
    const std::string kind = std::string(operationName(event.operation)) + " " + event.changeKind;
    if (!(event.before || event.after) ||
        std::find(pictureKinds.begin(), pictureKinds.end(), kind) != pictureKinds.end()) {
        return;
    }
    if (pictures.size() < kMaxPictures) {
        // The two vectors grow together: htmlPage reads the kind of pictures[i] from
        // pictureKinds[i].
        pictureKinds.push_back(kind);
        pictures.push_back(pictureOf(event));
    } else {
        // The kind is not remembered here, so each later event of it is counted too: three events
        // of a thirteenth kind add 3.
        ++picturesLeftOut;
    }
}

std::string htmlPage(const std::vector<const EventHtmlCollector*>& inputs,
                     const LogSummary& summary, const std::vector<InputReport>& reports,
                     bool rechecked) {
    std::set<std::string> operations, sensors, modes;
    // The choices come from the summary and not from the rows, so they can include a value whose
    // rows were all left out of the page.
    for (const auto& [key, count] : summary.counts) {
        operations.insert(std::get<0>(key));
        sensors.insert(std::get<1>(key));
        modes.insert(std::get<2>(key));
    }
    std::string page =
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>croputil log</title><style>";
    page += kStyle;
    page += "</style></head><body><h1>Corrections in the log</h1>";
    page += "<div class=\"summary\" id=\"summary\">" +
            htmlText(summaryText(summary, reports, rechecked)) + "</div>";
    page += "<h2>Pictures</h2><div id=\"pictures\">";
    // Each collector kept its own first event of a kind, so several can hold the same one. The
    // earliest input wins, and as `seen` gains one entry for each picture written, its size is
    // also the number of pictures on the page.
    std::vector<std::string> seen;
    std::uint64_t picturesLeftOut = 0;
    for (const EventHtmlCollector* input : inputs) {
        if (input == nullptr) continue;
        picturesLeftOut += input->picturesLeftOut;
        for (std::size_t i = 0; i < input->pictures.size(); ++i) {
            if (std::find(seen.begin(), seen.end(), input->pictureKinds[i]) != seen.end()) continue;
            if (seen.size() == EventHtmlCollector::kMaxPictures) {
                ++picturesLeftOut;
                continue;
            }
            seen.push_back(input->pictureKinds[i]);
            page += input->pictures[i];
        }
    }
    page += "</div>";
    if (picturesLeftOut > 0) {
        page += "<p id=\"pictures-left-out\">and " + std::to_string(picturesLeftOut) +
                " more events of kinds without a picture here (the page draws at most " +
                std::to_string(EventHtmlCollector::kMaxPictures) + ")</p>";
    }
    page += "<h2>Events</h2><p>" + selectOf("operation", operations) + selectOf("sensor", sensors) +
            selectOf("mode", modes) + " <span id=\"shown\"></span></p>";
    page += "<table id=\"events\">";
    page += kColumns;
    page += "<thead><tr><th>line</th><th>time</th><th>pid/tid</th>"
            "<th>operation</th><th>sensor/mode</th><th>crop</th><th>change</th><th>more</th></tr>"
            "</thead><tbody>\n";
    std::uint64_t leftOut = 0;
    std::size_t written = 0;
    for (const EventHtmlCollector* input : inputs) {
        if (input == nullptr) continue;
        for (const std::string& row : input->rows) {
            // The loop goes on past the limit only to count. Two inputs of 3000 rows each give
            // 5000 rows and a `leftOut` of 1000, to which the rows their collectors had already
            // refused are added.
            if (written == EventHtmlCollector::kMaxRows) {
                ++leftOut;
                continue;
            }
            // The rows are finished markup from rowOf; escaping them again would show their tags
            // as text.
            page += row + "\n";
            ++written;
        }
        leftOut += input->rowsLeftOut;
    }
    page += "</tbody></table>";
    if (leftOut > 0) {
        page += "<p id=\"rows-left-out\">and " + std::to_string(leftOut) +
                " more rows left out of this page (it holds at most " +
                std::to_string(EventHtmlCollector::kMaxRows) +
                "); croputil log --json lists them all.</p>";
    }
    page += "<script>";
    page += kScript;
    page += "</script></body></html>\n";
    return page;
}

}  // namespace zyrcam::logread
