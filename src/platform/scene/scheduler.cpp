#include "platform/scene/scheduler.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/base/log.h"
#include "platform/base/prefetch.h"

namespace engine {

// Wait comparisons allow for float accumulation: 60 steps of 1/60 s must count as 1 s.
constexpr double kTimeEpsilon = 1e-6;

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        logError(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        logError("routine stopped by an unknown exception");
    }
}

namespace {
// Free lists of coroutine frames by size class (64-byte steps up to 4 KiB; larger frames use the
// heap directly), filled a block of frames at a time. A freed frame keeps its memory for the next
// routine of its class; each thread has its own lists, and frames stay with the thread that freed
// them.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 64;
constexpr std::size_t kFramesPerBlock = 16;  // frames of a class taken from the heap at once
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};

std::size_t frameClass(std::size_t size) { return std::max<std::size_t>(1, (size + kFrameStep - 1) / kFrameStep); }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = frameClass(size);
    if (c >= kFrameClasses) return ::operator new(size);
    if (!t_freeFrames[c]) {
        // A block of frames at once: a scene that runs one more routine of this size than ever
        // before then seldom allocates in the middle of its frames.
        char* block = static_cast<char*>(::operator new(c * kFrameStep * kFramesPerBlock));
        for (std::size_t i = 0; i < kFramesPerBlock; ++i) {
            auto* f = reinterpret_cast<FreeFrame*>(block + i * c * kFrameStep);
            f->next = t_freeFrames[c];
            t_freeFrames[c] = f;
        }
    }
    FreeFrame* f = t_freeFrames[c];
    t_freeFrames[c] = f->next;
    return f;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = frameClass(size);
    if (c >= kFrameClasses) return ::operator delete(frame);
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_freeFrames[c];
    t_freeFrames[c] = f;
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

Scheduler::Scheduler() {
    entries_.reserve(kRoutinesReady);
    slots_.reserve(kRoutinesReady);
    free_.reserve(kRoutinesReady);
}

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

RoutineHandle Scheduler::start(Component& owner, Routine routine, double now, uint64_t frame) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    // Between phases, released entries make room before the array would grow (a paused world
    // has no routine phase to compact it).
    if (hasReleased_ && resumeDepth_ == 0 && entries_.size() == entries_.capacity()) compact();
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    const auto entry = static_cast<uint32_t>(entries_.size());
    Slot& s = slots_[index];
    s.live = true;
    s.entry = entry;
    s.previousOfOwner = kNoSlot;
    s.nextOfOwner = owner.firstRoutine_;
    if (s.nextOfOwner != kNoSlot) slots_[s.nextOfOwner].previousOfOwner = index;
    owner.firstRoutine_ = index;
    Entry& e = entries_.emplace_back();
    e.handle = h;
    e.owner = &owner;
    e.slot = index;
    ++liveCount_;
    RoutineHandle handle{index, s.generation};
    ++resumeDepth_;
    resumeEntry(entry, now, frame);  // the first step runs inside the call that starts it
    --resumeDepth_;
    return handle;
}

// One step of a routine. The common case (it waits for the next frame again) is settled here;
// the rest in finishStep.
inline void Scheduler::resumeEntry(uint32_t entry, double now, uint64_t frame) {
    Routine::Handle h = entries_[entry].handle;
    auto& promise = h.promise();
    promise.wait = WaitKind::None;  // still None after the step: the routine has finished
    entries_[entry].running = true;
    h.resume();
    Entry& e = entries_[entry];  // the array may have grown during the step
    e.running = false;
    if (promise.wait == WaitKind::NextFrame && !e.stopRequested) {
        e.wait = WaitKind::NextFrame;
        e.frameRequested = frame;
        return;
    }
    finishStep(entry, now, frame);
}

void Scheduler::finishStep(uint32_t entry, double now, uint64_t frame) {
    Entry& e = entries_[entry];
    Routine::Handle h = e.handle;
    if (e.stopRequested || h.done()) {
        release(entry);
        return;
    }
    e.wait = h.promise().wait;
    e.frameRequested = frame;
    e.deadline = now + (e.wait == WaitKind::Seconds ? h.promise().seconds : 0.0);
    if (e.wait == WaitKind::None) {
        // A routine may only suspend on nextFrame() or seconds(); anything else would hang it.
        logError("routine suspended on an unknown wait; it is stopped");
        release(entry);
    }
}

