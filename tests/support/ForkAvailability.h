// Whether this process can fork(), and the skip for tests that need it.
//
// Death tests and the tool's child process fork. Under a user-mode emulator a forked child never
// comes back, so the test environment sets ZYRCAM_TEST_NO_FORK there. The variable has one
// meaning everywhere it is read (here and in tests/tools/RunCroputil.cmake): unset, empty or "0"
// means fork() works; any other value means it does not.
#ifndef ZYRCAM_TESTS_FORK_AVAILABILITY_H
#define ZYRCAM_TESTS_FORK_AVAILABILITY_H

#include <gtest/gtest.h>

namespace zyrcam::test {

inline constexpr const char* kNoForkVariable = "ZYRCAM_TEST_NO_FORK";

bool forkAvailable();

}  // namespace zyrcam::test

// Skips the current test (from its body or its fixture's SetUp) where fork() is unavailable.
#define ZYRCAM_SKIP_WITHOUT_FORK()                                                          \
    do {                                                                                    \
        if (!::zyrcam::test::forkAvailable()) {                                             \
            GTEST_SKIP() << "needs fork(), unavailable here (" << ::zyrcam::test::kNoForkVariable \
                         << " is set)";                                                     \
        }                                                                                   \
    } while (false)

#endif  // ZYRCAM_TESTS_FORK_AVAILABILITY_H
