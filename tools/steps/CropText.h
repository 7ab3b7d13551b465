// The one reader of a crop's text, for --crop and for the crops a log line prints.
//
// Two forms: the library's text form "{x,y-wxh}" and "X,Y,W,H". Neither holds blanks: a caller that
// takes pasted text removes them first. A field is
//   - an integer: an optional sign ('-' or '+') and decimal digits, or
//   - a decimal: an optional sign, digits with a fraction (".5", "5." and "5.25" alike) and/or an
//     exponent ("1e3", "2.5E-2"), or one of the words "nan", "inf" and "infinity" in any case
//     (printf's "%f" writes "nan", "-nan", "inf" and "-inf").
// The fields tell the rectangle type of the text, as the library writes them: four integers an
// MRect, four decimals an MRectF ("%f" numbers); a text that mixes them ({-1,0-1.5x2}) has no type.
// A reader that takes the type from the text (the log reader) takes only a text of a type; --crop,
// whose type --float gives, takes a mix as an MRectF.
// Ranges: an MRect's fields are int32 values; an MRectF's fields are floats, a decimal field that
// overflows or underflows the float range included (nan and inf are in range).
#ifndef ZYRCAM_TOOLS_CROP_TEXT_H
#define ZYRCAM_TOOLS_CROP_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "RunRecord.h"

namespace zyrcam::croputil {

enum class RectType { MRect, MRectF };

// A crop read back from its text: the run record's value (exact in double for both types) with its
// text as given, and the rectangle type the text is of.
struct TextCrop : CropValue {
    RectType type = RectType::MRect;

    bool isFloat() const { return type == RectType::MRectF; }
};

// A text read by the rule above.
struct CropReading {
    enum class Status {
        Crop,      // one of the two forms
        NotACrop,  // neither form
    };
    Status status = Status::NotACrop;
    std::array<std::string_view, 4> fields{};  // x, y, w, h as written (a sign '+' kept)
    std::optional<RectType> type;              // as the fields tell it; none for a mix
    bool textForm = false;                     // "{x,y-wxh}"
    std::optional<NSCam::MRect> asMRect;       // when the type is MRect and each fits int32
    std::optional<NSCam::MRectF> asMRectF;     // when each field is a float (integers rounded)
};

// The whole of `text` in either form.
CropReading readCropText(std::string_view text);

// The crop that a log line prints at the start of `text`: the text form up to its '}', of the
// type its fields say (integers: MRect, decimals: MRectF) and within that type's range; and in
// `length` how many characters it took. Nothing when the text does not begin with such a crop.
std::optional<TextCrop> readLoggedCrop(std::string_view text, std::size_t& length);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_CROP_TEXT_H
