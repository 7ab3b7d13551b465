// What a tuning engineer narrows the output to (operation, sensor, mode, process, thread, time,
// the summary alone), and what the summary adds up, filters applied first.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Croputil.h"
#include "EventHtml.h"
#include "EventJson.h"
#include "EventTable.h"
#include "LibraryLogText.h"
#include "LogInputsSupport.h"
#include "LogSummary.h"

namespace zyrcam::test {
namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MSize;

// Every message kind in 100/101, then one out-of-bound move in 28410/4194304; line i at
// 22:13:20 + i seconds.
std::string twoProcesses() {
    std::vector<LogEntry> entries = everyMessageKind(100, 101);
    MRect outside{-7, 0, 10, 10};
    for (const LogEntry& entry :
         captureEntries([&] { refineOutOfBound(0, 0, MSize{1920, 1080}, outside); }, 28410, 4194304)) {
        entries.push_back(entry);
    }
    // Replaces the times of the capture, so that the time filters have fixed values to compare
    // with. One second per line lets a bound fall between two neighbouring lines.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].seconds = 1700000000 + static_cast<std::int64_t>(i);
        entries[i].nanoseconds = 0;
    }
    // The formatter prints local time, and 1700000000 is 22:13:20 on 14 November 2023 in UTC.
    // Without this the hours would depend on the machine. The setting holds for the whole process
    // and is not restored.
    setenv("TZ", "UTC", 1);
    return formatEntries(entries, {"threadtime"});
}

TEST(Filters, NarrowTheRowsAndTheSummary) {
    const std::string path = temporaryPath("two-processes.txt");
    writeFile(path, twoProcesses());
    // Values of a repeated option add up, while different options narrow each other: of the 3
    // out-of-bound events, `--pid 100` leaves 2. The last move logs at 22:13:35 and 22:13:36 and
    // still passes `--since` 22:13:36, so its later line counts. A bound may carry a year although
    // the log lines have none.
    const struct {
        std::vector<std::string> args;
        unsigned events;
    } cases[] = {
            {{}, 12},
            {{"--operation", "fit-max"}, 2},
            {{"--operation", "out-of-bound", "--operation", "aspect"}, 5},
            {{"--sensor", "1", "--mode", "3"}, 1},
            {{"--sensor", "3"}, 1},
            {{"--pid", "28410"}, 1},
            {{"--tid", "101"}, 11},
            {{"--pid", "100", "--operation", "out-of-bound"}, 2},
            // Line 1 at 22:13:20, the last (17) at 22:13:36.
            {{"--since", "11-14 22:13:36"}, 1},
            {{"--since", "2023-11-14 22:13:36.000"}, 1},
            {{"--until", "11-14 22:13:20.5"}, 1},
            {{"--since", "11-14 22:13:21", "--until", "11-14 22:13:24"}, 2},
            {{"--since", "1700000016.0"}, 0},  // seconds do not compare with a date: nothing passes
    };
    // Goes through the command as a user would call it and compares two independent results: the
    // number of rows in the JSON and the sum of the counts in its summary. A filter applied to one
    // of them alone would show as a difference.
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& arg : c.args) name += arg + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        args.push_back(path);
        std::string out, err;
        ASSERT_EQ(croputilLog(args, out, err), 0) << err;
        const nlohmann::json json = nlohmann::json::parse(out);
        EXPECT_EQ(json["events"].size(), c.events);
        unsigned counted = 0;
        for (const auto& group : json["summary"]["counts"]) counted += group["count"].get<unsigned>();
        EXPECT_EQ(counted, c.events) << "the summary counts what passed";
    }

    std::string out, err;
    // Neither the table head nor a row may appear, but the filter still has to act on the count.
    ASSERT_EQ(croputilLog({"--summary", "--operation", "fit-max", path}, out, err), 0) << err;
    EXPECT_EQ(out.find("LINE "), std::string::npos) << out;
    EXPECT_EQ(out.find("{0,0-4000x3000} -> {240,0-1440x1080}  scaled"), std::string::npos) << out;
    EXPECT_NE(out.find("Summary: 2 corrections"), std::string::npos) << out;

    // A bad value ends with exit code 2, and the message repeats the option and the value before
    // it says what is expected.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{"--operation", "fitmax"}, "--operation 'fitmax': expected out-of-bound, fit-max"},
                 {{"--since", "yesterday"}, "--since 'yesterday': expected a logcat time"}}) {
        std::vector<std::string> full = args;
        full.push_back(path);
        EXPECT_EQ(croputilLog(full, out, err), 2);
        EXPECT_NE(err.find(message), std::string::npos) << err;
        // `out` still held the summary of the call before, so it is empty here only if croputilLog
        // replaces the text instead of appending.
        EXPECT_EQ(out, "");
    }
}

