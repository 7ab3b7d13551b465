/*
 * Replaces the global operator new forms with ones that raise a per-thread counter and then draw
 * from std::malloc, and pairs them with operator delete forms that hand the block to std::free.
 * The count runs on for the life of the thread, so a caller of threadAllocations takes it before
 * and after the work and subtracts.
 */
#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so the multi-threaded runs share no counter.
thread_local std::uint64_t tAllocations = 0;

void* allocateOrNull(std::size_t size) {
    // Raised before malloc runs, so a request that fails counts too.
    ++tAllocations;
    // malloc(0) may return null, which allocateOrThrow would take for exhausted memory.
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

namespace zyrcam::bench {

std::uint64_t threadAllocations() { return tAllocations; }

}  // namespace zyrcam::bench
