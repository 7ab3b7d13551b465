// The command line in-process: argument errors, each subcommand on a worked case, the outputs,
// the subcommand table and the child process's boundary.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "Croputil.h"
#include "FatalCapture.h"
#include "ForkAvailability.h"
#include "RecordingLogger.h"
#include "RequestRun.h"
#include "RunReport.h"
#include "ShellWords.h"
#include "Subcommands.h"

namespace zyrcam::croputil {
namespace {

// What one run of the tool left behind: its exit status and the full text of its two output
// streams, kept apart so that a test can tell a result from a message.
struct ToolRun {
    int status;
    std::string out;
    std::string err;

    // Drops one trailing newline first, since otherwise the last line would be the empty text
    // after it: "returned false\n{1,2-3x4}\n" gives "{1,2-3x4}". Output without any newline is
    // returned whole, and empty output gives an empty string.
    std::string lastLine() const {
        std::string text = out;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }

    // The text after "PREFIX" on the first line that starts with it, or empty.
    std::string lineAfter(const std::string& prefix) const {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // Searching backwards from position 0 can match at position 0 alone, so this is a
            // starts-with test that does not scan the rest of the line. An empty result means
            // either that no line starts with the prefix or that nothing follows it; callers that
            // expect no such line compare with the empty string.
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        return "";
    }
};

// Runs the tool in this process with string streams in place of the standard ones. The arguments
// start at the subcommand or the tool's own option; the program name is not among them. Logger
// settings in force in the test process therefore also apply to the run.
ToolRun croputil(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runCroputil(args, out, err);
    return ToolRun{status, out.str(), err.str()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string readFile(const std::string& path) {
    // Binary mode and the stream buffer iterator keep each byte, blanks and newlines included, so
    // the text can be compared exactly. A file that cannot be opened reads as empty.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The rows cover malformed values, options left out or combined wrongly, unknown names, and a
// picture path that cannot be written. The last kind shows an order the tool has to keep: the crop
// itself is correct there, yet it must not be on standard output once writing the picture has
// failed.
TEST(CommandLine, BadInputExitsWithTwoAndPrintsNothingOnStandardOutput) {
    struct Row {
        std::vector<std::string> args;
        const char* message;  // part of the standard error
    };
    // clang-format off
    const Row rows[] = {
        {{"refine", "--crop", "1,2,3", "--max", "1920x1080", "--min", "640x480"}, "--crop '1,2,3': expected X,Y,W,H"},
        {{"refine", "--crop", "0,0,10,10", "--max", "0x1080", "--min", "640x480"}, "--max '0x1080': expected WxH with two positive integers"},
        {{"refine", "--crop", "0,0,10,10", "--max", "1920x0", "--min", "640x480"}, "--max '1920x0': expected WxH with two positive integers"},
        {{"refine", "--crop", "0,0,10,10", "--max", "1920x1080", "--min", "640x480", "--bin", "x"}, "--bin 'x': expected a decimal integer"},
        {{"frobnicate", "--crop", "0,0,1,1"}, "unknown subcommand 'frobnicate'"},
        {{"-v", "frobnicate"}, "unknown subcommand 'frobnicate'"},
        {{"refine", "--max", "1920x1080", "--min", "640x480"}, "--crop is required"},
        {{"refine", "--crop", "0,0,10,10", "--min", "640x480"}, "--max WxH is needed"},
        {{"refine", "--crop", "0,0,10,10", "--max", "1920x1080"}, "--min WxH is needed"},
        {{"refine", "--crop", "0,0,10,10", "--sensor", "0", "--mode", "9", "--min", "640x480"}, "--mode '9': expected a mode of sensor 0 in built-in default (0, 1, 2)"},
        {{"refine", "--crop", "0,0,10,10", "--sensor", "7", "--mode", "0", "--min", "640x480"}, "--sensor '7': expected a sensor of built-in default (0)"},
        // A sensor alone names no mode, so no maxSize.
        {{"refine", "--crop", "0,0,10,10", "--sensor", "0", "--min", "640x480"}, "--max WxH is needed, or --sensor ID and --mode M"},
        // An encoded surrogate, an overlong NUL and the C1 control U+009F: each shown escaped.
        {{"refine", "--crop", "0,0,10,10", "--max", "1920x1080", "--min", "640x480", "--caller", "a\xED\xA0\x80" "b\xC0\x80" "c\xC2\x9F"}, "--caller 'a\\xed\\xa0\\x80b\\xc0\\x80c\\xc2\\x9f': expected UTF-8 text"},
        {{"p1-min", "--crop", "0,0,10,10", "--ref", "1x1", "--max", "1x1", "--min", "1x1"}, "--ref and --max both give the frame"},
        {{"aspect", "--crop", "0,0,10,10", "--ref", "4x3", "--tolerance", "a bit"}, "--tolerance 'a bit'"},
        {{"transform", "--crop", "0,0,10,10", "--sensor", "0", "--mode", "one"}, "--mode 'one'"},
        {{"transform-other", "--crop", "0,0,10,10", "--sensor", "0", "--from", "1", "--to", "two"}, "--to 'two'"},
        {{"key-name", "seven"}, "KEY 'seven'"},
        {{"out-of-bound", "--crop", "0,0,10,10", "--max", "1920x1080", "--svg", "/nonexistent-dir/x.svg"}, "--svg '/nonexistent-dir/x.svg': cannot write"},
        {{"out-of-bound", "--crop", "0,0,10,10", "--max", "1920x1080", "--json", "--trace"}, "--json and --trace cannot be combined"},
        {{"out-of-bound", "--crop", "a {1,2-3x4} b {5,6-7x8}", "--crop-index", "3", "--max", "1920x1080"}, "--crop-index '3': expected 1 to 2: --crop holds 2 crops"},
        {{"out-of-bound", "--crop", "0,0,10,10", "--crop-index", "2", "--max", "1920x1080"}, "--crop-index '2': expected 1: --crop holds one crop"},
        {{"out-of-bound", "--crop", "0,0,10,10", "--crop-index", "0", "--max", "1920x1080"}, "--crop-index '0': expected 1: --crop holds one crop"},
        {{"out-of-bound", "--crop", "W refineOutOfBound out of Bound", "--max", "1920x1080"}, "or a log line holding it"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " ... " + row.message);
        const ToolRun run = croputil(row.args);
        EXPECT_EQ(run.status, kExitUsage);
        // Comparing the whole stream, not searching it, makes sure that a script reading standard
        // output never takes part of an error for a crop.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, row.message)) << run.err;
    }
}

// The expected crops can be worked by hand. Float out-of-bound: 1850.25 + 100.5 passes 1920, so x
// becomes 1920 - 100.5 = 1819.5. Fit-max: 3000x1000 shrinks by 2/3 to 2000x667 and is centred in
// the height of 1500, at y 416. Aspect: 1000 * 9 / 16 = 562.5 gives height 562, and half of what
// is cut off, 218.75, gives y 218. Transform-other goes through the active array: {0,0-4000x3000},
// less the corner 80,420 and halved, is {-40,-210-2000x1500}.
TEST(CommandLine, EachCorrectionOnAWorkedCase) {
    struct Row {
        std::vector<std::string> args;
        const char* result;
    };
    // clang-format off
    const Row rows[] = {
        {{"out-of-bound", "--crop", "{-10,20-100x50}", "--max", "1920x1080"}, "{0,20-100x50}"},
        {{"out-of-bound", "--float", "--crop", "1850.25,0,100.5,20", "--max", "1920x1080"}, "{1819.500000,0.000000-100.500000x20.000000}"},
        {{"fit-max", "--crop", "100,50,3000,1000", "--max", "2000x1500"}, "{0,416-2000x667}"},
        {{"fit-max", "--crop", "100,50,3000,1000", "--max", "2000X1500"}, "{0,416-2000x667}"},
        // Built-in default sensor 0, mode 1: a TG size of 2000x1500.
        {{"fit-max", "--crop", "100,50,3000,1000", "--sensor", "0", "--mode", "1"}, "{0,416-2000x667}"},
        {{"aspect", "--crop", "0,0,1000,1000", "--ref", "16x9"}, "{0,218-1000x562}"},
        {{"aspect", "--crop", "0,0,3,2", "--ref", "1x1", "--tolerance", "0.49", "--float"}, "{0.500000,0.000000-2.000000x2.000000}"},
        {{"refine", "--short", "--crop", "0,0,4000,3000", "--max", "1920x1080"}, "{240,0-1440x1080}"},
        // Built-in default sensor 0: mode 2 shows {80,420-3840x2160} at half scale.
        {{"transform", "--crop", "80,420,3840,2160", "--sensor", "0", "--mode", "2"}, "{0,0-1920x1080}"},
        {{"transform-other", "--crop", "0,0,2000,1500", "--sensor", "0", "--from", "1", "--to", "2"}, "{-40,-210-2000x1500}"},
        {{"key-name", "7"}, "[ZyrN3dDepth]"},
        {{"key-name", "-1"}, "[Unknown]"},
        // The tool's own option before the subcommand.
        {{"-v", "key-name", "7"}, "[ZyrN3dDepth]"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " -> " + row.result);
        const ToolRun run = croputil(row.args);
        EXPECT_EQ(run.status, kExitOk) << run.err;
        // The last line is compared because a subcommand may print more before its result, as
        // transform-other does with its "returned" line.
        EXPECT_EQ(run.lastLine(), row.result) << run.out;
    }
}

TEST(CommandLine, TransformOtherTellsWhetherTheModesDiffered) {
    const ToolRun same = croputil(
            {"transform-other", "--crop", "1,2,3,4", "--sensor", "0", "--from", "1", "--to", "1"});
    // Equal modes make the library call return false and leave the crop alone. The whole output is
    // compared, which also fixes the order: the return value first, the crop last.
    EXPECT_EQ(same.out, "returned false\n{1,2-3x4}\n");
}

TEST(CommandLine, RefineAndP1MinOnWorkedCases) {
    // The full refine form and p1-min can end in the library's assertion, so the tool runs them in
    // a child process and the test needs fork().
    ZYRCAM_SKIP_WITHOUT_FORK();
    ToolRun run = croputil({"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080", "--min",
                            "640x480", "--bin", "1"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "{240,0-1440x1080}\n");
    // With --max left out, the frame is the TG size of sensor 0 mode 1, 2000x1500. The crop has
    // the same 4:3 shape, so it is halved to fill the frame exactly and lands at 0,0. Leaving out
    // --bin as well shows that it has a usable default.
    run = croputil({"refine", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "1", "--min",
                    "640x480"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "{0,0-2000x1500}\n");
    // The minimum is multiplied by the bin number: 640x480 at bin 2 asks for 1280x960. The
    // enlarged crop is centred in the 4000x3000 frame, so x is (4000 - 1280) / 2 = 1360 and y is
    // (3000 - 960) / 2 = 1020; the old corner 5,5 plays no part.
    run = croputil({"p1-min", "--crop", "5,5,100,100", "--ref", "4000x3000", "--min", "640x480",
                    "--bin", "2"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.lastLine(), "{1360,1020-1280x960}");
    // Grown in height, shrunk in width, the same area: resized, not enlarged.
    run = croputil({"p1-min", "--trace", "--crop", "0,0,200,50", "--ref", "1920x1080", "--min",
                    "100x100"});
    // The new size is centred in the frame: (1920 - 100) / 2 = 910 and (1080 - 100) / 2 = 490.
    EXPECT_TRUE(contains(run.out, "1 p1-min: {910,490-100x100}  resized 200x50 -> 100x100"))
            << run.out;
}

TEST(CommandLine, FatalRequestExitsWithThreeNamingTheMessageAndEveryInput) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    // Bin 0 breaks the library's demand for a bin number of at least 1 and ends the child. The
    // caller name holds a blank so that the request line has to quote it.
    const ToolRun run = croputil({"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                                  "--min", "640x480", "--bin", "0", "--caller", "Cam Node"});
    EXPECT_EQ(run.status, kExitAsserted);
    // A run that asserted has no result, so the plain form prints nothing, not even the crop
    // reached before the assertion.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "[refineCropFromP1MinSize] [Cam Node]binNum >= 1 is needed: 0"))
            << run.err;
    EXPECT_TRUE(contains(run.err,
                         "request: croputil refine --crop '{0,0-4000x3000}' --max 1920x1080 "
                         "--min 640x480 --bin 0 --caller 'Cam Node' --sensor 0 --mode 0"))
            << run.err;
    // The assertion's own echo of the message is replaced by the report: the message appears
    // once.
    const std::string message = "binNum >= 1 is needed";
    // Looks for a second occurrence, starting one character after the first. The first is already
    // checked above; without that check, text that lacks the message altogether would pass here
    // too.
    EXPECT_EQ(run.err.find(message, run.err.find(message) + 1), std::string::npos) << run.err;
    // Nor does the echo leave an empty line behind.
    EXPECT_FALSE(contains("\n" + run.err, "\n\n")) << run.err;

    // --json still reports the steps that ran and the message; the result is null.
    const ToolRun json = croputil({"p1-min", "--crop", "-1,0,700,500", "--ref", "4000x3000",
                                   "--min", "640x480", "--json"});
    // The 700x500 crop is larger than the 640x480 minimum, so its size needs no change and the
    // negative corner alone makes the library assert. That is why the crop after the step still
    // equals the input.
    EXPECT_EQ(json.status, kExitAsserted);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_TRUE(parsed["result"].is_null());
    EXPECT_TRUE(contains(parsed["fatal"].get<std::string>(), "out of Bound"));
    // An assertion that stops the test, because the lines below index the first step, and indexing
    // a const JSON array past its end is undefined.
    ASSERT_EQ(parsed["steps"].size(), 1u);
    EXPECT_TRUE(parsed["steps"][0]["endedProcess"].get<bool>());
    EXPECT_EQ(parsed["steps"][0]["after"]["text"], "{-1,0-700x500}");
    // The step that ended the process keeps its own log lines, the fatal one last.
    ASSERT_FALSE(parsed["steps"][0]["log"].empty());
    // The fatal text is written both at the top level and as the step's last log entry; the two
    // have to stay the same text. The check for a non-empty log comes first because back() needs
    // an element.
    EXPECT_EQ(parsed["steps"][0]["log"].back()["text"], parsed["fatal"]);
}

// What the request renders when RequestRun runs it directly, the assertion caught by unwinding.
// That is done in a forked process of its own: unwinding out of liblog's assertion leaves its
// aborter lock held, which would hang the tool's own child processes later on.
RenderedRun renderedWithoutTheTool(const Request& r) {
    // Carries the rendering from the child to this process. Failures come back as text in the
    // standard output field, so the caller's comparison fails and prints the cause instead of
    // needing an error path of its own.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return RenderedRun{"pipe failed", ""};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        RequestRun run(r);
        // Filled only if the run returns. When the assertion ends it, captureFatal gives the
        // message and the record is built from the run object, which is why that object lives
        // outside the captured call and still holds the steps done so far.
        std::optional<RunRecord> record;
        const auto fatal = test::captureFatal([&] { record = run.run(); });
        if (fatal) record = run.recordAtAssertion(*fatal);
        const RenderedRun rendered = renderRun(r, *record);
        // One pipe carries two texts, so a NUL marks where the first ends. Standard output must
        // therefore hold no NUL itself, as the parent splits at the first one; the picture comes
        // last and may hold anything.
        const std::string packed = rendered.standardOutput + '\0' + rendered.picture;
        for (std::size_t done = 0; done < packed.size();) {
            // A write to a pipe may take fewer bytes than offered, so the loop goes on from what
            // was taken. An error or a zero count ends it, and the parent then sees a shortened
            // text that does not match.
            const ssize_t n = write(pipeFds[1], packed.data() + done, packed.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent; a
        // normal return would carry on with the remaining tests in the child.
        _exit(0);
    }
    // The parent has to close its own copy of the write end. While any copy is open, read never
    // reports the end of the data, and the loop below would wait forever.
    close(pipeFds[1]);
    std::string packed;
    char buffer[4096];
    // Reads to the end before waiting for the child. In the other order, a rendering larger than
    // the pipe's buffer would block the child in write while the parent waits for its exit. Zero
    // means the write ends are closed; a negative count, an error, ends the loop too.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) packed.append(buffer, n);
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    const std::size_t end = packed.find('\0');
    // No NUL means that the child ended before it had sent the first text in full. Whatever did
    // arrive is kept in the message.
    if (end == std::string::npos) return RenderedRun{"no rendering: " + packed, ""};
    return RenderedRun{packed.substr(0, end), packed.substr(end + 1)};
}

// The child renders the outputs itself; what the parent writes is exactly what the same request
// renders in this process, for a run that returns and for runs the assertion ends.
TEST(CommandLine, ChildProcessHandsOverExactlyWhatItRendered) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    const std::string svgPath = ::testing::TempDir() + "croputil-child.svg";
    struct Row {
        const char* name;
        Operation operation;
        OutputForm output;
        NSCam::MRect crop;
        std::int32_t binNum;
        int status;
    };
    // clang-format off
    const Row rows[] = {
        {"refine returns, trace",        Operation::Refine, OutputForm::Trace, {-100, 20, 100, 50}, 2, kExitOk},
        {"refine asserts, json",         Operation::Refine, OutputForm::Json,  {0, 0, 4000, 3000},  0, kExitAsserted},
        {"p1-min asserts, trace",        Operation::P1Min,  OutputForm::Trace, {-1, 0, 700, 500},   1, kExitAsserted},
    };
    // clang-format on
    const test::ScopedLoggerState settings(0x1, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Builds by hand the request that the command line further down should be parsed into. The
        // two have to agree field by field, so a new option given there needs its field set here,
        // or the outputs differ for a reason that has nothing to do with the child process.
        Request r;
        r.operation = row.operation;
        r.intCrop = row.crop;
        // The crop is kept as text as well as numbers, because the report shows the crop as it was
        // typed. The same string is passed to --crop.
        r.cropText = std::to_string(row.crop.x) + "," + std::to_string(row.crop.y) + "," +
                     std::to_string(row.crop.w) + "," + std::to_string(row.crop.h);
        r.frame = NSCam::MSize{1920, 1080};
        r.minimum = NSCam::MSize{640, 480};
        r.binNum = row.binNum;
        r.output = row.output;
        r.picture = true;
        const RenderedRun expected = renderedWithoutTheTool(r);

        // The frame goes by another option name in p1-min, where it is the reference size,
        // although the request holds it in the same field.
        const char* frameOption = row.operation == Operation::P1Min ? "--ref" : "--max";
        const ToolRun run =
                croputil({operationName(row.operation), "--crop", r.cropText, frameOption,
                          "1920x1080", "--min", "640x480", "--bin", std::to_string(row.binNum),
                          row.output == OutputForm::Json ? "--json" : "--trace", "--svg", svgPath});
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, expected.standardOutput);
        EXPECT_EQ(readFile(svgPath), expected.picture);
        // Removed after each row, so that a row whose run writes no picture reads an empty file
        // and cannot pass on the picture of the row before.
        std::remove(svgPath.c_str());
    }
}

TEST(CommandLine, TraceSaysWhatEachStepDidAndEndsWithTheResult) {
    // The smaller of 1920 / 2000 = 0.96 and 1080 / 1200 = 0.9 sets the scale, giving 1800x1080.
    // Centring puts x at (1920 - 1800) / 2 = 60 and y at 0, which is a move of 60 - 500 = -440 and
    // 0 - 300 = -300.
    const ToolRun run = croputil(
            {"refine", "--short", "--trace", "--crop", "500,300,2000,1200", "--max", "1920x1080"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_TRUE(contains(run.out,
                         "1 fit-max: {60,0-1800x1080}  scaled 2000x1200 -> 1800x1080 (x0.9), "
                         "moved by -440,-300"))
            << run.out;
    // A step that changes nothing is still numbered and reported, so the trace shows the whole
    // pipeline and not just the steps that had an effect.
    EXPECT_TRUE(contains(run.out, "2 out-of-bound: {60,0-1800x1080}  unchanged"));
    EXPECT_TRUE(contains(run.out, "log android W: [refineCropFromSensorMaxSize]"));
    EXPECT_EQ(run.lastLine(), "{60,0-1800x1080}");

    // The crop is wider than the frame, and this correction moves without resizing. The corner
    // first goes from -5,-5 to 0,0; the right edge, at 2000, then passes 1920, so x becomes 1920 -
    // 2000 = -80. The move is reported from the input to the end, -75 and +5, not as two moves.
    const ToolRun moved =
            croputil({"out-of-bound", "--trace", "--crop", "-5,-5,2000,50", "--max", "1920x1080"});
    EXPECT_TRUE(contains(moved.out, "1 out-of-bound: {-80,0-2000x50}  moved by -75,+5"))
            << moved.out;
}

// The error is the crop's ratio minus the reference's: positive for a crop too wide.
TEST(CommandLine, TraceSignsTheAspectErrorByWhichSideIsTooLong) {
    struct Row {
        const char* crop;
        const char* aspect;
    };
    // The two crops are off by the same factor, but the error is a difference of ratios: 2 - 1 = 1
    // against 0.5 - 1 = -0.5. A tolerance therefore allows more for a wide crop than for a tall
    // one of the same distortion.
    const Row rows[] = {
            {"0,0,2000,1000", "aspect 2 vs 1 (1x1): error +1"},
            {"0,0,1000,2000", "aspect 0.5 vs 1 (1x1): error -0.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crop);
        // A tolerance this wide leaves the crop as it is.
        const ToolRun run = croputil(
                {"aspect", "--trace", "--crop", row.crop, "--ref", "1x1", "--tolerance", "10"});
        EXPECT_TRUE(contains(run.out, std::string("unchanged; ") + row.aspect)) << run.out;
    }
}

// -v opens the logger's gate of the library's debug lines for the run, and only with -v.
TEST(CommandLine, VerboseShowsTheLibrarysDebugLines) {
    // Pins the logger settings for this test, with a details level too low for debug lines, so
    // that neither the environment nor an earlier test can open the gate. The previous state comes
    // back when the scope ends.
    const test::ScopedLoggerState settings(0x1, 2);
    const std::vector<std::string> args{"refine",        "--short", "--trace",  "--crop",
                                        "0,0,4000,3000", "--max",   "1920x1080"};
    const std::string debugLine =
            "log android D: [refineCropFromSensorMaxSize] sensorId:0 sensorMode:0 max size "
            "correctedTgCrop:{240,0-1440x1080}";
    // The option belongs to the tool and not to the subcommand, so it is put in front of the
    // subcommand's name.
    std::vector<std::string> verbose{"-v"};
    verbose.insert(verbose.end(), args.begin(), args.end());
    EXPECT_TRUE(contains(croputil(verbose).out, debugLine)) << croputil(verbose).out;
    // Comes after the verbose runs, in the same process and under the same settings, so it also
    // fails if -v leaves the gate open behind it.
    EXPECT_FALSE(contains(croputil(args).out, "log android D:")) << croputil(args).out;
}

// The tables below come in two halves: the requests that run in this process, and those that run
// in a child process (a request the library may end), a test of their own that is skipped, by
// name, where fork() is unavailable.
struct CommandRow {
    // The command without an output option, which the helpers below append themselves. They name a
    // row by its first two words, so a row needs at least two.
    std::vector<std::string> args;
    const char* expected = "";  // what the test checks the run against, if anything
};

// The JSON's inputs name every value the library was called with, under the library's names.
void expectJsonInputs(const CommandRow& row) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::vector<std::string> args = row.args;
    args.push_back("--json");
    const ToolRun run = croputil(args);
    // Stops this helper only, so a failing row does not keep the rows after it from being checked.
    // It comes before the parse, which would throw on output that is not JSON.
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Objects compare without regard to key order, but each key must be there and none besides, so
    // a value added to the inputs has to be added to the rows. The tolerance used, 0.25, is exact
    // as a float and as a double and compares equal whichever width it went through.
    EXPECT_EQ(nlohmann::json::parse(run.out)["inputs"], nlohmann::json::parse(row.expected));
}

// Sensor and mode left out appear as 0, because the library is called with them all the same.
// Sensor 3 mode 4 is not in the built-in geometry, yet it is accepted beside --max, where the
// numbers are just passed on. The origin of the maximum is given in the row that takes it from the
// geometry and not where --max states it.
TEST(CommandLine, JsonInputsHoldEveryValueOfTheCall) {
    // clang-format off
    const CommandRow rows[] = {
        {{"refine", "--short", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "1"},
         R"({"crop":"0,0,4000,3000","form":"short","maxSize":{"h":1500,"w":2000},"maxSizeFrom":"sensor geometry","sensorId":0,"sensorMode":1,"type":"MRect"})"},
        {{"out-of-bound", "--crop", "1,2,3,4", "--max", "10x20", "--sensor", "3", "--mode", "4"},
         R"({"crop":"1,2,3,4","maxSize":{"h":20,"w":10},"sensorId":3,"sensorMode":4,"type":"MRect"})"},
        {{"fit-max", "--float", "--crop", "1,2,3,4", "--max", "10x20"},
         R"({"crop":"1,2,3,4","maxSize":{"h":20,"w":10},"sensorId":0,"sensorMode":0,"type":"MRectF"})"},
        {{"aspect", "--crop", "0,0,3,2", "--ref", "1x1", "--tolerance", "0.25", "--sensor", "5"},
         R"({"crop":"0,0,3,2","referSize":{"h":1,"w":1},"sensorId":5,"tolerance":0.25,"type":"MRect"})"},
        {{"transform", "--crop", "80,420,3840,2160", "--sensor", "0", "--mode", "2"},
         R"({"crop":"80,420,3840,2160","sensorId":0,"sensorMode":2,"type":"MRect"})"},
        {{"transform-other", "--crop", "0,0,2000,1500", "--sensor", "0", "--from", "1", "--to", "2"},
         R"({"crop":"0,0,2000,1500","dstSensorMode":2,"sensorId":0,"srcSensorMode":1,"type":"MRect"})"},
    };
    // clang-format on
    for (const CommandRow& row : rows) expectJsonInputs(row);
}

TEST(CommandLine, JsonInputsHoldEveryValueOfTheCallInAChildProcess) {
    // These two requests may end in the assertion and so run in a child. The second row leaves out
    // --caller and shows the tool's default name, which is passed to the library like a typed one.
    ZYRCAM_SKIP_WITHOUT_FORK();
    // clang-format off
    const CommandRow rows[] = {
        {{"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080", "--min", "640x480", "--bin", "2", "--caller", "cam"},
         R"({"binNum":2,"callerName":"cam","crop":"0,0,4000,3000","form":"full","maxSize":{"h":1080,"w":1920},"minSize":{"h":480,"w":640},"sensorId":0,"sensorMode":0,"type":"MRect"})"},
        {{"p1-min", "--crop", "5,5,100,100", "--ref", "4000x3000", "--min", "640x480", "--bin", "2", "--mode", "1"},
         R"({"binNum":2,"callerName":"croputil","crop":"5,5,100,100","minSize":{"h":480,"w":640},"refSize":{"h":3000,"w":4000},"sensorId":0,"sensorMode":1,"type":"MRect"})"},
    };
    // clang-format on
    for (const CommandRow& row : rows) expectJsonInputs(row);
}

// The request line of a report is a command that runs: pasted back, it gives the same result.
void expectRequestLineRunsWhenPastedBack(const CommandRow& row) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::vector<std::string> args = row.args;
    args.push_back("--trace");
    const ToolRun traced = croputil(args);
    ASSERT_EQ(traced.status, kExitOk) << traced.err;
    // The line is split as a shell would split it, so a quoted value such as a caller with a blank
    // or an apostrophe comes back as a single argument.
    const std::vector<std::string> words = test::shellWords(traced.lineAfter("request: "));
    // Needed before the accesses below: without a request line there are no words, and both the
    // first word and the range that starts after it would be out of bounds.
    ASSERT_GE(words.size(), 2u) << traced.out;
    EXPECT_EQ(words[0], "croputil");
    // Every option of the row is in the line under its own name (p1-min's frame is --ref).
    for (const std::string& arg : row.args) {
        // Picks out the long options. Their values are not looked for as words, since the line may
        // write a crop in another form than the row; wrong values show in the comparison of
        // results. A crop such as -5,-5,2000,50 starts with one dash and is passed over.
        if (arg.rfind("--", 0) == 0) {
            EXPECT_NE(std::find(words.begin(), words.end(), arg), words.end()) << arg;
        }
    }
    // Drops the program name, which croputil() does not take among its arguments.
    const ToolRun pasted = croputil(std::vector<std::string>(words.begin() + 1, words.end()));
    EXPECT_EQ(pasted.status, kExitOk) << pasted.err;
    // The trace ends with the plain output.
    ASSERT_FALSE(pasted.out.empty());
    // Compares the end of the trace with the pasted run's whole output. The min keeps the start
    // from wrapping below zero when the pasted output is the longer one; the comparison then fails
    // instead of substr throwing. The check for empty output above matters, since an empty text
    // would match the end of anything.
    EXPECT_EQ(traced.out.substr(traced.out.size() - std::min(traced.out.size(), pasted.out.size())),
              pasted.out);
}

TEST(CommandLine, RequestLineRunsWhenPastedBack) {
    // clang-format off
    const CommandRow rows[] = {
        {{"refine", "--short", "--float", "--crop", "0.5,0,4000,3000", "--max", "1920x1080"}},
        {{"out-of-bound", "--crop", "-5,-5,2000,50", "--max", "1920x1080", "--sensor", "2", "--mode", "3"}},
        {{"fit-max", "--crop", "100,50,3000,1000", "--sensor", "0", "--mode", "1"}},
        {{"aspect", "--crop", "0,0,3,2", "--ref", "1x1", "--tolerance", "0.25", "--sensor", "5"}},
        {{"transform", "--crop", "80,420,3840,2160", "--sensor", "0", "--mode", "2"}},
        {{"transform-other", "--crop", "0,0,2000,1500", "--sensor", "0", "--from", "1", "--to", "2"}},
    };
    // clang-format on
    for (const CommandRow& row : rows) expectRequestLineRunsWhenPastedBack(row);
}

TEST(CommandLine, RequestLineRunsWhenPastedBackInAChildProcess) {
    // Both subcommands run in a child process. The caller "it's mine" tests the quoting hardest,
    // as an apostrophe would otherwise close the quoted word early.
    ZYRCAM_SKIP_WITHOUT_FORK();
    // clang-format off
    const CommandRow rows[] = {
        {{"refine", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "1", "--min", "640x480", "--bin", "2", "--caller", "it's mine"}},
        {{"p1-min", "--crop", "5,5,100,100", "--sensor", "0", "--mode", "1", "--min", "640x480", "--bin", "2"}},
        // The frame given as --ref, and an empty caller, which must be quoted to stay a word.
        {{"p1-min", "--crop", "0,0,200,50", "--ref", "1920x1080", "--min", "100x100", "--caller", ""}},
    };
    // clang-format on
    for (const CommandRow& row : rows) expectRequestLineRunsWhenPastedBack(row);
}

TEST(CommandLine, SensorsListsTheGeometryAndChecksAFile) {
    const ToolRun list = croputil({"sensors"});
    EXPECT_EQ(list.status, kExitOk);
    EXPECT_TRUE(contains(list.out, "sensor 0: active array 4000x3000")) << list.out;

    // Without a path, --check looks at the geometry in force, which must have no problems of its
    // own.
    const ToolRun builtIn = croputil({"sensors", "--check"});
    EXPECT_EQ(builtIn.status, kExitOk) << builtIn.out;

    struct Row {
        const char* name;
        const char* modes;
        // The status depends on problems alone: a warning is printed but leaves the run
        // successful, so a script can use the status to refuse a file that is truly inconsistent.
        int status;
        const char* line;
    };
    // Mode 1's given matrix misses the TG frame; mode 2 scales the axes differently.
    // clang-format off
    const Row rows[] = {
        {"a problem", R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000], "fromActive": [0.5, 10, 0.5, 0]})",
         kExitCheckFailed, "problem: sensor 3 mode 1: the matrix from the active array"},
        {"a warning alone", R"({"mode": 2, "tgSize": [1920, 1080], "activeCrop": [0, 0, 4000, 2160]})",
         kExitOk, "warning: sensor 3 mode 2: scale differs between the axes: x 0.48"},
        // Both corners land half a pixel off, which still counts as on them.
        {"corners 0.5 px off", R"({"mode": 1, "tgSize": [2000, 1500], "activeCrop": [0, 0, 4000, 3000], "fromActive": [0.5, 0.5, 0.5, -0.5]})",
         kExitOk, "0 problem(s), 0 warning(s)"},
    };
    // clang-format on
    const std::string path = ::testing::TempDir() + "croputil-geometry.json";
    // The matrix reads as a scale and a shift for each axis. In the first row the right edge maps
    // to 4000 * 0.5 + 10 = 2010 instead of 2000, a problem. In the second the axes scale by 1920 /
    // 4000 = 0.48 and 1080 / 2160 = 0.5, a warning.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the tool opens it. Each row supplies one mode, and the text
        // around it makes that a complete geometry with a single sensor, 3.
        std::ofstream(path) << R"({"sensors": [{"id": 3, "activeArray": [4000, 3000], "modes": [)"
                            << row.modes << "]}]}";
        const ToolRun check = croputil({"sensors", "--check", path});
        std::remove(path.c_str());
        EXPECT_EQ(check.status, row.status) << check.out;
        EXPECT_TRUE(contains(check.out, row.line)) << check.out;
    }
}

// Every subcommand of the table is on the command line with its help and its options.
TEST(CommandLine, HelpShowsEverySubcommandAndItsOptions) {
    const ToolRun top = croputil({"--help"});
    EXPECT_EQ(top.status, kExitOk);
    // Walks the tool's own table, so a new subcommand is covered here without a change to the
    // test.
    for (const Subcommand& row : subcommands()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(contains(top.out, std::string(row.name))) << top.out;
        EXPECT_TRUE(contains(top.out, row.help)) << top.out;

        const ToolRun help = croputil({row.name, "--help"});
        EXPECT_EQ(help.status, kExitOk);
        EXPECT_TRUE(contains(help.out, row.help)) << help.out;
        // A scratch parser, filled by the same function that the tool's table holds, yields the
        // option names to look for. Nothing is parsed with it; the bound values are there because
        // the options need something to write to.
        CLI::App options;
        CommandOptions bound;
        row.addOptions(options, bound);
        for (const CLI::Option* option : options.get_options()) {
            EXPECT_TRUE(contains(help.out, option->get_name())) << option->get_name();
        }
        // Another subcommand's help is not shown instead.
        const std::string other = operationNamed(row.name) ? "--check" : "--crop";
        // An operation on a crop must not show --check, an option of sensors, and a subcommand
        // that is not such an operation must not show --crop. Either would mean that the help came
        // from the wrong row.
        EXPECT_FALSE(contains(help.out, other)) << help.out;
    }
    // The error for an unknown name has to list the names that would have worked.
    const ToolRun unknown = croputil({"frobnicate"});
    for (const Subcommand& row : subcommands()) {
        EXPECT_TRUE(contains(unknown.err, std::string(row.name))) << row.name;
    }
}

// A transform without a matrix exits with 5 and says so in every output; --version and --help
// tell the version, the statuses and the environment.
TEST(CommandLine, StatusesTellAMappedCropFromAFailedOne) {
    // Equal modes succeed even where the mode has no matrix, as 7 to 7 shows, because then nothing
    // has to be mapped. With different modes either end can lack its matrix, and the note names
    // the mode that does, be it the source or the destination.
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* error;  // the note of the trace and the JSON; empty for none
    };
    // clang-format off
    const Row rows[] = {
        {{"transform", "--crop", "0,0,100,100", "--sensor", "0", "--mode", "7"}, kExitLibraryError, "no matrix for sensor 0 mode 7: crop unchanged"},
        {{"transform", "--crop", "0,0,100,100", "--sensor", "3", "--mode", "0"}, kExitLibraryError, "no matrix for sensor 3 mode 0: crop unchanged"},
        {{"transform-other", "--crop", "0,0,100,100", "--sensor", "0", "--from", "1", "--to", "7"}, kExitLibraryError, "no matrix for sensor 0 mode 7: crop unchanged"},
        {{"transform-other", "--crop", "0,0,100,100", "--sensor", "0", "--from", "7", "--to", "1"}, kExitLibraryError, "no matrix for sensor 0 mode 7: crop unchanged"},
        {{"transform-other", "--crop", "0,0,100,100", "--sensor", "0", "--from", "7", "--to", "7"}, kExitOk, ""},
        {{"transform", "--crop", "0,0,100,100", "--sensor", "0", "--mode", "1"}, kExitOk, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Relies on the order of the row's arguments: the seventh is the value of --mode or
        // --from, and the last is that of --mode or --to. A row with fewer than seven arguments
        // would read past the end.
        SCOPED_TRACE(row.args[0] + " " + row.args[6] + " " + row.args.back());
        const ToolRun plain = croputil(row.args);
        EXPECT_EQ(plain.status, row.status);
        if (row.status == kExitLibraryError) {
            // The unchanged crop is still printed, and it looks just like a mapped one. In the
            // plain form the exit status is what tells them apart on the caller's side.
            EXPECT_EQ(plain.lastLine(), "{0,0-100x100}");
        }

        std::vector<std::string> traced = row.args;
        traced.push_back("--trace");
        const ToolRun trace = croputil(traced);
        EXPECT_EQ(trace.status, row.status);
        // For rows without an error the trace has no such line, and lineAfter then gives the empty
        // string that the row expects.
        EXPECT_EQ(trace.lineAfter("error: "), row.error);

        std::vector<std::string> json = row.args;
        json.push_back("--json");
        const ToolRun j = croputil(json);
        EXPECT_EQ(j.status, row.status);
        const nlohmann::json parsed = nlohmann::json::parse(j.out);
        // The default stands in for an absent key, so successful runs, which need no error entry,
        // compare equal to the empty text.
        EXPECT_EQ(parsed.value("error", ""), row.error);
    }

    const ToolRun version = croputil({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_EQ(version.out,
              std::string("croputil (libzyrcam.croputils) ") + ZYRCAM_CROPUTILS_VERSION + "\n");
    // The version text and its three numbers are separate macros; this catches a change made to
    // one and not to the other.
    EXPECT_EQ(std::to_string(ZYRCAM_CROPUTILS_VERSION_MAJOR) + "." +
                      std::to_string(ZYRCAM_CROPUTILS_VERSION_MINOR) + "." +
                      std::to_string(ZYRCAM_CROPUTILS_VERSION_PATCH),
              ZYRCAM_CROPUTILS_VERSION);

    const ToolRun help = croputil({"--help"});
    // Taken from the tool's table of statuses, so a status added there must also show in the help,
    // in this exact layout.
    for (const ExitStatusMeaning& row : kExitStatusMeanings) {
        EXPECT_TRUE(contains(help.out, "  " + std::to_string(row.status) + "  " + row.meaning))
                << row.status;
    }
    // These names are written out here and not read from a table, so a new environment variable
    // has to be added by hand to be checked.
    for (const char* variable : {"ZYRCAM_SENSOR_GEOMETRY", "ZYRCAM_ULOG_MODE",
                                 "ZYRCAM_ULOG_DETAILS_LEVEL", "ZYRCAM_ULOG_DETAILS_MASK"}) {
        EXPECT_TRUE(contains(help.out, variable)) << variable;
    }
}

// --crop takes blanks in and around the crop, and a whole log line.
TEST(CommandLine, PastedCropsAreFoundInTheirLine) {
    struct Row {
        std::string crop;
        std::vector<std::string> more;
        const char* input;  // the crop taken, as the trace's input line shows it
        const char* note;   // on standard error; empty for none
    };
    // A whole log line: the date, time, process numbers and the comma in the message come before
    // the crop, and none of them may be taken for part of it.
    const std::string warning =
            "12-23 22:52:39.123  1234  1234 W zyrcam-croputils: [refineOutOfBound] out of Bound, "
            "please check crop region {-10,20-100x50}";
    // Two crops in one line. Without an index the first is taken, and a note on standard error
    // says so, since a silent choice could easily be the wrong one.
    const std::string two = "before {-10,20-100x50} after {0,20-100x50}";
    // clang-format off
    const Row rows[] = {
        {"{-10, 20-100x50}", {}, "{-10,20-100x50}", ""},
        {" {-10,20-100x50} ", {}, "{-10,20-100x50}", ""},
        {"{ -10 , 20 - 100 x 50 }\n", {}, "{-10,20-100x50}", ""},
        {" -10, 20, 100, 50 ", {}, "{-10,20-100x50}", ""},
        {warning, {}, "{-10,20-100x50}", ""},
        {two, {}, "{-10,20-100x50}", "took {-10,20-100x50}, the first of 2 crops in the line (--crop-index 2 takes the second)"},
        {two, {"--crop-index", "2"}, "{0,20-100x50}", "took {0,20-100x50}, the second of 2 crops in the line (--crop-index 1 takes the first)"},
        {"zyrcam-croputils W [refineOutOfBound] crop {-0.500000,10.250000-100.500000x20.000000}", {"--float"}, "{-0.500000,10.250000-100.500000x20.000000}", ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crop);
        std::vector<std::string> args{"out-of-bound", "--crop",    row.crop,
                                      "--max",        "1920x1080", "--trace"};
        args.insert(args.end(), row.more.begin(), row.more.end());
        const ToolRun run = croputil(args);
        EXPECT_EQ(run.status, kExitOk) << run.err;
        // Compares just the start of the input line, because the trace may add more after the
        // crop.
        EXPECT_EQ(run.lineAfter("input: ").substr(0, std::string(row.input).size()), row.input);
        if (*row.note == '\0') {
            // With one crop there was nothing to choose, so no note may appear. Only the note is
            // looked for, not an empty stream, so other messages on standard error do not fail the
            // row.
            EXPECT_FALSE(contains(run.err, "--crop: took")) << run.err;
        } else {
            EXPECT_TRUE(contains(run.err, row.note)) << run.err;
        }
    }
}

// Rectangle fields keep their type, a log entry's level has one meaning, and every subcommand
// prints JSON with the schema's name and its own.
TEST(CommandLine, JsonKeepsTypesAndNamesItsSchema) {
    const nlohmann::json integers =
            nlohmann::json::parse(croputil({"refine", "--crop", "-10,20,100,50", "--max",
                                            "1920x1080", "--min", "64x48", "--json"})
                                          .out);
    EXPECT_EQ(integers["schema"], "zyrcam-croputil/1");
    EXPECT_EQ(integers["command"], "refine");
    // The type is asked for directly, because JSON numbers compare by value: 50 and 50.0 would be
    // equal and a change of type would go unseen.
    EXPECT_TRUE(integers["result"]["h"].is_number_integer()) << integers["result"];
    EXPECT_TRUE(integers["input"]["x"].is_number_integer());
    // Without this an empty log would pass, as the loop below would have nothing to check.
    ASSERT_FALSE(integers["log"].empty());
    for (const nlohmann::json& line : integers["log"]) {
        EXPECT_EQ(line["priority"], 5) << line;  // warnings only, whichever output
        EXPECT_EQ(line["level"], "warn") << line;
    }

    // A warning is priority 5, level "warn", whichever output the logger's mode sends it to.
    for (const std::uint32_t mode : {0x1u, 0x2u}) {
        SCOPED_TRACE(mode);
        // Restored at the end of each pass, so the second mode does not start from the settings of
        // the first. Mode 0x1 sends the warning to the Android log and 0x2 to the framework
        // logger; the entry differs in its output field, while priority and level stay the same.
        const test::ScopedLoggerState settings(mode, 2);
        const nlohmann::json warned =
                nlohmann::json::parse(croputil({"out-of-bound", "--crop", "-10,20,100,50", "--max",
                                                "1920x1080", "--json"})
                                              .out);
        ASSERT_FALSE(warned["log"].empty()) << warned;
        for (const nlohmann::json& line : warned["log"]) {
            EXPECT_EQ(line["output"], mode == 0x1u ? "android" : "logger") << line;
            EXPECT_EQ(line["priority"], 5) << line;
            EXPECT_EQ(line["level"], "warn") << line;
        }
    }

    const nlohmann::json floats =
            nlohmann::json::parse(croputil({"out-of-bound", "--float", "--crop", "{nan,-3-100x20}",
                                            "--max", "1920x1080", "--json"})
                                          .out);
    // The height is 20, a whole number, and must still be written as a float so that a reader sees
    // one type for the field whatever its value.
    EXPECT_TRUE(floats["result"]["h"].is_number_float()) << floats["result"];
    // JSON has no number for NaN, so the value is written as a string. Anything that reads the
    // rectangle fields has to expect text as well as numbers.
    EXPECT_EQ(floats["result"]["x"], "nan");

    const ToolRun keys = croputil({"key-name", "2", "--json"});
    EXPECT_EQ(keys.status, kExitOk);
    const nlohmann::json keyJson = nlohmann::json::parse(keys.out);
    EXPECT_EQ(keyJson["command"], "key-name");
    EXPECT_EQ(keyJson["keys"][0]["key"], 2);
    // Compared with the plain form's output instead of a literal, so the two forms cannot drift
    // apart when a name changes.
    EXPECT_EQ(keyJson["keys"][0]["name"], croputil({"key-name", "2"}).lastLine());

    const ToolRun sensors = croputil({"sensors", "--check", "--json"});
    EXPECT_EQ(sensors.status, kExitOk);
    const nlohmann::json sensorJson = nlohmann::json::parse(sensors.out);
    EXPECT_EQ(sensorJson["command"], "sensors");
    // The index is a position in the list, which matches the mode number because the built-in
    // sensor has modes 0, 1 and 2. The size is an object with w and h here, while the geometry
    // file takes a pair in brackets. The parentheses around the expected value keep its commas
    // from splitting the macro's arguments.
    EXPECT_EQ(sensorJson["sensors"][0]["modes"][2]["tgSize"],
              (nlohmann::json{{"w", 1920}, {"h", 1080}}));
    EXPECT_TRUE(sensorJson["check"]["problems"].empty());
}

}  // namespace
}  // namespace zyrcam::croputil
