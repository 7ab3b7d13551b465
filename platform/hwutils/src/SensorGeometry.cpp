#include <zyrcam/hwutils/SensorGeometry.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace NSCamHW {

namespace {

using Json = nlohmann::json;

constexpr const char* kBuiltInSourceName = "built-in default";
constexpr const char* kProblemPrefix = "libzyrcam_hwutils: ";
constexpr std::size_t kMaxShownValueLength = 60;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// active array -> TG domain: the crop's corner goes to the origin and its size to tgSize.
simplifiedMatrix deriveFromActive(const NSCam::MSize& tgSize, const NSCam::MRect& activeCrop) {
    const float scaleX = static_cast<float>(tgSize.w) / static_cast<float>(activeCrop.w);
    const float scaleY = static_cast<float>(tgSize.h) / static_cast<float>(activeCrop.h);
    return simplifiedMatrix{scaleX, -(static_cast<float>(activeCrop.x) * scaleX), scaleY,
                            -(static_cast<float>(activeCrop.y) * scaleY)};
}

// TG domain -> active array.
simplifiedMatrix deriveToActive(const NSCam::MSize& tgSize, const NSCam::MRect& activeCrop) {
    return simplifiedMatrix{static_cast<float>(activeCrop.w) / static_cast<float>(tgSize.w),
                            static_cast<float>(activeCrop.x),
                            static_cast<float>(activeCrop.h) / static_cast<float>(tgSize.h),
                            static_cast<float>(activeCrop.y)};
}

SensorModeGeometry makeMode(std::uint32_t mode, NSCam::MSize tgSize, NSCam::MRect activeCrop) {
    SensorModeGeometry geometry;
    geometry.mode = mode;
    geometry.tgSize = tgSize;
    geometry.activeCrop = activeCrop;
    geometry.fromActive = deriveFromActive(tgSize, activeCrop);
    geometry.toActive = deriveToActive(tgSize, activeCrop);
    return geometry;
}

// Arrays as [0, 1080]. Stops once `out` is long enough to be cut, and at a depth that a file
// with absurdly nested arrays cannot use to exhaust the stack.
void appendCompactText(const Json& value, std::string& out, int depth) {
    if (out.size() > kMaxShownValueLength) return;
    if (value.is_object()) {
        out += value.empty() ? "{}" : "{...}";
        return;
    }
    if (!value.is_array()) {
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    if (depth >= 8) {
        out += "[...]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < value.size() && out.size() <= kMaxShownValueLength; ++i) {
        if (i > 0) out += ", ";
        appendCompactText(value[i], out, depth + 1);
    }
    out += ']';
}

// The value as the file wrote it, shortened so that one problem stays one readable line.
std::string shown(const Json& value) {
    std::string text;
    appendCompactText(value, text, 0);
    if (text.size() > kMaxShownValueLength) text = text.substr(0, kMaxShownValueLength - 3) + "...";
    return text;
}

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// The value when it is a whole number in the int64 range, written with or without a fraction.
std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // A whole number written with a fraction (4000.0) is still that number.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

// Collects the problems of one source, each line naming the source and where in it.
class ProblemList {
public:
    ProblemList(const std::string& source, std::vector<std::string>& lines)
        : mSource(source), mLines(lines) {}

    void add(const std::string& where, const std::string& what) {
        mLines.push_back(where.empty() ? mSource + ": " + what
                                       : mSource + ": " + where + ": " + what);
    }

private:
    const std::string& mSource;
    std::vector<std::string>& mLines;
};

// Reads the fields of one JSON object, reporting each problem under `where`. `ok()` turns false
// at the first problem that makes the object unusable.
class ObjectReader {
public:
    ObjectReader(const Json& object, std::string where, ProblemList& problems)
        : mObject(object), mWhere(std::move(where)), mProblems(problems) {}

    bool ok() const { return mOk; }
    const std::string& where() const { return mWhere; }

    void fail(const std::string& what) {
        mProblems.add(mWhere, what);
        mOk = false;
    }
    void markUnusable() { mOk = false; }

    // Reports keys the format does not know: they are ignored, which a misspelt optional key
    // would otherwise be silently.
    void warnUnknownKeys(std::initializer_list<const char*> known) {
        for (auto it = mObject.begin(); it != mObject.end(); ++it) {
            bool isKnown = false;
            for (const char* key : known) isKnown = isKnown || it.key() == key;
            if (!isKnown) {
                std::string list;
                for (const char* key : known) list += (list.empty() ? "" : ", ") + quoted(key);
                mProblems.add(mWhere, "unknown key \"" + it.key() +
                                              "\" ignored (known keys: " + list + ")");
            }
        }
    }

    const Json* find(const char* key, const char* expected) {
        const auto it = mObject.find(key);
        if (it == mObject.end()) {
            fail(quoted(key) + " is missing: expected " + expected);
            return nullptr;
        }
        return &*it;
    }

    std::optional<std::int64_t> integer(const char* key, std::int64_t min, std::int64_t max) {
        const std::string expected =
                "an integer from " + std::to_string(min) + " to " + std::to_string(max);
        const Json* value = find(key, expected.c_str());
        if (value == nullptr) return std::nullopt;
        const std::optional<std::int64_t> number = integerOf(*value);
        if (!number || *number < min || *number > max) {
            fail(quoted(key) + " must be " + expected + ", got " + shown(*value));
            return std::nullopt;
        }
        return number;
    }

    // A JSON array of `count` integers, each checked by `valid`; `expected` describes it.
    std::optional<std::vector<std::int32_t>> integers(const char* key, std::size_t count,
                                                      const char* expected,
                                                      bool (*valid)(std::size_t, std::int64_t)) {
        const Json* value = find(key, expected);
        if (value == nullptr) return std::nullopt;
        std::vector<std::int32_t> numbers;
        bool wellFormed = value->is_array() && value->size() == count;
        bool inRange = true;
        for (std::size_t i = 0; wellFormed && i < count; ++i) {
            const std::optional<std::int64_t> number = integerOf((*value)[i]);
            if (!number) {
                wellFormed = false;
            } else if (*number < kInt32Min || *number > kInt32Max) {
                inRange = false;
            } else if (!valid(i, *number)) {
                wellFormed = false;
            } else {
                numbers.push_back(static_cast<std::int32_t>(*number));
            }
        }
        if (!wellFormed) {
            fail(quoted(key) + " must be " + expected + ", got " + shown(*value));
            return std::nullopt;
        }
        if (!inRange) {
            fail(quoted(key) +
                 " holds a number outside the 32-bit range (-2147483648 to "
                 "2147483647), got " +
                 shown(*value));
            return std::nullopt;
        }
        return numbers;
    }

    std::optional<NSCam::MSize> size(const char* key) {
        const auto numbers = integers(key, 2, "two positive integers",
                                      [](std::size_t, std::int64_t n) { return n > 0; });
        if (!numbers) return std::nullopt;
        return NSCam::MSize{(*numbers)[0], (*numbers)[1]};
    }

    std::optional<NSCam::MRect> rect(const char* key) {
        const auto numbers = integers(key, 4, "four integers [x, y, w, h] with w, h > 0",
                                      [](std::size_t i, std::int64_t n) { return i < 2 || n > 0; });
        if (!numbers) return std::nullopt;
        return NSCam::MRect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
    }

    // Absent: nothing and no problem. Present: four numbers in the float range.
    std::optional<simplifiedMatrix> optionalMatrix(const char* key) {
        const auto it = mObject.find(key);
        if (it == mObject.end()) return std::nullopt;
        const Json& value = *it;
        float fields[4] = {};
        bool wellFormed = value.is_array() && value.size() == 4;
        for (std::size_t i = 0; wellFormed && i < 4; ++i) {
            const Json& field = value[i];
            // The range test comes first: converting a double beyond it to float is undefined.
            const double number = field.is_number() ? field.get<double>() : NAN;
            wellFormed = std::fabs(number) <= std::numeric_limits<float>::max();
            if (wellFormed) fields[i] = static_cast<float>(number);
        }
        if (!wellFormed) {
            fail(quoted(key) +
                 " must be four numbers [scaleX, offsetX, scaleY, offsetY] within "
                 "the float range, got " +
                 shown(value));
            return std::nullopt;
        }
        return simplifiedMatrix{fields[0], fields[1], fields[2], fields[3]};
    }

private:
    const Json& mObject;
    std::string mWhere;
    ProblemList& mProblems;
    bool mOk = true;
};

// Where the active crop lies in the active array is left to `croputil sensors --check`: the
// matrices only need its size to be positive.
std::optional<SensorModeGeometry> readMode(const Json& value, const std::string& where,
                                           ProblemList& problems) {
    ObjectReader reader(value, where, problems);
    if (!value.is_object()) {
        reader.fail("a mode must be an object {\"mode\", \"tgSize\", \"activeCrop\"}, got " +
                    shown(value));
        return std::nullopt;
    }
    reader.warnUnknownKeys({"mode", "tgSize", "activeCrop", "fromActive", "toActive"});
    const auto mode = reader.integer("mode", 0, kInt32Max);
    const auto tgSize = reader.size("tgSize");
    const auto activeCrop = reader.rect("activeCrop");
    const auto fromActive = reader.optionalMatrix("fromActive");
    const auto toActive = reader.optionalMatrix("toActive");
    if (!reader.ok()) return std::nullopt;

    SensorModeGeometry geometry = makeMode(static_cast<std::uint32_t>(*mode), *tgSize, *activeCrop);
    if (fromActive) {
        geometry.fromActive = *fromActive;
        geometry.fromActiveExplicit = true;
    }
    if (toActive) {
        geometry.toActive = *toActive;
        geometry.toActiveExplicit = true;
    }
    return geometry;
}

struct SensorEntry {
    std::optional<std::int32_t> id;          // when it could be read, valid sensor or not
    std::optional<SensorGeometry> geometry;  // only when the whole sensor is valid
};

SensorEntry readSensor(const Json& value, const std::string& where, ProblemList& problems) {
    SensorEntry entry;
    ObjectReader reader(value, where, problems);
    if (!value.is_object()) {
        reader.fail("a sensor must be an object {\"id\", \"activeArray\", \"modes\"}, got " +
                    shown(value));
        return entry;
    }
    reader.warnUnknownKeys({"id", "activeArray", "modes"});
    const auto id = reader.integer("id", kInt32Min, kInt32Max);
    if (id) entry.id = static_cast<std::int32_t>(*id);
    const auto activeArray = reader.size("activeArray");

    SensorGeometry sensor;
    const Json* modes = reader.find("modes", "a non-empty array of modes");
    if (modes != nullptr && (!modes->is_array() || modes->empty())) {
        reader.fail("\"modes\" must be a non-empty array of modes, got " + shown(*modes));
    } else if (modes != nullptr) {
        std::map<std::uint32_t, std::size_t> firstIndexOfMode;
        for (std::size_t i = 0; i < modes->size(); ++i) {
            const std::string modeWhere = where + ".modes[" + std::to_string(i) + "]";
            auto mode = readMode((*modes)[i], modeWhere, problems);
            if (!mode) {
                reader.markUnusable();  // readMode named the problem
                continue;
            }
            const auto [first, inserted] = firstIndexOfMode.emplace(mode->mode, i);
            if (!inserted) {
                problems.add(modeWhere, "duplicate \"mode\" " + std::to_string(mode->mode) +
                                                " (also modes[" + std::to_string(first->second) +
                                                "])");
                reader.markUnusable();
                continue;
            }
            sensor.modes.push_back(*mode);
        }
    }
    if (!reader.ok() || !id || !activeArray) return entry;
    sensor.id = *entry.id;
    sensor.activeArray = *activeArray;
    entry.geometry = std::move(sensor);
    return entry;
}

void readTable(const Json& root, SensorGeometryTable& table, ProblemList& problems) {
    if (!root.is_object()) {
        problems.add("",
                     "the top level must be an object {\"sensors\": [...]}, got " + shown(root));
        return;
    }
    ObjectReader reader(root, "", problems);
    reader.warnUnknownKeys({"sensors"});
    const Json* sensors = reader.find("sensors", "an array of sensors");
    if (sensors == nullptr) return;
    if (!sensors->is_array() || sensors->empty()) {
        reader.fail("\"sensors\" must be a non-empty array of sensors, got " + shown(*sensors));
        return;
    }

    std::vector<SensorEntry> entries;
    for (std::size_t i = 0; i < sensors->size(); ++i) {
        entries.push_back(
                readSensor((*sensors)[i], "sensors[" + std::to_string(i) + "]", problems));
    }
    // Two entries with one id leave it open which one is meant: neither is used.
    std::map<std::int32_t, std::size_t> firstIndexOfId;
    std::vector<bool> duplicate(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].id) continue;
        const auto [first, inserted] = firstIndexOfId.emplace(*entries[i].id, i);
        if (!inserted) {
            problems.add("sensors[" + std::to_string(i) + "]",
                         "duplicate \"id\" " + std::to_string(*entries[i].id) + " (also sensors[" +
                                 std::to_string(first->second) + "]); neither is used");
            duplicate[i] = duplicate[first->second] = true;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string where = "sensors[" + std::to_string(i) + "]";
        if (entries[i].geometry && !duplicate[i]) {
            table.sensors.push_back(std::move(*entries[i].geometry));
        } else if (entries[i].id) {
            problems.add(where, "sensor " + std::to_string(*entries[i].id) +
                                        " dropped: its matrix requests answer false");
        } else {
            problems.add(where, "sensor dropped");
        }
    }
}

// nlohmann's text minus its "[json.exception.parse_error.101] " tag.
std::string parserMessage(const std::exception& error) {
    std::string text = error.what();
    if (!text.empty() && text[0] == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

const SensorModeGeometry* SensorGeometry::findMode(std::uint32_t mode) const {
    for (const SensorModeGeometry& geometry : modes) {
        if (geometry.mode == mode) return &geometry;
    }
    return nullptr;
}

const SensorGeometry* SensorGeometryTable::findSensor(std::int32_t id) const {
    for (const SensorGeometry& sensor : sensors) {
        if (sensor.id == id) return &sensor;
    }
    return nullptr;
}

SensorGeometryTable parseSensorGeometry(const std::string& jsonText,
                                        const std::string& sourceName) {
    SensorGeometryTable table;
    table.source = sourceName;
    ProblemList problems(table.source, table.problems);
    try {
        Json root;
        try {
            root = Json::parse(jsonText);
        } catch (const Json::parse_error& error) {
            problems.add("", "not valid JSON: " + parserMessage(error));
            return table;
        }
        readTable(root, table, problems);
    } catch (const std::exception& error) {
        // Nothing above is expected to throw once the text has parsed; should it (e.g. out of
        // memory), the table is refused as a whole rather than half-read.
        table.sensors.clear();
        problems.add("", std::string("could not be read: ") + error.what());
    }
    return table;
}

SensorGeometryTable loadSensorGeometryFile(const std::string& path) {
    if (path.empty()) {
        SensorGeometryTable table;
        table.source = "\"\"";
        table.problems.push_back(table.source + ": cannot open an empty file name");
        return table;
    }
    std::string text;
    int readError = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        if (std::ferror(file)) readError = errno != 0 ? errno : EIO;
        std::fclose(file);
    } else {
        SensorGeometryTable table;
        table.source = path;
        table.problems.push_back(path + ": cannot open the file: " + std::strerror(errno));
        return table;
    }
    if (readError != 0) {
        SensorGeometryTable table;
        table.source = path;
        table.problems.push_back(path + ": cannot read the file: " + std::strerror(readError));
        return table;
    }
    return parseSensorGeometry(text, path);
}

const SensorGeometryTable& builtInSensorGeometry() {
    static const SensorGeometryTable* const table = [] {
        auto* builtIn = new SensorGeometryTable;
        builtIn->source = kBuiltInSourceName;
        SensorGeometry sensor;
        sensor.id = 0;
        sensor.activeArray = NSCam::MSize{4000, 3000};
        sensor.modes = {
                makeMode(0, NSCam::MSize{4000, 3000}, NSCam::MRect{0, 0, 4000, 3000}),
                makeMode(1, NSCam::MSize{2000, 1500}, NSCam::MRect{0, 0, 4000, 3000}),
                makeMode(2, NSCam::MSize{1920, 1080}, NSCam::MRect{80, 420, 3840, 2160}),
        };
        builtIn->sensors.push_back(std::move(sensor));
        return builtIn;
    }();
    return *table;
}

SensorGeometryTable loadSensorGeometryFromEnvironment() {
    const char* path = std::getenv(kSensorGeometryEnvVar);
    if (path == nullptr) return builtInSensorGeometry();
    if (*path == '\0') {
        SensorGeometryTable table = builtInSensorGeometry();
        table.problems.push_back(std::string(kSensorGeometryEnvVar) +
                                 " is set but empty: expected the path of a sensor-geometry JSON "
                                 "file; using the built-in default");
        return table;
    }
    return loadSensorGeometryFile(path);
}

void reportSensorGeometryProblems(const SensorGeometryTable& table, std::FILE* out) {
    for (const std::string& problem : table.problems) {
        std::fprintf(out, "%s%s\n", kProblemPrefix, problem.c_str());
    }
    std::fflush(out);
}

const SensorGeometryTable& activeSensorGeometry() {
    // Never destroyed: helpers built in exit handlers or in threads that outlive main() still
    // find it.
    static const SensorGeometryTable* const table = [] {
        auto* active = new SensorGeometryTable(loadSensorGeometryFromEnvironment());
        reportSensorGeometryProblems(*active, stderr);
        return active;
    }();
    return *table;
}

}  // namespace NSCamHW
