// Captures as devices share them, read back: threads interleaved, a line cut by the 1024-byte
// buffer, CRLF line ends, invalid UTF-8, a truncated last line, gzip and zip bugreports, and the
// line reader's buffer boundaries.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <nlohmann/json.hpp>

#include "EventAssembler.h"
#include "EventJson.h"
#include "EventTable.h"
#include "FatalCapture.h"
#include "LibraryLogText.h"

namespace zyrcam::test {
namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MSize;

// Picks events by thread id alone and keeps the order in which they came out of the scan. Callers
// therefore compare both content and order within one thread, whatever other threads logged in
// between.
std::vector<std::string> linesOfThread(const ScanResult& result, std::int64_t tid) {
    std::vector<std::string> lines;
    for (const logread::CorrectionEvent& event : result.events) {
        if (event.tid == tid) lines.push_back(eventLine(event));
    }
    return lines;
}

// Works in place on its own copy of the text. An empty `from` must not be passed: it would match
// again at the position after each insertion and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text. This matters for "\n" to "\r\n", where the
    // replacement contains the searched text: starting again at `at` would find the same "\n" and
    // grow the string forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Two threads of the same process 100 log at once, so the process id cannot tell their lines
// apart. The halves of a correction have to be joined by thread id, or a half from 101 would be
// closed by one from 102.
TEST(CaptureCases, InterleavedThreadsPairWithinTheirThread) {
    const std::vector<LogEntry> a = everyMessageKind(100, 101);
    const std::vector<LogEntry> b = captureEntries(
            [] {
                // The crop ends at 2000 and 1100, beyond 1920x1080, so it is moved back by its own
                // size: 1920 - 100 = 1820 and 1080 - 50 = 1030.
                MRect outside{1900, 1050, 100, 50};
                refineOutOfBound(0, 0, MSize{1920, 1080}, outside);
                // One pixel too wide: the height follows the width down, 1080 * 1920 / 1921 =
                // 1079.4, which is expected as 1079.
                MRect large{0, 0, 1921, 1080};
                refineCropFromSensorMaxSize(2, 5, MSize{1920, 1080}, large);
                // Wider than the image, so it cannot fit by moving. The expected x is 1920 - 2000
                // = -80, which aligns the right edges, while y goes from -5 to 0.
                MRect other{-5, -5, 2000, 50};
                refineOutOfBound(0, 0, MSize{1920, 1080}, other);
            },
            100, 102);
    // One line of each thread in turn: every pair has a line of the other thread in between.
    std::vector<LogEntry> mixed;
    // Runs to the longer of the two lists. Once the shorter one is used up, the rest of the other
    // follows without gaps, and the bounds checks inside keep both indexes valid.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) mixed.push_back(a[i]);
        if (i < b.size()) mixed.push_back(b[i]);
    }
    const ScanResult result = scanText(formatEntries(mixed, {"threadtime"}));
    EXPECT_EQ(linesOfThread(result, 101), everyMessageKindEvents());
    EXPECT_EQ(linesOfThread(result, 102),
              (std::vector<std::string>{
                      "out-of-bound - {1900,1050-100x50} -> {1820,1030-100x50} moved",
                      "fit-max 2/5 {0,0-1921x1080} -> {0,0-1920x1079} scaled",
                      "out-of-bound - {-5,-5-2000x50} -> {-80,0-2000x50} moved"}));
    // Rows leave in the order of their first line.
    for (std::size_t i = 1; i < result.events.size(); ++i) {
        EXPECT_LT(result.events[i - 1].lineNumbers.front(), result.events[i].lineNumbers.front());
    }
}

