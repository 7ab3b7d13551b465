// A generated corpus with the truth beside it: processes and threads with device-sized ids make
// corrections, their lines interleave at random, liblog's formatter prints them in a random
// format and modifier set, and the reader must give back only true events. Every row is one true
// correction with its own lines; every library line is in a row or counted as not attributable.
// ZYRCAM_LOG_CORPUS_SEED and ZYRCAM_LOG_CORPUS_TRIALS make a larger run (docs/croputil-log.md).
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "LibraryLogText.h"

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

TEST(GeneratedCorpus, EveryRowIsATrueEventAndEveryLineIsAccountedFor) {
    const unsigned seed = environmentNumber("ZYRCAM_LOG_CORPUS_SEED", 20231114);
    const unsigned trials = environmentNumber("ZYRCAM_LOG_CORPUS_TRIALS", 60);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int32_t> id(1, 4194304);
    std::uint64_t rows = 0, notAttributable = 0;
    for (unsigned trial = 0; trial < trials; ++trial) {
        // Threads of 1 to 3 processes, 1 to 8 threads each, each a few calls in order.
        std::vector<std::vector<std::pair<std::size_t, LogEntry>>> threads;  // (call, entry)
        std::vector<std::vector<LogEntry>> calls;
        const int processes = 1 + static_cast<int>(random() % 3);
        for (int p = 0; p < processes; ++p) {
            const std::int32_t pid = id(random);
            const int count = 1 + static_cast<int>(random() % 8);
            for (int t = 0; t < count; ++t) {
                const std::int32_t tid = t == 0 ? pid : id(random);
                std::vector<std::pair<std::size_t, LogEntry>> lines;
                for (int c = 0, n = 1 + static_cast<int>(random() % 4); c < n; ++c) {
                    calls.push_back(randomCall(random, pid, tid));
                    for (const LogEntry& entry : calls.back()) lines.emplace_back(calls.size() - 1, entry);
                }
                threads.push_back(lines);
            }
        }
        // A random interleaving that keeps each thread's order; times in the order of the lines.
        std::vector<std::size_t> next(threads.size(), 0);
        std::vector<std::pair<std::size_t, LogEntry>> mixed;
        for (;;) {
            std::vector<std::size_t> open;
            for (std::size_t t = 0; t < threads.size(); ++t) {
                if (next[t] < threads[t].size()) open.push_back(t);
            }
            if (open.empty()) break;
            const std::size_t t = open[random() % open.size()];
            mixed.push_back(threads[t][next[t]++]);
            mixed.back().second.seconds = 1700000000;
            mixed.back().second.nanoseconds = static_cast<long>(mixed.size()) * 1000;
        }
        std::vector<std::string> words{kFormats[random() % kFormats.size()]};
        for (const std::string& modifier : kModifiers) {
            if (random() % 4 == 0) words.push_back(modifier);
        }
        std::string text, name;
        for (const std::string& word : words) name += word + " ";
        std::map<std::uint64_t, std::size_t> callOfLine;  // line number -> call
        std::uint64_t lineCount = 0;
        for (const auto& [call, entry] : mixed) {
            const std::string printed = formatEntries({entry}, words);
            callOfLine[lineCount + 1] = call;
            if (words[0] == "long") callOfLine[lineCount + 2] = call;  // the message under its header
            lineCount += static_cast<std::uint64_t>(std::count(printed.begin(), printed.end(), '\n'));
            text += printed;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(trial) + ": -v " + name);
        const ScanResult result = scanText(text);
        ASSERT_EQ(result.report.libraryLines, mixed.size()) << text;
        std::uint64_t inRows = 0;
        for (const logread::CorrectionEvent& event : result.events) {
            std::set<std::size_t> callsOfRow;
            for (std::uint64_t line : event.lineNumbers) callsOfRow.insert(callOfLine.at(line));
            ASSERT_EQ(callsOfRow.size(), 1u) << "a row of two corrections: " << eventLine(event) << "\n" << text;
            const std::size_t call = *callsOfRow.begin();
            EXPECT_EQ(event.lineNumbers.size(), calls[call].size())
                    << "a row without all its lines: " << eventLine(event) << "\n" << text;
            EXPECT_EQ(event.pid.has_value(), words[0] != "tag");
            if (event.pid) {
                EXPECT_EQ(*event.pid, calls[call].front().pid);
            }
            if (event.tid) {
                EXPECT_EQ(*event.tid, calls[call].front().tid);
            }
            inRows += event.lineNumbers.size();
        }
        const bool threadIds = words[0] == "thread" || words[0] == "threadtime" || words[0] == "long";
        if (threadIds) {
            EXPECT_EQ(result.report.notAttributableLines, 0u);
        }
        EXPECT_EQ(inRows + result.report.notAttributableLines, mixed.size()) << "every line accounted for";
        rows += result.events.size();
        notAttributable += result.report.notAttributableLines;
    }
    RecordProperty("rows", static_cast<int>(rows));
    RecordProperty("notAttributable", static_cast<int>(notAttributable));
    EXPECT_GT(rows, 0u);
}

}  // namespace
}  // namespace zyrcam::test
