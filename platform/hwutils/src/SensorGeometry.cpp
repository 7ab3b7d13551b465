#include <zyrcam/hwutils/SensorGeometry.h>
#include <zyrcam/platform/ShownText.h>
#include <zyrcam/platform/StderrWrite.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "GeometryFileText.h"
#include "JsonTree.h"
#include "ProblemList.h"

namespace NSCamHW {

namespace {

using Kind = JsonValue::Kind;

constexpr const char* kBuiltInSourceName = "built-in default";
constexpr const char* kProblemPrefix = "libzyrcam_hwutils: ";
constexpr const char* kSensorsKey = "sensors";
// Raw text gathered for a shown value before it is escaped and cut.
constexpr std::size_t kGatheredValueBytes = 4 * zyrcam::platform::kShownCharacters;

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
void appendCompactText(const JsonValue& value, std::string& out, int depth) {
    if (out.size() > kGatheredValueBytes) return;
    switch (value.kind) {
        case Kind::Null: out += "null"; return;
        case Kind::Boolean: out += value.boolean ? "true" : "false"; return;
        case Kind::Number: out += value.text; return;
        case Kind::String:
            out += '"';
            out.append(value.text, 0, kGatheredValueBytes);
            out += '"';
            return;
        case Kind::Object: out += value.items.empty() ? "{}" : "{...}"; return;
        case Kind::TooDeep: out += value.tooDeepArray ? "[...]" : "{...}"; return;
        case Kind::Array: break;
    }
    if (depth >= 8) {
        out += "[...]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < value.items.size() && out.size() <= kGatheredValueBytes; ++i) {
        if (i > 0) out += ", ";
        appendCompactText(value.items[i], out, depth + 1);
    }
    out += ']';
}

// The value as the file wrote it, shortened and escaped so that one problem stays one line.
std::string shown(const JsonValue& value) {
    std::string text;
    appendCompactText(value, text, 0);
    return zyrcam::platform::shownText(text);
}

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }
std::string quotedFromFile(const std::string& key) {
    return "\"" + zyrcam::platform::shownText(key) + "\"";
}

// The value when it is a whole number in the int64 range, written with or without a fraction.
std::optional<std::int64_t> integerOf(const JsonValue& value) {
    if (value.kind != Kind::Number || !value.whole) return std::nullopt;
    return value.integer;
}

// Reads the fields of one JSON object, reporting each problem under `where`. `ok()` turns false
// at the first problem that makes the object unusable.
class ObjectReader {
public:
    ObjectReader(const JsonValue& object, std::string where, ProblemList& problems)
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
        for (const std::string& key : mObject.keys) {
            bool isKnown = false;
            for (const char* knownKey : known) isKnown = isKnown || key == knownKey;
            if (!isKnown && mProblems.listing()) {
                std::string list;
                for (const char* knownKey : known) {
                    list += (list.empty() ? "" : ", ") + quoted(knownKey);
                }
                mProblems.add(mWhere, "unknown key " + quotedFromFile(key) +
                                              " ignored (known keys: " + list + ")");
            } else if (!isKnown) {
                mProblems.add(mWhere, std::string());
            }
        }
    }

