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

std::string cell(const std::string& text) { return "<td>" + htmlText(text) + "</td>"; }

std::string rowOf(const CorrectionEvent& event) {
    const std::string operation = operationName(event.operation);
    const std::string sensor = event.sensorId ? std::to_string(*event.sensorId) : "-";
    const std::string mode = event.sensorMode ? std::to_string(*event.sensorMode) : "-";
    std::string row = "<tr data-operation=\"" + htmlText(operation) + "\" data-sensor=\"" +
                      htmlText(sensor) + "\" data-mode=\"" + htmlText(mode) + "\"" +
                      (event.recheck == RecheckStatus::Disagrees ? " class=\"disagrees\"" : "") +
                      ">";
    using croputil::shownInFull;
    row += cell(shownInFull(event.input) + ":" +
                (event.lineNumbers.empty() ? "-" : std::to_string(event.lineNumbers.front())));
    row += cell(event.time.empty() ? "-" : shownInFull(event.time));
    row += cell(shownInFull(threadText(event)));
    row += cell(operation);
    row += cell(sensorModeColumn(event));
    row += cell(cropColumn(event));
    row += cell(event.changeKind + (event.changeDetail.empty() ? "" : " " + event.changeDetail));
    std::string more;
    if (event.fatal) more += "fatal: " + shownInFull(event.fatalMessage) + "\n";
    if (!event.command.empty()) more += "$ " + shownInFull(event.command) + "\n";
    if (event.recheck != RecheckStatus::NotRun) {
        more += std::string("recheck: ") + recheckName(event.recheck) + ": " +
                shownInFull(event.recheckNote) + "\n";
    }
    for (const std::string& note : event.notes) more += "note: " + shownInFull(note) + "\n";
    row += "<td><pre>" + htmlText(more) + "</pre></td></tr>";
    return row;
}

std::string pictureOf(const CorrectionEvent& event) {
    using croputil::SvgShape;
    croputil::SvgPanel panel;
    panel.title = std::string(operationName(event.operation)) + " at " +
                  croputil::shownInFull(event.input) + ":" +
                  std::to_string(event.lineNumbers.empty() ? 0 : event.lineNumbers.front());
    if (event.maxSize) {
        panel.shapes.push_back(
                SvgShape{SvgShape::Role::Frame, "maxSize",
                         croputil::CropValue{0, 0, static_cast<double>(event.maxSize->w),
                                             static_cast<double>(event.maxSize->h),
                                             croputil::sizeText(*event.maxSize)},
                         ""});
    }
    if (event.before) {
        panel.shapes.push_back(
                SvgShape{SvgShape::Role::Input, "before", toCropValue(*event.before), ""});
    }
    if (event.after) {
        panel.shapes.push_back(
                SvgShape{SvgShape::Role::Result, event.afterComputed ? "after (computed)" : "after",
                         toCropValue(*event.after), event.changeKind + " " + event.changeDetail});
    }
    const std::string svg = croputil::renderSvg(panel.title, {panel});
    return "<figure>" + svg + "<figcaption>" + htmlText(panel.title + ": " + cropColumn(event)) +
           "</figcaption></figure>";
}

const char* kStyle = R"(body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}
td,th{border:1px solid #ccc;padding:2px 6px;font-family:monospace;font-size:12px;vertical-align:top}
tr.disagrees{background:#fdd}pre{margin:0}figure{display:inline-block;margin:0.5em}
figure svg{max-width:480px;height:auto}.summary{white-space:pre;font-family:monospace})";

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

void EventHtmlCollector::add(const CorrectionEvent& event) {
    if (rows.size() < kMaxRows) {
        rows.push_back(rowOf(event));
    } else {
        ++rowsLeftOut;
    }
    const std::string kind = std::string(operationName(event.operation)) + " " + event.changeKind;
    if (pictures.size() < kMaxPictures && (event.before || event.after) &&
        std::find(pictureKinds.begin(), pictureKinds.end(), kind) == pictureKinds.end()) {
        pictureKinds.push_back(kind);
        pictures.push_back(pictureOf(event));
    }
}

std::string htmlPage(const std::vector<const EventHtmlCollector*>& inputs,
                     const LogSummary& summary, const std::vector<InputReport>& reports,
                     bool rechecked) {
    std::set<std::string> operations, sensors, modes;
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
    std::vector<std::string> seen;
    for (const EventHtmlCollector* input : inputs) {
        if (input == nullptr) continue;
        for (std::size_t i = 0; i < input->pictures.size(); ++i) {
            if (std::find(seen.begin(), seen.end(), input->pictureKinds[i]) != seen.end()) continue;
            seen.push_back(input->pictureKinds[i]);
            page += input->pictures[i];
        }
    }
    page += "</div><h2>Events</h2><p>" + selectOf("operation", operations) +
            selectOf("sensor", sensors) + selectOf("mode", modes) +
            " <span id=\"shown\"></span></p>";
    page += "<table id=\"events\"><thead><tr><th>line</th><th>time</th><th>pid/tid</th>"
            "<th>operation</th><th>sensor/mode</th><th>crop</th><th>change</th><th>more</th></tr>"
            "</thead><tbody>\n";
    std::uint64_t leftOut = 0;
    for (const EventHtmlCollector* input : inputs) {
        if (input == nullptr) continue;
        for (const std::string& row : input->rows) page += row + "\n";
        leftOut += input->rowsLeftOut;
    }
    page += "</tbody></table>";
    if (leftOut > 0) {
        page += "<p>" + std::to_string(leftOut) +
                " more rows are left out of this page; croputil log --json lists them all.</p>";
    }
    page += "<script>";
    page += kScript;
    page += "</script></body></html>\n";
    return page;
}

}  // namespace zyrcam::logread
