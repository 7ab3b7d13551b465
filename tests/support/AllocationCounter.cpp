#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that threads running side by side share no counter.
thread_local std::size_t tAllocations = 0;
thread_local bool tFailAllocations = false;
// The planned fault of an AllocationFaultScope: attempts are numbered from 1 within the scope.
thread_local bool tFaultPlanned = false;
thread_local bool tFaultOnward = false;
thread_local std::size_t tFaultAt = 0;
thread_local std::size_t tFaultAttempts = 0;
thread_local bool tFaultInjected = false;

bool plannedFaultFails() {
    if (!tFaultPlanned) return false;
    ++tFaultAttempts;
    const bool fails = tFaultOnward ? tFaultAttempts >= tFaultAt : tFaultAttempts == tFaultAt;
    tFaultInjected = tFaultInjected || fails;
    return fails;
}

void* allocateOrNull(std::size_t size) {
    ++tAllocations;
    if (tFailAllocations || plannedFaultFails()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocateOrNull(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zyrcam::test {

std::size_t threadAllocationCount() { return tAllocations; }

AllocationScope::AllocationScope() : mStart(tAllocations) {}

std::size_t AllocationScope::count() const { return tAllocations - mStart; }

AllocationFailureScope::AllocationFailureScope(bool failing)
    : mPrevious(tFailAllocations), mPreviousPlanned(tFaultPlanned) {
    tFailAllocations = failing;
    // Letting allocations through holds a planned fault too, without counting the attempts.
    if (!failing) tFaultPlanned = false;
}

AllocationFailureScope::~AllocationFailureScope() {
    tFailAllocations = mPrevious;
    tFaultPlanned = mPreviousPlanned;
}

AllocationFaultScope::AllocationFaultScope(std::size_t nth, AllocationFault fault) {
    tFaultPlanned = true;
    tFaultOnward = fault == AllocationFault::FromNthOn;
    tFaultAt = nth;
    tFaultAttempts = 0;
    tFaultInjected = false;
}

AllocationFaultScope::~AllocationFaultScope() { tFaultPlanned = false; }

bool AllocationFaultScope::injected() const { return tFaultInjected; }

std::size_t AllocationFaultScope::attempts() const { return tFaultAttempts; }

}  // namespace zyrcam::test
