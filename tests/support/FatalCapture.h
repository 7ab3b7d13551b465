// Catches the library's process-ending assertion in-process.
//
// Inside captureFatal this thread's assertions are routed (zyrcam/logstate/AssertionRoute.h) to a
// handler that throws FatalAbort, which unwinds out of __android_log_assert and the library call
// back to the test. This works where fork()-based death
// tests cannot run (arm64 under qemu-user), so every fatal path is checked the same way everywhere.
#ifndef ZYRCAM_TESTS_FATAL_CAPTURE_H
#define ZYRCAM_TESTS_FATAL_CAPTURE_H

#include <functional>
#include <optional>
#include <string>

namespace zyrcam::test {

struct FatalAbort {
    std::string message;  // the assertion text as liblog formatted it
};

// Runs `call` with the throwing route in force for this thread; returns the assertion message
// when the call ended through the assertion, nothing when it returned normally. Any number of
// threads may capture at once.
std::optional<std::string> captureFatal(const std::function<void()>& call);

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_FATAL_CAPTURE_H
