// The text report: a table with one row per correction (time, pid/tid, operation, sensor/mode,
// crop before -> after, what changed), each row followed by its fatal message, croputil command
// line, recheck and notes; then the summary.
#ifndef ZYRCAM_LOGREAD_EVENT_TABLE_H
#define ZYRCAM_LOGREAD_EVENT_TABLE_H

#include <ostream>
#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "LogScan.h"
#include "LogSummary.h"

namespace zyrcam::logread {

// "{-4,0-100x50} -> {0,0-100x50}", "?" for a crop the lines do not give, "*" after a crop that
// this build computed.
std::string cropColumn(const CorrectionEvent& event);

// "0/1", "0/-" or "-".
std::string sensorModeColumn(const CorrectionEvent& event);

class EventTableWriter {
public:
    explicit EventTableWriter(std::ostream& out) : mOut(out) {}

    // Heads the rows of one input when there are several.
    void beginInput(const std::string& name);
    void event(const CorrectionEvent& event);

private:
    std::ostream& mOut;
    bool mHeaderWritten = false;
};

std::string summaryText(const LogSummary& summary, const std::vector<InputReport>& inputs,
                        bool rechecked);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_TABLE_H
