// The log frame with sites written here: gates, outputs and their order, the texts and lengths
// handed over, the cut message, and the macros' statement and evaluation rules.
#include <android/log.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AndroidLogCapture.h"
#include "LogSites.h"
#include "RecordingLogger.h"

namespace {

using zyrcam::test::AllocationScope;
using zyrcam::test::AndroidLogCapture;
using zyrcam::test::AndroidLogLine;
using zyrcam::test::LoggerCall;
using zyrcam::test::RecordingLogger;
using zyrcam::test::ScopedLoggerState;

namespace logframe = NSCam::Feature::CropUtils::logframe;

// The build records source paths relative to the source tree.
constexpr const char* kSourcePath = "tests/LogFrameTest.cpp";
constexpr const char* kSourceBaseName = "LogFrameTest.cpp";
constexpr std::uint32_t kModuleId = 0x0100100D;
constexpr std::uint32_t kDebugBits = 0x01001000;

// ---- Sites --------------------------------------------------------------------------------------

int gEvaluations = 0;

// A message argument that counts how often it is evaluated.
int counted(int value) {
    ++gEvaluations;
    return value;
}

int gWarnLine, gDebugLine, gErrorLine, gLongLine, gBadFormatLine;

void warnSite(int value) {
    gWarnLine = __LINE__ + 1;  // the site below
    logWarn("[%s] warn %d", counted(value));
}
void debugSite(int value) {
    gDebugLine = __LINE__ + 1;  // the site below
    logDebug("[%s] debug %d", counted(value));
}
void errorSite(int value) {
    gErrorLine = __LINE__ + 1;  // the site below
    logError("[%s] error %d", counted(value));
}
void longSite(const char* text) {
    gLongLine = __LINE__ + 1;  // the site below
    logWarn("[%s] %s", text);
}
// Cannot be formatted in the C locale: snprintf fails with EILSEQ.
void badFormatSite() {
    gBadFormatLine = __LINE__ + 1;  // the site below
    logWarn("[%s] %ls", L"\u0100");
}

struct KindInfo {
    const char* name;
    void (*site)(int);
    const int* line;
    const char* function;
    const char* word;
    std::int32_t ulogLevel;
    int androidPriority;
};

const KindInfo kKinds[] = {
        {"logWarn", warnSite, &gWarnLine, "warnSite", "warn", 2, ANDROID_LOG_WARN},
        {"logDebug", debugSite, &gDebugLine, "debugSite", "debug", 5, ANDROID_LOG_DEBUG},
        {"logError", errorSite, &gErrorLine, "errorSite", "error", 1, ANDROID_LOG_ERROR},
};

std::string messageOf(const KindInfo& kind, int value) {
    return "[" + std::string(kind.function) + "] " + kind.word + " " + std::to_string(value);
}

std::string prefixOf(const char* function, int line) {
    return std::string(kSourceBaseName) + ":" + std::to_string(line) + " " + function + "() ";
}

// ---- Fixture ------------------------------------------------------------------------------------

class LogFrameTest : public testing::Test {
protected:
    void SetUp() override { gEvaluations = 0; }

    AndroidLogCapture mCapture;
    // Notes the Android lines before each call, so the order of all three outputs shows; it
    // clobbers errno on each call.
    RecordingLogger mLogger{mCapture};
    ScopedLoggerState mInstance{mLogger};
};

// ---- Gates --------------------------------------------------------------------------------------

struct GateCase {
    const char* name;
    std::uint32_t level;
    std::uint32_t mask;
    bool warnOpen;
    bool debugOpen;
};

const GateCase kGateCases[] = {
        {"level 0", 0, 0xFFFFFFFF, false, false},
        {"level 1", 1, 0xFFFFFFFF, false, false},
        {"level 2", 2, 0xFFFFFFFF, true, false},
        {"level 4, full mask", 4, 0xFFFFFFFF, true, false},
        {"level 5, no mask", 5, 0, true, false},
        {"level 5, one debug bit", 5, 0x01000000, true, false},
        {"level 5, the other debug bit", 5, 0x00001000, true, false},
        {"level 5, both debug bits", 5, kDebugBits, true, true},
        {"level 5, full mask", 5, 0xFFFFFFFF, true, true},
        // Compared unsigned: a signed comparison would find these below 2.
        {"level 0x80000000", 0x80000000, kDebugBits, true, true},
        {"level 0xFFFFFFFF", 0xFFFFFFFF, kDebugBits | 0x4, true, true},
};

TEST_F(LogFrameTest, GatesOpenByLevelAndMask) {
    for (const GateCase& row : kGateCases) {
        SCOPED_TRACE(row.name);
        const bool open[] = {row.warnOpen, row.debugOpen, true};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(kKinds[k].name);
            ScopedLoggerState settings(0x43, row.level, row.mask);
            mCapture.clear();
            mLogger.clear();
            gEvaluations = 0;
            kKinds[k].site(7);
            // A closed gate evaluates no argument; an open one evaluates each once, however many
            // outputs use it.
            EXPECT_EQ(gEvaluations, open[k] ? 1 : 0);
            EXPECT_EQ(mCapture.lines().size(), open[k] ? 1u : 0u);
            EXPECT_EQ(mLogger.calls().size(), open[k] ? 2u : 0u);
        }
    }
}

