// The host hardware-transform helper and the sensor-geometry table behind it.
#include <gtest/gtest.h>
#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/hwutils/HwTransObserver.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MSize;
using NSCamHW::HwTransHelper;
using NSCamHW::HwTransObserver;
using NSCamHW::HwTransRequest;
using NSCamHW::SensorGeometry;
using NSCamHW::SensorGeometryTable;
using NSCamHW::SensorModeGeometry;
using NSCamHW::simplifiedMatrix;

// Copies the object representation through memcpy because reading a float through an integer
// pointer is undefined behaviour. The result tells apart values that == calls equal: 0.0f gives
// 0x00000000 and -0.0f gives 0x80000000. It also lets a NaN equal itself when the payload is the
// same.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Field by field, bit for bit (-0.0 is not 0.0 here).
::testing::AssertionResult sameBits(const simplifiedMatrix& actual,
                                    const simplifiedMatrix& expected) {
    // Both arrays take scaleX, offsetX, scaleY, offsetY, the order used for the matrix arrays in
    // the JSON and for the braced matrices in these tests. The failure text prints them in this
    // order too.
    const float a[] = {actual.scaleX, actual.offsetX, actual.scaleY, actual.offsetY};
    const float e[] = {expected.scaleX, expected.offsetX, expected.scaleY, expected.offsetY};
    for (int i = 0; i < 4; ++i) {
        if (bitsOf(a[i]) != bitsOf(e[i])) {
            // %a prints a float exactly, so a difference in the last bit shows, and -0.0 keeps its
            // sign. The longest finite value, such as -0x1.fffffep+127, takes 16 characters: eight
            // of them are 128, the braces and separators 16, " differs from " 14, and the
            // terminator makes 159 of the 160 bytes.
            char text[160];
            std::snprintf(text, sizeof text, "{%a, %a, %a, %a} differs from {%a, %a, %a, %a}", a[0],
                          a[1], a[2], a[3], e[0], e[1], e[2], e[3]);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Both checks are non-fatal, so a wrong width does not hide a wrong height. Taking the expected
// size by value lets callers pass a braced pair.
void expectSize(const MSize& actual, MSize expected) {
    EXPECT_EQ(actual.w, expected.w);
    EXPECT_EQ(actual.h, expected.h);
}

// A fresh directory for one test's files, removed with everything in it afterwards.
class TempDir {
public:
    // mPath is set only when the directory was really made; after a failure it stays empty and the
    // destructor removes nothing.
    TempDir() {
        // A TMPDIR that is set but empty counts as unset. Otherwise the pattern would begin at the
        // root directory.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/zyrcam-geometry-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer, and the pattern holds the real directory name afterwards.
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~TempDir() {
        // With an error code remove_all reports file system errors through its argument. The other
        // overload would throw them, and an exception leaving a destructor ends the process.
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    // Each object owns its directory. With a copy, the first of the two to be destroyed would
    // delete the files that the other still names.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }

    // Returns the full path, which the tests hand to the loader and also expect to find at the
    // start of problem lines. Writing the same name again replaces the earlier contents.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = mPath + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file. A caller can therefore load it as soon as write returns. Binary mode
        // keeps the bytes as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::string mPath;
};

// Sets (or, with nullopt, unsets) an environment variable for the guard's lifetime.
class ScopedEnv {
public:
    // The old value is copied before the variable changes, because the pointer from getenv may no
    // longer be valid after setenv or unsetenv. The environment belongs to the whole process, so
    // no other thread may be reading it while a guard is made or destroyed.
    ScopedEnv(const char* name, std::optional<std::string> value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty mOld means that the variable was not set, which is different from set to an empty
    // string, so the two cases are restored differently. Guards for one name may nest, since they
    // are undone in reverse order.
    ~ScopedEnv() {
        if (mOld) {
            setenv(mName, mOld->c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard. The tests pass a constant.
    const char* mName;
    std::optional<std::string> mOld;
};

// Two sensors: mode 2 of sensor 0 is the video mode with the matrices the derivation also gives;
// sensor 5 has a geometry whose scale is not a short binary fraction, and a mode whose explicit
// fromActive differs from the derived one while its toActive is derived.
constexpr const char* kGoodFile = R"({
  "sensors": [
    { "id": 0, "activeArray": [4000, 3000],
      "modes": [ { "mode": 0, "tgSize": [4000, 3000], "activeCrop": [0, 0, 4000, 3000] },
                 { "mode": 2, "tgSize": [1920, 1080], "activeCrop": [80, 420, 3840, 2160],
                   "fromActive": [0.5, -40, 0.5, -210], "toActive": [2, 80, 2, 420] },
                 { "mode": 4, "tgSize": [1920, 1080], "activeCrop": [80, 420, 3840, 2160] } ] },
    { "id": 5, "activeArray": [3264, 2448],
      "modes": [ { "mode": 3, "tgSize": [1000, 700], "activeCrop": [7, 11, 3000, 2100] },
                 { "mode": 7, "tgSize": [1632, 1224], "activeCrop": [0, 0, 3264, 2448],
                   "fromActive": [0.1, 3, 0.75, -1] } ] }
  ]
})";

// Loads the good file from disk and looks up sensors and modes by number. The ASSERT checks stand
// before each dereference, because a failed EXPECT would go on and follow a null pointer.
TEST(SensorGeometryFile, GoodFileGivesEverySensorAndMode) {
    TempDir dir;
    const std::string path = dir.write("good.json", kGoodFile);
    const SensorGeometryTable table = NSCamHW::loadSensorGeometryFile(path);

    EXPECT_EQ(table.source, path);
    // The message is evaluated only when the check fails, that is when at least one problem
    // exists, so front() is not called on an empty vector.
    EXPECT_TRUE(table.problems.empty()) << table.problems.front();
    ASSERT_EQ(table.sensors.size(), 2u);

    const SensorGeometry* sensor0 = table.findSensor(0);
    ASSERT_NE(sensor0, nullptr);
    expectSize(sensor0->activeArray, {4000, 3000});
    ASSERT_EQ(sensor0->modes.size(), 3u);
    const SensorModeGeometry* video = sensor0->findMode(2);
    ASSERT_NE(video, nullptr);
    expectSize(video->tgSize, {1920, 1080});
    EXPECT_RECT_EQ(video->activeCrop, (MRect{80, 420, 3840, 2160}));
    // The flags tell whether the file spelt a matrix out or the reader derived it. Mode 2 gives
    // both, while mode 7 of sensor 5 gives only fromActive, so its two flags differ.
    EXPECT_TRUE(video->fromActiveExplicit);
    EXPECT_TRUE(video->toActiveExplicit);

    const SensorGeometry* sensor5 = table.findSensor(5);
    ASSERT_NE(sensor5, nullptr);
    expectSize(sensor5->activeArray, {3264, 2448});
    const SensorModeGeometry* mode7 = sensor5->findMode(7);
    ASSERT_NE(mode7, nullptr);
    EXPECT_TRUE(mode7->fromActiveExplicit);
    EXPECT_FALSE(mode7->toActiveExplicit);
    // The file's decimal 0.1 is the float nearest to it, not a double.
    EXPECT_TRUE(sameBits(mode7->fromActive, {0x1.99999ap-4f, 3.0f, 0.75f, -1.0f}));
    // The missing toActive is derived from the sizes, not by inverting the explicit fromActive:
    // 3264 / 1632 = 2 and 2448 / 1224 = 2, with the crop's origin 0, 0 as offsets. Inverting the
    // explicit scale 0.1 would have given about 10.
    EXPECT_TRUE(sameBits(mode7->toActive, {2.0f, 0.0f, 2.0f, 0.0f}));

    // An unknown number gives a null pointer, not a default. Modes are looked up within their own
    // sensor: mode 0 exists for sensor 0 but not for sensor 5.
    EXPECT_EQ(table.findSensor(1), nullptr);
    EXPECT_EQ(sensor0->findMode(1), nullptr);
    EXPECT_EQ(sensor5->findMode(0), nullptr);
}

// Checks the derivation for three geometries: scales that are exact in binary, a scale of one
// third that has to be rounded, and a crop at the origin. Each is compared bit for bit, so a
// change of precision or of the order of operations shows up here.
TEST(SensorGeometryFile, DerivedMatricesAreSinglePrecision) {
    const SensorGeometryTable table = NSCamHW::parseSensorGeometry(kGoodFile, "good.json");
    ASSERT_EQ(table.sensors.size(), 2u);

    // Explicit matrices equal to the derived ones: the derivation of mode 4 gives exactly what
    // the file spelt out for mode 2 of the same geometry.
    const SensorModeGeometry& explicitVideo = *table.findSensor(0)->findMode(2);
    const SensorModeGeometry& derivedVideo = *table.findSensor(0)->findMode(4);
    EXPECT_FALSE(derivedVideo.fromActiveExplicit);
    EXPECT_FALSE(derivedVideo.toActiveExplicit);
    EXPECT_TRUE(sameBits(derivedVideo.fromActive, explicitVideo.fromActive));
    EXPECT_TRUE(sameBits(derivedVideo.toActive, explicitVideo.toActive));
    // The scale is 1920 / 3840 = 0.5 on x and 1080 / 2160 = 0.5 on y, and the offsets are -(80 *
    // 0.5) = -40 and -(420 * 0.5) = -210. Comparing with literals as well keeps the two modes from
    // agreeing on a common wrong value.
    EXPECT_TRUE(sameBits(derivedVideo.fromActive, {0.5f, -40.0f, 0.5f, -210.0f}));

    // offset = -(float(cropX) * scale) with the float scale 1000/3000: computing it in double
    // would give -0x1.2aaaaap+1 for x.
    const SensorModeGeometry& odd = *table.findSensor(5)->findMode(3);
    // Both axes have the scale one third (1000 / 3000 and 700 / 2100), rounded to 0x1.555556p-2.
    // The offsets are that rounded scale times 7 and 11, rounded once more and negated: about
    // -2.3333335 and -3.6666667.
    EXPECT_TRUE(sameBits(odd.fromActive,
                         {0x1.555556p-2f, -0x1.2aaaacp+1f, 0x1.555556p-2f, -0x1.d55556p+1f}));
    // The way back uses 3000 / 1000 = 3 and 2100 / 700 = 3, with the crop's origin 7, 11 taken
    // over unchanged as the offsets.
    EXPECT_TRUE(sameBits(odd.toActive, {3.0f, 7.0f, 3.0f, 11.0f}));

    // A crop at the origin negates a zero product: the derived offsets are -0.0.
    const SensorModeGeometry& full = *table.findSensor(0)->findMode(0);
    EXPECT_TRUE(sameBits(full.fromActive, {1.0f, -0.0f, 1.0f, -0.0f}));
    // The offsets of toActive are the crop's origin without a negation, so here they are plain
    // 0.0, unlike those of fromActive.
    EXPECT_TRUE(sameBits(full.toActive, {1.0f, 0.0f, 1.0f, 0.0f}));
}

// Fixes the table that serves when the environment names no file. A change to a size, a crop or a
// matrix of the default has to be repeated in the rows below.
TEST(SensorGeometryBuiltIn, OneSensorWithFullBinnedAndVideoModes) {
    const SensorGeometryTable& table = NSCamHW::builtInSensorGeometry();
    EXPECT_EQ(table.source, "built-in default");
    EXPECT_TRUE(table.problems.empty());
    ASSERT_EQ(table.sensors.size(), 1u);
    const SensorGeometry& sensor = table.sensors[0];
    EXPECT_EQ(sensor.id, 0);
    expectSize(sensor.activeArray, {4000, 3000});

    struct Row {
        std::uint32_t mode;
        MSize tgSize;
        MRect activeCrop;
        simplifiedMatrix fromActive;
        simplifiedMatrix toActive;
    };
    // The negative zeros must be written as float literals: an integer -0 is simply 0 and would
    // become +0.0, which sameBits tells apart. In mode 1 the full 4000x3000 crop is read out at
    // 2000x1500, hence the scale 0.5 and its inverse 2.
    const Row rows[] = {
            {0, {4000, 3000}, {0, 0, 4000, 3000}, {1.0f, -0.0f, 1.0f, -0.0f}, {1, 0, 1, 0}},
            {1, {2000, 1500}, {0, 0, 4000, 3000}, {0.5f, -0.0f, 0.5f, -0.0f}, {2, 0, 2, 0}},
            {2, {1920, 1080}, {80, 420, 3840, 2160}, {0.5f, -40, 0.5f, -210}, {2, 80, 2, 420}},
    };
    // Together with the lookups in the loop this rules out extra modes: three different mode
    // numbers are found among exactly three entries.
    ASSERT_EQ(sensor.modes.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        const SensorModeGeometry* mode = sensor.findMode(row.mode);
        ASSERT_NE(mode, nullptr);
        expectSize(mode->tgSize, row.tgSize);
        EXPECT_RECT_EQ(mode->activeCrop, row.activeCrop);
        EXPECT_TRUE(sameBits(mode->fromActive, row.fromActive));
        EXPECT_TRUE(sameBits(mode->toActive, row.toActive));
        // None of the default's matrices is marked as explicit; the expected values in the rows
        // follow from the sizes and crops.
        EXPECT_FALSE(mode->fromActiveExplicit || mode->toActiveExplicit);
    }
    EXPECT_EQ(sensor.findMode(3), nullptr);
    EXPECT_EQ(table.findSensor(1), nullptr);
    // Repeated calls return the same object, so a caller may compare tables by address.
    EXPECT_EQ(&NSCamHW::builtInSensorGeometry(), &table);
}

// One sensor (id 3, active array 4000x3000) around the given modes.
std::string withModes(const std::string& modes) {
    // The text goes between the brackets unchanged, so a caller can pass one mode, several
    // separated by commas, or something that is no mode at all, such as null.
    return R"({"sensors": [{"id": 3, "activeArray": [4000, 3000], "modes": [)" + modes + "]}]}";
}
// Starts from a mode that is valid by itself, so whatever is reported comes from the added fields.
// They follow activeCrop directly and must therefore begin with a comma.
std::string withMode(const std::string& fields) {
    return withModes(R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000])" +
                     fields + "}");
}

// The line that closes the problems of sensor 3 when it stands first in the file. It fits only
// texts parsed under the name f.json. A sensor whose id could not be read gets the shorter "sensor
// dropped" instead.
constexpr const char* kDropped3 =
        "f.json: sensors[0]: sensor 3 dropped: its matrix requests "
        "answer false";

// Each row is parsed from memory and compared in two ways: the problem lines, and the ids of the
// sensors that survive. A fault in one mode drops its whole sensor but not the sensors beside it,
// while an unknown key is only reported.
TEST(SensorGeometryFile, MalformedFilesNameTheProblem) {
    struct Row {
        const char* name;
        // A std::string rather than a C string, because some rows hold a NUL byte. Those rows give
        // the length explicitly, since construction from the bare literal would stop at the first
        // NUL.
        std::string json;
        std::vector<std::string> problems;  // exact lines; the parser's own text only as a prefix
        // The ids of the sensors that are kept, in file order. An empty list means that no sensor
        // is usable.
        std::vector<std::int32_t> sensorIds;
        // Has a default so that most rows can leave it out. A row that sets it must list exactly
        // one problem, as only the first is looked at.
        bool prefixOnly = false;
    };
    const Row rows[] = {
            {"syntax error, with the parser's position",
             "{\"sensors\": [\n  {\"id\": 0,,}\n]}",
             {"f.json: not valid JSON: parse error at line 2, column 12: syntax error"},
             {},
             true},
            {"empty text",
             "",
             {"f.json: not valid JSON: parse error at line 1, column 1"},
             {},
             true},
            {"top level not an object",
             "[1, 2]",
             {"f.json: the top level must be an object {\"sensors\": [...]}, got [1, 2]"},
             {}},
            {"no sensors key",
             "{}",
             {"f.json: \"sensors\" is missing: expected an array of sensors"},
             {}},
            {"empty sensors",
             R"({"sensors": []})",
             {"f.json: \"sensors\" must be a non-empty array of sensors, got []"},
             {}},
            {"sensor not an object",
             R"({"sensors": [7]})",
             {"f.json: sensors[0]: a sensor must be an object {\"id\", \"activeArray\", "
              "\"modes\"}, got 7",
              "f.json: sensors[0]: sensor dropped"},
             {}},
            {"id missing",
             R"({"sensors": [{"activeArray": [4000, 3000], "modes": [{"mode": 0,
                 "tgSize": [4000, 3000], "activeCrop": [0, 0, 4000, 3000]}]}]})",
             {"f.json: sensors[0]: \"id\" is missing: expected an integer from -2147483648 to "
              "2147483647",
              "f.json: sensors[0]: sensor dropped"},
             {}},
            {"id beyond int32",
             R"({"sensors": [{"id": 2147483648, "activeArray": [4000, 3000], "modes": []}]})",
             {"f.json: sensors[0]: \"id\" must be an integer from -2147483648 to 2147483647, got "
              "2147483648",
              "f.json: sensors[0]: \"modes\" must be a non-empty array of modes, got []",
              "f.json: sensors[0]: sensor dropped"},
             {}},
            {"id at the bottom of int32",
             R"({"sensors": [{"id": -2147483648, "activeArray": [8, 8], "modes": [{"mode": 0,
                 "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]}]})",
             {},
             {std::numeric_limits<std::int32_t>::min()}},
            {"activeArray of one number",
             R"({"sensors": [{"id": 3, "activeArray": [4000], "modes": [{"mode": 0,
                 "tgSize": [4000, 3000], "activeCrop": [0, 0, 4000, 3000]}]}]})",
             {"f.json: sensors[0]: \"activeArray\" must be two positive integers, got [4000]",
              kDropped3},
             {}},
            {"tgSize with a zero width",
             withModes(R"({"mode": 1, "tgSize": [0, 1080], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got [0, "
              "1080]",
              kDropped3},
             {}},
            {"tgSize with a negative height",
             withModes(R"({"mode": 1, "tgSize": [2000, -1500], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got [2000, "
              "-1500]",
              kDropped3},
             {}},
            {"tgSize beyond int32",
             withModes(
                     R"({"mode": 1, "tgSize": [4294967296, 1], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" holds a number outside the 32-bit range "
              "(-2147483648 to 2147483647), got [4294967296, 1]",
              kDropped3},
             {}},
            {"tgSize with a fraction",
             withModes(R"({"mode": 1, "tgSize": [2000.5, 1500], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got [2000.5, "
              "1500]",
              kDropped3},
             {}},
            {"tgSize with a string",
             withModes(R"({"mode": 1, "tgSize": [2000, "1500"], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got [2000, "
              "\"1500\"]",
              kDropped3},
             {}},
            {"negative mode",
             withModes(R"({"mode": -1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"mode\" must be an integer from 0 to 2147483647, got "
              "-1",
              kDropped3},
             {}},
            {"activeCrop with a zero height",
             withModes(R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 0]})"),
             {"f.json: sensors[0].modes[0]: \"activeCrop\" must be four integers [x, y, w, h] with "
              "w, h > 0, got [0, 0, 4000, 0]",
              kDropped3},
             {}},
            // Where the crop lies is for `croputil sensors --check` to judge; the matrices only
            // need a positive size, so such a sensor is served.
            {"activeCrop outside the active array",
             withModes(R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [-8, 0, 4000, 3000]})"),
             {},
             {3}},
            {"whole numbers written with a fraction",
             withModes(R"({"mode": 1, "tgSize": [2000.0, 1500], "activeCrop": [0, 0, 4000, 3e3]})"),
             {},
             {3}},
            {"fromActive of three numbers",
             withMode(R"(, "fromActive": [1, 0, 1])"),
             {"f.json: sensors[0].modes[0]: \"fromActive\" must be four numbers [scaleX, offsetX, "
              "scaleY, offsetY] within the float range, got [1, 0, 1]",
              kDropped3},
             {}},
            {"toActive beyond the float range",
             withMode(R"(, "toActive": [1e39, 0, 1, 0])"),
             {"f.json: sensors[0].modes[0]: \"toActive\" must be four numbers [scaleX, offsetX, "
              "scaleY, offsetY] within the float range, got [1e39, 0, 1, 0]",
              kDropped3},
             {}},
            {"mode not an object",
             withModes("null"),
             {"f.json: sensors[0].modes[0]: a mode must be an object {\"mode\", \"tgSize\", "
              "\"activeCrop\"}, got null",
              kDropped3},
             {}},
            {"duplicate mode",
             withModes(R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000]},
                          {"mode": 1, "tgSize": [4000, 3000], "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[1]: duplicate \"mode\" 1 (also modes[0])", kDropped3},
             {}},
            {"duplicate sensor id drops both, keeps the others",
             R"({"sensors": [
                 {"id": 3, "activeArray": [8, 8], "modes": [{"mode": 0, "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]},
                 {"id": 4, "activeArray": [8, 8], "modes": [{"mode": 0, "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]},
                 {"id": 3, "activeArray": [8, 8], "modes": [{"mode": 1, "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]}]})",
             {"f.json: sensors[2]: duplicate \"id\" 3 (also sensors[0]); neither is used",
              kDropped3, "f.json: sensors[2]: sensor 3 dropped: its matrix requests answer false"},
             {4}},
            {"a bad sensor beside a good one",
             R"({"sensors": [
                 {"id": 3, "activeArray": [8, 8], "modes": [{"mode": 0, "tgSize": [8, 0], "activeCrop": [0, 0, 8, 8]}]},
                 {"id": 4, "activeArray": [8, 8], "modes": [{"mode": 0, "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]}]})",
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got [8, 0]",
              kDropped3},
             {4}},
            {"unknown keys are reported and ignored",
             withMode(R"(, "toactive": [2, 0, 2, 0])"),
             {"f.json: sensors[0].modes[0]: unknown key \"toactive\" ignored (known keys: "
              "\"mode\", \"tgSize\", \"activeCrop\", \"fromActive\", \"toActive\")"},
             {3}},
            // A number beyond the double range is a parse problem like any other, with its place.
            {"number beyond the double range",
             "{\"sensors\": [\n  {\"id\": 1e999}]}",
             {"f.json: not valid JSON: parse error at line 2, column 14: number overflow parsing "
              "'1e999'"},
             {}},
            // A NUL byte is never part of JSON text; nlohmann's parser would take it as the end
            // of the input and read "123\0" (JSONTestSuite n_multidigit_number_then_00.json) as
            // 123, and a good file followed by a NUL and garbage as that file.
            {"NUL after a number",
             std::string("123\0", 4),
             {"f.json: not valid JSON: a NUL byte at byte offset 3 (line 1, column 3): JSON text "
              "holds none"},
             {}},
            {"NUL and garbage after a good file",
             std::string(kGoodFile) + std::string("\n\0garbage", 9),
             {"f.json: not valid JSON: a NUL byte at byte offset " +
              std::to_string(std::strlen(kGoodFile) + 1) +
              " (line 14, column 0): JSON text holds none"},
             {}},
            {"NUL inside a string",
             std::string("{\"sensors\": \"a\0b\"}", 17),
             {"f.json: not valid JSON: a NUL byte at byte offset 14 (line 1, column 14): JSON "
              "text holds none"},
             {}},
            // Which of two values was meant is unknown: the object is not used.
            {"duplicate key in a sensor",
             R"({"sensors": [{"id": 0, "id": 7, "activeArray": [8, 8],
                 "modes": [{"mode": 0, "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]}]})",
             {"f.json: sensors[0]: duplicate key \"id\": a key may appear once in an object, so "
              "neither value is used",
              "f.json: sensors[0]: sensor 0 dropped: its matrix requests answer false"},
             {}},
            {"duplicate key in a mode",
             withModes(R"({"mode": 1, "tgSize": [2000, 1500], "tgSize": [2000, 1500],
                           "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: duplicate key \"tgSize\": a key may appear once in an "
              "object, so neither value is used",
              kDropped3},
             {}},
            // However often a key repeats, it is one problem.
            {"a key three times",
             withModes(R"({"mode": 1, "tgSize": [2000, 1500], "tgSize": [2000, 1500],
                           "activeCrop": [0, 0, 4000, 3000], "tgSize": [2000, 1500]})"),
             {"f.json: sensors[0].modes[0]: duplicate key \"tgSize\": a key may appear once in an "
              "object, so neither value is used",
              kDropped3},
             {}},
            {"duplicate sensors at the top level",
             R"({"sensors": [{"id": 1, "activeArray": [8, 8], "modes": [{"mode": 0,
                 "tgSize": [8, 8], "activeCrop": [0, 0, 8, 8]}]}], "sensors": []})",
             {"f.json: duplicate key \"sensors\": a key may appear once in an object, so neither "
              "value is used"},
             {}},
            // Echoes stay one line: control characters escaped (a NUL included), long text cut.
            {"control characters in a key",
             withMode(std::string(R"(, "a\u001b[31m\nb\u0000c\u0085": 0)")),
             {"f.json: sensors[0].modes[0]: unknown key \"a\\x1b[31m\\nb\\x00c\\xc2\\x85\" ignored "
              "(known keys: \"mode\", \"tgSize\", \"activeCrop\", \"fromActive\", \"toActive\")"},
             {3}},
            {"a long key",
             withMode(", \"" + std::string(100000, 'k') + "\": 0"),
             {"f.json: sensors[0].modes[0]: unknown key \"" + std::string(80, 'k') +
              "...\" ignored (known keys: \"mode\", \"tgSize\", \"activeCrop\", \"fromActive\", "
              "\"toActive\")"},
             {3}},
            {"a long string value",
             withModes(R"({"mode": 1, "tgSize": ")" + std::string(100000, 'v') +
                       R"(", "activeCrop": [0, 0, 4000, 3000]})"),
             {"f.json: sensors[0].modes[0]: \"tgSize\" must be two positive integers, got \"" +
                      std::string(79, 'v') + "...",
              kDropped3},
             {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument is only a label: it becomes the table's source and the start of each
        // problem line. No file of that name is opened.
        const SensorGeometryTable table = NSCamHW::parseSensorGeometry(row.json, "f.json");
        EXPECT_EQ(table.source, "f.json");
        if (row.prefixOnly) {
            ASSERT_EQ(table.problems.size(), 1u);
            // rfind with position 0 can match only at the start, so this is a starts-with test.
            // What follows the prefix is the JSON library's wording, which the test leaves free.
            EXPECT_EQ(table.problems[0].rfind(row.problems[0], 0), 0u) << table.problems[0];
        } else {
            // Compares the whole vector, so the order and the number of the lines count as well.
            // The lines that drop a sensor follow the findings that caused it.
            EXPECT_EQ(table.problems, row.problems);
        }
        std::vector<std::int32_t> ids;
        for (const SensorGeometry& sensor : table.sensors) ids.push_back(sensor.id);
        EXPECT_EQ(ids, row.sensorIds);
    }
}

TEST(SensorGeometryFile, PathologicalTextIsRefusedWithoutCrashing) {
    // The brackets balance, so this is well-formed JSON, 200000 bytes long and 100000 levels deep.
    // It has to be refused for its type at the top level, and neither reading it nor freeing it
    // may exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const SensorGeometryTable nested = NSCamHW::parseSensorGeometry(deep, "deep.json");
    EXPECT_TRUE(nested.sensors.empty());
    ASSERT_EQ(nested.problems.size(), 1u);
    EXPECT_EQ(nested.problems[0].rfind("deep.json: the top level must be an object", 0), 0u);

    // The same nesting again, now placed where a size belongs, so that the reader meets it below
    // the top level inside an otherwise valid mode.
    const std::string deepSize = withModes(R"({"mode": 1, "tgSize": )" + deep +
                                           R"(, "activeCrop": [0, 0, 4000, 3000]})");
    const SensorGeometryTable badSize = NSCamHW::parseSensorGeometry(deepSize, "deep.json");
    EXPECT_TRUE(badSize.sensors.empty());
    ASSERT_FALSE(badSize.problems.empty());
    // The problem line has to stay short although the offending value is 200000 bytes long.
    EXPECT_LE(badSize.problems[0].size(), 200u);

    // The bytes 0xff and 0xfe do not occur in UTF-8, so the string is not valid JSON text. Only
    // the prefix of the problem is compared, because the rest comes from the parser.
    const SensorGeometryTable binary =
            NSCamHW::parseSensorGeometry(std::string("{\"sensors\": \"\xff\xfe\"}"), "bin.json");
    EXPECT_TRUE(binary.sensors.empty());
    ASSERT_EQ(binary.problems.size(), 1u);
    EXPECT_EQ(binary.problems[0].rfind("bin.json: not valid JSON: ", 0), 0u);
}

// A million bad sensors must cost neither a million lines nor the memory for them: the first
// problems are listed in full and the rest counted.
TEST(SensorGeometryFile, ProblemsPastTheFirstFiftyAreCounted) {
    // The text starts with one {} and the loop adds 99999 more, which makes 100000 sensors.
    std::string json = "{\"sensors\": [{}";
    for (int i = 1; i < 100000; ++i) json += ", {}";
    json += "]}";
    const SensorGeometryTable table = NSCamHW::parseSensorGeometry(json, "f.json");
    EXPECT_TRUE(table.sensors.empty());
    // Each {} lacks its three keys and is dropped: four problems.
    EXPECT_EQ(table.unlistedProblems, 4u * 100000 - 50);
    // The 50 listed problems plus the closing line that gives the number of the others.
    ASSERT_EQ(table.problems.size(), 51u);
    EXPECT_EQ(table.problems[0],
              "f.json: sensors[0]: \"id\" is missing: expected an integer from -2147483648 to "
              "2147483647");
    EXPECT_EQ(table.problems.back(), "f.json: and 399950 more problem(s), not listed");

    // One entry past the values the reader holds at once is refused as a whole.
    std::string zeros = "0";
    // Gives 200001 zeros, well past the limit of 100000. They stand under the unknown key "x",
    // which would otherwise only be reported and ignored, so the limit also covers values that
    // nothing uses. It applies to one entry: the 100000 sensors above did not reach it.
    for (int i = 0; i < 200000; ++i) zeros += ",0";
    const SensorGeometryTable many = NSCamHW::parseSensorGeometry(
            withMode(R"(, "x": [)" + zeros + "]"), "f.json");
    EXPECT_TRUE(many.sensors.empty());
    // The refusal is the only problem reported: there is no line about the unknown key and none
    // about a dropped sensor.
    EXPECT_EQ(many.problems,
              std::vector<std::string>{"f.json: holds more than 100000 values in one entry: not "
                                       "read further (a sensor-geometry file holds a few dozen "
                                       "for each sensor)"});
}

// Each path must give one problem and an empty table, and the call must return at all. Reading a
// FIFO or /dev/zero like an ordinary file would hang the test instead of failing it.
TEST(SensorGeometryFile, UnreadablePathsAreOneProblemAndNoSensors) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string oversized = dir.write("oversized.json", "{}");
    // (16 << 20) + 1 is 16777217 bytes, one more than the cap. The file has to exist first, since
    // truncate extends it but does not create it.
    ASSERT_EQ(truncate(oversized.c_str(), (16 << 20) + 1), 0);  // sparse: no disk space taken
    struct Row {
        const char* name;
        std::string path;
        std::string problem;
    };
    const Row rows[] = {
            {"missing file", dir.path() + "/absent.json",
             dir.path() + "/absent.json: cannot open the file: No such file or directory"},
            // Only regular files are read: a device could be read forever, a FIFO would wait for
            // a writer.
            {"a directory", dir.path(),
             dir.path() + ": is a directory, not a regular file: expected a sensor-geometry JSON "
                          "file"},
            {"/dev/zero", "/dev/zero",
             "/dev/zero: is a character device, not a regular file: expected a sensor-geometry "
             "JSON file"},
            {"a FIFO", fifo,
             fifo + ": is a FIFO, not a regular file: expected a sensor-geometry JSON file"},
            {"a file past the size cap", oversized,
             oversized + ": the file holds more than 16777216 bytes (16 MiB), the most a "
                         "sensor-geometry file may hold"},
            {"empty path", "", "\"\": cannot open an empty file name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFile(row.path);
        EXPECT_TRUE(table.sensors.empty());
        EXPECT_EQ(table.problems, std::vector<std::string>{row.problem});
    }
}

// Reads the environment anew for each block. The guard in a block restores the variable at its
// end, so the blocks do not depend on one another. Only an unset or an empty variable leads to the
// built-in table.
TEST(SensorGeometryEnvironment, NamesTheFileOrFallsBackToTheBuiltInDefault) {
    TempDir dir;
    const std::string good = dir.write("good.json", kGoodFile);
    // This mode has neither tgSize nor activeCrop, so several problems follow. The block that uses
    // the file checks only the first one.
    const std::string bad = dir.write("bad.json", withModes(R"({"mode": 1})"));
    {
        ScopedEnv env(NSCamHW::kSensorGeometryEnvVar, std::nullopt);
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFromEnvironment();
        EXPECT_EQ(table.source, "built-in default");
        EXPECT_TRUE(table.problems.empty());
        EXPECT_EQ(table.sensors.size(), 1u);
    }
    {
        ScopedEnv env(NSCamHW::kSensorGeometryEnvVar, good);
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFromEnvironment();
        EXPECT_EQ(table.source, good);
        EXPECT_TRUE(table.problems.empty());
        EXPECT_EQ(table.sensors.size(), 2u);
    }
    {
        ScopedEnv env(NSCamHW::kSensorGeometryEnvVar, bad);
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFromEnvironment();
        // A named file that cannot be used does not fall back to the built-in default. The table
        // stays empty, so a wrong file is not hidden behind plausible matrices.
        EXPECT_TRUE(table.sensors.empty());
        ASSERT_FALSE(table.problems.empty());
        EXPECT_EQ(table.problems[0],
                  bad + ": sensors[0].modes[0]: \"tgSize\" is missing: expected two positive "
                        "integers");
    }
    {
        ScopedEnv env(NSCamHW::kSensorGeometryEnvVar, dir.path() + "/absent.json");
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFromEnvironment();
        EXPECT_TRUE(table.sensors.empty());
        EXPECT_EQ(table.problems.size(), 1u);
    }
    {
        // Set but empty is the one case that gives both a usable table and a problem: the default
        // is served, and the user is told why.
        ScopedEnv env(NSCamHW::kSensorGeometryEnvVar, std::string());
        const SensorGeometryTable table = NSCamHW::loadSensorGeometryFromEnvironment();
        EXPECT_EQ(table.sensors.size(), 1u);
        EXPECT_EQ(table.problems,
                  std::vector<std::string>{"ZYRCAM_SENSOR_GEOMETRY is set but empty: expected the "
                                           "path of a sensor-geometry JSON file; using the "
                                           "built-in default"});
    }
}

TEST(SensorGeometryEnvironment, ProblemsAreReportedWithTheLibraryPrefix) {
    const SensorGeometryTable table = NSCamHW::parseSensorGeometry("{}", "x.json");
    // tmpfile opens the file for writing and reading and removes it when it is closed, so nothing
    // has to be cleaned up.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    NSCamHW::reportSensorGeometryProblems(table, out);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(out);
    char text[256] = {};
    // Reads at most 255 bytes. A longer expected report would need a larger buffer, or the
    // comparison would see only its beginning.
    const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n),
              "libzyrcam_hwutils: x.json: \"sensors\" is missing: expected an array of sensors\n");
}

// Holds for whichever table the process runs with: ctest runs these once without
// ZYRCAM_SENSOR_GEOMETRY and once with it naming tests/data/sensor-geometry.json.
TEST(ActiveSensorGeometry, IsWhatTheEnvironmentNamesLoadedOnce) {
    const SensorGeometryTable& active = NSCamHW::activeSensorGeometry();
    const SensorGeometryTable fresh = NSCamHW::loadSensorGeometryFromEnvironment();
    const char* named = std::getenv(NSCamHW::kSensorGeometryEnvVar);
    // Repeats the rule for the source: a non-empty value is the path itself, while unset and empty
    // both mean the built-in default.
    EXPECT_EQ(active.source, named != nullptr && *named != '\0' ? named : "built-in default");
    EXPECT_EQ(active.source, fresh.source);
    EXPECT_EQ(active.problems, fresh.problems);
    EXPECT_EQ(active.sensors.size(), fresh.sensors.size());
    // An environment that names an unusable file fails here, even though both loads would agree
    // with each other.
    EXPECT_FALSE(active.sensors.empty());
    EXPECT_EQ(&NSCamHW::activeSensorGeometry(), &active);
}

TEST(ActiveSensorGeometry, HelperAnswersFromTheTableAndRefusesTheUnknown) {
    const SensorGeometryTable& active = NSCamHW::activeSensorGeometry();
    ASSERT_FALSE(active.sensors.empty());
    // A recognisable filler that goes in before a request. If it comes back bit for bit after a
    // refusal, the helper did not write to the caller's matrix.
    const simplifiedMatrix sentinel{7.0f, 7.0f, 7.0f, 7.0f};
    for (const SensorGeometry& sensor : active.sensors) {
        SCOPED_TRACE("sensor " + std::to_string(sensor.id));
        const HwTransHelper helper(sensor.id);
        for (const SensorModeGeometry& mode : sensor.modes) {
            simplifiedMatrix from = sentinel;
            simplifiedMatrix to = sentinel;
            // The matrices must be the table's own, bit for bit, whether they were explicit or
            // derived. Both outputs start as the filler for each mode, so a result left over from
            // the mode before cannot pass.
            EXPECT_TRUE(helper.getMatrixFromActive(mode.mode, from));
            EXPECT_TRUE(helper.getMatrixToActive(mode.mode, to));
            EXPECT_TRUE(sameBits(from, mode.fromActive));
            EXPECT_TRUE(sameBits(to, mode.toActive));
        }
        // 0xFFFFFFFF is what a caller's mode -1 arrives as.
        for (const std::uint32_t unknown : {0xFFFFFFFFu, 0x7FFFFFFEu}) {
            simplifiedMatrix matrix = sentinel;
            EXPECT_FALSE(helper.getMatrixFromActive(unknown, matrix));
            EXPECT_FALSE(helper.getMatrixToActive(unknown, matrix));
            EXPECT_TRUE(sameBits(matrix, sentinel));
        }
    }
    for (const std::int32_t unknownSensor : {-1, 1 << 30}) {
        // Both numbers are ids that a file may legally hold, so one that the active table happens
        // to define is skipped rather than expected to fail.
        if (active.findSensor(unknownSensor) != nullptr) continue;
        const HwTransHelper helper(unknownSensor);
        simplifiedMatrix matrix = sentinel;
        EXPECT_FALSE(helper.getMatrixFromActive(0, matrix));
        EXPECT_FALSE(helper.getMatrixToActive(0, matrix));
        EXPECT_TRUE(sameBits(matrix, sentinel));
    }
}

// Overrides are keyed by request and mode, not by sensor, and three kinds are set up: refuse,
// answer with a given matrix, and answer true without writing. Afterwards the counters and the log
// are compared with the calls made in the inner block.
TEST(HwTransObserver, CountsCallsAndOverridesTheirAnswers) {
    const simplifiedMatrix sentinel{7.0f, 7.0f, 7.0f, 7.0f};
    HwTransObserver observer;
    observer.failRequest(HwTransRequest::FromActive, 0);
    observer.answerRequest(HwTransRequest::ToActive, 9, {0.25f, 1.0f, 4.0f, -2.0f});
    observer.answerWithoutWriting(HwTransRequest::FromActive, 9);
    // Stays -1 if the callback never runs. It is declared before the helper made at the end of the
    // test, so it is still alive when that helper's destruction runs the callback again.
    int destructionsSeenByCallback = -1;
    observer.onDestruction([&] { destructionsSeenByCallback = observer.destructions(); });
    {
        // The overrides decide before the table, for a known sensor as for an unknown one.
        const HwTransHelper known(0);
        const HwTransHelper unknown(-77);
        simplifiedMatrix matrix = sentinel;
        // The override wins over whatever the table holds for mode 0. As with an ordinary refusal,
        // the matrix is left alone.
        EXPECT_FALSE(known.getMatrixFromActive(0, matrix));
        EXPECT_TRUE(sameBits(matrix, sentinel));
        EXPECT_TRUE(unknown.getMatrixToActive(9, matrix));
        EXPECT_TRUE(sameBits(matrix, {0.25f, 1.0f, 4.0f, -2.0f}));
        // The previous request wrote its answer, so the filler is put back. Otherwise the next
        // check could not show that nothing was written.
        matrix = sentinel;
        EXPECT_TRUE(unknown.getMatrixFromActive(9, matrix));
        EXPECT_TRUE(sameBits(matrix, sentinel));
        EXPECT_FALSE(unknown.getMatrixFromActive(1, matrix));  // no override, no sensor
        EXPECT_EQ(observer.constructions(), 2);
        EXPECT_EQ(observer.destructions(), 0);
    }
    EXPECT_EQ(observer.destructions(), 2);
    // The callback sees the count with the current destruction already included: after the second
    // helper it reads 2, not 1.
    EXPECT_EQ(destructionsSeenByCallback, 2);
    EXPECT_EQ(observer.constructedSensorIds(), (std::vector<std::int32_t>{0, -77}));
    // The three are mode 0 on the known sensor and modes 9 and 1 on the unknown one. Requests are
    // counted whether they were overridden, refused or left to the table.
    EXPECT_EQ(observer.requests(HwTransRequest::FromActive), 3);
    EXPECT_EQ(observer.requests(HwTransRequest::ToActive), 1);
    const auto& log = observer.requestLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].sensorId, 0);
    EXPECT_EQ(log[0].sensorMode, 0u);
    EXPECT_FALSE(log[0].answer);
    EXPECT_EQ(log[1].request, HwTransRequest::ToActive);
    EXPECT_EQ(log[1].sensorId, -77);
    EXPECT_TRUE(log[1].answer);
    // The log keeps the matrix as it was when the call came in. Entry 1 therefore shows the
    // filler, although the caller received the override's values.
    EXPECT_TRUE(sameBits(log[1].matrixIn, sentinel));
    EXPECT_FALSE(log[3].answer);

    // A later override of the same request replaces the earlier one.
    observer.answerRequest(HwTransRequest::FromActive, 0, {2.0f, 0.0f, 2.0f, 0.0f});
    const HwTransHelper again(0);
    simplifiedMatrix matrix = sentinel;
    // The same request was refused at the start of the test and is now answered, so the
    // replacement also works across different kinds of override.
    EXPECT_TRUE(again.getMatrixFromActive(0, matrix));
    EXPECT_TRUE(sameBits(matrix, {2.0f, 0.0f, 2.0f, 0.0f}));
}

TEST(HwTransObserver, NestsAndStaysOnItsOwnThread) {
    // An id that the table is not expected to hold, so a true answer can come only from an
    // override.
    constexpr std::int32_t kUnknownSensor = -77;
    HwTransObserver outer;
    outer.answerRequest(HwTransRequest::FromActive, 0, {2.0f, 0.0f, 2.0f, 0.0f});
    {
        // While it lives, the inner observer alone is asked and counts. A request it has no
        // override for goes on to the table, not to the outer observer. The helper is declared
        // after it and so is destroyed first, still under the inner one.
        HwTransObserver inner;
        const HwTransHelper helper(kUnknownSensor);
        simplifiedMatrix matrix{};
        EXPECT_FALSE(helper.getMatrixFromActive(0, matrix));  // the outer override is hidden
        EXPECT_EQ(inner.constructions(), 1);
    }
    EXPECT_EQ(outer.constructions(), 0);  // the helper was built and destroyed under `inner`
    EXPECT_EQ(outer.destructions(), 0);
    {
        const HwTransHelper helper(kUnknownSensor);
        simplifiedMatrix matrix{};
        EXPECT_TRUE(helper.getMatrixFromActive(0, matrix));  // back in force
    }

    // Another thread's helpers and observer are its own: the override above does not reach it,
    // and what it builds is not counted here.
    int otherConstructions = -1;
    // Both results start with the opposite of what is expected, so the checks would fail if the
    // thread did not set them.
    bool otherAnswer = true;
    std::thread other([&] {
        {
            // This block ends before the thread makes an observer of its own, so the helper lives
            // entirely unobserved and its request goes straight to the table.
            const HwTransHelper unobserved(kUnknownSensor);
            simplifiedMatrix matrix{};
            otherAnswer = unobserved.getMatrixFromActive(0, matrix);
        }
        HwTransObserver own;
        { const HwTransHelper observed(kUnknownSensor); }
        otherConstructions = own.constructions();
    });
    // Joining comes before the results are read, which orders the thread's writes before the reads
    // below. A std::thread that is still joinable when destroyed would also end the process.
    other.join();
    EXPECT_FALSE(otherAnswer);
    EXPECT_EQ(otherConstructions, 1);
    // The one construction and the one request are those made after the inner observer was gone.
    // The inner block and the two helpers on the other thread add nothing.
    EXPECT_EQ(outer.constructions(), 1);
    EXPECT_EQ(outer.requestLog().size(), 1u);
}

}  // namespace
