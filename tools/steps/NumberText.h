// Short texts of numbers and words for the tool's reports.
#ifndef ZYRCAM_TOOLS_NUMBER_TEXT_H
#define ZYRCAM_TOOLS_NUMBER_TEXT_H

#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/types/Geometry.h>

#include <string>
#include <vector>

namespace zyrcam::croputil {

// The shortest text that reads back as the same float (0.1f -> "0.1").
std::string floatText(float value);

// A double with up to six fraction digits, trailing zeros dropped; `withSign` writes "+" before
// positive values. Non-finite values as "nan", "inf", "-inf". A value that rounds to zero is
// "0" ("+0" with the sign), never "-0".
std::string decimalText(double value, bool withSign = false);

// "WxH".
std::string sizeText(const NSCam::MSize& size);

// "scale SX,SY offset OX,OY", each number as floatText writes it.
std::string matrixText(const NSCamHW::simplifiedMatrix& matrix);

// The items with ", " between them: "0, 1, 2".
std::string joinedText(const std::vector<std::string>& items);

// The text in single quotes as a POSIX shell reads it back, each ' inside written '\''.
std::string singleQuoted(const std::string& text);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_NUMBER_TEXT_H
