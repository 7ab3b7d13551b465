// A generated corpus with the truth beside it: processes and threads with device-sized ids make
// corrections, their lines interleave at random, liblog's formatter prints them in a random
// format and modifier set, and the reader must give back only true events. Every row is one true
// correction with its own lines; every library line is in a row or counted as not attributable.
// Trials add logd's chatty lines, a year boundary and a reboot, and a second property cuts the
// capture at a random byte of its text, gzip and zip forms.
// ZYRCAM_LOG_CORPUS_SEED and ZYRCAM_LOG_CORPUS_TRIALS make a larger run (docs/croputil-log.md).
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "LibraryLogText.h"
#include "LogInputsSupport.h"

namespace zyrcam::test {
namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;

unsigned environmentNumber(const char* name, unsigned fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

// One correction's lines, made by the library.
std::vector<LogEntry> randomCall(std::mt19937& random, std::int32_t pid, std::int32_t tid) {
    std::uniform_int_distribution<int> kind(0, 4), coordinate(-300, 300), size(1, 2500);
    switch (kind(random)) {
        case 0: {
            MRect crop{coordinate(random), coordinate(random), size(random) % 1900 + 1, size(random) % 1000 + 1};
            if (crop.x >= 0 && crop.y >= 0) crop.x = 1920 - crop.w / 2;
            return captureEntries([&] { refineOutOfBound(0, 0, MSize{1920, 1080}, crop); }, pid, tid);
        }
        case 1: {
            MRectF crop{static_cast<float>(coordinate(random)) / 4, -1.5f, 100.25f, 30};
            return captureEntries([&] { refineOutOfBound(0, 0, MSize{1920, 1080}, crop); }, pid, tid);
        }
        case 2: {
            const int sensor = kind(random) % 2, mode = kind(random) % 3;
            MRect crop{0, 0, 1921 + size(random), 1000 + size(random)};
            return captureEntries([&] { refineCropFromSensorMaxSize(sensor, mode, MSize{1920, 1080}, crop); },
                                  pid, tid);
        }
        case 3: {
            MRect crop{5, 5, size(random) % 600 + 1, size(random) % 400 + 1};
            return captureEntries(
                    [&] { refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 2, MSize{640, 480}, crop, "cam"); },
                    pid, tid);
        }
        default: {
            MRect crop{0, 0, 1000, 1000};
            return captureEntries([&] { refineCropFromAspectRatio(3, MSize{16, 9}, crop, 0.1f); }, pid, tid);
        }
    }
}

const std::vector<std::string> kFormats = {"brief", "process", "tag", "thread", "time", "threadtime", "long"};
const std::vector<std::string> kModifiers = {"year", "usec", "nsec", "UTC", "zone", "epoch", "monotonic",
                                             "uid", "printable", "color", "descriptive"};

// What a trial adds to the plain interleaving.
struct TrialShape {
    bool chatty = false;        // logd's chatty lines among the library's
    bool yearBoundary = false;  // times from 12-31 into 01-01
    bool reboot = false;        // a second boot: times back, the same ids again
};

// One generated capture and its truth.
struct Trial {
    std::vector<std::string> words;  // the format and modifiers
    std::string text;
    std::vector<std::vector<LogEntry>> calls;
    std::map<std::uint64_t, std::size_t> callOfLine;  // line number -> call
    std::vector<std::uint64_t> lineEnds;               // byte offset after each line's "\n"
    std::size_t libraryLines = 0;
    std::uint64_t chattyLines = 0, droppedLines = 0;
    std::string name() const {
        std::string text;
        for (const std::string& word : words) text += word + " ";
        return text;
    }
};

Trial makeTrial(std::mt19937& random, const TrialShape& shape) {
    std::uniform_int_distribution<std::int32_t> id(1, 4194304);
    Trial trial;
    // Threads of 1 to 3 processes, 1 to 8 threads each, each a few calls in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> ids;
    const int processes = 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < processes; ++p) {
        const std::int32_t pid = id(random);
        const int count = 1 + static_cast<int>(random() % 8);
        for (int t = 0; t < count; ++t) ids.emplace_back(pid, t == 0 ? pid : id(random));
    }
    // 12-31 23:59:59 UTC of 2023, or 11-14 22:13:20.
    const std::int64_t base = shape.yearBoundary ? 1704067199 : 1700000000;
    std::vector<std::pair<std::size_t, LogEntry>> mixed;
    for (int boot = 0; boot < (shape.reboot ? 2 : 1); ++boot) {
        std::vector<std::vector<std::pair<std::size_t, LogEntry>>> threads;  // (call, entry)
        for (const auto& [pid, tid] : ids) {
            std::vector<std::pair<std::size_t, LogEntry>> lines;
            for (int c = 0, n = 1 + static_cast<int>(random() % 4); c < n; ++c) {
                trial.calls.push_back(randomCall(random, pid, tid));
                for (const LogEntry& entry : trial.calls.back()) lines.emplace_back(trial.calls.size() - 1, entry);
            }
            threads.push_back(lines);
        }
        // A random interleaving that keeps each thread's order.
        std::vector<std::size_t> next(threads.size(), 0);
        const std::size_t first = mixed.size();
        for (;;) {
            std::vector<std::size_t> open;
            for (std::size_t t = 0; t < threads.size(); ++t) {
                if (next[t] < threads[t].size()) open.push_back(t);
            }
            if (open.empty()) break;
            const std::size_t t = open[random() % open.size()];
            mixed.push_back(threads[t][next[t]++]);
        }
        // Times in the order of the lines, 1 ms apart. Across a year boundary the first boot's
        // second half is in the new year (from 00:00:01.5), and the second boot starts back at
        // 00:00:00.0; otherwise the second boot is an hour before the first.
        const std::size_t count = mixed.size() - first;
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t at = static_cast<std::int64_t>(i);
            if (shape.yearBoundary) {
                at += boot == 1 ? 1000 : i >= count / 2 ? 2500 : 500;
            } else {
                at += boot == 1 ? 500 : 3600500;
            }
            LogEntry& entry = mixed[first + i].second;
            entry.seconds = base + at / 1000;
            entry.nanoseconds = static_cast<long>(at % 1000) * 1000000;
        }
    }
    trial.words = {kFormats[random() % kFormats.size()]};
    for (const std::string& modifier : kModifiers) {
        if (random() % 4 == 0) trial.words.push_back(modifier);
    }
    // A year boundary is one only where the date has no year and is the calendar's.
    if (shape.yearBoundary) {
        trial.words.erase(std::remove_if(trial.words.begin() + 1, trial.words.end(),
                                         [](const std::string& w) { return w == "year" || w == "epoch" || w == "monotonic"; }),
                          trial.words.end());
    }
    std::uint64_t lineCount = 0;
    const auto add = [&](const std::string& printed) {
        trial.text += printed;
        for (std::size_t i = trial.text.size() - printed.size(); i < trial.text.size(); ++i) {
            if (trial.text[i] == '\n') trial.lineEnds.push_back(i + 1);
        }
        lineCount += static_cast<std::uint64_t>(std::count(printed.begin(), printed.end(), '\n'));
    };
    for (const auto& [call, entry] : mixed) {
        if (shape.chatty && random() % 8 == 0) {
            // logd's line for lines of another app it did not keep.
            const unsigned count = 1 + static_cast<unsigned>(random() % 50);
            LogEntry line{4, "chatty", "uid=10050(u0_a50) RenderThread identical " + std::to_string(count) + " lines",
                          4194304, 4194304, 10050, entry.seconds, entry.nanoseconds};
            add(formatEntries({line}, trial.words));
            ++trial.chattyLines;
            trial.droppedLines += count;
        }
        trial.callOfLine[lineCount + 1] = call;
        if (trial.words[0] == "long") trial.callOfLine[lineCount + 2] = call;  // the message under its header
        add(formatEntries({entry}, trial.words));
        ++trial.libraryLines;
    }
    return trial;
}

