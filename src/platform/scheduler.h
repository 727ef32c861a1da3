#pragma once
// Internal: the routine scheduler of a World. Routines resume in the order they were started.
#include <cstdint>
#include <vector>

#include "platform/routine.h"

namespace engine {

class Component;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    /// Takes the routine, runs its first step now, and keeps it if it has more.
    RoutineHandle start(Component& owner, Routine routine, double now, uint64_t frame);
    void stop(RoutineHandle h);
    void stopAll(const Component& owner);
    bool running(RoutineHandle h) const;
    /// The routine phase: resumes every routine whose wait is over.
    void resumeDue(double now, uint64_t frame);
    /// Number of live routines.
    size_t size() const { return liveCount_; }

private:
    struct Slot {
        Routine::Handle handle = nullptr;
        Component* owner = nullptr;
        uint32_t generation = 1;
        WaitKind wait = WaitKind::None;
        double deadline = 0;
        uint64_t frameRequested = 0;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
    };
    void step(uint32_t index, double now, uint64_t frame);
    void release(uint32_t index);

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;     // slots that may be reused
    std::vector<uint32_t> retired_;  // released slots still named in order_ until the next compaction
    std::vector<uint32_t> order_;  // slot indices in start order (may hold released ones until compaction)
    // Room made up front for this many routines at once, more than a battle runs, so the lists
    // do not grow in the middle of a scene.
    static constexpr size_t kRoutinesReady = 512;
    size_t liveCount_ = 0;
    bool orderDirty_ = false;
    int resumeDepth_ = 0;
};

}  // namespace engine
