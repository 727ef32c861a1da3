#pragma once
// Counts heap allocations by interposing the C allocator (malloc, calloc, realloc and the aligned
// forms), so allocations made by C libraries and by operator new (which allocates through malloc)
// are all seen. Include it in exactly one source file of a benchmark binary (each benchmark is its
// own binary). glibc's __libc_* entry points do the real work. An allocation whose immediate
// caller lies in the ignored code range is not counted: a benchmark of drawing leaves out the GL
// driver's own bookkeeping that way (the game cannot change it).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
// Compilers' x86 intrinsics headers (which SDL's headers pull in) declare posix_memalign again in
// mm_malloc.h, clang's without glibc's noexcept: seen before the definition below, that declaration
// is a system header's redeclaration, which clang accepts; seen after it, it is an error.
#if __has_include(<mm_malloc.h>)
#include <mm_malloc.h>
#endif

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace benchalloc {
/// Allocations so far in this process.
inline std::atomic<long> allocations{0};
/// When set, called on every allocation (after counting it), e.g. to record call sites.
inline void (*onAllocation)() = nullptr;
/// Code whose own allocations are not counted: [ignoredFrom, ignoredTo), empty by default.
inline std::atomic<std::uintptr_t> ignoredFrom{0}, ignoredTo{0};
inline long count() { return allocations.load(std::memory_order_relaxed); }
inline void counted(const void* caller) {
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    if (at >= ignoredFrom.load(std::memory_order_relaxed) && at < ignoredTo.load(std::memory_order_relaxed)) return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (onAllocation) onAllocation();
}
}  // namespace benchalloc

extern "C" {
void* malloc(std::size_t n) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    benchalloc::counted(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}
