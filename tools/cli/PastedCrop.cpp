/*
 * Reduces the value of --crop to one compact crop text for the number parsers. A value that is
 * itself a crop once its blanks are gone is taken whole; otherwise its brace forms are collected
 * and the index picks one, the first by default. Only the shape is tested here, and a failure is
 * thrown as a UsageError that names the option at fault.
 */
#include "PastedCrop.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "ArgumentParsing.h"
#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

constexpr const char* kCropForms =
        "X,Y,W,H (e.g. 0,0,4000,3000), the text form {x,y-wxh} (e.g. {-10,20-100x50}) or a log "
        "line holding it";

// The cast is required: std::isspace is undefined for negative values other than EOF, and a plain
// char may be negative for bytes above 0x7F.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!isBlank(c)) out += c;
    }
    return out;
}

// Every "{...}" of the line that has the shape of a crop, blanks removed, in order.
std::vector<std::string> textFormsIn(const std::string& line) {
    std::vector<std::string> found;
    // Goes on just after the opening brace, not after the closing one, so that a stray brace
    // cannot hide a crop: in `{id {0,0-4x3}` the second brace still yields `{0,0-4x3}`.
    for (std::size_t open = line.find('{'); open != std::string::npos;
         open = line.find('{', open + 1)) {
        const std::size_t close = line.find('}', open);
        // Without a closing brace after this point, no later opening brace can have one either.
        if (close == std::string::npos) break;
        const std::string candidate = withoutBlanks(line.substr(open, close - open + 1));
        if (hasCropShape(candidate)) found.push_back(candidate);
    }
    return found;
}

const char* ordinal(std::size_t n) {
    static const char* kWords[] = {"first", "second", "third", "fourth", "fifth"};
    return n >= 1 && n <= 5 ? kWords[n - 1] : "next";
}

}  // namespace

PastedCrop findPastedCrop(const std::string& value, const std::string& indexText) {
    const std::string compact = withoutBlanks(value);
    const bool whole = hasCropShape(compact);
    const std::vector<std::string> forms = whole ? std::vector<std::string>{} : textFormsIn(value);

    std::size_t index = 1;
    if (!indexText.empty()) {
        const std::int32_t parsed = parseInt32("--crop-index", indexText);
        const std::size_t count = whole ? 1 : forms.size();
        // The lower bound of 1 on the count lets --crop-index 1 pass when the line holds no crop,
        // so that the error below blames --crop instead.
        if (parsed < 1 || static_cast<std::size_t>(parsed) > std::max<std::size_t>(count, 1)) {
            throw UsageError::badValue("--crop-index", indexText,
                                       count <= 1 ? std::string("1: --crop holds one crop")
                                                  : "1 to " + std::to_string(count) +
                                                            ": --crop holds " +
                                                            std::to_string(count) + " crops");
        }
        index = static_cast<std::size_t>(parsed);
    }
    if (whole) return PastedCrop{compact, ""};
    if (forms.empty()) throw UsageError::badValue("--crop", value, kCropForms);

    // In range: `forms` is not empty here, and the index is either the default 1 or was checked
    // against the count.
    PastedCrop pasted{forms[index - 1], ""};
    // A single form leaves no choice to report. With three forms and index 2, the note says "the
    // second of 3 crops" and points to --crop-index 1.
    if (forms.size() > 1) {
        pasted.note = "croputil: --crop: took " + pasted.text + ", the " + ordinal(index) + " of " +
                      std::to_string(forms.size()) + " crops in the line (" +
                      (index == 1 ? std::string("--crop-index 2 takes the second")
                                  : "--crop-index 1 takes the first") +
                      ")";
    }
    return pasted;
}

}  // namespace zyrcam::croputil
