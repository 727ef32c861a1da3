#pragma once
// Counts heap allocations by replacing the global allocation functions with malloc/free.
// Include it in exactly one source file of a benchmark binary (each benchmark is its own binary).
#include <atomic>
#include <cstdlib>
#include <new>

// Replacing the global allocation functions with malloc/free is intended here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace benchalloc {
/// Allocations so far in this process.
inline std::atomic<long> allocations{0};
/// When set, called on every allocation (after counting it), e.g. to record call sites.
inline void (*onAllocation)() = nullptr;
inline long count() { return allocations.load(std::memory_order_relaxed); }
}  // namespace benchalloc

void* operator new(std::size_t n) {
    benchalloc::allocations.fetch_add(1, std::memory_order_relaxed);
    if (benchalloc::onAllocation) benchalloc::onAllocation();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
