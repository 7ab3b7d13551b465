// Short texts of numbers for the tool's reports.
#ifndef ZYRCAM_TOOLS_NUMBER_TEXT_H
#define ZYRCAM_TOOLS_NUMBER_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <string>

namespace zyrcam::croputil {

// The shortest text that reads back as the same float (0.1f -> "0.1").
std::string floatText(float value);

// A double with up to six fraction digits, trailing zeros dropped; `withSign` writes "+" before
// positive values. Non-finite values as "nan", "inf", "-inf".
std::string decimalText(double value, bool withSign = false);

// "WxH".
std::string sizeText(const NSCam::MSize& size);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_NUMBER_TEXT_H
