// croputil log [FILE|FOLDER|-]... : reads logcat captures and bugreports, shows every correction
// the library made, and with --recheck whether this build does the same.
//
// Exit statuses (ExitStatus.h): 0 done; 1 --recheck found an event this build does otherwise; 2
// bad arguments, an input that could not be read (the others are still reported) or a --row past
// the last row; 4 an output that could not be written whole (the --html or --svg file, or rows
// that found no temporary file); 6 an input read in part: cut short or failing part-way, its rows
// up to there reported.
//
// Memory: one input is read through a 1 MiB line buffer; with several inputs, at most two per
// worker are read ahead of the one being written, each keeping spoolMemoryBytes of rows in memory
// and the rest in a temporary file; the page keeps at most pageBytes of rows and pictures (the
// rows beyond are counted on the page as left out).
#ifndef ZYRCAM_LOGREAD_LOG_COMMAND_H
#define ZYRCAM_LOGREAD_LOG_COMMAND_H

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EventFilter.h"

namespace zyrcam::logread {

struct LogOptions {
    std::vector<std::string> inputs;  // files, folders, "-"
    bool json = false;
    bool recheck = false;
    std::optional<std::string> html;            // the page's file; an empty name is refused
    std::size_t spoolMemoryBytes = 256 * 1024;  // rows of an input kept in memory while waiting
    std::size_t pageBytes = 16u << 20;          // rows and pictures kept for the page
    unsigned jobs = 0;                          // 0: one per core
    bool progress = false;                      // a progress line on `err` (a terminal)
    EventFilter filter;        // the rows and the summary show only the events it passes
    bool summaryOnly = false;  // no rows: the summary alone
    // The picture of one row into `svg`: `row` is its number as the table shows it, from 1, after
    // the filters (inputs in their order). Both or neither.
    std::string svg;
    std::string row;
};

// Reads every input and writes the table (or JSON) on `out`, messages on `err`; returns the exit
// status.
int runLog(const LogOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOG_COMMAND_H
