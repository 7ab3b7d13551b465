// croputil log [FILE|FOLDER|-]... : reads logcat captures and bugreports, shows every correction
// the library made, and with --recheck whether this build does the same.
//
// Exit statuses (ExitStatus.h): 0 done; 1 --recheck found an event this build does otherwise; 2
// bad arguments or an input that could not be read (the others are still reported).
#ifndef ZYRCAM_LOGREAD_LOG_COMMAND_H
#define ZYRCAM_LOGREAD_LOG_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "EventFilter.h"

namespace zyrcam::logread {

struct LogOptions {
    std::vector<std::string> inputs;  // files, folders, "-"
    bool json = false;
    bool recheck = false;
    std::string html;
    unsigned jobs = 0;         // 0: one per core
    bool progress = false;     // a progress line on `err` (a terminal)
    EventFilter filter;        // the rows and the summary show only the events it passes
    bool summaryOnly = false;  // no rows: the summary alone
};

// Reads every input and writes the table (or JSON) on `out`, messages on `err`; returns the exit
// status.
int runLog(const LogOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOG_COMMAND_H