// Read in binary, so that the comparison with a picture is byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --svg FILE --row N draws the row numbered N as the table shows the rows: after the filters,
// across the inputs in their order, through the one picture of an event.
TEST(RowPicture, DrawsTheRowTheTableNumbers) {
    const std::string path = temporaryPath("rows.txt");
    writeFile(path, twoProcesses());
    const std::string svg = temporaryPath("row.svg");
    logread::ScanOptions fitMax;
    fitMax.filter.operations = {"fit-max"};
    // The expected pictures come from a scan of the same file inside the test, so the command has
    // to agree with the scan on both the numbering and the drawing.
    const std::vector<logread::CorrectionEvent> all = scanFile(path).events;
    const std::vector<logread::CorrectionEvent> fits = scanFile(path, fitMax).events;
    ASSERT_EQ(all.size(), 12u);
    ASSERT_EQ(fits.size(), 2u);
    // Rows count from 1 and the vectors from 0, so row 12 is all[11]. With two inputs of 12
    // events, row 14 is 14 - 12 = 2, the second event of the second input, and `-j 4` must not
    // change that order.
    const struct {
        std::vector<std::string> args;
        std::string picture;
    } cases[] = {
            {{"--row", "1", path}, logread::eventSvg(all[0])},
            {{"--row", "12", path}, logread::eventSvg(all[11])},
            {{"--row", "2", "--operation", "fit-max", path}, logread::eventSvg(fits[1])},
            // The second input's rows follow the first's: row 14 is its second.
            {{"--row", "14", "-j", "4", path, path}, logread::eventSvg(all[1])},
    };
    for (const auto& c : cases) {
        // Reads the third argument too, so a case needs at least three.
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        std::vector<std::string> args{"--svg", svg};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out, err;
        ASSERT_EQ(croputilLog(args, out, err), 0) << err;
        EXPECT_EQ(fileText(svg), c.picture);
        EXPECT_NE(out.find("Summary: "), std::string::npos) << "the table is still written";
    }
    // Guards the comparisons above: if these two pictures were equal, drawing the wrong row could
    // go unnoticed.
    EXPECT_NE(logread::eventSvg(all[0]), logread::eventSvg(all[11]));

    // Bad values are named with what is expected; a row past the last says how many there are.
    const std::string unwritable = temporaryPath("no-such-folder") + "/row.svg";
    // Errors that show in the arguments or in opening the picture file come before the inputs are
    // read, so nothing is printed. Whether a row exists is known once the rows have been counted,
    // so there the table is already out when the error is reported.
    const struct {
        std::vector<std::string> args;
        std::string message;
        bool read;  // the inputs were read (the table written) before the error
    } errors[] = {
            {{"--svg", svg, "--row", "0"}, "--row '0': expected a row number from 1", false},
            {{"--svg", svg, "--row", "two"}, "--row 'two': expected a row number from 1", false},
            {{"--svg", svg}, "--svg '" + svg + "': expected --svg FILE and --row N together", false},
            {{"--row", "3"}, "--row '3': expected --svg FILE and --row N together", false},
            {{"--svg", unwritable, "--row", "1"}, "--svg '" + unwritable + "': cannot write the file: No such file",
             false},
            {{"--svg", svg, "--row", "13"}, "--row '13': there are 12 rows; expected a row number from 1 to 12", true},
            {{"--svg", svg, "--row", "3", "--operation", "fit-max"},
             "--row '3': there are 2 rows after the filters; expected a row number from 1 to 2", true},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.message);
        // The runs above left a picture at this path. It has to go first, or the check at the end
        // would find the old file. Removing a file that does not exist is no error.
        std::filesystem::remove(svg);
        std::vector<std::string> args = e.args;
        args.push_back(path);
        std::string out, err;
        EXPECT_EQ(croputilLog(args, out, err), 2);
        EXPECT_NE(err.find("croputil log: " + e.message), std::string::npos) << err;
        EXPECT_EQ(out.empty(), !e.read) << out;
        EXPECT_FALSE(std::filesystem::exists(svg)) << "no picture left behind";
    }
}

