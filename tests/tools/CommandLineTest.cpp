// The command line in-process: argument errors, each subcommand on a worked case, the outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Croputil.h"
#include "ForkAvailability.h"

namespace zyrcam::croputil {
namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;

    std::string lastLine() const {
        std::string text = out;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
};

ToolRun croputil(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runCroputil(args, out, err);
    return ToolRun{status, out.str(), err.str()};
}


TEST(CommandLine, BadInputExitsWithTwoAndPrintsNothingOnStandardOutput) {
    struct Row {
        std::vector<std::string> args;
        const char* message;  // part of the standard error
    };
    const Row rows[] = {
            {{"refine", "--crop", "1,2,3", "--max", "1920x1080", "--min", "640x480"},
             "--crop '1,2,3': expected X,Y,W,H"},
            {{"refine", "--crop", "0,0,10,10", "--max", "0x-5", "--min", "640x480"},
             "--max '0x-5': expected WxH with two positive integers"},
            {{"refine", "--crop", "0,0,10,10", "--max", "1920x1080", "--min", "640x480", "--bin",
              "x"},
             "--bin 'x': expected a decimal integer"},
            {{"frobnicate", "--crop", "0,0,1,1"}, "unknown subcommand 'frobnicate'"},
            {{"refine", "--max", "1920x1080", "--min", "640x480"}, "--crop is required"},
            {{"refine", "--crop", "0,0,10,10", "--min", "640x480"}, "--max WxH is needed"},
            {{"refine", "--crop", "0,0,10,10", "--sensor", "0", "--mode", "9", "--min", "640x480"},
             "--mode '9': expected a mode of sensor 0"},
            {{"aspect", "--crop", "0,0,10,10", "--ref", "4x3", "--tolerance", "a bit"},
             "--tolerance 'a bit'"},
            {{"key-name", "seven"}, "KEY 'seven'"},
            {{"out-of-bound", "--crop", "0,0,10,10", "--max", "1920x1080", "--svg",
              "/nonexistent-dir/x.svg"},
             "--svg '/nonexistent-dir/x.svg': cannot write"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " ... " + row.message);
        const ToolRun run = croputil(row.args);
        EXPECT_EQ(run.status, kExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
}

TEST(CommandLine, EachCorrectionOnAWorkedCase) {
    struct Row {
        std::vector<std::string> args;
        const char* result;
    };
    const Row rows[] = {
            {{"out-of-bound", "--crop", "{-10,20-100x50}", "--max", "1920x1080"}, "{0,20-100x50}"},
            {{"out-of-bound", "--float", "--crop", "1850.25,0,100.5,20", "--max", "1920x1080"},
             "{1819.500000,0.000000-100.500000x20.000000}"},
            {{"fit-max", "--crop", "100,50,3000,1000", "--max", "2000x1500"}, "{0,416-2000x667}"},
            {{"aspect", "--crop", "0,0,1000,1000", "--ref", "16x9"}, "{0,218-1000x562}"},
            {{"aspect", "--crop", "0,0,3,2", "--ref", "1x1", "--tolerance", "0.49", "--float"},
             "{0.500000,0.000000-2.000000x2.000000}"},
            {{"refine", "--short", "--crop", "0,0,4000,3000", "--max", "1920x1080"},
             "{240,0-1440x1080}"},
            // Built-in default sensor 0: mode 2 shows {80,420-3840x2160} at half scale.
            {{"transform", "--crop", "80,420,3840,2160", "--sensor", "0", "--mode", "2"},
             "{0,0-1920x1080}"},
            {{"transform-other", "--crop", "0,0,2000,1500", "--sensor", "0", "--from", "1", "--to",
              "2"},
             "{-40,-210-2000x1500}"},
            {{"key-name", "7"}, "[ZyrN3dDepth]"},
            {{"key-name", "-1"}, "[Unknown]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " -> " + row.result);
        const ToolRun run = croputil(row.args);
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.lastLine(), row.result) << run.out;
    }
}

TEST(CommandLine, TransformOtherTellsWhetherTheModesDiffered) {
    const ToolRun same = croputil(
            {"transform-other", "--crop", "1,2,3,4", "--sensor", "0", "--from", "1", "--to", "1"});
    EXPECT_EQ(same.out, "returned false\n{1,2-3x4}\n");
}

TEST(CommandLine, RefineAndP1MinOnWorkedCases) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    ToolRun run = croputil({"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080", "--min",
                            "640x480", "--bin", "1"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "{240,0-1440x1080}\n");
    run = croputil({"p1-min", "--crop", "5,5,100,100", "--ref", "4000x3000", "--min", "640x480",
                    "--bin", "2"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.lastLine(), "{1360,1020-1280x960}");
}

TEST(CommandLine, FatalRequestExitsWithThreeNamingTheMessageAndEveryInput) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    const ToolRun run = croputil({"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                                  "--min", "640x480", "--bin", "0", "--caller", "Cam Node"});
    EXPECT_EQ(run.status, kExitAsserted);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("[refineCropFromP1MinSize] [Cam Node]binNum >= 1 is needed: 0"),
              std::string::npos)
            << run.err;
    EXPECT_NE(run.err.find("request: croputil refine --crop '{0,0-4000x3000}' --max 1920x1080 "
                           "--min 640x480 --bin 0 --caller 'Cam Node' --sensor 0 --mode 0"),
              std::string::npos)
            << run.err;
    // The assertion's own echo of the message is replaced by the report: the message appears
    // once.
    const std::string message = "binNum >= 1 is needed";
    EXPECT_EQ(run.err.find(message, run.err.find(message) + 1), std::string::npos) << run.err;

    // --json still reports the steps that ran and the message; the result is null.
    const ToolRun json = croputil({"p1-min", "--crop", "-1,0,700,500", "--ref", "4000x3000",
                                   "--min", "640x480", "--json"});
    EXPECT_EQ(json.status, kExitAsserted);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_TRUE(parsed["result"].is_null());
    EXPECT_NE(parsed["fatal"].get<std::string>().find("out of Bound"), std::string::npos);
    ASSERT_EQ(parsed["steps"].size(), 1u);
    EXPECT_TRUE(parsed["steps"][0]["endedProcess"].get<bool>());
    EXPECT_EQ(parsed["steps"][0]["after"]["text"], "{-1,0-700x500}");
}

TEST(CommandLine, TraceSaysWhatEachStepDidAndEndsWithTheResult) {
    const ToolRun run = croputil(
            {"refine", "--short", "--trace", "--crop", "500,300,2000,1200", "--max", "1920x1080"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_NE(run.out.find("1 fit-max: {60,0-1800x1080}  scaled 2000x1200 -> 1800x1080 (x0.9), "
                           "moved by -440,-300"),
              std::string::npos)
            << run.out;
    EXPECT_NE(run.out.find("2 out-of-bound: {60,0-1800x1080}  unchanged"), std::string::npos);
    EXPECT_NE(run.out.find("log android W: [refineCropFromSensorMaxSize]"), std::string::npos);
    EXPECT_EQ(run.lastLine(), "{60,0-1800x1080}");

    const ToolRun moved =
            croputil({"out-of-bound", "--trace", "--crop", "-5,-5,2000,50", "--max", "1920x1080"});
    EXPECT_NE(moved.out.find("1 out-of-bound: {-80,0-2000x50}  moved by -75,+5"), std::string::npos)
            << moved.out;
}

TEST(CommandLine, SensorsListsTheGeometryAndChecksAFile) {
    const ToolRun list = croputil({"sensors"});
    EXPECT_EQ(list.status, kExitOk);
    EXPECT_NE(list.out.find("sensor 0: active array 4000x3000"), std::string::npos) << list.out;

    const ToolRun builtIn = croputil({"sensors", "--check"});
    EXPECT_EQ(builtIn.status, kExitOk) << builtIn.out;

    // Mode 1's given matrix misses the TG frame; mode 2 scales the axes differently.
    const std::string path = ::testing::TempDir() + "croputil-geometry.json";
    std::ofstream(path) << R"({"sensors": [{"id": 3, "activeArray": [4000, 3000], "modes": [
        {"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000],
         "fromActive": [0.5, 10, 0.5, 0]},
        {"mode": 2, "tgSize": [1920, 1080], "activeCrop": [0, 0, 4000, 2160]}]}]})";
    const ToolRun check = croputil({"sensors", "--check", path});
    std::remove(path.c_str());
    EXPECT_EQ(check.status, kExitCheckFailed) << check.out;
    EXPECT_NE(check.out.find("problem: sensor 3 mode 1: the matrix from the active array"),
              std::string::npos)
            << check.out;
    EXPECT_NE(check.out.find("warning: sensor 3 mode 2: scale differs between the axes: x 0.48"),
              std::string::npos)
            << check.out;
}

TEST(CommandLine, HelpForEverySubcommand) {
    for (const char* sub : {"refine", "out-of-bound", "fit-max", "aspect", "p1-min", "transform",
                            "transform-other", "key-name", "sensors"}) {
        SCOPED_TRACE(sub);
        const ToolRun run = croputil({sub, "--help"});
        EXPECT_EQ(run.status, kExitOk);
        EXPECT_NE(run.out.find(sub), std::string::npos);
    }
}

}  // namespace
}  // namespace zyrcam::croputil