// Every row is one true correction with its true ids; `whole`: with all its lines.
void expectTrueRows(const Trial& trial, const ScanResult& result, bool whole, std::uint64_t& inRows) {
    for (const logread::CorrectionEvent& event : result.events) {
        std::set<std::size_t> callsOfRow;
        for (std::uint64_t line : event.lineNumbers) {
            const auto found = trial.callOfLine.find(line);
            ASSERT_NE(found, trial.callOfLine.end()) << "a row from a line of no call: " << eventLine(event);
            callsOfRow.insert(found->second);
        }
        ASSERT_EQ(callsOfRow.size(), 1u) << "a row of two corrections: " << eventLine(event) << "\n" << trial.text;
        const std::vector<LogEntry>& call = trial.calls[*callsOfRow.begin()];
        if (whole) {
            EXPECT_EQ(event.lineNumbers.size(), call.size())
                    << "a row without all its lines: " << eventLine(event) << "\n" << trial.text;
        }
        EXPECT_LE(event.lineNumbers.size(), call.size());
        EXPECT_EQ(event.pid.has_value(), trial.words[0] != "tag");
        if (event.pid) {
            EXPECT_EQ(*event.pid, call.front().pid);
        }
        if (event.tid) {
            EXPECT_EQ(*event.tid, call.front().tid);
        }
        inRows += event.lineNumbers.size();
    }
}

