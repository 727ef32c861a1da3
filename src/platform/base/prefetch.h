#pragma once
// Internal: asking the core to fetch memory that a frame's loops are about to read. A loop over
// objects scattered in the heap reaches each one through a pointer, which the hardware cannot
// guess; fetching a few places ahead hides most of that wait. Only a hint: it never faults, and
// compilers without it (or targets without caches, like WebAssembly) drop it.
#include <cstddef>
#include <cstdint>

namespace engine {

/// Fetches the two cache lines from `p` on (an object whose first bytes are hot may straddle a
/// line boundary, as heap blocks are aligned to 16 bytes). `p` may be null (the hint is dropped).
inline void prefetchObject(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
    // The second line's address as a number: no pointer arithmetic on a null pointer.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + 64));
#else
    (void)p;
#endif
}

/// How many places ahead the frame's loops fetch: far enough that a fetch from the core's
/// second-level cache is done when the loop gets there, near enough that it is not evicted first.
inline constexpr std::size_t kPrefetchAhead = 8;

/// The shortest list that the loops fetch ahead for. A shorter one (a battle's, or 1,000 objects)
/// keeps what it reads in the core's own caches, where the fetching costs more than it saves.
inline constexpr std::size_t kPrefetchFrom = 2048;

}  // namespace engine
