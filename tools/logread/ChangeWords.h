// The words croputil --trace uses for what a step did to a crop (moved, scaled, enlarged...),
// for a crop before and after as the log prints them.
#ifndef ZYRCAM_LOGREAD_CHANGE_WORDS_H
#define ZYRCAM_LOGREAD_CHANGE_WORDS_H

#include <string>

#include "CorrectionEvent.h"
#include "RunRecord.h"

namespace zyrcam::logread {

croputil::CropValue toCropValue(const croputil::TextCrop& rect);

struct ChangeWords {
    std::string kind;
    std::string detail;
};

ChangeWords changeWords(Operation operation, const croputil::TextCrop& before,
                        const croputil::TextCrop& after);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_CHANGE_WORDS_H
