// The JSON form of the log report, under the versioned croputil schema: one object with
// "schema", "command": "log", the events (one per line, so that a large report streams), the
// inputs read and the summary.
#ifndef ZYRCAM_LOGREAD_EVENT_JSON_H
#define ZYRCAM_LOGREAD_EVENT_JSON_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "JsonSchema.h"
#include "LogScan.h"
#include "LogSummary.h"

namespace zyrcam::logread {

using croputil::kJsonSchema;

nlohmann::ordered_json eventJson(const CorrectionEvent& event);
nlohmann::ordered_json summaryJson(const LogSummary& summary);
nlohmann::ordered_json inputJson(const InputReport& input);

// One line of JSON text; invalid UTF-8 from the log is replaced, not refused.
std::string jsonLine(const nlohmann::ordered_json& json);

class EventJsonWriter {
public:
    explicit EventJsonWriter(std::ostream& out) : mOut(out) {}
    void begin();
    void event(const CorrectionEvent& event);
    // An event already in JSON text (one line).
    void eventText(const std::string& line);
    // `status`: "ok", "disagreements", "cut-input" or "unreadable-input".
    void end(const std::vector<InputReport>& inputs, const LogSummary& summary, bool rechecked,
             const std::string& status);

private:
    std::ostream& mOut;
    bool mFirst = true;
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_JSON_H
