// Every operation called from several threads at once, with every log output on: each thread must
// get the results a single thread gets, and every message must reach the framework logger and the
// Android log whole. Built with ThreadSanitizer, this also shows that the calls share no unguarded
// state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AndroidLogCapture.h"
#include "FatalCapture.h"
#include "OperationCatalogue.h"
#include "RecordingLogger.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using zyrcam::test::AndroidLogCapture;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::bitsText;
using zyrcam::test::captureFatal;
using zyrcam::test::describe;
using zyrcam::test::everyOperation;
using zyrcam::test::LoggerCall;
using zyrcam::test::OperationCase;
using zyrcam::test::RecordingLogger;
using zyrcam::test::Returned;
using zyrcam::test::ScopedLoggerState;

constexpr int kThreads = 8;
constexpr int kRounds = 4;

// Every output (Android log, plain, plain alternative, detailed) with every gate open.
constexpr std::uint32_t kAllOutputsMode = 0x4B;
constexpr std::uint32_t kAllLevels = 0xFFFFFFFF;
constexpr std::uint32_t kAllMaskBits = 0xFFFFFFFF;

struct Call {
    std::string name;
    std::function<std::string()> run;
};

// A fatal request's assertion message is part of the result.
std::string runCall(const Call& call) {
    std::string result;
    const std::optional<std::string> fatal = captureFatal([&] { result = call.run(); });
    return fatal ? "fatal: " + *fatal : result;
}

// The exact result of a case: the crop's fields as their bit patterns, and what the call returned.
template <typename T>
void appendCalls(std::vector<Call>& calls, const std::string& type) {
    for (const OperationCase<T>& c : everyOperation<T>()) {
        calls.push_back({type + " " + c.name, [crop = c.crop, call = c.call] {
                             T result = crop;
                             const Returned returned = call(result);
                             return bitsText(result) + " " + describe(returned);
                         }});
    }
}

std::vector<Call> everyCall() {
    std::vector<Call> calls;
    appendCalls<MRect>(calls, "MRect");
    appendCalls<MRectF>(calls, "MRectF");
    return calls;
}

using LoggerRecord = std::tuple<int, std::uint32_t, std::string, std::int32_t, std::string,
                                std::int32_t, std::int32_t>;
using AndroidRecord = std::tuple<int, std::string, std::string>;

std::vector<LoggerRecord> sortedRecords(const std::vector<LoggerCall>& calls) {
    std::vector<LoggerRecord> records;
    for (const LoggerCall& c : calls) {
        records.emplace_back(static_cast<int>(c.kind), c.moduleId, c.tag, c.level, c.text, c.length,
                             c.reason);
    }
    std::sort(records.begin(), records.end());
    return records;
}

std::vector<AndroidRecord> sortedRecords(const std::vector<AndroidLogLine>& lines) {
    std::vector<AndroidRecord> records;
    for (const AndroidLogLine& l : lines) records.emplace_back(l.priority, l.tag, l.message);
    std::sort(records.begin(), records.end());
    return records;
}

template <typename Record>
std::vector<Record> repeated(const std::vector<Record>& records, int times) {
    std::vector<Record> result;
    for (int i = 0; i < times; ++i) result.insert(result.end(), records.begin(), records.end());
    std::sort(result.begin(), result.end());
    return result;
}

TEST(ConcurrencyTest, ThreadsGetTheSingleThreadResultsAndEveryMessageWhole) {
    RecordingLogger logger;
    const ScopedLoggerState installLogger(logger);
    const ScopedLoggerState settings(kAllOutputsMode, kAllLevels, kAllMaskBits);
    AndroidLogCapture androidLog;
    const std::vector<Call> calls = everyCall();

    // The threads go first, so that what is set up on first use is set up under contention too.
    std::vector<std::vector<std::string>> threadResults(kThreads);
    {
        std::promise<void> start;
        const std::shared_future<void> started = start.get_future().share();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&calls, &results = threadResults[t], started] {
                started.wait();
                for (int round = 0; round < kRounds; ++round) {
                    for (const Call& call : calls) results.push_back(runCall(call));
                }
            });
        }
        start.set_value();
        for (std::thread& thread : threads) thread.join();
    }
    const std::vector<LoggerCall> threadLoggerCalls = logger.calls();
    const std::vector<AndroidLogLine> threadAndroidLines = androidLog.lines();

    logger.clear();
    androidLog.clear();
    std::vector<std::string> expected;
    for (const Call& call : calls) expected.push_back(runCall(call));
    const std::vector<LoggerCall> singleLoggerCalls = logger.calls();
    const std::vector<AndroidLogLine> singleAndroidLines = androidLog.lines();

    // The calls reach every kind of site and output, or the comparison below proves little.
    ASSERT_GT(singleLoggerCalls.size(), calls.size());
    ASSERT_GT(singleAndroidLines.size(), calls.size() / 2);
    const auto loggedAtLevel = [&singleLoggerCalls](std::int32_t level) {
        return std::any_of(
                singleLoggerCalls.begin(), singleLoggerCalls.end(),
                [level](const LoggerCall& c) { return c.isWrite() && c.level == level; });
    };
    EXPECT_TRUE(loggedAtLevel(1) && loggedAtLevel(2) && loggedAtLevel(5));
    EXPECT_TRUE(std::any_of(singleLoggerCalls.begin(), singleLoggerCalls.end(),
                            [](const LoggerCall& c) { return !c.isWrite(); }));

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(threadResults[t].size(), expected.size() * kRounds);
        for (std::size_t i = 0; i < threadResults[t].size(); ++i) {
            const std::size_t c = i % calls.size();
            ASSERT_EQ(threadResults[t][i], expected[c])
                    << "thread " << t << ", round " << i / calls.size() << ": " << calls[c].name;
        }
    }
    EXPECT_EQ(sortedRecords(threadLoggerCalls),
              repeated(sortedRecords(singleLoggerCalls), kThreads * kRounds));
    EXPECT_EQ(sortedRecords(threadAndroidLines),
              repeated(sortedRecords(singleAndroidLines), kThreads * kRounds));
}

}  // namespace
