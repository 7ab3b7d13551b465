/*
 * Shortens long log text for an event and names the recheck states.
 */
#include "CorrectionEvent.h"

namespace zyrcam::logread {

std::string cappedText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Backs up over UTF-8 continuation bytes: with limit 4, "abc" plus a two-byte letter cuts at 3
    // and reports 2 more bytes.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + " ... and " + std::to_string(text.size() - cut) +
           " more bytes";
}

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
