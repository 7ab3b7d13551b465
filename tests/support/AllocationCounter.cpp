#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that threads running side by side share no counter.
thread_local std::size_t tAllocations = 0;
thread_local bool tFailAllocations = false;

void* allocateOrNull(std::size_t size) {
    ++tAllocations;
    if (tFailAllocations) return nullptr;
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

AllocationFailureScope::AllocationFailureScope(bool failing) : mPrevious(tFailAllocations) {
    tFailAllocations = failing;
}

AllocationFailureScope::~AllocationFailureScope() { tFailAllocations = mPrevious; }

}  // namespace zyrcam::test