// An event of `operation` at line `line` and `time`, moved by `dx` pixels.
logread::CorrectionEvent movedEvent(std::uint64_t line, const std::string& time, int dx) {
    logread::CorrectionEvent event;
    event.input = "capture";
    event.lineNumbers = {line};
    event.time = time;
    // The sort key is derived from the same text, so that the order by time and the time shown
    // cannot disagree.
    event.timeKey = logread::timeSortKey(time);
    event.before = croputil::TextCrop{{0, 0, 10, 10, "{0,0-10x10}"}};
    event.after = croputil::TextCrop{
            {static_cast<double>(dx), 0, 10, 10, "{" + std::to_string(dx) + ",0-10x10}"}};
    return event;
}

TEST(Summary, FirstLastLargestMovesAndEmpty) {
    logread::LogSummary summary;
    summary.add(movedEvent(1, "11-14 22:13:20.000", 3));
    summary.add(movedEvent(2, "11-14 22:13:20.000", 1));  // the same time: the later line is last
    for (int dx : {6, 2, 5, 4}) summary.add(movedEvent(static_cast<std::uint64_t>(2 + dx), "11-14 22:13:19.000", dx));
    ASSERT_TRUE(summary.last);
    EXPECT_EQ(summary.last->line, 2u);
    EXPECT_EQ(summary.first->line, 8u) << "the earliest time, 6 px, line 8";
    std::vector<double> moves;
    for (const logread::MoveRecord& move : summary.largestMoves) moves.push_back(move.distance);
    // Six moves went in and five come out, largest first; the move of 1 pixel is the one dropped.
    EXPECT_EQ(moves, (std::vector<double>{6, 5, 4, 3, 2}));

    // Two inputs that differ only in nanoseconds: the earlier is first, whichever merges first.
    logread::LogSummary late, early;
    late.add(movedEvent(1, "11-14 22:13:20.000000002", 1));
    early.add(movedEvent(1, "11-14 22:13:20.000000001", 1));
    early.events = 1;
    // Inputs may be merged in either order, so the result has to come from the times and not from
    // the order of the calls. Merging into an empty summary must take over the first and last of
    // the other.
    for (const bool earlyFirst : {true, false}) {
        logread::LogSummary merged;
        merged.merge(earlyFirst ? early : late);
        merged.merge(earlyFirst ? late : early);
        EXPECT_EQ(merged.first->time, "11-14 22:13:20.000000001");
        EXPECT_EQ(merged.last->time, "11-14 22:13:20.000000002");
    }

    // An empty input is a valid one: exit code 0 and a summary with zeros, not an error.
    const std::string empty = temporaryPath("empty.txt");
    writeFile(empty, "");
    std::string out, err;
    EXPECT_EQ(croputilLog({empty}, out, err), 0) << err;
    EXPECT_NE(out.find("Summary: 0 corrections from 0 lines"), std::string::npos) << out;
}

// The minimum is the base size times the bin number: 640 * 2 = 1280 and 480 * 2 = 960. The 100x100
// crop lies below it and is refined, while `before` must still report the original width of 100.
TEST(Summary, JsonMinimumOfAP1EventIsTheMinimumSize) {
    const std::vector<LogEntry> entries = captureEntries(
            [] {
                MRect small{5, 5, 100, 100};
                refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 2, MSize{640, 480}, small, "cam");
            },
            3, 4);
    const ScanResult result = scanText(formatEntries(entries, {"threadtime"}));
    ASSERT_EQ(result.events.size(), 1u);
    const nlohmann::json json = logread::eventJson(result.events[0]);
    // Objects compare equal when their keys and values match, so an additional key in `minimum`
    // would fail here too.
    EXPECT_EQ(json["minimum"], (nlohmann::json{{"w", 1280}, {"h", 960}})) << json.dump();
    EXPECT_EQ(json["before"]["w"], 100);
}

}  // namespace
}  // namespace zyrcam::test
