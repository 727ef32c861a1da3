#pragma once
// Where chosen frames allocate: between begin() and end() every allocation that
// bench/alloc_counter.h counts records its call stack; end(true) keeps the frame's sites,
// end(false) forgets them (a frame that turned out not to be a steady one). print() writes the
// kept sites to stderr, most frequent first, as binary+offset (for addr2line -f -C -e BINARY).
// Include after alloc_counter.h, in the same single source file.
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "alloc_counter.h"

namespace benchtrace {

constexpr int kDepth = 20;
struct Site {
    std::array<void*, kDepth> frames{};
    int depth = 0;
    long count = 0;
};

inline std::array<Site, 256> sites;  // kept
inline int siteCount = 0;
inline std::array<Site, 64> frameSites;  // this frame's, until end()
inline int frameSiteCount = 0;
inline bool inTrace = false;

inline void add(std::array<Site, 256>& into, int& count, const Site& s, long n) {
    for (int i = 0; i < count; ++i)
        if (into[static_cast<size_t>(i)].depth == s.depth && into[static_cast<size_t>(i)].frames == s.frames) {
            into[static_cast<size_t>(i)].count += n;
            return;
        }
    if (count < static_cast<int>(into.size())) {
        into[static_cast<size_t>(count)] = s;
        into[static_cast<size_t>(count++)].count = n;
    }
}

// The allocation hook: records a site unless the recording itself is allocating.
inline void record() {
    if (inTrace) return;
    inTrace = true;
    Site s;
    s.depth = backtrace(s.frames.data(), kDepth);
    bool found = false;
    for (int i = 0; i < frameSiteCount && !found; ++i)
        if (frameSites[static_cast<size_t>(i)].depth == s.depth && frameSites[static_cast<size_t>(i)].frames == s.frames) {
            ++frameSites[static_cast<size_t>(i)].count;
            found = true;
        }
    if (!found && frameSiteCount < static_cast<int>(frameSites.size())) {
        s.count = 1;
        frameSites[static_cast<size_t>(frameSiteCount++)] = s;
    }
    inTrace = false;
}

/// Starts recording the allocations of a frame.
inline void begin() {
    frameSiteCount = 0;
    benchalloc::onAllocation = &record;
}

/// Stops recording; `keep` adds the frame's sites to the kept ones.
inline void end(bool keep) {
    benchalloc::onAllocation = nullptr;
    if (keep)
        for (int i = 0; i < frameSiteCount; ++i)
            add(sites, siteCount, frameSites[static_cast<size_t>(i)], frameSites[static_cast<size_t>(i)].count);
    frameSiteCount = 0;
}

/// Writes the kept sites to stderr, most frequent first.
inline void print() {
    std::sort(sites.begin(), sites.begin() + siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < siteCount; ++i) {
        const Site& s = sites[static_cast<size_t>(i)];
        std::fprintf(stderr, "%ld allocations from:\n", s.count);
        for (int f = 2; f < s.depth; ++f) {  // skip record and the counter's hook
            Dl_info info{};
            if (dladdr(s.frames[static_cast<size_t>(f)], &info) && info.dli_fname)
                std::fprintf(stderr, "  %s+0x%lx\n", info.dli_fname,
                             static_cast<unsigned long>(static_cast<char*>(s.frames[static_cast<size_t>(f)]) -
                                                        static_cast<char*>(info.dli_fbase)));
        }
    }
}

}  // namespace benchtrace
