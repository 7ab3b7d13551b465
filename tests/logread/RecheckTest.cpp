// --recheck against this build, the ready-to-run command lines, and the command's outputs and
// exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "Croputil.h"
#include "EventReview.h"
#include "LibraryLogText.h"
#include "LogInputsSupport.h"
#include "ShellWords.h"

namespace zyrcam::test {
namespace {

// Changes the first match only. A missing `from` is recorded as a failure and the text comes back
// unedited, so the caller carries on. EXPECT is used because the fatal ASSERT forms cannot appear
// in a function that returns a value.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

ScanResult rechecked(const std::string& text) {
    // Declared first, so the silencing lasts until scanText has returned its result.
    logread::SilencedLibraryLog silenced;
    logread::ScanOptions options;
    options.recheck = true;
    return scanText(text, options);
}

// Turns each event into "operation status", in event order, so one list comparison checks the
// number, order and outcome of the events together.
std::vector<std::string> statuses(const ScanResult& result) {
    std::vector<std::string> list;
    for (const logread::CorrectionEvent& event : result.events) {
        list.push_back(std::string(logread::operationName(event.operation)) + " " +
                       logread::recheckName(event.recheck));
    }
    return list;
}

// The untouched log yields 11 events, none of which disagrees. Three stay cannot-check: one
// aspect, one p1-min and the transform.
TEST(Recheck, ThisBuildAgreesWithItsOwnLog) {
    const ScanResult result = rechecked(formatEntries(everyMessageKind(1, 2), {"threadtime"}));
    EXPECT_EQ(statuses(result),
              (std::vector<std::string>{
                      "out-of-bound agrees", "out-of-bound agrees", "fit-max agrees",
                      "fit-max agrees", "aspect agrees", "aspect cannot-check", "p1-min agrees",
                      "p1-min agrees", "p1-min agrees", "p1-min cannot-check",
                      "transform cannot-check"}));
}

TEST(Recheck, LinesThisBuildWouldNotWriteAreMarked) {
    const std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    // Each edit spoils one event. Some alter the logged result, such as x 240 to 241. Others alter
    // the input so that the message no longer fits it: binNum 2 does meet "binNum >= 1", and a
    // 1000x1000 crop already lies within 1920x1080. The last edit touches wording alone, so the
    // message text has to match as well as the numbers.
    const struct {
        const char* from;
        const char* to;
        const char* disagreeing;
    } cases[] = {
            {"correctedTgCrop:{240,0-1440x1080}", "correctedTgCrop:{241,0-1440x1080}", "fit-max"},
            {"crop: {0,0-4000x3000} maxSize:1920x1080", "crop: {0,0-1000x1000} maxSize:1920x1080", "fit-max"},
            {"after refine crop region {0,20-100x50}", "after refine crop region {0,-60-100x50}", "out-of-bound"},
            {"after refine crop region {0,20-100x50}", "after refine crop region {-200,20-100x50}", "out-of-bound"},
            {"mismatch-> 1.000000 != 1.777778", "mismatch-> 1.700000 != 1.777778", "aspect"},
            {"binNum >= 1 is needed: 0", "binNum >= 1 is needed: 2", "p1-min"},
            {"crop {5,5-100x100} < minSize", "crop {5,5-2000x2000} < minSize", "p1-min"},
            {"out of Bound, please check crop region {-1,0-640x480}",
             "out of Bound, please check crop region {1,0-640x480}", "p1-min"},
            {"[refineOutOfBound] out of Bound, please check",
             "[refineOutOfBound] out of bounds, please check", "out-of-bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // replaceOnce takes its text by value, so every case starts from the unedited log and the
        // edits do not add up.
        const ScanResult result = rechecked(replaceOnce(text, c.from, c.to));
        std::vector<std::string> disagreeing;
        for (const logread::CorrectionEvent& event : result.events) {
            if (event.recheck == logread::RecheckStatus::Disagrees) {
                disagreeing.push_back(logread::operationName(event.operation));
            }
        }
        // Comparing the whole list catches both an edit that goes unnoticed and one that makes a
        // neighbouring event disagree.
        EXPECT_EQ(disagreeing, std::vector<std::string>{c.disagreeing});
    }
}

TEST(Recheck, AFitWithoutItsDebugLineGetsThisBuildsResult) {
    std::vector<LogEntry> entries = everyMessageKind(1, 2);
    // Priority 3 is Android's debug level. With those entries gone, the log no longer states the
    // result of the fit.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const LogEntry& e) { return e.priority == 3; }),
                  entries.end());
    const ScanResult result = rechecked(formatEntries(entries, {"threadtime"}));
    ASSERT_GE(result.events.size(), 3u);
    // Index 2 is the first fit, after the two out-of-bound events. The smaller ratio is 1080/3000
    // = 0.36, giving a width of 4000 x 0.36 = 1440 and an x of (1920 - 1440) / 2 = 240. The
    // asterisk appears here together with afterComputed.
    EXPECT_EQ(eventLine(result.events[2]), "fit-max 1/2 {0,0-4000x3000} -> {240,0-1440x1080}* scaled");
    EXPECT_TRUE(result.events[2].afterComputed);
}

TEST(Recheck, CommandLinesRepeatTheLoggedFit) {
    // Scanned without recheck, so the command lines have to be present in a plain scan too.
    const ScanResult result = scanText(formatEntries(everyMessageKind(1, 2), {"threadtime"}));
    int fits = 0;
    for (const logread::CorrectionEvent& event : result.events) {
        if (event.operation != logread::Operation::FitMax) continue;
        ++fits;
        std::vector<std::string> args = shellWords(event.command);
        // Fatal, because front() and erase() below need at least one word.
        ASSERT_GE(args.size(), 2u) << event.command;
        EXPECT_EQ(args.front(), "croputil");
        // runCroputil takes the arguments without the program name.
        args.erase(args.begin());
        std::ostringstream out, err;
        logread::SilencedLibraryLog silenced;
        EXPECT_EQ(croputil::runCroputil(args, out, err), 0) << err.str();
        // The output must be the logged rectangle and a newline, nothing more.
        EXPECT_EQ(out.str(), event.after->text + "\n") << event.command;
    }
    // Without this count the test would pass even if the scan found no fit at all.
    EXPECT_EQ(fits, 2);
}

// Exit status 0 means no disagreement, 1 means the recheck found one, and 2 means a bad argument
// or an unreadable input.
TEST(LogCommand, TableJsonAndExitStatuses) {
    const std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    const std::string good = temporaryPath("good.txt");
    writeFile(good, text);
    const std::string bad = temporaryPath("bad.txt");
    writeFile(bad, replaceOnce(text, "correctedTgCrop:{240,0-1440x1080}", "correctedTgCrop:{241,0-1440x1080}"));
    std::string out, err;

    EXPECT_EQ(croputilLog({good}, out, err), 0) << err;
    EXPECT_NE(out.find("1/2      {0,0-4000x3000} -> {240,0-1440x1080}  scaled 4000x3000 -> 1440x1080 (x0.36), moved by +240,+0"), std::string::npos) << out;
    EXPECT_NE(out.find("$ croputil fit-max --crop '{0,0-4000x3000}' --max 1920x1080 --sensor 1 --mode 2"),
              std::string::npos);
    EXPECT_NE(out.find("Summary: 11 corrections from 16 lines"), std::string::npos) << out;
    EXPECT_NE(out.find("fatal requests: 3"), std::string::npos);

    // The good log still holds events that cannot be checked, and these do not raise the status.
    EXPECT_EQ(croputilLog({"--recheck", good}, out, err), 0);
    EXPECT_EQ(croputilLog({"--recheck", bad}, out, err), 1);
    EXPECT_NE(out.find("recheck: DISAGREES: this build gives {240,0-1440x1080}, the log {241,0-1440x1080}"),
              std::string::npos) << out;

    EXPECT_EQ(croputilLog({"--json", "--recheck", bad}, out, err), 1);
    const nlohmann::json json = nlohmann::json::parse(out);
    EXPECT_EQ(json["schema"], "zyrcam-croputil/1");
    EXPECT_EQ(json["command"], "log");
    EXPECT_EQ(json["events"].size(), 11u);
    EXPECT_EQ(json["summary"]["recheck"]["disagrees"], 1);
    EXPECT_EQ(json["status"], "disagreements");

    const std::string missing = temporaryPath("missing.txt");
    // One unreadable input fails the whole run, even though the readable one comes first. Since
    // `out` held text from the previous call, the emptiness check below also relies on croputilLog
    // replacing its contents.
    EXPECT_EQ(croputilLog({good, missing}, out, err), 2);
    EXPECT_EQ(err, "croputil log: " + missing + ": cannot open: No such file or directory\n");
    EXPECT_EQ(out, "") << "a bad argument writes nothing on standard output";
    EXPECT_EQ(croputilLog({"--jobs", "many", good}, out, err), 2);
    EXPECT_NE(err.find("--jobs"), std::string::npos) << err;
}

TEST(LogCommand, SeveralInputsRunAtOnceAndMergeTheirSummaries) {
    // Three jobs for five inputs, so there are more files than can run at once. The three words
    // here also put the first path at args[3].
    std::vector<std::string> args{"--json", "-j", "3"};
    for (int i = 0; i < 5; ++i) {
        const std::string path = temporaryPath("many-" + std::to_string(i) + ".txt");
        // Different numbers per file keep the inputs distinguishable. Each file gives 11 events
        // and 3 fatal requests, hence 55 and 15 below.
        writeFile(path, formatEntries(everyMessageKind(10 + i, 20 + i), {"threadtime"}));
        args.push_back(path);
    }
    std::string out, err;
    ASSERT_EQ(croputilLog(args, out, err), 0) << err;
    const nlohmann::json json = nlohmann::json::parse(out);
    ASSERT_EQ(json["events"].size(), 55u);
    EXPECT_EQ(json["summary"]["events"], 55);
    EXPECT_EQ(json["summary"]["fatalCount"], 15);
    EXPECT_EQ(json["inputs"].size(), 5u);
    // Events of each input together, in the order of the inputs.
    for (std::size_t i = 0; i < 55; ++i) {
        // Eleven events per input: events 0 to 10 belong to args[3], and event 54 gives 54 / 11 =
        // 4, so args[7].
        EXPECT_EQ(json["events"][i]["input"], args[3 + i / 11]);
    }
}

}  // namespace
}  // namespace zyrcam::test

