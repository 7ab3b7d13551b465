// The HTML report: one self-contained page (no network) with the summary, the table of events
// (filtered by operation, sensor and mode in the page) and a picture of the first event of each
// kind, drawn as croputil --svg draws a request. The page reads in a 1400 px wide window: the table
// fits its width, long cells wrap between words but never inside a crop text or an arrow "->",
// and no text is smaller than 11 px.
#ifndef ZYRCAM_LOGREAD_EVENT_HTML_H
#define ZYRCAM_LOGREAD_EVENT_HTML_H

#include <cstdint>
#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "LogScan.h"
#include "LogSummary.h"

namespace zyrcam::logread {

// Keeps what the page shows of one input's events: the first kMaxRows rows, each cell cut to
// kMaxCellBytes of text, and a picture of the first event of each operation and change, at most
// kMaxPictures, so that the page stays bounded whatever the input. What is left out is counted and
// the page says how much.
class EventHtmlCollector {
public:
    static constexpr std::size_t kMaxRows = 5000;
    static constexpr std::size_t kMaxPictures = 12;
    static constexpr std::size_t kMaxCellBytes = 1024;

    void add(const CorrectionEvent& event);

    std::vector<std::string> rows;  // <tr> elements
    std::uint64_t rowsLeftOut = 0;
    std::vector<std::string> pictures;  // <figure> elements
    std::vector<std::string> pictureKinds;
    std::uint64_t picturesLeftOut = 0;  // events of a kind not yet drawn, past kMaxPictures
};

// The picture of one event, as croputil --svg draws a request: an overview with the crop before
// and after, and the operation's own panel (or the failure it logged).
std::string eventSvg(const CorrectionEvent& event);

// The page holds at most kMaxRows rows and kMaxPictures pictures over all inputs.
std::string htmlPage(const std::vector<const EventHtmlCollector*>& inputs,
                     const LogSummary& summary, const std::vector<InputReport>& reports,
                     bool rechecked);

// Text for HTML, as croputil::markupText writes it.
std::string htmlText(const std::string& text);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_HTML_H
