#include "platform/scheduler.h"

#include <algorithm>

#include "platform/component.h"
#include "platform/log.h"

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
    slots_.reserve(kRoutinesReady);
    free_.reserve(kRoutinesReady);
    retired_.reserve(kRoutinesReady);
    order_.reserve(kRoutinesReady);
}

Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.live && s.handle) s.handle.destroy();
}

RoutineHandle Scheduler::start(Component& owner, Routine routine, double now, uint64_t frame) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.handle = h;
    s.owner = &owner;
    s.live = true;
    s.running = false;
    s.stopRequested = false;
    s.wait = WaitKind::None;
    ++liveCount_;
    order_.push_back(index);
    RoutineHandle handle{index, s.generation};
    step(index, now, frame);  // the first step runs inside the call that starts it
    return handle;
}

void Scheduler::step(uint32_t index, double now, uint64_t frame) {
    Routine::Handle h = slots_[index].handle;
    h.promise().wait = WaitKind::None;
    slots_[index].running = true;
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    Slot& s = slots_[index];  // the vector may have grown during the step
    s.running = false;
    if (s.stopRequested || h.done()) {
        release(index);
        return;
    }
    s.wait = h.promise().wait;
    s.frameRequested = frame;
    s.deadline = now + (s.wait == WaitKind::Seconds ? h.promise().seconds : 0.0);
    if (s.wait == WaitKind::None) {
        // A routine may only suspend on nextFrame() or seconds(); anything else would hang it.
        logError("routine suspended on an unknown wait; it is stopped");
        release(index);
    }
}

void Scheduler::release(uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    Routine::Handle h = s.handle;
    s.handle = nullptr;
    s.live = false;
    s.owner = nullptr;
    s.stopRequested = false;
    ++s.generation;
    --liveCount_;
    retired_.push_back(index);
    orderDirty_ = true;
    if (h) h.destroy();
}

void Scheduler::stop(RoutineHandle h) {
    if (h.empty() || h.index >= slots_.size()) return;
    Slot& s = slots_[h.index];
    if (!s.live || s.generation != h.generation) return;
    if (s.running) {
        s.stopRequested = true;  // a routine stopping itself: freed once it suspends
        return;
    }
    release(h.index);
}

void Scheduler::stopAll(const Component& owner) {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.live || s.owner != &owner) continue;
        if (s.running) s.stopRequested = true;
        else release(i);
    }
}

bool Scheduler::running(RoutineHandle h) const {
    if (h.empty() || h.index >= slots_.size()) return false;
    const Slot& s = slots_[h.index];
    return s.live && s.generation == h.generation && !s.stopRequested;
}

void Scheduler::resumeDue(double now, uint64_t frame) {
    // Routines started during this phase are appended and wait at least for the next frame.
    const size_t count = order_.size();
    for (size_t i = 0; i < count; ++i) {
        uint32_t index = order_[i];
        Slot& s = slots_[index];
        if (!s.live || s.running || s.frameRequested >= frame) continue;
        bool due = s.wait == WaitKind::NextFrame || (s.wait == WaitKind::Seconds && now + kTimeEpsilon >= s.deadline);
        if (!due) continue;
        // A released slot may have been reused by a routine started this phase; its frame stamp
        // (this frame) keeps it from resuming here.
        step(index, now, frame);
    }
    if (orderDirty_ && resumeDepth_ == 0) {
        // Keep start order: drop released entries, then let their slots be reused. Slots are
        // reused only here, so order_ never names a slot twice.
        order_.erase(std::remove_if(order_.begin(), order_.end(), [this](uint32_t idx) { return !slots_[idx].live; }),
                     order_.end());
        free_.insert(free_.end(), retired_.begin(), retired_.end());
        retired_.clear();
        orderDirty_ = false;
    }
}

}  // namespace engine