bool hasThreadIds(const Trial& trial) {
    return trial.words[0] == "thread" || trial.words[0] == "threadtime" || trial.words[0] == "long";
}

TEST(GeneratedCorpus, EveryRowIsATrueEventAndEveryLineIsAccountedFor) {
    const unsigned seed = environmentNumber("ZYRCAM_LOG_CORPUS_SEED", 20231114);
    const unsigned trials = environmentNumber("ZYRCAM_LOG_CORPUS_TRIALS", 60);
    std::mt19937 random(seed);
    std::uint64_t rows = 0, notAttributable = 0;
    for (unsigned t = 0; t < trials; ++t) {
        TrialShape shape;
        shape.chatty = t % 2 == 1;
        shape.yearBoundary = t % 3 == 1;
        shape.reboot = t % 4 >= 2;
        const Trial trial = makeTrial(random, shape);
        SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(t) + ": -v " + trial.name() +
                     (shape.chatty ? " chatty" : "") + (shape.yearBoundary ? " year-boundary" : "") +
                     (shape.reboot ? " reboot" : ""));
        const ScanResult result = scanText(trial.text);
        ASSERT_EQ(result.report.libraryLines, trial.libraryLines) << trial.text;
        std::uint64_t inRows = 0;
        // A chatty line of another app ends what waits where the format has no pid.
        expectTrueRows(trial, result, !shape.chatty || trial.words[0] != "tag", inRows);
        if (hasThreadIds(trial)) {
            EXPECT_EQ(result.report.notAttributableLines, 0u);
        }
        EXPECT_EQ(inRows + result.report.notAttributableLines, trial.libraryLines) << "every line accounted for";
        EXPECT_EQ(result.report.chattyLines, trial.chattyLines);
        EXPECT_EQ(result.report.droppedLines, trial.droppedLines);
        // Rows in the order of their lines, across the new year and the reboot; a time that went
        // back is one boot more, a new year none.
        for (std::size_t i = 1; i < result.events.size(); ++i) {
            EXPECT_LT(result.events[i - 1].lineNumbers.front(), result.events[i].lineNumbers.front());
        }
        const bool timed = trial.words[0] == "time" || trial.words[0] == "threadtime" || trial.words[0] == "long";
        if (timed) {
            EXPECT_EQ(result.report.boots, shape.reboot ? 2u : 1u);
        }
        rows += result.events.size();
        notAttributable += result.report.notAttributableLines;
    }
    RecordProperty("rows", static_cast<int>(rows));
    RecordProperty("notAttributable", static_cast<int>(notAttributable));
    EXPECT_GT(rows, 0u);
}

// The bytes a cut gzip stream (or, with -MAX_WBITS, a cut raw deflate stream) still gives.
std::size_t gunzippedLength(const std::string& cut, int windowBits = 16 + MAX_WBITS) {
    std::string out(1 << 20, '\0');
    z_stream stream{};
    inflateInit2(&stream, windowBits);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(cut.data()));
    stream.avail_in = static_cast<uInt>(cut.size());
    std::size_t total = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        total += out.size() - stream.avail_out;
        if (status != Z_OK || stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    return total;
}