void Scheduler::release(uint32_t entry) {
    Entry& e = entries_[entry];
    Routine::Handle h = e.handle;
    if (!h) return;
    Slot& s = slots_[e.slot];
    s.live = false;
    ++s.generation;
    if (s.previousOfOwner != kNoSlot) slots_[s.previousOfOwner].nextOfOwner = s.nextOfOwner;
    else e.owner->firstRoutine_ = s.nextOfOwner;
    if (s.nextOfOwner != kNoSlot) slots_[s.nextOfOwner].previousOfOwner = s.previousOfOwner;
    s.previousOfOwner = s.nextOfOwner = kNoSlot;
    free_.push_back(e.slot);
    e.handle = nullptr;
    e.owner = nullptr;
    e.stopRequested = false;
    --liveCount_;
    hasReleased_ = true;
    // The frame's locals are destroyed now; should one of them start a routine, the entries
    // stay where they are (a caller may be walking them).
    ++resumeDepth_;
    h.destroy();
    --resumeDepth_;
}

void Scheduler::compact() {
    // Keep start order: drop released entries and tell the slots where theirs went.
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].handle) continue;
        if (kept != i) entries_[kept] = entries_[i];
        slots_[entries_[kept].slot].entry = static_cast<uint32_t>(kept);
        ++kept;
    }
    entries_.resize(kept);
    hasReleased_ = false;
}

void Scheduler::stop(RoutineHandle h) {
    if (h.empty() || h.index >= slots_.size()) return;
    const Slot& s = slots_[h.index];
    if (!s.live || s.generation != h.generation) return;
    Entry& e = entries_[s.entry];
    if (e.running) {
        e.stopRequested = true;  // a routine stopping itself: freed once it suspends
        return;
    }
    release(s.entry);
}

void Scheduler::stopAll(Component& owner) {
    // Freeing a frame runs its locals' destructors, which may start or stop routines of this
    // owner too: after each release the walk begins again at the list's head. The routines in
    // the middle of a step (at most the nesting of steps) are only marked, and passed over.
    uint32_t at = owner.firstRoutine_;
    while (at != kNoSlot) {
        const Slot& s = slots_[at];
        Entry& e = entries_[s.entry];
        if (e.running) {
            e.stopRequested = true;
            at = s.nextOfOwner;
            continue;
        }
        release(s.entry);
        at = owner.firstRoutine_;
    }
}

bool Scheduler::running(RoutineHandle h) const {
    if (h.empty() || h.index >= slots_.size()) return false;
    const Slot& s = slots_[h.index];
    return s.live && s.generation == h.generation && !entries_[s.entry].stopRequested;
}

void Scheduler::resumeDue(double now, uint64_t frame) {
    // Routines started during this phase are appended and wait at least for the next frame; the
    // frame stamp keeps those started earlier in this frame (in an update) from resuming now.
    const bool outermost = resumeDepth_ == 0;
    ++resumeDepth_;
    const double wakeTime = now + kTimeEpsilon;
    const auto count = static_cast<uint32_t>(entries_.size());
    const uint32_t fetchUntil = count >= kPrefetchFrom ? count - kPrefetchAhead : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The routine a few places on: its coroutine frame and its component (which a routine's
        // step mostly works on) are scattered in the heap.
        if (i < fetchUntil) {
            const Entry& ahead = entries_[i + kPrefetchAhead];
            prefetchObject(ahead.handle.address());
            prefetchObject(ahead.owner);
        }
        const Entry& e = entries_[i];
        if (!e.handle || e.running || e.frameRequested >= frame) continue;
        if (e.wait != WaitKind::NextFrame && !(e.wait == WaitKind::Seconds && wakeTime >= e.deadline)) continue;
        resumeEntry(i, now, frame);
    }
    --resumeDepth_;
    if (hasReleased_ && outermost) compact();
}

}  // namespace engine
