// What a complete event says in words, the croputil command line that repeats it, and the
// recheck through this build.
#ifndef ZYRCAM_LOGREAD_EVENT_REVIEW_H
#define ZYRCAM_LOGREAD_EVENT_REVIEW_H

#include "CorrectionEvent.h"
#include "SilencedLibraryLog.h"

namespace zyrcam::logread {

// Fills changeKind, changeDetail and command.
void describeEvent(CorrectionEvent& event);

// Re-runs through this build an event whose lines hold all its inputs (the max-size fit), and
// checks what the lines fix for the others. Fills recheck and recheckNote; a fit without its
// debug line gets `after` as this build computes it. The library's own logging must be silenced
// by the caller (see SilencedLibraryLog).
void recheckEvent(CorrectionEvent& event);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_EVENT_REVIEW_H
