// A replaced operator new for croputil_fault_injected: ZYRCAM_TEST_FAIL_ALLOCATION=N fails the nth
// allocation of the process, N+ the nth and every later one (numbered from 1, static
// initialisation included, so a run is repeatable); ZYRCAM_TEST_FAIL_ALLOCATION=count writes
// "allocations: N" on standard error when the process ends normally.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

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

void* allocateOrNull(std::size_t size) {
    const unsigned long long n = ++gAllocations;
    const Plan& p = plan();
    if (p.at != 0 && (p.onward ? n >= p.at : n == p.at)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocateOrNull(size)) return p;
    throw std::bad_alloc();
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

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
