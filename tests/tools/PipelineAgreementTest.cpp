// The tool's step-by-step run of the pipeline gives the same crop and the same log lines as
// refineTgCrop itself, on every output of the log frame, for both rectangle types and both forms,
// fatal ends included.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "AndroidLogCapture.h"
#include "FatalCapture.h"
#include "RecordingLogger.h"
#include "RequestRun.h"
#include "RunReport.h"

namespace zyrcam::croputil {
namespace {

using test::AndroidLogCapture;
using test::RecordingLogger;
using test::ScopedLoggerState;

// Android log, plain and detailed logger; warnings and debug messages.
constexpr std::uint32_t kAllOutputs = 0x43;

// minSize and binNum reach refineTgCrop only in the long form, so the zeros in the short form row
// do not end that run.
struct Case {
    const char* name;
    bool logs;  // whether the library writes any line for it
    bool shortForm;
    bool useFloat;
    NSCam::MRectF crop;  // also the integer crop, truncated
    NSCam::MSize maxSize;
    NSCam::MSize minSize;
    std::int32_t binNum;
};

// Each changes the crop in a different set of steps, or ends the process.
// clang-format off
const Case kCases[] = {
        {"unchanged",               false, false, false, {0, 0, 1920, 1440},                 {1920, 1440}, {640, 480}, 1},
        {"fit only",                true,  false, false, {0, 0, 4000, 3000},                 {1920, 1080}, {640, 480}, 1},
        {"three steps change it",   true,  false, false, {-100, 20, 100, 50},                {1920, 1080}, {640, 480}, 2},
        {"aspect, fit and move",    true,  false, false, {1000, 900, 3000, 1000},            {1920, 1080}, {1920, 1080}, 1},
        {"float fractions",         true,  false, true,  {0.5f, 10.25f, 1920.5f, 1080.25f},  {1920, 1080}, {48, 37}, 1},
        {"short form",              true,  true,  true,  {-5, -5, 2000, 50},                 {1920, 1080}, {0, 0}, 0},
        {"zero minSize ends it",    true,  false, false, {0, 0, 4000, 3000},                 {1920, 1080}, {640, 0}, 1},
        {"bin 0 ends it",           true,  false, true,  {-10, 20, 100, 50},                 {1920, 1080}, {640, 480}, 0},
        {"negative corner ends it", true,  false, true,  {0, 0, 10, 10},                     {639, 480},   {640, 480}, 1},
};
// clang-format on

Request requestOf(const Case& c) {
    Request r;
    r.operation = Operation::Refine;
    r.shortForm = c.shortForm;
    r.useFloat = c.useFloat;
    r.floatCrop = c.crop;
    // Both crops are filled whatever useFloat says, so any row can drive either type. The casts
    // cut toward zero: {0.5, 10.25, 1920.5, 1080.25} becomes {0, 10, 1920, 1080}.
    r.intCrop =
            NSCam::MRect{static_cast<std::int32_t>(c.crop.x), static_cast<std::int32_t>(c.crop.y),
                         static_cast<std::int32_t>(c.crop.w), static_cast<std::int32_t>(c.crop.h)};
    r.sensorId = 3;
    r.sensorMode = 1;
    r.frame = c.maxSize;
    r.minimum = c.minSize;
    r.binNum = c.binNum;
    r.callerName = "agreement";
    r.output = OutputForm::Trace;
    return r;
}

// The common form to which the direct library call and the tool's stepwise run are both reduced,
// so that they can be compared member by member. fatal stays empty when no assertion was hit.
struct Observed {
    std::string result;  // the crop's text form, also after an assertion
    std::vector<LogLine> log;
    std::optional<std::string> fatal;
};

// Runs refineTgCrop directly, as the reference for runTool. The crop is a by-value copy that the
// library changes in place. It lives outside the lambda, so what it held when an assertion struck
// can still be read afterwards.
template <typename T>
Observed callLibrary(const Request& r, T crop) {
    Observed seen;
    RecordingLogger logger;
    // The logger and the Android capture have to be in place before the library is called, since
    // the log is collected from both afterwards.
    ScopedLoggerState instance(logger);
    AndroidLogCapture android;
    seen.fatal = test::captureFatal([&] {
        if (!r.shortForm) {
            NSCam::Feature::CropUtils::refineTgCrop(r.sensorId, r.sensorMode, r.frame, r.binNum,
                                                    r.minimum, crop, r.callerName.c_str());
        } else {
            NSCam::Feature::CropUtils::refineTgCrop(r.sensorId, r.sensorMode, r.frame, crop,
                                                    r.callerName.c_str());
        }
    });
    seen.result = NSCam::Feature::CropUtils::toString(crop);
    // The frame writes each message to the Android log before the logger.
    for (const auto& line : android.lines()) {
        seen.log.push_back(LogLine{LogLine::Output::AndroidLog, line.priority, line.message});
    }
    // Calls on the logger that are not writes carry no log line and are left out, so that the
    // sizes match the tool's record.
    for (const auto& call : logger.calls()) {
        if (call.isWrite())
            seen.log.push_back(LogLine{LogLine::Output::Logger, call.level, call.text});
    }
    return seen;
}

Observed runTool(const Request& r) {
    // Produces the same Observed from RequestRun. The run object is declared outside the lambda
    // because it is needed again when an assertion cuts run() short.
    Observed seen;
    RequestRun run(r);
    std::optional<RunRecord> record;
    seen.fatal = test::captureFatal([&] { record = run.run(); });
    // After an assertion the assignment in the lambda has not taken place, so the record is built
    // from what the run object kept, together with the message.
    if (seen.fatal) record = run.recordAtAssertion(*seen.fatal);
    // A run that ended early has no result. The crop as its last step left it stands in, which
    // matches the in-place crop that callLibrary reads after an assertion.
    seen.result = record->result ? record->result->text : record->steps.back().after.text;
    // Same order as callLibrary: Android lines, then logger lines.
    for (const LogLine& line : record->log) {
        if (line.output == LogLine::Output::AndroidLog) seen.log.push_back(line);
    }
    for (const LogLine& line : record->log) {
        if (line.output == LogLine::Output::Logger) seen.log.push_back(line);
    }
    // The count holds for the fatal rows too: each of them is expected to end in its last step, so
    // no earlier step may be the one that stops the run.
    const std::size_t steps = r.shortForm ? 2 : 4;
    EXPECT_EQ(record->steps.size(), steps);
    EXPECT_EQ(record->steps.back().endedProcess, seen.fatal.has_value());
    return seen;
}

TEST(PipelineAgreement, StepwiseRunMatchesRefineTgCrop) {
    // These settings stay in force over the whole loop, so both runs of a case log under the same
    // conditions.
    ScopedLoggerState settings(kAllOutputs, 5, 0x01001000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Request r = requestOf(c);
        const Observed tool = runTool(r);
        const Observed library =
                r.useFloat ? callLibrary(r, r.floatCrop) : callLibrary(r, r.intCrop);
        EXPECT_EQ(tool.result, library.result);
        EXPECT_EQ(tool.fatal, library.fatal);
        // The sizes must agree before the loop, which indexes both logs with one counter.
        ASSERT_EQ(tool.log.size(), library.log.size());
        for (std::size_t i = 0; i < tool.log.size(); ++i) {
            EXPECT_EQ(tool.log[i], library.log[i]) << tool.log[i].text << "\n"
                                                   << library.log[i].text;
        }
        // Two empty logs would also agree, so this makes sure that the rows meant to log really
        // did, and that the quiet one stayed quiet.
        EXPECT_EQ(!library.log.empty(), c.logs);
    }
}

TEST(PipelineAgreement, JsonHoldsEachStepTheResultAndTheLog) {
    ScopedLoggerState settings(0x1, 2);
    // The row is picked by position, so inserting one before it breaks the expectations below. Its
    // 100x50 crop fits 1920x1080 and leaves fit-max nothing to do, its x of -100 forces a move,
    // and the 640x480 minimum forces the enlargement.
    const Request r = requestOf(kCases[2]);
    RequestRun run(r);
    const RunRecord record = run.run();
    const nlohmann::json json = nlohmann::json::parse(jsonText(r, record));
    EXPECT_EQ(json["command"], "refine");
    EXPECT_EQ(json["inputs"]["binNum"], 2);
    // Fatal on purpose: json is const, and reading an element that does not exist from a const
    // nlohmann value is undefined, so the loop may start only with four steps present.
    ASSERT_EQ(json["steps"].size(), 4u);
    const char* names[] = {"aspect", "fit-max", "out-of-bound", "p1-min"};
    const char* kinds[] = {"reshaped", "unchanged", "moved", "enlarged"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(json["steps"][i]["name"], names[i]);
        EXPECT_EQ(json["steps"][i]["after"]["text"], record.steps[i].after.text);
        EXPECT_EQ(json["steps"][i]["change"], kinds[i]);
        EXPECT_TRUE(json["steps"][i].contains("aspectError"));
    }
    EXPECT_EQ(json["result"]["text"], record.result->text);
    EXPECT_EQ(json["log"].size(), record.log.size());
    // The key would mark a request that the library ended; this one runs to its result.
    EXPECT_FALSE(json.contains("fatal"));
}

}  // namespace
}  // namespace zyrcam::croputil
