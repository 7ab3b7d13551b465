// The JSON of a sensor-geometry file, read with nlohmann's SAX parser into a tree of the reader's
// own: every key of an object is kept in file order (duplicates included, so they can be
// reported), numbers keep the text the file wrote, and memory stays bounded whatever the text.
#ifndef ZYRCAM_HWUTILS_JSON_TREE_H
#define ZYRCAM_HWUTILS_JSON_TREE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NSCamHW {

struct JsonValue {
    enum class Kind : std::uint8_t {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object,
        TooDeep,  // an array or object nested deeper than the reader follows; its content is gone
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    bool whole = false;           // Number: a whole number in the int64 range, as `integer`
    bool tooDeepArray = false;    // TooDeep: it was an array (else an object)
    std::int64_t integer = 0;     // Number, when whole
    double number = 0.0;          // Number: its double value
    std::string text;             // String: the value; Number: the text the file wrote
    std::vector<std::string> keys;  // Object: the member keys, in file order
    std::vector<JsonValue> items;   // Array: the elements; Object: the member values, as keys
};

struct JsonTreeLimits {
    std::size_t maxDepth = 16;        // arrays and objects open at once; deeper ones become TooDeep
    std::size_t maxValues = 100000;   // values held at once (a streamed element counts while open)
};

struct JsonTree {
    bool complete = false;   // the text parsed and stayed within the limits
    bool syntaxError = false;  // when not complete: the text is not JSON (else a limit was hit)
    std::string error;         // when not complete: one line, with the line and column of a syntax error
    JsonValue root;
    std::size_t streamedElements = 0;
};

// Parses `text`; a NUL byte anywhere in it is a syntax error naming its byte offset (the parser
// would end the input there). The elements of the first array that the top-level object gives under
// `streamedKey` are handed to `onElement` (with their index) one at a time as each ends, and are
// not kept: that array stays empty in the tree. Throws only std::bad_alloc.
JsonTree parseJsonTree(const std::string& text, const std::string& streamedKey,
                       const std::function<void(JsonValue&&, std::size_t)>& onElement,
                       const JsonTreeLimits& limits = {});

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_JSON_TREE_H
