// Every operation called from several threads at once, with every log output on: each thread must
// get the results a single thread gets, and every message must reach the framework logger and the
// Android log whole. Built with ThreadSanitizer, this also shows that the calls share no unguarded
// state.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AndroidLogCapture.h"
#include "FatalCapture.h"
#include "RecordingLogger.h"

namespace {

using namespace NSCam::Feature::CropUtils;
using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
using zyrcam::test::AndroidLogCapture;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::captureFatal;
using zyrcam::test::LoggerCall;
using zyrcam::test::RecordingLogger;
using zyrcam::test::ScopedLoggerState;

constexpr int kThreads = 8;
constexpr int kRounds = 4;

// Every output (Android log, plain, plain alternative, detailed) with every gate open.
constexpr std::uint32_t kAllOutputsMode = 0x4B;
constexpr std::uint32_t kAllLevels = 0xFFFFFFFF;
constexpr std::uint32_t kAllMaskBits = 0xFFFFFFFF;

// The exact result of one call: fields as their bit patterns, texts as they are.
std::string fingerprint(const MRect& rect) {
    return "MRect " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
           std::to_string(rect.w) + " " + std::to_string(rect.h);
}

std::string fingerprint(const MRectF& rect) {
    std::string text = "MRectF";
    for (const float field : {rect.x, rect.y, rect.w, rect.h}) {
        std::uint32_t bits;
        std::memcpy(&bits, &field, sizeof(bits));
        text += " " + std::to_string(bits);
    }
    return text;
}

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

template <typename T>
T rect(float x, float y, float w, float h) {
    return T{static_cast<decltype(T::x)>(x), static_cast<decltype(T::x)>(y),
             static_cast<decltype(T::x)>(w), static_cast<decltype(T::x)>(h)};
}

// Calls of every templated operation for one rectangle type, reaching each log site (warnings,
// debug lines, errors, fatal requests) and each path that changes nothing.
template <typename T>
void appendCalls(std::vector<Call>& calls, const std::string& type) {
    const MSize maxSize{4000, 3000};
    const auto correction = [&calls, &type](const std::string& name, T crop,
                                            std::function<void(T&)> correct) {
        calls.push_back({type + " " + name, [crop, correct] {
                             T result = crop;
                             correct(result);
                             return fingerprint(result);
                         }});
    };

    calls.push_back({type + " toString", [] { return toString(rect<T>(-1.5f, 2.25f, 3, 4)); }});
    for (const std::int32_t precision : {-1, 0, 3, 100}) {
        calls.push_back({type + " toStringWPrecision " + std::to_string(precision), [precision] {
                             return toStringWPrecision(rect<T>(1.0f / 3, -2.5f, 1920, 1080),
                                                       precision);
                         }});
    }

    const auto outOfBound = [maxSize](T& c) { refineOutOfBound(0, 0, maxSize, c); };
    correction("refineOutOfBound inside", rect<T>(0, 0, 4000, 3000), outOfBound);
    correction("refineOutOfBound corner", rect<T>(-10, -20, 640, 480), outOfBound);
    correction("refineOutOfBound far edge", rect<T>(3900, 2900, 640, 480), outOfBound);

    const auto maxFit = [maxSize](T& c) { refineCropFromSensorMaxSize(0, 1, maxSize, c); };
    correction("refineCropFromSensorMaxSize fits", rect<T>(10, 10, 4000, 3000), maxFit);
    correction("refineCropFromSensorMaxSize wide", rect<T>(0, 0, 8000, 3000), maxFit);
    correction("refineCropFromSensorMaxSize zero height", rect<T>(0, 0, 5000, 0), maxFit);

    const auto aspect = [](MSize refer) {
        return [refer](T& c) { refineCropFromAspectRatio(0, refer, c, 0.1f); };
    };
    correction("refineCropFromAspectRatio tall", rect<T>(0, 0, 1000, 1000), aspect({1920, 1080}));
    correction("refineCropFromAspectRatio wide", rect<T>(5, 7, 1921, 500), aspect({4, 3}));
    correction("refineCropFromAspectRatio zero refer", rect<T>(0, 0, 10, 10), aspect({0, 3}));

    const auto p1 = [maxSize](std::int32_t binNum, MSize minSize) {
        return [maxSize, binNum, minSize](T& c) {
            refineCropFromP1MinSize(0, 0, maxSize, binNum, minSize, c, "ConcurrencyTest");
        };
    };
    correction("refineCropFromP1MinSize large enough", rect<T>(0, 0, 1280, 960), p1(2, {640, 480}));
    correction("refineCropFromP1MinSize enlarged", rect<T>(0, 0, 100, 100), p1(3, {333, 250}));
    correction("refineCropFromP1MinSize binNum 0", rect<T>(0, 0, 100, 100), p1(0, {640, 480}));
    correction("refineCropFromP1MinSize zero min", rect<T>(0, 0, 100, 100), p1(1, {0, 480}));
    correction("refineCropFromP1MinSize negative corner", rect<T>(-4, 0, 5000, 5000),
               p1(1, {640, 480}));

    const auto tgFull = [maxSize](T& c) {
        refineTgCrop(0, 0, maxSize, 1, MSize{1600, 1200}, c, "ConcurrencyTest");
    };
    const auto tgShort = [maxSize](T& c) { refineTgCrop(0, 0, maxSize, c, "ConcurrencyTest"); };
    correction("refineTgCrop full", rect<T>(-100, 50, 6000, 2000), tgFull);
    correction("refineTgCrop short", rect<T>(-100, 50, 6000, 2000), tgShort);

    for (const std::int32_t sensorId : {0, 7}) {
        for (const std::int32_t mode : {0, 1, 2, 99}) {
            correction("transformTgDomain sensor " + std::to_string(sensorId) + " mode " +
                               std::to_string(mode),
                       rect<T>(100.5f, 200.25f, 1920, 1080),
                       [sensorId, mode](T& c) { transformTgDomain(sensorId, mode, c); });
        }
        for (const auto& [src, dst] :
             {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 2}, std::pair{0, 99}}) {
            calls.push_back({type + " transformOtherTgDomainIfNeed " + std::to_string(sensorId) +
                                     " " + std::to_string(src) + "->" + std::to_string(dst),
                             [sensorId, src = src, dst = dst] {
                                 T crop = rect<T>(10, 20, 1000, 750);
                                 const bool applied =
                                         transformOtherTgDomainIfNeed(sensorId, src, dst, crop);
                                 return fingerprint(crop) + (applied ? " true" : " false");
                             }});
        }
    }
}

std::vector<Call> everyCall() {
    std::vector<Call> calls;
    calls.push_back({"transferToMRect", [] {
                         return fingerprint(transferToMRect(MRectF{2.5f, -2.5f, 1e10f, -0.4f}));
                     }});
    calls.push_back({"transferToMRectF", [] {
                         return fingerprint(transferToMRectF(MRect{16777217, -3, 0, INT32_MIN}));
                     }});
    for (const std::int32_t key : {0, 5, 9, 10, -1}) {
        calls.push_back({"getCropFeatureKeyName " + std::to_string(key), [key] {
                             return std::string(
                                     getCropFeatureKeyName(static_cast<CropFeatureKey>(key)));
                         }});
    }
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
