// Pairing the two lines of one correction: by thread where the format has thread ids, only when
// unambiguous and consistent where it has none; never across a reboot or lines the device did
// not keep; with bounded state for any number of threads.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "EventAssembler.h"
#include "FatalCapture.h"
#include "LibraryLogText.h"

namespace zyrcam::test {
namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;

// The library's lines of one call, as thread `tid` of process `pid` logs them.
std::vector<LogEntry> outOfBound(MRect crop, std::int32_t pid, std::int32_t tid) {
    // The crop is a by-value parameter captured by reference, so whatever the call writes into it
    // stays in this helper. The tests index the result as [0] for the "please check" line and [1]
    // for the line with the outcome.
    return captureEntries([&] { refineOutOfBound(0, 0, MSize{1920, 1080}, crop); }, pid, tid);
}

// Lines of several threads, one of each in turn.
std::vector<LogEntry> roundRobin(const std::vector<std::vector<LogEntry>>& threads) {
    std::vector<LogEntry> mixed;
    // The loop has no upper bound because the threads may differ in length; it ends after the
    // first round in which no thread had a line i. Three threads of two lines each give A0 B0 C0
    // A1 B1 C1, so every first line comes before every second one and neighbours never form a
    // pair.
    for (std::size_t i = 0;; ++i) {
        bool any = false;
        for (const std::vector<LogEntry>& thread : threads) {
            if (i < thread.size()) {
                mixed.push_back(thread[i]);
                any = true;
            }
        }
        if (!any) break;
    }
    // Times in the order of the lines, as logcat prints them.
    for (std::size_t i = 1; i < mixed.size(); ++i) {
        mixed[i].seconds = mixed[0].seconds;
        // Each line is one microsecond after the one before it, counted from the first line.
        // Nothing carries over into the seconds, so the first stamp plus all steps must stay below
        // one second.
        mixed[i].nanoseconds = mixed[0].nanoseconds + static_cast<long>(i) * 1000;
    }
    return mixed;
}

// brief, process and time print a process id but no thread id, while tag prints neither. The names
// are passed to the formatter and also compared with the format that the report names.
const char* const kWithoutThreadIds[] = {"brief", "process", "tag", "time"};

// Moving a crop into bounds keeps its size, so the size is what links an "after" line to its
// "please check" line. The first capture has three different sizes and the second has one size
// twice, which separates the solvable case from the ambiguous one.
TEST(Pairing, WithoutThreadIdsOnlyTheOneConsistentPartnerPairs) {
    // Three threads of one process: their sizes tell their pairs apart.
    const std::vector<LogEntry> distinct = roundRobin({outOfBound({-10, 20, 100, 50}, 28410, 1),
                                                       outOfBound({1900, 1050, 1280, 720}, 28410, 2),
                                                       outOfBound({5, -3, 640, 480}, 28410, 3)});
    // Two threads with the same size: either "after" line could be either thread's.
    const std::vector<LogEntry> alike = roundRobin(
            {outOfBound({-10, 20, 100, 50}, 28410, 1), outOfBound({-20, 20, 100, 50}, 28410, 2)});
    for (const char* format : kWithoutThreadIds) {
        SCOPED_TRACE(format);
        const ScanResult told = scanText(formatEntries(distinct, {format}));
        std::vector<std::string> lines = told.lines();
        // The order in which pairs complete is not under test here, so the lines are sorted. The
        // expected list is therefore in character order, "{-10" before "{1900" before "{5", and a
        // new case must be put in its sorted place.
        std::sort(lines.begin(), lines.end());
        // In the second row the crop ends beyond both edges of 1920x1080, so it moves to x = 1920
        // - 1280 = 640 and y = 1080 - 720 = 360. The other two only have a negative coordinate,
        // which becomes 0.
        EXPECT_EQ(lines, (std::vector<std::string>{
                                 "out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                 "out-of-bound - {1900,1050-1280x720} -> {640,360-1280x720} moved",
                                 "out-of-bound - {5,-3-640x480} -> {5,0-640x480} moved"}));
        EXPECT_EQ(told.report.notAttributableLines, 0u);

        const ScanResult ambiguous = scanText(formatEntries(alike, {format}));
        // Both crops end at {0,20-100x50}, from x = -10 and from x = -20, so each "after" line
        // fits both starts. Not even half events with a "?" are expected in this case.
        EXPECT_EQ(ambiguous.lines(), std::vector<std::string>{}) << "no row may guess";
        // Both lines of both threads are counted, 2 x 2 = 4, because the doubt covers the starts
        // as much as the results.
        EXPECT_EQ(ambiguous.report.notAttributableLines, 4u);
        EXPECT_EQ(ambiguous.report.notAttributableFormat, format);
        const std::vector<std::string> notes = logread::inputNotes(ambiguous.report);
        ASSERT_EQ(notes.size(), 1u);
        // The note has to name the format that was actually read, so the expected text is built
        // anew for each one; it also has to point the user to a format that does carry thread ids.
        EXPECT_NE(notes[0].find(std::string("the format has no thread id (-v ") + format + ")"),
                  std::string::npos)
                << notes[0];
        EXPECT_NE(notes[0].find("-v threadtime"), std::string::npos);
    }
    // With thread ids the same lines pair by thread.
    EXPECT_EQ(scanText(formatEntries(alike, {"threadtime"})).lines(),
              (std::vector<std::string>{"out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                        "out-of-bound - {-20,20-100x50} -> {0,20-100x50} moved"}));
}

// All captures share one process id and one thread id, so the ids alone would allow every pairing.
// What keeps the lines apart must come from their content: the mode, the rectangle type, the size,
// or another call's line in between.
TEST(Pairing, LinesThatCannotBeOneCorrectionStayApart) {
    const std::vector<LogEntry> fitMode1 = captureEntries(
            [] {
                // The call takes a modifiable rectangle, so each capture starts from its own fresh
                // 4000x3000. Fitting that into 1920x1080 scales by 1080 / 3000 = 0.36 to
                // 1440x1080, centred at x = (1920 - 1440) / 2 = 240, the numbers seen in the
                // expected results.
                MRect large{0, 0, 4000, 3000};
                refineCropFromSensorMaxSize(1, 1, MSize{1920, 1080}, large);
            },
            4194304, 4194304);
    const std::vector<LogEntry> fitMode2 = captureEntries(
            [] {
                MRect large{0, 0, 4000, 3000};
                refineCropFromSensorMaxSize(1, 2, MSize{1920, 1080}, large);
            },
            4194304, 4194304);
    const std::vector<LogEntry> fitFloat = captureEntries(
            [] {
                MRectF large{0, 0, 4000, 3000};
                refineCropFromSensorMaxSize(1, 1, MSize{1920, 1080}, large);
            },
            4194304, 4194304);
    const std::vector<LogEntry> check = outOfBound({-10, 20, 100, 50}, 4194304, 4194304);
    const struct {
        const char* name;
        std::vector<LogEntry> entries;
        // Expected events in the order they come out. A "?" stands for the half whose partner was
        // not found, so two lines that fail to pair give two events and neither is lost.
        std::vector<std::string> events;
        bool threadIdsOnly = false;  // without them, the lines could be of two threads
    } cases[] = {
            {"a mode 1 warning, then a mode 2 result",
             {fitMode1[0], fitMode2[1]},
             {"fit-max 1/1 {0,0-4000x3000} -> ? scaled", "fit-max 1/2 ? -> {240,0-1440x1080} changed"}},
            {"an MRect warning, then an MRectF result",
             {fitMode1[0], fitFloat[1]},
             {"fit-max 1/1 {0,0-4000x3000} -> ? scaled",
              "fit-max 1/1 ? -> {240.000000,0.000000-1440.000000x1080.000000} changed"}},
            {"please check, a fit-max warning, after refine",
             {check[0], fitMode1[0], check[1]},
             {"out-of-bound - {-10,20-100x50} -> ? moved", "fit-max 1/1 {0,0-4000x3000} -> ? scaled",
              "out-of-bound - ? -> {0,20-100x50} moved"},
             true},
            {"an after line that changes the size",
             {check[0], outOfBound({-10, 20, 100, 51}, 4194304, 4194304)[1]},
             {"out-of-bound - {-10,20-100x50} -> ? moved", "out-of-bound - ? -> {0,20-100x51} moved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // threadtime has the ids on the same line as the message, long has them in a header line
        // above it, and brief has the process id only.
        for (const char* format : {"threadtime", "long", "brief"}) {
            SCOPED_TRACE(format);
            // In brief the two out-of-bound lines agree in size and process, and the fit-max line
            // between them no longer proves that they belong to different calls, so the split
            // expected for this case holds only with thread ids.
            if (c.threadIdsOnly && std::string(format) == "brief") continue;
            const ScanResult result = scanText(formatEntries(c.entries, {format}));
            EXPECT_EQ(result.lines(), c.events);
        }
    }
}

TEST(Pairing, NotAcrossARebootNorLinesTheDeviceDidNotKeep) {
    std::vector<LogEntry> entries = outOfBound({-10, 20, 100, 50}, 1234, 1234);
    // Both entries are indexed below, so the test stops here if the library did not log exactly
    // two lines.
    ASSERT_EQ(entries.size(), 2u);
    // The same ids after a reboot: the time went back by an hour.
    std::vector<LogEntry> rebooted = entries;
    rebooted[1].seconds -= 3600;
    // A year boundary without the year is no reboot.
    std::vector<LogEntry> newYear = entries;
    // The two stamps are one second apart, but the formats print month and day without the year:
    // 12-31 23:59:59 is followed by 01-01 00:00:00. Read literally that is a jump back of almost a
    // year, which must still count as the same boot.
    newYear[0].seconds = 1704067199;  // 2023-12-31 23:59:59 UTC
    newYear[1].seconds = 1704067200;  // 2024-01-01 00:00:00 UTC
    // Fixes local time to UTC so that the stamps fall on either side of New Year. One hour further
    // east they would be 00:59:59 and 01:00:00 of the same day, and the case would test nothing.
    // The setting stays in place for the rest of the process.
    setenv("TZ", "UTC", 1);
    const std::vector<std::string> apart{"out-of-bound - {-10,20-100x50} -> ? moved",
                                         "out-of-bound - ? -> {0,20-100x50} moved"};
    const std::vector<std::string> paired{"out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved"};
    for (const char* format : {"threadtime", "long", "time", "brief"}) {
        SCOPED_TRACE(format);
        // brief prints no time, so a step backwards cannot be seen in it; only the chatty part
        // below applies to that format.
        const bool timed = std::string(format) != "brief";
        if (timed) {
            const ScanResult afterReboot = scanText(formatEntries(rebooted, {format}));
            EXPECT_EQ(afterReboot.lines(), apart);
            // The count includes the boot the log starts in: one step back in time makes two, and
            // none leaves one.
            EXPECT_EQ(afterReboot.report.boots, 2u);
            const ScanResult acrossYears = scanText(formatEntries(newYear, {format}));
            EXPECT_EQ(acrossYears.lines(), paired);
            EXPECT_EQ(acrossYears.report.boots, 1u);
        }
        // logd's chatty line between them: lines of the process are missing.
        std::string text = formatEntries({entries[0]}, {format});
        // Copying the first entry gives the chatty lines the same process, thread and time as the
        // correction, so they bear on exactly the lines being paired.
        LogEntry chatty = entries[0];
        chatty.tag = "chatty";
        chatty.priority = 4;
        chatty.message = "uid=1047(cameraserver) CameraProvider expire 17 lines";
        text += formatEntries({chatty}, {format});
        chatty.message = "uid=1047(cameraserver) zyrcam-croputils identical 3 lines";
        // The text is now the "please check" line, "expire 17 lines", "identical 3 lines" and the
        // "after" line. The halves agree in ids and size, yet must stay apart, since the missing
        // lines could have held either one's real partner.
        text += formatEntries({chatty}, {format}) + formatEntries({entries[1]}, {format});
        const ScanResult dropped = scanText(text);
        EXPECT_EQ(dropped.lines(), apart);
        EXPECT_EQ(dropped.report.chattyLines, 2u);
        // The sum of the numbers inside the two messages, 17 + 3, not the number of chatty lines,
        // which is checked separately above.
        EXPECT_EQ(dropped.report.droppedLines, 20u);
        const std::vector<std::string> notes = logread::inputNotes(dropped.report);
        ASSERT_EQ(notes.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // note begins with the text.
        EXPECT_EQ(notes[0].rfind("the device did not keep 20 line(s)", 0), 0u) << notes[0];
    }
}

TEST(Pairing, StateOfThreadsThatStoppedLoggingIsBounded) {
    // Short-lived threads, each leaving a "please check" line whose partner never comes.
    std::size_t released = 0;
    // The callback only counts the events. It holds a reference to the counter, which is declared
    // before the assembler and so outlives it.
    logread::EventAssembler assembler("capture", [&](logread::CorrectionEvent&&) { ++released; });
    const std::string check = "[refineOutOfBound] out of Bound, please check crop region {-1,0-10x10}";
    // The match result is dereferenced unchecked, so the text above must remain one that the
    // matcher recognises.
    const logread::LibraryMessage message = *logread::matchLibraryMessage(check);
    // Several times the window plus a remainder, so old threads have to be let go repeatedly while
    // lines still arrive, and some are still waiting at the end.
    const std::size_t threads = 3 * logread::EventAssembler::kWindow + 17;
    for (std::size_t i = 0; i < threads; ++i) {
        logread::LogcatLine line;
        line.format = logread::LogFormat::ThreadTime;
        line.pid = 1 + static_cast<std::int64_t>(i % 3);
        // The thread id is new for each line while the process id cycles through 1, 2 and 3, so no
        // two lines share a thread and none can complete another.
        line.tid = 1 + static_cast<std::int64_t>(i);
        assembler.add(line, message, check, i + 1);
    }
    EXPECT_LE(assembler.waitingThreadsPeak(), logread::EventAssembler::kWindow + 1);
    // Releases what is still waiting, so it must come before the final count. That count then
    // shows that giving up a thread early still delivers its half event: one event per line, none
    // lost or doubled.
    assembler.finish();
    EXPECT_EQ(released, threads);
}

}  // namespace
}  // namespace zyrcam::test

namespace zyrcam::test {
namespace {

// The second "please check" line in SYSTEM LOG and the "after" line in LAST LOGCAT have the same
// ids and matching sizes, so they would pair if waiting lines were carried over a section's end.
// Each must come out as a half event under its own section.
TEST(Pairing, BugreportSectionsAreEachTheirOwnLog) {
    const std::vector<LogEntry> entries = outOfBound({-10, 20, 100, 50}, 1234, 1234);
    const std::string text =
            "== dumpstate: 2023-11-14 22:13:19\n"
            "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n" +
            formatEntries(entries, {"threadtime", "printable", "uid"}) + formatEntries({entries[0]}, {"threadtime"}) +
            "------ 0.512s was the duration of 'SYSTEM LOG' ------\n"
            "------ LAST LOGCAT (logcat -L -b all -v threadtime -v printable -v uid -d *:v) ------\n" +
            formatEntries({entries[1]}, {"threadtime"}) +
            "------ 0.020s was the duration of 'LAST LOGCAT' ------\n";
    const ScanResult result = scanText(text);
    EXPECT_EQ(result.lines(), (std::vector<std::string>{
                                      "out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                      "out-of-bound - {-10,20-100x50} -> ? moved",
                                      "out-of-bound - ? -> {0,20-100x50} moved"}));
    ASSERT_EQ(result.events.size(), 3u);
    EXPECT_EQ(result.events[0].section, "SYSTEM LOG");
    EXPECT_EQ(result.events[1].section, "SYSTEM LOG");
    EXPECT_EQ(result.events[2].section, "LAST LOGCAT");
    EXPECT_EQ(result.report.sections, (std::vector<std::string>{"SYSTEM LOG", "LAST LOGCAT"}));
}

// A section's header names the format of its lines: they are read with it, a line of another
// format inside it (a spliced capture) is not read, and a format without a tag is read line by line
// however far into the input it starts.
TEST(Pairing, SectionHeadersNameTheFormatOfTheirLines) {
    const std::vector<LogEntry> entries = outOfBound({-10, 20, 100, 50}, 1234, 1234);
    // Thousands of unrelated lines push the THREADS section far down, so its format has to come
    // from its own header and not from a look at the start of the input.
    std::vector<LogEntry> filler(2500);
    for (std::size_t i = 0; i < filler.size(); ++i) {
        filler[i] = LogEntry{4, "CameraService", "frame " + std::to_string(i), 5, 6, 1047, 1699999000, 0};
    }
    // The thread format prints process and thread id but no tag, so these lines can be recognised
    // only by their message text. Their ids differ from those of the first section.
    std::vector<LogEntry> threadLines = outOfBound({-10, 20, 100, 50}, 77, 78);
    const std::string text =
            "== dumpstate: 2023-11-14 22:13:19\n"
            "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n" +
            formatEntries(filler, {"threadtime"}) + formatEntries(entries, {"threadtime", "printable", "uid"}) +
            formatEntries({entries[0]}, {"time"}) +  // spliced in: no thread id, not of the section
            "------ 0.512s was the duration of 'SYSTEM LOG' ------\n"
            "------ THREADS (logcat -v thread -d *:v) ------\n" +
            formatEntries(threadLines, {"thread"}) +
            "------ 0.020s was the duration of 'THREADS' ------\n" + formatEntries({entries[0]}, {"time"});
    const ScanResult result = scanText(text);
    EXPECT_EQ(result.lines(), (std::vector<std::string>{
                                      "out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                      "out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                      "out-of-bound - {-10,20-100x50} -> ? moved"}));
    // Only the spliced line is counted. It also adds no event: the three rows above are the pair
    // of each section and the lone line after the last trailer.
    EXPECT_EQ(result.report.outOfFormatLines, 1u);
    ASSERT_EQ(result.events.size(), 3u);
    EXPECT_EQ(result.events[1].format, logread::LogFormat::Thread);
    EXPECT_EQ(result.events[2].format, logread::LogFormat::Time) << "after the trailer, each line's own";
    EXPECT_EQ(result.events[2].section, "");

    const struct {
        const char* command;
        // Empty for a command that is not logcat. Otherwise modifiers such as printable, uid and
        // usec leave the format alone, the last format named wins (tag, then process, gives
        // process), and no -v at all means threadtime.
        std::optional<logread::LogFormat> format;
    } commands[] = {
            {"logcat -v threadtime -v printable -v uid -d *:v", logread::LogFormat::ThreadTime},
            {"logcat -L -b all -v threadtime -v printable -v uid -d *:v", logread::LogFormat::ThreadTime},
            {"logcat -b events -d *:v", logread::LogFormat::ThreadTime},
            {"/system/bin/logcat -vlong -v usec", logread::LogFormat::Long},
            {"logcat --format=brief -d", logread::LogFormat::Brief},
            {"logcat -v tag -v process -d", logread::LogFormat::Process},
            {"dmesg", std::nullopt},
    };
    for (const auto& c : commands) {
        EXPECT_EQ(logread::logcatCommandFormat(c.command), c.format) << c.command;
    }
}

}  // namespace
}  // namespace zyrcam::test