// Two cuts at different depths. The 1100-character name alone overflows the buffer, so sensor,
// mode and crop are lost from the event. The 950-character name leaves 73 of the 1023 bytes for
// the rest, which is enough to recover sensor, mode and the crop before, but not a complete
// request.
TEST(CaptureCases, LinesCutByTheLogBufferKeepWhatTheyHold) {
    // A long caller name makes the assertion text longer than liblog's 1024-byte buffer.
    const std::string longCaller(1100, 'c');
    const std::string cropCutCaller(950, 'k');
    const std::vector<LogEntry> entries = captureEntries(
            [&] {
                MRect any{0, 0, 10, 10};
                // captureFatal lets the run go on after the library's fatal assertion, so that the
                // logs of both calls end up in one capture.
                captureFatal([&] {
                    refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 0, MSize{640, 480}, any,
                                            longCaller.c_str());
                });
                MRect small{0, 0, 10, 10};
                captureFatal([&] {
                    // The bin number is 1 here, so the minimum is 640x480, and the 638 pixels of
                    // the sensor size are too few for its width.
                    refineCropFromP1MinSize(0, 1, MSize{638, 480}, 1, MSize{640, 480}, small,
                                            cropCutCaller.c_str());
                });
            },
            7, 8);
    // Stops the test here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(entries.size(), 3u);
    // 1024 bytes less the terminating zero leave 1023 characters of message.
    EXPECT_EQ(entries[0].message.size(), 1023u) << "liblog cuts at its buffer";
    const ScanResult result = scanText(formatEntries(entries, {"threadtime"}));
    EXPECT_EQ(result.lines(), (std::vector<std::string>{"p1-min - - fatal",
                                                        "p1-min 0/1 {0,0-10x10} -> ? fatal"}));
    for (const logread::CorrectionEvent& event : result.events) {
        EXPECT_TRUE(event.cut);
        EXPECT_TRUE(event.command.empty()) << "a cut line holds no complete request";
    }
}

// The carriage return must not end up in the last field of a line or keep a message from being
// recognised. The `long` format is tried as well because it puts header and message on separate
// lines with an empty line after them, and with CRLF that empty line is no longer empty but holds
// a "\r".
TEST(CaptureCases, CrlfLineEndsReadAsLf) {
    const std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime", "uid"});
    EXPECT_EQ(scanText(replaceAll(text, "\n", "\r\n")).lines(), everyMessageKindEvents());
    EXPECT_EQ(scanText(replaceAll(formatEntries(everyMessageKind(1, 2), {"long"}), "\n", "\r\n")).lines(),
              everyMessageKindEvents());
}

// The bytes 0xff and 0xfe cannot occur in UTF-8. The reader has to accept them in a name, and the
// JSON writer has to turn them into something valid, since a JSON text with raw invalid bytes is
// rejected by the parser.
TEST(CaptureCases, InvalidUtf8InACallerNameIsKeptAndJsonStaysValid) {
    const std::vector<LogEntry> entries = captureEntries(
            [] {
                MRect any{0, 0, 10, 10};
                captureFatal([&] {
                    refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 0, MSize{640, 480}, any,
                                            "cam\xff\xfe");
                });
            },
            1, 2);
    // Without `printable` the raw bytes reach the reader; with it the formatter may write them in
    // escaped form. The name therefore differs between the two runs, and its start is what both
    // have in common.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"threadtime"}, std::vector<std::string>{"threadtime", "printable"}}) {
        const ScanResult result = scanText(formatEntries(entries, words));
        ASSERT_EQ(result.events.size(), 1u);
        const logread::CorrectionEvent& event = result.events[0];
        EXPECT_EQ(event.binNum, 0);
        // An assertion rather than an expectation, because the next line dereferences the optional
        // name.
        ASSERT_TRUE(event.callerName);
        EXPECT_EQ(event.callerName->rfind("cam", 0), 0u);
        const std::string line = logread::jsonLine(logread::eventJson(event));
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
}

// What is left of the message is still enough to tell its kind, so the event reads the same as the
// whole one. The `cut` flag is what shows that text is missing.
TEST(CaptureCases, TruncatedLastLineIsReadAsFarAsItGoes) {
    std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    text.pop_back();  // the last line's "\n"
    // The newline has to go first. Otherwise it would count as one of the six characters, and the
    // text would lose five of the message.
    text.resize(text.size() - 6);  // "get matrix failed..." loses its end
    const ScanResult result = scanText(text);
    EXPECT_EQ(result.lines(), everyMessageKindEvents());
    EXPECT_TRUE(result.events.back().cut);
}

// The format words passed to formatEntries match the -v options named in the section header, so
// the header describes the lines below it truthfully. The closing "was the duration of" line ends
// the section.
std::string bugreportText() {
    return "========================================================\n"
           "== dumpstate: 2023-11-14 22:13:19\n"
           "========================================================\n"
           "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n" +
           formatEntries(everyMessageKind(1, 2), {"threadtime", "printable", "uid"}) +
           "------ 0.123s was the duration of 'SYSTEM LOG' ------\n";
}