// ---- Outputs ------------------------------------------------------------------------------------

struct ModeCase {
    const char* name;
    std::uint32_t mode;
    bool android, plain, detailed;
};

const ModeCase kModeCases[] = {
        {"0: nothing", 0x0, false, false, false},
        {"0x1: Android log", 0x1, true, false, false},
        {"0x2: plain", 0x2, false, true, false},
        {"0x8: plain, as 0x2", 0x8, false, true, false},
        {"0xA: one plain call", 0xA, false, true, false},
        {"0x40: detailed", 0x40, false, false, true},
        {"0x41: Android and detailed", 0x41, true, false, true},
        {"0x4B: all three", 0x4B, true, true, true},
        {"other bits are ignored", 0xFFFFFFB4, false, false, false},
        {"every bit", 0xFFFFFFFF, true, true, true},
};

// Every kind under every mode: which outputs are written, in which order, with which module id,
// tag, level, priority, text and length.
TEST_F(LogFrameTest, ModeSelectsTheOutputsInTheirOrder) {
    for (const ModeCase& row : kModeCases) {
        SCOPED_TRACE(row.name);
        for (const KindInfo& kind : kKinds) {
            SCOPED_TRACE(kind.name);
            ScopedLoggerState settings(row.mode, 5, kDebugBits);
            mCapture.clear();
            mLogger.clear();
            gEvaluations = 0;
            kind.site(42);
            const std::string message = messageOf(kind, 42);
            const bool any = row.android || row.plain || row.detailed;
            // Arguments are built only for an output that the mode selects.
            EXPECT_EQ(gEvaluations, any ? 1 : 0);

            const std::vector<AndroidLogLine> lines = mCapture.lines();
            ASSERT_EQ(lines.size(), row.android ? 1u : 0u);
            if (row.android) {
                EXPECT_EQ(lines[0].priority, kind.androidPriority);
                EXPECT_EQ(lines[0].tag, "zyrcam-croputils");
                // Only the error kind carries the site on the Android log.
                const std::string expected = kind.site == errorSite
                                                     ? message + " (errorSite){#" +
                                                               std::to_string(*kind.line) + ":" +
                                                               kSourcePath + "}"
                                                     : message;
                EXPECT_EQ(lines[0].message, expected);
            }

            std::vector<std::string> texts;
            if (row.plain) texts.push_back(message);
            if (row.detailed) texts.push_back(prefixOf(kind.function, *kind.line) + message);
            const std::vector<LoggerCall> calls = mLogger.calls();
            ASSERT_EQ(calls.size(), texts.size());
            for (std::size_t i = 0; i < calls.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "writeLog call " << i);
                EXPECT_TRUE(calls[i].isWrite());
                EXPECT_EQ(calls[i].moduleId, kModuleId);
                EXPECT_EQ(calls[i].tag, "zyrcam-croputils");
                EXPECT_EQ(calls[i].level, kind.ulogLevel);
                EXPECT_EQ(calls[i].text, texts[i]);
                // The length counts the message only, not the detailed prefix.
                EXPECT_EQ(calls[i].length, static_cast<std::int32_t>(message.size()));
                // The Android line comes first.
                EXPECT_EQ(calls[i].linesBefore, row.android ? 1u : 0u);
            }
        }
    }
}

TEST_F(LogFrameTest, SiteLineIsTheLineOfTheSite) {
    ScopedLoggerState settings(0x40, 2);
    warnSite(1);
    errorSite(2);
    EXPECT_GT(gWarnLine, 0);
    EXPECT_GT(gErrorLine, gWarnLine);
    EXPECT_EQ(mLogger.texts(), (std::vector<std::string>{
                                       prefixOf("warnSite", gWarnLine) + "[warnSite] warn 1",
                                       prefixOf("errorSite", gErrorLine) + "[errorSite] error 2"}));
}

// ---- Cut messages -------------------------------------------------------------------------------

struct CutCase {
    const char* name;
    std::size_t messageLength;
};

const CutCase kCutCases[] = {
        {"fits with room to spare", 1022}, {"fills the buffer", 1023}, {"one too long", 1024},
        {"1100 characters", 1100},         {"far too long", 5000},
};

