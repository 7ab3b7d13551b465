// The HTML report: one self-contained page (no network) with the summary, the table of events
// (filtered by operation, sensor and mode in the page) and a picture of the first event of each
// kind, drawn as croputil --svg draws a request.
#ifndef ZYRCAM_LOGREAD_EVENT_HTML_H
#define ZYRCAM_LOGREAD_EVENT_HTML_H

#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "LogScan.h"
#include "LogSummary.h"

namespace zyrcam::logread {

// Keeps what the page shows of one input's events: the first kMaxRows rows and the first event of
// each operation and change, so that the page stays bounded whatever the input.
class EventHtmlCollector {
public:
    static constexpr std::size_t kMaxRows = 5000;
    static constexpr std::size_t kMaxPictures = 12;

    void add(const CorrectionEvent& event);

    std::vector<std::string> rows;  // <tr> elements
    std::uint64_t rowsLeftOut = 0;
    std::vector<std::string> pictures;  // <figure> elements
    std::vector<std::string> pictureKinds;
};

std::string htmlPage(const std::vector<const EventHtmlCollector*>& inputs,
                     const LogSummary& summary, const std::vector<InputReport>& reports,
                     bool rechecked);

// Text for HTML, as croputil::markupText writes it.
std::string htmlText(const std::string& text);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_HTML_H
