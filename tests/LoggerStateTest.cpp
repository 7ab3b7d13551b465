// The logger-state helpers the code around the library shares (platform/logstate): the scope that
// puts the logger's settings and instance back, and the per-thread route of the assertion.
#include <gtest/gtest.h>
#include <zyrcam/logstate/AssertionRoute.h>
#include <zyrcam/logstate/RecordingLogger.h>
#include <zyrcam/logstate/ScopedLoggerState.h>

#include <thread>

namespace {

using NSCam::Utils::ULog::ULogger;
using zyrcam::logstate::currentAssertionRoute;
using zyrcam::logstate::LoggerSettings;
using zyrcam::logstate::RecordingLogger;
using zyrcam::logstate::ScopedAssertionRoute;
using zyrcam::logstate::ScopedLoggerState;

TEST(LoggerState, NestedScopesEachPutBackWhatTheyFound) {
    const LoggerSettings outside = LoggerSettings::current();
    // The state at entry is read, not assumed, because these are process-wide statics that may
    // already hold something else.
    ULogger* const outsideLogger = ULogger::sULogger;
    // Both loggers are declared ahead of the scopes so that they outlive the time sULogger points
    // at them.
    RecordingLogger first;
    RecordingLogger second;
    {
        const ScopedLoggerState a(first, LoggerSettings{0x2, 5, 0x01001000});
        EXPECT_EQ(ULogger::sULogger, &first);
        EXPECT_EQ(LoggerSettings::current(), (LoggerSettings{0x2, 5, 0x01001000}));
        {
            const ScopedLoggerState b(second);
            // Without these direct writes, the settings check after the inner scope would pass
            // even if b restored only the logger. What b saved at construction must not follow
            // them.
            ULogger::sMode = 0x40;  // changed inside the scope, as a test may
            ULogger::sNormalDetailsMask = 7;
            EXPECT_EQ(b.savedSettings(), (LoggerSettings{0x2, 5, 0x01001000}));
            EXPECT_EQ(&b.savedLogger(), &first);
        }
        EXPECT_EQ(ULogger::sULogger, &first);
        EXPECT_EQ(LoggerSettings::current(), (LoggerSettings{0x2, 5, 0x01001000}));
    }
    EXPECT_EQ(ULogger::sULogger, outsideLogger);
    EXPECT_EQ(LoggerSettings::current(), outside);
}

TEST(LoggerState, RecordingLoggerNotesTheLineCountAndTakesItsCalls) {
    std::size_t lines = 3;
    // Capturing by reference lets each call read the count of its own moment: 3 for the write, 4
    // for the fatal notice.
    RecordingLogger logger([&lines] { return lines; });
    logger.writeLog(1, "tag", 2, "first", 5);
    lines = 4;
    logger.notifyFatal(1);
    const auto calls = logger.take();
    // ASSERT ends the test here on a wrong count, before calls[1] could index past the end.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "first");
    EXPECT_EQ(calls[0].linesBefore, 3u);
    EXPECT_FALSE(calls[1].isWrite());
    EXPECT_EQ(calls[1].linesBefore, 4u);
    EXPECT_TRUE(logger.calls().empty());
}

// The handlers are empty because the test compares only their addresses.
void handlerA(const char*, void*) {}
void handlerB(const char*, void*) {}

TEST(LoggerState, AssertionRoutesArePerThreadAndNest) {
    int context = 0;
    EXPECT_EQ(currentAssertionRoute().handler, nullptr);
    {
        const ScopedAssertionRoute outer({handlerA, &context});
        {
            // The null context differs from the outer one, so the later checks show that handler
            // and context come back together.
            const ScopedAssertionRoute inner({handlerB, nullptr});
            EXPECT_EQ(currentAssertionRoute().handler, handlerB);
            // Joining inside the scope keeps both routes of this thread in force while the new
            // thread finds none.
            std::thread([] { EXPECT_EQ(currentAssertionRoute().handler, nullptr); }).join();
        }
        EXPECT_EQ(currentAssertionRoute().handler, handlerA);
        EXPECT_EQ(currentAssertionRoute().context, &context);
    }
    EXPECT_EQ(currentAssertionRoute().handler, nullptr);
}

}  // namespace