// Returns void because the ASSERT macros return from the function they stand in. A failure here
// leaves this helper only; the caller goes on with its next entry.
void addZipEntry(zip_t* archive, const std::string& name, const std::string& text) {
    // libzip reads the buffer when the archive is closed, not when the entry is added, so it gets
    // a copy that does not depend on the caller's string. The last argument of zip_source_buffer,
    // 1, hands the copy over to libzip, which releases it with free(); it therefore has to come
    // from malloc.
    char* copy = static_cast<char*>(std::malloc(text.size()));
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* source = zip_source_buffer(archive, copy, text.size(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
}

// Writes the entries in the order given and returns the path. The list must not be empty, as
// libzip leaves no file behind for an archive without entries.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Counts across calls so that archives made within one test run do not overwrite each other;
    // ZIP_TRUNCATE drops what an earlier run left under the same name.
    static int counter = 0;
    const std::string path = temporaryPath("bugreport-" + std::to_string(counter++) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, text] : entries) addZipEntry(archive, name, text);
    // The file is written at this point, so the path is of no use to a reader before it. Closing
    // also releases the archive handle.
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

// Three ways to the main entry: named by main_entry.txt, found by its bugreport-*.txt name, or
// absent. In the first archive the log under FS/data carries a library function name under a
// foreign tag, which must add no event.
TEST(CaptureCases, ZipBugreportIsReadAtItsMainEntry) {
    const std::string named = makeZip({{"version.txt", "2.0"},
                                       {"FS/data/misc/logd/logcat", "W/other( 1): [refineOutOfBound] x"},
                                       {"bugreport-device-2023-11-14.txt", bugreportText()},
                                       {"main_entry.txt", "bugreport-device-2023-11-14.txt"}});
    const ScanResult result = scanFile(named);
    EXPECT_EQ(result.report.error, "");
    EXPECT_EQ(result.report.entry, "bugreport-device-2023-11-14.txt");
    EXPECT_EQ(result.lines(), everyMessageKindEvents());

    // Without main_entry.txt: the bugreport-*.txt entry.
    const ScanResult unnamed = scanFile(makeZip({{"bugreport-x.txt", bugreportText()}}));
    EXPECT_EQ(unnamed.lines(), everyMessageKindEvents());

    // The error lists what the archive does hold, so that someone who passed the wrong zip can see
    // it from the message.
    const std::string none = makeZip({{"notes.txt", "nothing"}});
    const ScanResult failed = scanFile(none);
    EXPECT_EQ(failed.report.error,
              none + ": expected a bugreport zip with a bugreport-*.txt entry; it holds notes.txt");
}

// The logd history a zip bugreport carries (FS/data/misc/logd/logcat*, oldest logcat.NNN first)
// is read after the main entry, each entry its own log; its lines that the main entry holds too
// (by their full text) are counted once, in the main entry. The table names entry:line.
TEST(CaptureCases, PersistedLogHistoryIsReadAndEachLineCountedOnce) {
    // Makes one out-of-bound move, which logs two lines, with the process id used as thread id
    // too. The time is overwritten afterwards, so that the text of the lines depends on the
    // arguments and not on when the test runs.
    const auto outOfBound = [](MRect crop, std::int32_t pid, std::int64_t seconds) {
        std::vector<LogEntry> entries =
                captureEntries([&] { refineOutOfBound(0, 0, MSize{1920, 1080}, crop); }, pid, pid);
        for (LogEntry& entry : entries) entry.seconds = seconds;
        return entries;
    };
    const std::vector<LogEntry> live = outOfBound({-10, 20, 100, 50}, 1234, 1700000100);
    const std::vector<LogEntry> older = outOfBound({-30, 20, 100, 50}, 50, 1700000000);
    const std::vector<LogEntry> oldest = outOfBound({-40, 20, 100, 50}, 51, 1699999000);
    // logd's own note that it dropped lines: it counts as one chatty line and as 3 dropped ones,
    // from the "3 lines" in its text.
    const LogEntry chatty{4, "chatty", "uid=1047(cameraserver) CameraThread identical 3 lines", 1234, 1234, 1047,
                          1700000101, 0};
    std::vector<LogEntry> liveLines = live;
    liveLines.push_back(chatty);
    const std::string main = "== dumpstate: 2023-11-14 22:13:19\n"
                             "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n" +
                             formatEntries(liveLines, {"threadtime", "printable", "uid"}) +
                             "------ 0.512s was the duration of 'SYSTEM LOG' ------\n";
    std::vector<LogEntry> current = older;
    current.insert(current.end(), liveLines.begin(), liveLines.end());
    // logcat.002 stands behind logcat in the archive but is older, so reading in archive order
    // would fail the checks below. logcat.id holds no log and must stay out of the history.
    const std::string path = makeZip({{"bugreport-d.txt", main},
                                      {"FS/data/misc/logd/logcat", formatEntries(current, {"threadtime", "printable", "uid"})},
                                      {"FS/data/misc/logd/logcat.002", formatEntries(oldest, {"threadtime", "printable", "uid"})},
                                      {"FS/data/misc/logd/logcat.id", "1"},
                                      {"main_entry.txt", "bugreport-d.txt"}});
    const ScanResult result = scanFile(path);
    EXPECT_EQ(result.report.error, "");
    // The live move comes first because the main entry is read first, then the history from old to
    // new. The rows are thus not sorted by time across entries.
    EXPECT_EQ(result.lines(), (std::vector<std::string>{"out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
                                                        "out-of-bound - {-40,20-100x50} -> {0,20-100x50} moved",
                                                        "out-of-bound - {-30,20-100x50} -> {0,20-100x50} moved"}));
    ASSERT_EQ(result.events.size(), 3u);
    EXPECT_EQ(result.events[0].entry, "bugreport-d.txt");
    EXPECT_EQ(result.events[0].section, "SYSTEM LOG");
    EXPECT_EQ(result.events[1].entry, "FS/data/misc/logd/logcat.002");
    EXPECT_EQ(result.events[2].entry, "FS/data/misc/logd/logcat");
    // Line numbers start again at 1 in each entry, so a number has a meaning only together with
    // its entry.
    EXPECT_EQ(result.events[2].lineNumbers, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(result.events[2].section, "");
    EXPECT_EQ(result.report.history,
              (std::vector<std::string>{"FS/data/misc/logd/logcat.002", "FS/data/misc/logd/logcat"}));
    EXPECT_EQ(result.report.repeatedLines, 3u) << "the two lines of the live move and the chatty line";
    // Three moves of two lines each; the repeated pair is not counted a second time.
    EXPECT_EQ(result.report.libraryLines, 6u);
    EXPECT_EQ(result.report.chattyLines, 1u);
    EXPECT_EQ(result.report.droppedLines, 3u);
    EXPECT_EQ(result.report.boots, 1u) << "the history read after the live log is no reboot";

    // The LINE column names the entry and its line, in a zip; the file's name and line otherwise.
    std::ostringstream table;
    logread::EventTableWriter writer(table);
    for (const logread::CorrectionEvent& event : result.events) writer.event(event);
    EXPECT_NE(table.str().find("\nbugreport-d.txt:3 "), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("\nFS/data/misc/logd/logcat:1 "), std::string::npos) << table.str();
    const ScanResult text = scanText(formatEntries(live, {"threadtime"}));
    std::ostringstream plain;
    logread::EventTableWriter plainWriter(plain);
    plainWriter.event(text.events.at(0));
    EXPECT_NE(plain.str().find("\n1 "), std::string::npos) << plain.str();
}

// A gzip file may consist of several members one after the other, and a reader that stops at the
// end of the first would lose the rest without an error.
TEST(CaptureCases, GzipMembersReadAsOneStream) {
    const std::string path = temporaryPath("capture.txt.gz");
    const std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    // "wb" starts the file with one member and "ab" appends a second one with the same text, so
    // each event is expected twice.
    for (const char* mode : {"wb", "ab"}) {
        gzFile file = gzopen(path.c_str(), mode);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        // Closing flushes what is still buffered and writes the member's trailer; the second
        // member can be appended after that.
        gzclose(file);
    }
    const ScanResult result = scanFile(path);
    EXPECT_EQ(result.report.compression, "gzip");
    std::vector<std::string> twice = everyMessageKindEvents();
    // A separate copy, because inserting a vector's own range into itself would read through
    // iterators that the insertion invalidates.
    const std::vector<std::string> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(result.lines(), twice);

    // Cut short, the data reports where it failed, after the events before.
    std::string compressed;
    {
        std::ifstream file(path, std::ios::binary);
        compressed.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string cutPath = temporaryPath("cut.txt.gz");
    // Both members hold the same text and have the same size, so the half is the boundary between
    // them, where a cut would still leave a complete stream. 20 bytes more go past the 10-byte
    // header of the second member and into its data.
    writeFile(cutPath, compressed.substr(0, compressed.size() / 2 + 20));
    const ScanResult cut = scanFile(cutPath);
    EXPECT_NE(cut.report.error.find("gzip data ends in the middle"), std::string::npos)
            << cut.report.error;
}

// Library lines are placed far apart in known positions, and the same text is then read with
// several buffer sizes. Events and line numbers must come out the same wherever a buffer ends.
TEST(CaptureCases, EventsAndLineNumbersDoNotDependOnTheReadersBuffer) {
    // Other processes' lines between the library's, so that the tag search crosses buffer ends.
    std::string text;
    // Takes the number of each library line, including the second lines of pairs, which is why the
    // check at the end can look up each of an event's line numbers here.
    std::vector<std::uint64_t> expectedFirstLines;
    std::uint64_t lineNumber = 0;
    const std::string capture = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    std::size_t start = 0;
    int index = 0;
    for (std::size_t end = capture.find('\n'); end != std::string::npos;
         start = end + 1, end = capture.find('\n', start), ++index) {
        // More lines than the reader looks at one by one at the start, so that the tag search runs.
        for (int i = 0; i < 250 + 3 * index; ++i) {
            text += "11-14 22:13:20.000  1000  1001 I ActivityManager: line " + std::to_string(i) +
                    " of the noise between\n";
            ++lineNumber;
        }
        text += capture.substr(start, end - start + 1);
        ++lineNumber;
        expectedFirstLines.push_back(lineNumber);
    }
    const ScanResult reference = scanText(text);
    // Settles first that the text reads correctly with the default buffer, so that a failure below
    // points to the buffer size.
    ASSERT_EQ(reference.lines(), everyMessageKindEvents());
    // A noise line takes at least 78 bytes, so the smallest buffer holds fewer than four of them
    // and almost constantly ends inside a line.
    for (std::size_t bufferBytes : {300u, 1000u, 4096u}) {
        SCOPED_TRACE("buffer " + std::to_string(bufferBytes));
        logread::ScanOptions options;
        options.bufferBytes = bufferBytes;
        const ScanResult result = scanText(text, options);
        EXPECT_EQ(result.lines(), everyMessageKindEvents());
        // Lines that the tag search jumps over still have to be counted, otherwise the numbers of
        // later events would be too low.
        EXPECT_EQ(result.report.lines, lineNumber);
        for (const logread::CorrectionEvent& event : result.events) {
            for (std::uint64_t line : event.lineNumbers) {
                EXPECT_NE(std::find(expectedFirstLines.begin(), expectedFirstLines.end(), line),
                          expectedFirstLines.end())
                        << line;
            }
        }
    }
}

}  // namespace
}  // namespace zyrcam::test

namespace zyrcam::test {
namespace {

// A "please check" line whose partner never comes waits for a bounded number of events only: the
// rows behind it are not held up until the end of the input.
TEST(CaptureCases, AnUnpairedLineDoesNotHoldBackTheRowsBehindIt) {
    std::vector<std::uint64_t> released;  // first line of each event, when it left
    std::size_t addedWhenFirstLeft = 0;
    std::size_t added = 0;
    // The callback keeps references to the three variables above it, so they have to outlive the
    // assembler.
    logread::EventAssembler assembler("capture", [&](logread::CorrectionEvent&& event) {
        if (released.empty()) addedWhenFirstLeft = added;
        released.push_back(event.lineNumbers.front());
    });
    logread::LogcatLine waiting;
    waiting.format = logread::LogFormat::ThreadTime;
    waiting.pid = 1;
    waiting.tid = 1;
    const std::string check = "[refineOutOfBound] out of Bound, please check crop region {-1,0-10x10}";
    // `++added` is evaluated before add() runs, so a callback fired from inside the call already
    // sees the current line in the count. The match is dereferenced unchecked, so the text has to
    // be one that matchLibraryMessage recognises.
    assembler.add(waiting, *logread::matchLibraryMessage(check), check, ++added);
    logread::LogcatLine other = waiting;
    other.tid = 2;
    const std::string zero = "[refineCropFromAspectRatio] refer img size contains zero, not refine for aspect ratio";
    // Twice the window, so that events keep arriving after the waiting one has been given up and
    // it shows whether those leave at once.
    for (std::size_t i = 0; i < 2 * logread::EventAssembler::kWindow; ++i) {
        assembler.add(other, *logread::matchLibraryMessage(zero), zero, ++added);
    }
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(released.front(), 1u) << "the waiting event still leaves first";
    // The waiting line plus kWindow events behind it: the one that fills the window pushes the
    // first out.
    EXPECT_EQ(addedWhenFirstLeft, logread::EventAssembler::kWindow + 1);
    EXPECT_EQ(released.size(), added) << "everything behind it left too";
    // Nothing was left to release, so finish() must not emit an event a second time.
    assembler.finish();
    EXPECT_EQ(released.size(), added);
}

}  // namespace
}  // namespace zyrcam::test
