// The crop in what was given to --crop: the text form or X,Y,W,H with blanks anywhere in and
// around it, or a whole log line, from which the crop's text form is taken. A line that holds
// several text forms gives the first, or the one --crop-index names, and says which it took.
#ifndef ZYRCAM_TOOLS_PASTED_CROP_H
#define ZYRCAM_TOOLS_PASTED_CROP_H

#include <string>

namespace zyrcam::croputil {

struct PastedCrop {
    std::string text;  // the crop's text, blanks removed, for the crop parsers
    std::string note;  // for standard error when the text came out of a longer line; or empty
};

// `indexText` is --crop-index as given (empty when it was not): 1 for the first crop of the line.
// Throws UsageError naming the option and the value when no crop is found or the index does not
// name one.
PastedCrop findPastedCrop(const std::string& value, const std::string& indexText);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_PASTED_CROP_H