namespace zyrcam::test {
namespace {

TEST(LogCommand, JsonFollowsTheSchema) {
    const std::string capture = temporaryPath("schema-capture.txt");
    writeFile(capture, formatEntries(everyMessageKind(1, 2), {"threadtime"}));
    const std::string raw = temporaryPath("schema-raw.txt");
    writeFile(raw, formatEntries(everyMessageKind(1, 2), {"raw"}));
    const std::string invalid = temporaryPath("schema-invalid.txt");
    // The byte 0xff never occurs in valid UTF-8, so the JSON writer has to cope with a caller name
    // it cannot copy through unchanged.
    writeFile(invalid, "01-01 00:00:00.000  1  2 F zyrcam-croputils: [refineCropFromP1MinSize] "
                       "[cam\xff]binNum >= 1 is needed: 0\n");
    const std::vector<std::vector<std::string>> runs = {
            {"--json", capture},
            {"--json", "--recheck", capture, raw},
            {"--json", invalid},
    };
    std::string files;
    int index = 0;
    for (const std::vector<std::string>& args : runs) {
        std::string out, err;
        // The exit status is ignored, since only the shape of the output matters here.
        croputilLog(args, out, err);
        const std::string path = temporaryPath("schema-" + std::to_string(index++) + ".json");
        writeFile(path, out);
        files += " '" + path + "'";
    }
    // The ZYRCAM_ macros must expand to string literals, because they are joined to their
    // neighbours at compile time. One validator process gets the schema first, then every output
    // file.
    const std::string command = "'" ZYRCAM_PYTHON3 "' '" ZYRCAM_LOGREAD_VALIDATOR "' '" ZYRCAM_LOGREAD_SCHEMA "'" + files;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace zyrcam::test
