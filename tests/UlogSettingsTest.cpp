// The framework logger stand-in: parsing of its environment settings, and the bounds its default
// instance keeps when it prints a message. Reading the settings at load is checked by the
// ulog_env_* tests (UlogEnvProbe.cpp).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zyrcam/ulog/ULogger.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "EnvSettings.h"

namespace {

using NSCam::Utils::ULog::parseSettingValue;
using NSCam::Utils::ULog::ULogger;

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<std::uint32_t> expected;
};

const ParseCase kParseCases[] = {
        {"zero", "0", 0u},
        {"decimal", "5", 5u},
        // Decimal even with a leading zero: not octal.
        {"leading zero is decimal", "010", 10u},
        {"many leading zeros", "0000000000000000000002", 2u},
        {"largest decimal", "4294967295", 0xFFFFFFFFu},
        {"decimal overflow", "4294967296", std::nullopt},
        {"decimal far past 64 bits", "99999999999999999999999999", std::nullopt},
        {"hex", "0x4B", 0x4Bu},
        {"hex, upper-case prefix, lower-case digits", "0X4b", 0x4Bu},
        {"hex mask", "0x01001000", 0x01001000u},
        {"largest hex", "0xFFFFFFFF", 0xFFFFFFFFu},
        {"hex with leading zeros", "0x000000000000000001", 1u},
        {"hex overflow", "0x100000000", std::nullopt},
        {"empty", "", std::nullopt},
        {"prefix only", "0x", std::nullopt},
        {"minus sign", "-1", std::nullopt},
        {"plus sign", "+1", std::nullopt},
        {"leading blank", " 1", std::nullopt},
        {"trailing blank", "1 ", std::nullopt},
        {"trailing newline", "1\n", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"hex digits without prefix", "4B", std::nullopt},
        {"not a hex digit", "0x4G", std::nullopt},
        {"trailing garbage", "12a", std::nullopt},
        {"prefix without zero", "x1", std::nullopt},
        {"binary prefix", "0b1", std::nullopt},
        {"fraction", "1.5", std::nullopt},
};

TEST(UlogSettingsTest, ParsesDecimalAndHexAndRefusesTheRest) {
    for (const ParseCase& row : kParseCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseSettingValue(row.text), row.expected) << "text \"" << row.text << "\"";
    }
    EXPECT_EQ(parseSettingValue(nullptr), std::nullopt);
}

TEST(UlogDefaultLoggerTest, InstanceStartsAtTheDefaultLogger) {
    EXPECT_EQ(ULogger::sULogger, &ULogger::defaultLogger());
}

// A 1024-byte buffer that ends right before an inaccessible page: reading past it faults.
class GuardedBuffer {
public:
    static constexpr std::size_t kSize = 1024;

    GuardedBuffer() {
        mPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* base = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
        if (base == MAP_FAILED) return;
        mBase = static_cast<char*>(base);
        if (mprotect(mBase + mPage, mPage, PROT_NONE) != 0) return;
        mData = mBase + mPage - kSize;
    }
    ~GuardedBuffer() {
        if (mBase != nullptr) munmap(mBase, 2 * mPage);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* data() const { return mData; }

private:
    std::size_t mPage = 0;
    char* mBase = nullptr;
    char* mData = nullptr;
};

std::string writeThroughDefaultLogger(const char* text, std::int32_t length) {
    testing::internal::CaptureStderr();
    ULogger::defaultLogger().writeLog(0x0100100D, "zyrcam-croputils", 2, text, length);
    return testing::internal::GetCapturedStderr();
}

TEST(UlogDefaultLoggerTest, NeverReadsPastTheBufferWhateverTheLength) {
    GuardedBuffer buffer;
    ASSERT_NE(buffer.data(), nullptr);
    const std::string line = "[ulog 0x0100100d zyrcam-croputils L2] ";

    // A cut message: NUL at the last byte, and the uncut length handed over.
    std::memset(buffer.data(), 'c', GuardedBuffer::kSize);
    buffer.data()[GuardedBuffer::kSize - 1] = '\0';
    for (std::int32_t length : {5000, 1024, 0, -1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(writeThroughDefaultLogger(buffer.data(), length),
                  line + std::string(1023, 'c') + "\n");
    }

    // No NUL at all within the 1024 bytes: the text stops there.
    buffer.data()[GuardedBuffer::kSize - 1] = 'c';
    EXPECT_EQ(writeThroughDefaultLogger(buffer.data(), 5000), line + std::string(1024, 'c') + "\n");

    // A short text ends at its NUL, whatever the length says.
    std::strcpy(buffer.data() + GuardedBuffer::kSize - 6, "short");
    EXPECT_EQ(writeThroughDefaultLogger(buffer.data() + GuardedBuffer::kSize - 6, 5000),
              line + "short\n");
}

// A tag long enough that the line overflows the logger's own line buffer, before a full text: the
// line is cut to the buffer and still ends in its newline, the only one.
TEST(UlogDefaultLoggerTest, LineCutToItsBufferStillEndsInANewline) {
    const std::string tag(600, 't');
    const std::string text(1023, 'c');
    testing::internal::CaptureStderr();
    ULogger::defaultLogger().writeLog(0x0100100D, tag.c_str(), 2, text.c_str(), 1023);
    const std::string line = testing::internal::GetCapturedStderr();
    const std::string head = "[ulog 0x0100100d " + tag + " L2] ";
    ASSERT_GT(line.size(), head.size() + 1);
    EXPECT_LT(line.size(), head.size() + text.size() + 1);
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(head.size()), std::string(line.size() - head.size() - 1, 'c') + "\n");
}

}  // namespace