TEST_F(LogFrameTest, LongMessagesAreCutAndReportTheirFullLength) {
    const std::string head = "[longSite] ";
    for (const CutCase& row : kCutCases) {
        SCOPED_TRACE(row.name);
        std::string message = head;
        // No repeating period that would hide a cut at the wrong offset.
        for (std::size_t i = 0; message.size() < row.messageLength; ++i) {
            message.push_back(static_cast<char>('!' + (i * 7 + i / 94) % 94));
        }
        ScopedLoggerState settings(0x42, 2);
        mLogger.clear();
        longSite(message.c_str() + head.size());
        const std::vector<LoggerCall> calls = mLogger.calls();
        ASSERT_EQ(calls.size(), 2u);
        // Plain: the first 1023 characters, then the NUL; the length is the uncut one.
        EXPECT_EQ(calls[0].text, message.substr(0, 1023));
        EXPECT_EQ(calls[0].length, static_cast<std::int32_t>(row.messageLength));
        // Detailed: the prefix and the first 1023 - p characters of the message.
        const std::string prefix = prefixOf("longSite", gLongLine);
        EXPECT_EQ(calls[1].text, prefix + message.substr(0, 1023 - prefix.size()));
        EXPECT_EQ(calls[1].length, static_cast<std::int32_t>(row.messageLength));
    }
}

// ---- Formatting errors --------------------------------------------------------------------------

TEST_F(LogFrameTest, FormattingErrorDropsOnlyTheLoggerOutputs) {
    // The Android log formats on its own; only ours are dropped.
    ScopedLoggerState settings(0x43, 2);
    errno = ERANGE;
    badFormatSite();
    EXPECT_EQ(errno, ERANGE);
    EXPECT_TRUE(mLogger.calls().empty());
    EXPECT_EQ(mCapture.lines().size(), 1u);
    // The next site is unaffected.
    warnSite(3);
    EXPECT_EQ(mLogger.texts().size(), 2u);
}

// ---- Statement rules ----------------------------------------------------------------------------

TEST_F(LogFrameTest, SiteIsOneStatementThatBindsToItsIf) {
    ScopedLoggerState settings(0x2, 2);
    for (bool condition : {true, false}) {
        SCOPED_TRACE(condition);
        mLogger.clear();
        bool tookElse = false;
        if (condition)
            logWarn("[%s] taken");
        else
            tookElse = true;
        EXPECT_EQ(tookElse, !condition);
        EXPECT_EQ(mLogger.calls().size(), condition ? 1u : 0u);
    }
}

TEST_F(LogFrameTest, ErrnoIsUnchanged) {
    // The logger clobbers errno on each call; liblog may too.
    for (const KindInfo& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ScopedLoggerState settings(0x4B, 5, kDebugBits);
        mLogger.clear();
        errno = ERANGE;
        kind.site(5);
        EXPECT_EQ(errno, ERANGE);
        EXPECT_EQ(mLogger.calls().size(), 2u);
    }
}

// ---- Allocations --------------------------------------------------------------------------------

// Stores nothing and allocates nothing, so the only allocations in a scope are the frame's.
class SilentLogger : public NSCam::Utils::ULog::ULogger {
public:
    void writeLog(std::uint32_t, const char*, std::int32_t, const char* text,
                  std::int32_t) override {
        if (text != nullptr) ++writes;
    }
    int writes = 0;
};

TEST(LogFrameAllocationTest, PlainFormTakesOneBufferPerMessageDetailedNone) {
    SilentLogger logger;
    ScopedLoggerState instance(logger);
    struct Row {
        const char* name;
        std::uint32_t mode;
        std::size_t perMessage;
    };
    const Row rows[] = {{"plain", 0x2, 1},
                        {"both plain bits", 0xA, 1},
                        {"detailed", 0x40, 0},
                        {"plain and detailed", 0x42, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedLoggerState settings(row.mode, 5, kDebugBits);
        logger.writes = 0;
        AllocationScope scope;
        warnSite(1);
        debugSite(2);
        errorSite(3);
        EXPECT_EQ(scope.count(), 3 * row.perMessage);
        EXPECT_GT(logger.writes, 0);
    }
    {
        SCOPED_TRACE("closed gates");
        ScopedLoggerState settings(0x42, 1, 0);
        AllocationScope scope;
        warnSite(1);
        debugSite(2);
        EXPECT_EQ(scope.count(), 0u);
    }
}

// ---- Base name of the source path ---------------------------------------------------------------

TEST(LogFrameBaseNameTest, PartAfterTheLastSlash) {
    const char* noSlash = "LogFrameTest.cpp";
    EXPECT_EQ(logframe::baseName(noSlash), noSlash);
    EXPECT_STREQ(logframe::baseName("tests/LogFrameTest.cpp"), "LogFrameTest.cpp");
    EXPECT_STREQ(logframe::baseName("/a/b/c.cpp"), "c.cpp");
    EXPECT_STREQ(logframe::baseName("dir/"), "");
    EXPECT_STREQ(logframe::baseName(""), "");
}

TEST(LogFrameBaseNameTest, BuildRecordsTheSourcePathRelativeToTheTree) {
    EXPECT_STREQ(__FILE__, kSourcePath);
}

}  // namespace
