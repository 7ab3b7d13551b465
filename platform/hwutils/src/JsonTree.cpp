#include "JsonTree.h"

#include <zyrcam/platform/ShownText.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace NSCamHW {

namespace {

using Json = nlohmann::json;

// How much of a parser message is echoed: enough for its words and a cut "last read" token.
constexpr std::size_t kShownParserMessage = 160;

// The line and column of a byte offset, counted as nlohmann counts them.
std::string lineAndColumn(const std::string& text, std::size_t position) {
    if (position > text.size()) position = text.size();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(position - lineStart);
}

// nlohmann's text minus its "[json.exception.parse_error.101] " tag.
std::string withoutTag(const char* what) {
    std::string text = what;
    if (!text.empty() && text[0] == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

class TreeBuilder {
public:
    TreeBuilder(const std::string& text, const std::string& streamedKey,
                const std::function<void(JsonValue&&, std::size_t)>& onElement,
                const JsonTreeLimits& limits, JsonTree& tree)
        : mText(text),
          mStreamedKey(streamedKey),
          mOnElement(onElement),
          mLimits(limits),
          mTree(tree) {}

    // nlohmann's SAX interface.
    bool null() { return addScalar(JsonValue{}); }
    bool boolean(bool value) {
        JsonValue v;
        v.kind = JsonValue::Kind::Boolean;
        v.boolean = value;
        return addScalar(std::move(v));
    }
    bool number_integer(std::int64_t value) {
        JsonValue v = number(static_cast<double>(value), std::to_string(value));
        v.whole = true;
        v.integer = value;
        return addScalar(std::move(v));
    }
    bool number_unsigned(std::uint64_t value) {
        JsonValue v = number(static_cast<double>(value), std::to_string(value));
        v.whole = value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (v.whole) v.integer = static_cast<std::int64_t>(value);
        return addScalar(std::move(v));
    }
    bool number_float(double value, const std::string& written) {
        JsonValue v = number(value, written);
        // A whole number written with a fraction (4000.0) is still that number.
        v.whole = std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e18;
        if (v.whole) v.integer = static_cast<std::int64_t>(value);
        return addScalar(std::move(v));
    }
    bool string(std::string& value) {
        JsonValue v;
        v.kind = JsonValue::Kind::String;
        v.text = std::move(value);
        return addScalar(std::move(v));
    }
    bool binary(Json::binary_t&) { return addScalar(JsonValue{}); }  // never in JSON text
    bool start_object(std::size_t) { return open(JsonValue::Kind::Object); }
    bool start_array(std::size_t) { return open(JsonValue::Kind::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key) {
        if (mSkippedLevels == 0) mKey = std::move(key);
        return true;
    }
    bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                     const nlohmann::detail::exception& error) {
        std::string message = withoutTag(error.what());
        // Syntax errors name their line and column already; the others (a number beyond the
        // double range) get them here.
        if (message.rfind("parse error", 0) != 0) {
            message = "parse error at " + lineAndColumn(mText, position) + ": " + message;
        }
        mTree.syntaxError = true;
        mTree.error = zyrcam::platform::shownText(message, kShownParserMessage);
        return false;
    }

private:
    static JsonValue number(double value, const std::string& written) {
        JsonValue v;
        v.kind = JsonValue::Kind::Number;
        v.number = value;
        v.text = written;
        return v;
    }

    // Places a value in the open container (or as the root); null when a limit stops the parse.
    JsonValue* place(JsonValue&& value) {
        if (mLiveValues >= mLimits.maxValues) {
            mTree.error = "holds more than " + std::to_string(mLimits.maxValues) +
                          " values in one entry: not read further (a sensor-geometry file holds "
                          "a few dozen for each sensor)";
            return nullptr;
        }
        ++mLiveValues;
        if (mOpen.empty()) {
            mTree.root = std::move(value);
            return &mTree.root;
        }
        JsonValue& parent = *mOpen.back();
        if (&parent == mStream) mLiveAtElementStart = mLiveValues - 1;
        if (parent.kind == JsonValue::Kind::Object) parent.keys.push_back(std::move(mKey));
        parent.items.push_back(std::move(value));
        return &parent.items.back();
    }

    // The element just completed in `parent`: handed over when parent is the streamed array.
    void completed(JsonValue* parent) {
        if (parent == nullptr || parent != mStream) return;
        JsonValue element = std::move(mStream->items.back());
        mStream->items.pop_back();
        mLiveValues = mLiveAtElementStart;
        mOnElement(std::move(element), mTree.streamedElements++);
    }

    JsonValue* openParent() const { return mOpen.empty() ? nullptr : mOpen.back(); }

    bool addScalar(JsonValue&& value) {
        if (mSkippedLevels > 0) return true;
        JsonValue* parent = openParent();
        if (place(std::move(value)) == nullptr) return false;
        completed(parent);
        return true;
    }

    bool open(JsonValue::Kind kind) {
        if (mSkippedLevels > 0) {
            ++mSkippedLevels;
            return true;
        }
        JsonValue* parent = openParent();
        JsonValue v;
        if (mOpen.size() >= mLimits.maxDepth) {
            v.kind = JsonValue::Kind::TooDeep;
            v.tooDeepArray = kind == JsonValue::Kind::Array;
            if (place(std::move(v)) == nullptr) return false;
            mSkippedLevels = 1;
            return true;
        }
        v.kind = kind;
        JsonValue* placed = place(std::move(v));
        if (placed == nullptr) return false;
        if (mStream == nullptr && !mStreamUsed && kind == JsonValue::Kind::Array &&
            parent == &mTree.root && parent->kind == JsonValue::Kind::Object &&
            parent->keys.back() == mStreamedKey) {
            mStream = placed;
            mStreamUsed = true;
        }
        mOpen.push_back(placed);
        return true;
    }

    bool close() {
        if (mSkippedLevels > 0) {
            if (--mSkippedLevels == 0) completed(openParent());
            return true;
        }
        if (mOpen.back() == mStream) mStream = nullptr;
        mOpen.pop_back();
        completed(openParent());
        return true;
    }

    const std::string& mText;
    const std::string& mStreamedKey;
    const std::function<void(JsonValue&&, std::size_t)>& mOnElement;
    const JsonTreeLimits& mLimits;
    JsonTree& mTree;
    std::vector<JsonValue*> mOpen;  // the containers open, outermost first
    std::string mKey;               // the key of the member that comes next
    std::size_t mSkippedLevels = 0;
    std::size_t mLiveValues = 0;
    std::size_t mLiveAtElementStart = 0;
    JsonValue* mStream = nullptr;  // the streamed array while it is open
    bool mStreamUsed = false;
};

}  // namespace

JsonTree parseJsonTree(const std::string& text, const std::string& streamedKey,
                       const std::function<void(JsonValue&&, std::size_t)>& onElement,
                       const JsonTreeLimits& limits) {
    JsonTree tree;
    // JSON text never holds a NUL byte (not as white space, not unescaped in a string), and the
    // parser would take one as the end of the input: "123\0garbage" would read as 123.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        tree.syntaxError = true;
        tree.error = "a NUL byte at byte offset " + std::to_string(nul) + " (" +
                     lineAndColumn(text, nul) + "): JSON text holds none";
        return tree;
    }
    TreeBuilder builder(text, streamedKey, onElement, limits, tree);
    tree.complete = Json::sax_parse(text, &builder);
    if (tree.complete) tree.error.clear();
    return tree;
}

}  // namespace NSCamHW
