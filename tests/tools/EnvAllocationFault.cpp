// The allocation policy of croputil_fault_injected, for the tests' replaced operator new
// (tests/support/ReplacedOperatorNew.inc, included at the end): ZYRCAM_TEST_FAIL_ALLOCATION=N
// fails the nth allocation of the process, N+ the nth and every later one (numbered from 1, static
// initialisation included, so a run is repeatable); ZYRCAM_TEST_FAIL_ALLOCATION=count writes
// "allocations: N" on standard error when the process ends normally.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "AllocationHook.h"

namespace {

struct Plan {
    bool read = false;
    bool counting = false;
    bool onward = false;
    unsigned long long at = 0;  // 0: no fault
};

Plan gPlan;
std::atomic<unsigned long long> gAllocations{0};

const Plan& plan() {
    if (!gPlan.read) {
        gPlan.read = true;
        if (const char* text = std::getenv("ZYRCAM_TEST_FAIL_ALLOCATION")) {
            char* end = nullptr;
            gPlan.at = std::strtoull(text, &end, 10);
            gPlan.onward = end != nullptr && *end == '+';
            gPlan.counting = text[0] == 'c';
        }
    }
    return gPlan;
}

struct CountReport {
    ~CountReport() {
        if (!plan().counting) return;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "allocations: %llu\n", gAllocations.load());
        if (n > 0 && write(STDERR_FILENO, line, static_cast<std::size_t>(n)) < 0) return;
    }
} gCountReport;

}  // namespace

bool zyrcam::test::allocationAttemptFails() noexcept {
    const unsigned long long n = ++gAllocations;
    const Plan& p = plan();
    return p.at != 0 && plannedAttemptFails(n, p.at, p.onward);
}

#include "ReplacedOperatorNew.inc"