    // A key given twice leaves it open which value is meant: the object is not used.
    void refuseDuplicateKeys() {
        std::vector<const std::string*> sorted;
        sorted.reserve(mObject.keys.size());
        for (const std::string& key : mObject.keys) sorted.push_back(&key);
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string* a, const std::string* b) { return *a < *b; });
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (*sorted[i] != *sorted[i - 1] || (i >= 2 && *sorted[i] == *sorted[i - 2])) continue;
            fail("duplicate key " + quotedFromFile(*sorted[i]) +
                 ": a key may appear once in an object, so neither value is used");
        }
    }

    const JsonValue* find(const char* key, const char* expected) {
        const JsonValue* value = findOptional(key);
        if (value == nullptr) fail(quoted(key) + " is missing: expected " + expected);
        return value;
    }

    const JsonValue* findOptional(const char* key) const {
        for (std::size_t i = 0; i < mObject.keys.size(); ++i) {
            if (mObject.keys[i] == key) return &mObject.items[i];
        }
        return nullptr;
    }

    std::optional<std::int64_t> integer(const char* key, std::int64_t min, std::int64_t max) {
        const std::string expected =
                "an integer from " + std::to_string(min) + " to " + std::to_string(max);
        const JsonValue* value = find(key, expected.c_str());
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
        const JsonValue* value = find(key, expected);
        if (value == nullptr) return std::nullopt;
        std::vector<std::int32_t> numbers;
        bool wellFormed = value->kind == Kind::Array && value->items.size() == count;
        bool inRange = true;
        for (std::size_t i = 0; wellFormed && i < count; ++i) {
            const std::optional<std::int64_t> number = integerOf(value->items[i]);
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
        const JsonValue* found = findOptional(key);
        if (found == nullptr) return std::nullopt;
        const JsonValue& value = *found;
        float fields[4] = {};
        bool wellFormed = value.kind == Kind::Array && value.items.size() == 4;
        for (std::size_t i = 0; wellFormed && i < 4; ++i) {
            const JsonValue& field = value.items[i];
            // The range test comes first: converting a double beyond it to float is undefined.
            const double number = field.kind == Kind::Number ? field.number : NAN;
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
    const JsonValue& mObject;
    std::string mWhere;
    ProblemList& mProblems;
    bool mOk = true;
};

// Where the active crop lies in the active array is left to `croputil sensors --check`: the
// matrices only need its size to be positive.
std::optional<SensorModeGeometry> readMode(const JsonValue& value, const std::string& where,
                                           ProblemList& problems) {
    ObjectReader reader(value, where, problems);
    if (value.kind != Kind::Object) {
        reader.fail("a mode must be an object {\"mode\", \"tgSize\", \"activeCrop\"}, got " +
                    shown(value));
        return std::nullopt;
    }
    reader.warnUnknownKeys({"mode", "tgSize", "activeCrop", "fromActive", "toActive"});
    reader.refuseDuplicateKeys();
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

SensorEntry readSensor(const JsonValue& value, const std::string& where, ProblemList& problems) {
    SensorEntry entry;
    ObjectReader reader(value, where, problems);
    if (value.kind != Kind::Object) {
        reader.fail("a sensor must be an object {\"id\", \"activeArray\", \"modes\"}, got " +
                    shown(value));
        return entry;
    }
    reader.warnUnknownKeys({"id", "activeArray", "modes"});
    reader.refuseDuplicateKeys();
    const auto id = reader.integer("id", kInt32Min, kInt32Max);
    if (id) entry.id = static_cast<std::int32_t>(*id);
    const auto activeArray = reader.size("activeArray");

    SensorGeometry sensor;
    const JsonValue* modes = reader.find("modes", "a non-empty array of modes");
    if (modes != nullptr && (modes->kind != Kind::Array || modes->items.empty())) {
        reader.fail("\"modes\" must be a non-empty array of modes, got " + shown(*modes));
    } else if (modes != nullptr) {
        std::map<std::uint32_t, std::size_t> firstIndexOfMode;
        for (std::size_t i = 0; i < modes->items.size(); ++i) {
            const std::string modeWhere = where + ".modes[" + std::to_string(i) + "]";
            auto mode = readMode(modes->items[i], modeWhere, problems);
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

// Collects the sensors as the parser hands them over, one at a time, and keeps of each only what
// the table needs: its geometry when it is usable, and its id for the duplicate check.
class SensorCollector {
public:
    explicit SensorCollector(ProblemList& problems) : mProblems(problems) {}

    void add(const JsonValue& value, std::size_t index) {
        SensorEntry entry = readSensor(value, where(index), mProblems);
        Summary summary;
        if (entry.id) {
            summary.hasId = true;
            summary.id = *entry.id;
            mIds.emplace_back(*entry.id, index);
        }
        if (entry.geometry) {
            summary.usable = true;
            mUsable.emplace_back(index, std::move(*entry.geometry));
        }
        mSummaries.push_back(summary);
    }

    // Two entries with one id leave it open which one is meant: neither is used. Reports those
    // and every sensor left out, then moves the others into the table.
    void finish(SensorGeometryTable& table) {
        std::vector<bool> duplicate(mSummaries.size(), false);
        std::sort(mIds.begin(), mIds.end());
        struct Duplicate {
            std::size_t index;
            std::size_t first;
            std::int32_t id;
        };
        std::vector<Duplicate> duplicates;
        for (std::size_t i = 1; i < mIds.size(); ++i) {
            std::size_t first = i - 1;
            if (mIds[i].first != mIds[first].first) continue;
            while (first > 0 && mIds[first - 1].first == mIds[i].first) --first;
            duplicates.push_back({mIds[i].second, mIds[first].second, mIds[i].first});
            duplicate[mIds[i].second] = duplicate[mIds[first].second] = true;
        }
        std::sort(duplicates.begin(), duplicates.end(),
                  [](const Duplicate& a, const Duplicate& b) { return a.index < b.index; });
        for (const Duplicate& d : duplicates) {
            mProblems.add(where(d.index), "duplicate \"id\" " + std::to_string(d.id) +
                                                  " (also sensors[" + std::to_string(d.first) +
                                                  "]); neither is used");
        }
        std::size_t nextUsable = 0;
        for (std::size_t i = 0; i < mSummaries.size(); ++i) {
            const bool usable = mSummaries[i].usable;
            if (usable && !duplicate[i]) {
                table.sensors.push_back(std::move(mUsable[nextUsable].second));
            } else if (mSummaries[i].hasId) {
                mProblems.add(where(i), "sensor " + std::to_string(mSummaries[i].id) +
                                                " dropped: its matrix requests answer false");
            } else {
                mProblems.add(where(i), "sensor dropped");
            }
            if (usable) ++nextUsable;
        }
    }

private:
    struct Summary {
        std::int32_t id = 0;
        bool hasId = false;
        bool usable = false;
    };

    static std::string where(std::size_t index) {
        return "sensors[" + std::to_string(index) + "]";
    }

    ProblemList& mProblems;
    std::vector<Summary> mSummaries;                               // one a sensor entry
    std::vector<std::pair<std::int32_t, std::size_t>> mIds;          // (id, entry) when read
    std::vector<std::pair<std::size_t, SensorGeometry>> mUsable;     // (entry, geometry)
};

// The top level, once every sensor has been handed over. False when the sensors are not to be
// used at all.
bool readTopLevel(const JsonTree& tree, ProblemList& problems) {
    const JsonValue& root = tree.root;
    if (root.kind != Kind::Object) {
        problems.add("",
                     "the top level must be an object {\"sensors\": [...]}, got " + shown(root));
        return false;
    }
    ObjectReader reader(root, "", problems);
    reader.warnUnknownKeys({kSensorsKey});
    reader.refuseDuplicateKeys();
    const JsonValue* sensors = reader.find(kSensorsKey, "an array of sensors");
    if (sensors == nullptr || !reader.ok()) return false;
    if (sensors->kind != Kind::Array || (sensors->items.empty() && tree.streamedElements == 0)) {
        reader.fail("\"sensors\" must be a non-empty array of sensors, got " + shown(*sensors));
        return false;
    }
    return true;
}

// Reports, without allocating, that the geometry could not be loaded at all.
void reportUnloaded(const char* source) {
    char shownSource[4096];
    zyrcam::platform::writeShownText(source, sizeof shownSource / 8, shownSource,
                                     sizeof shownSource);
    char line[4096 + 256];
    const int n = std::snprintf(line, sizeof line,
                                "%s%s: out of memory while loading the sensor geometry: every "
                                "matrix request answers false\n",
                                kProblemPrefix, shownSource);
    if (n > 0) {
        zyrcam::platform::writeToStderrWithoutWaiting(
                line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    }
}

// Storage that is never destroyed, for the table that stands in when loading ran out of memory.
union UnloadedTableStorage {
    UnloadedTableStorage() : table() {}
    ~UnloadedTableStorage() {}
    SensorGeometryTable table;
};

const SensorGeometryTable* loadActiveSensorGeometry() noexcept {
    try {
        auto active = std::make_unique<SensorGeometryTable>(loadSensorGeometryFromEnvironment());
        std::string lines;
        for (const std::string& problem : active->problems) {
            lines += kProblemPrefix + problem + "\n";
        }
        if (!lines.empty()) zyrcam::platform::writeToStderrWithoutWaiting(lines.data(), lines.size());
        return active.release();
    } catch (...) {
        // Only std::bad_alloc can come here. Nothing in this path allocates: a default-constructed
        // table allocates nothing.
        static UnloadedTableStorage unloaded;
        unloaded.table.outOfMemory = true;
        const char* path = std::getenv(kSensorGeometryEnvVar);
        reportUnloaded(path != nullptr && *path != '\0' ? path : kBuiltInSourceName);
        return &unloaded.table;
    }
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
    ProblemList problems(table);
    SensorCollector collector(problems);
    const JsonTree tree = parseJsonTree(
            jsonText, kSensorsKey,
            [&](JsonValue&& sensor, std::size_t index) { collector.add(sensor, index); });
    if (!tree.complete) {
        // A source that is not JSON, or too large to read, is one problem and no sensors.
        problems.clear();
        problems.add("", tree.syntaxError ? "not valid JSON: " + tree.error : tree.error);
        return table;
    }
    if (readTopLevel(tree, problems)) collector.finish(table);
    problems.finish();
    return table;
}

SensorGeometryTable loadSensorGeometryFile(const std::string& path) {
    SensorGeometryTable table;
    if (path.empty()) {
        table.source = "\"\"";
        table.problems.push_back(table.source + ": cannot open an empty file name");
        return table;
    }
    std::string text;
    std::string problem;
    if (!readSensorGeometryFileText(path, text, problem)) {
        table.source = path;
        ProblemList(table).add("", problem);
        return table;
    }
    return parseSensorGeometry(text, path);
}

const SensorGeometryTable& builtInSensorGeometry() {
    // Never destroyed; owned until it is whole, so that an allocation failing on the way leaks
    // nothing.
    static const SensorGeometryTable* const table = [] {
        auto builtIn = std::make_unique<SensorGeometryTable>();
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
        return builtIn.release();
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
    // find it. Loaded once, even when loading fails.
    static const SensorGeometryTable* const table = loadActiveSensorGeometry();
    return *table;
}

}  // namespace NSCamHW
