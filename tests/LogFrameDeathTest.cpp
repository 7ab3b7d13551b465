// failFatal: what reaches the logger and the Android log before the assertion, and the assertion
// text; in-process through the aborter, and as real process deaths where fork() works.
#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "AndroidLogCapture.h"
#include "FatalCapture.h"
#include "ForkAvailability.h"
#include "LogSites.h"
#include "RecordingLogger.h"

namespace {

using zyrcam::test::AndroidLogCapture;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::captureFatal;
using zyrcam::test::LoggerCall;
using zyrcam::test::RecordingLogger;
using zyrcam::test::ScopedLoggerState;

// The build records source paths relative to the source tree.
constexpr const char* kSourcePath = "tests/LogFrameDeathTest.cpp";

int gEvaluations = 0;

int counted(int value) {
    ++gEvaluations;
    return value;
}

int gFatalLine, gBadFatalLine;

void fatalSite(int value) {
    gFatalLine = __LINE__ + 1;  // the site below
    failFatal("[%s] fatal %d", counted(value));
}
// Cannot be formatted in the C locale: snprintf fails with EILSEQ.
void badFatalSite() {
    gBadFatalLine = __LINE__ + 1;  // the site below
    failFatal("[%s] %ls", L"\u0100");
}

std::string assertionText(int value) {
    return "[fatalSite] fatal " + std::to_string(value) + " (fatalSite){#" +
           std::to_string(gFatalLine) + ":" + kSourcePath + "}";
}

// One logger event, written compactly: "plain", "detailed" (writeLog with and without the
// prefix) or "notifyFatal".
std::string describe(const LoggerCall& call) {
    if (!call.isWrite()) return "notifyFatal(" + std::to_string(call.reason) + ")";
    return call.text.rfind("LogFrameDeathTest.cpp:", 0) == 0 ? "detailed" : "plain";
}

struct FatalModeCase {
    const char* name;
    std::uint32_t mode;
    std::vector<std::string> events;
};

const FatalModeCase kFatalModeCases[] = {
        {"0: no logger call", 0x0, {}},
        // failFatal never writes to the Android log itself.
        {"0x1: no logger call", 0x1, {}},
        {"0x2: plain, then notifyFatal", 0x2, {"plain", "notifyFatal(1)"}},
        {"0x8: as 0x2", 0x8, {"plain", "notifyFatal(1)"}},
        {"0xA: one plain call", 0xA, {"plain", "notifyFatal(1)"}},
        {"0x40: detailed, no notifyFatal", 0x40, {"detailed"}},
        {"0x4B: plain, notifyFatal, detailed", 0x4B, {"plain", "notifyFatal(1)", "detailed"}},
};

class LogFrameFatalTest : public testing::Test {
protected:
    void SetUp() override { gEvaluations = 0; }

    AndroidLogCapture mCapture;
    // liblog writes its FATAL line for the assertion, so logger calls made before the assertion
    // see no Android line.
    RecordingLogger mLogger{mCapture};
    ScopedLoggerState mInstance{mLogger};
};

TEST_F(LogFrameFatalTest, LoggerOutputsThenTheAssertion) {
    for (const FatalModeCase& row : kFatalModeCases) {
        SCOPED_TRACE(row.name);
        // No gate: a details level of 0 changes nothing.
        ScopedLoggerState settings(row.mode, 0, 0);
        mCapture.clear();
        mLogger.clear();
        gEvaluations = 0;

        const std::optional<std::string> assertion = captureFatal([] { fatalSite(9); });
        ASSERT_TRUE(assertion.has_value()) << "failFatal returned";
        EXPECT_EQ(*assertion, assertionText(9));
        EXPECT_EQ(gEvaluations, 1);

        const std::vector<LoggerCall> calls = mLogger.calls();
        std::vector<std::string> events;
        for (const LoggerCall& call : calls) events.push_back(describe(call));
        EXPECT_EQ(events, row.events);
        for (const LoggerCall& call : calls) {
            if (!call.isWrite()) continue;
            EXPECT_EQ(call.moduleId, 0x0100100Du);
            EXPECT_EQ(call.tag, "zyrcam-croputils");
            EXPECT_EQ(call.level, 1);
            // Neither form carries the site suffix.
            const std::string message = "[fatalSite] fatal 9";
            EXPECT_EQ(call.text.substr(call.text.size() - message.size()), message);
            EXPECT_EQ(call.length, static_cast<std::int32_t>(message.size()));
        }
        // Every logger call came before the assertion.
        for (const LoggerCall& call : calls) EXPECT_EQ(call.linesBefore, 0u);

        // The only Android line is the one liblog writes for the assertion itself.
        const std::vector<AndroidLogLine> lines = mCapture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, ANDROID_LOG_FATAL);
        EXPECT_EQ(lines[0].tag, "zyrcam-croputils");
        EXPECT_EQ(lines[0].message, *assertion);
    }
}

TEST_F(LogFrameFatalTest, DetailedTextCarriesThePrefix) {
    ScopedLoggerState settings(0x40, 2);
    ASSERT_TRUE(captureFatal([] { fatalSite(4); }).has_value());
    EXPECT_EQ(mLogger.texts(),
              std::vector<std::string>{"LogFrameDeathTest.cpp:" + std::to_string(gFatalLine) +
                                       " fatalSite() [fatalSite] fatal 4"});
}

TEST_F(LogFrameFatalTest, FormattingErrorStillNotifiesAndAsserts) {
    ScopedLoggerState settings(0x42, 2);
    ASSERT_TRUE(captureFatal([] { badFatalSite(); }).has_value());
    const std::vector<LoggerCall> calls = mLogger.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].isWrite());
    EXPECT_EQ(calls[0].reason, 1);
}

// Real process deaths. fork() does not come back in the child under a user-mode emulator.
class LogFrameDeathTest : public testing::Test {
protected:
    void SetUp() override {
        ZYRCAM_SKIP_WITHOUT_FORK();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(LogFrameDeathTest, EndsTheProcessWithTheSiteSuffix) {
    ScopedLoggerState settings(0x0, 0);
    EXPECT_DEATH(
            fatalSite(7),
            "\\[fatalSite\\] fatal 7 \\(fatalSite\\)\\{#[0-9]+:tests/LogFrameDeathTest\\.cpp\\}");
}

TEST_F(LogFrameDeathTest, DefaultLoggerWritesBeforeTheProcessEnds) {
    // The built-in logger writes to standard error, where the assertion text follows it.
    ScopedLoggerState instance(NSCam::Utils::ULog::ULogger::defaultLogger());
    ScopedLoggerState settings(0x2, 2);
    EXPECT_DEATH(fatalSite(8),
                 "\\[ulog 0x0100100d zyrcam-croputils L1\\] \\[fatalSite\\] fatal 8\n"
                 ".*\\[fatalSite\\] fatal 8 \\(fatalSite\\)\\{#[0-9]+:");
}

}  // namespace
