#include "CorrectionEvent.h"

namespace zyrcam::logread {

const char* recheckName(RecheckStatus status) {
    switch (status) {
        case RecheckStatus::NotRun:
            return "not-run";
        case RecheckStatus::Agrees:
            return "agrees";
        case RecheckStatus::Disagrees:
            return "disagrees";
        case RecheckStatus::CannotCheck:
            return "cannot-check";
    }
    return "not-run";  // not reached: every status has a case
}

}  // namespace zyrcam::logread