std::string zipped(const std::string& text) {
    const std::string path = temporaryPath("corpus.zip");
    std::remove(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    zip_file_add(archive, "bugreport-corpus.txt", source, ZIP_FL_OVERWRITE);
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes of text a zip of one entry (as zipped() writes it) cut at `cutAt` still gives: its
// local header holds the sizes, and its data is read up to the cut.
std::size_t unzippedLength(const std::string& whole, std::size_t cutAt, std::size_t textBytes) {
    const auto little = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(whole[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(whole[at + 1])) << 8;
    };
    const unsigned method = static_cast<unsigned>(little(8));
    const std::size_t compressed = little(18) | little(20) << 16;
    const std::size_t data = 30 + little(26) + little(28);
    if (cutAt <= data) return 0;
    if (cutAt >= data + compressed) return textBytes;
    if (method == 0) return cutAt - data;
    return gunzippedLength(whole.substr(data, cutAt - data), -MAX_WBITS);
}

// Cut anywhere, in its text, gzip and zip forms, a capture gives no wrong row, and every library
// line that ends before the cut (in the bytes the cut form still gives) is read.
TEST(GeneratedCorpus, CutsAnywhereGiveNoWrongRowAndKeepEveryCompleteLine) {
    const unsigned seed = environmentNumber("ZYRCAM_LOG_CORPUS_SEED", 20231114) + 1;
    const unsigned trials = environmentNumber("ZYRCAM_LOG_CORPUS_TRIALS", 60);
    std::mt19937 random(seed);
    for (unsigned t = 0; t < trials; ++t) {
        const Trial trial = makeTrial(random, TrialShape{});
        const int form = static_cast<int>(t % 3);  // text, gzip, zip
        const std::string whole = form == 0 ? trial.text : form == 1 ? gzipOf(trial.text) : zipped(trial.text);
        const std::size_t cutAt = random() % (whole.size() + 1);
        const std::string cut = whole.substr(0, cutAt);
        static const char* const kForms[] = {"text", "gzip", "zip"};
        SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(t) + ": -v " + trial.name() +
                     kForms[form] + " cut at " + std::to_string(cutAt) + " of " + std::to_string(whole.size()));
        const std::string path = temporaryPath(std::string("cut-") + kForms[form]);
        writeFile(path, cut);
        const ScanResult result = scanFile(path);
        std::uint64_t inRows = 0;
        expectTrueRows(trial, result, false, inRows);
        // What the cut form gives of the text: the text up to the cut; what inflate recovers of
        // the gzip stream, or of the zip entry's data (found by its local header once the central
        // directory is gone).
        const std::size_t given = form == 0   ? cutAt
                                  : form == 1 ? gunzippedLength(cut)
                                              : unzippedLength(whole, cutAt, trial.text.size());
        const std::size_t completeLines = static_cast<std::size_t>(
                std::upper_bound(trial.lineEnds.begin(), trial.lineEnds.end(), given) - trial.lineEnds.begin());
        std::uint64_t completeLibraryLines = 0;
        for (const auto& [line, call] : trial.callOfLine) {
            // A -v long entry counts by its message line, the one under its header.
            if (line <= completeLines && (trial.words[0] != "long" || trial.callOfLine.count(line - 1) == 1)) {
                ++completeLibraryLines;
            }
        }
        EXPECT_GE(result.report.libraryLines, completeLibraryLines) << result.report.error;
        EXPECT_LE(result.report.libraryLines, completeLibraryLines + 1) << "at most the cut line beside them";
        // An empty file is an empty log; a text cut at a line's end is a whole log.
        const bool atLineEnd =
                form == 0 && std::binary_search(trial.lineEnds.begin(), trial.lineEnds.end(), cutAt);
        if (cutAt > 0 && cutAt < whole.size() && !atLineEnd) {
            EXPECT_NE(result.report.error, "") << "a cut input says so";
        }
    }
}

}  // namespace
}  // namespace zyrcam::test
