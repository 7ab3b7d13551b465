// Parsers of the tool's option values. Each throws UsageError naming the option, the value and
// the expected form; none accepts trailing text, blanks or values outside the int32 range.
#ifndef ZYRCAM_TOOLS_ARGUMENT_PARSING_H
#define ZYRCAM_TOOLS_ARGUMENT_PARSING_H

#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zyrcam::croputil {

// A decimal int32 with an optional sign.
std::int32_t parseInt32(const std::string& option, const std::string& value);

// The same, or `whenEmpty` for an option that was not given.
std::int32_t parseInt32Or(const std::string& option, const std::string& value,
                          std::int32_t whenEmpty);

// A float in decimal or exponent notation; "nan" and "inf" are accepted.
float parseFloat(const std::string& option, const std::string& value);

// "WxH" with two int32. `positive` refuses zero and negative dimensions.
NSCam::MSize parseSize(const std::string& option, const std::string& value, bool positive);

// A crop as "X,Y,W,H" or in the library's text form "{x,y-wxh}", as log lines print it, read by
// the one rule of CropText.h. An integer crop refuses fractions and names --float as the way to
// keep them.
NSCam::MRect parseIntCrop(const std::string& option, const std::string& value);
NSCam::MRectF parseFloatCrop(const std::string& option, const std::string& value);

// Whether `text` is a crop in either form by that rule (whatever its numbers' ranges).
bool hasCropShape(std::string_view text);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_ARGUMENT_PARSING_H
