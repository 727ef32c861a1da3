#pragma once
// Internal: the routine scheduler of a World. Routines resume in the order they were started.
#include <cstdint>
#include <vector>

#include "platform/scene/routine.h"

namespace engine {

class Component;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    /// Takes the routine, runs its first step now, and keeps it if it has more.
    RoutineHandle start(Component& owner, Routine routine, double now, uint64_t frame);
    void stop(RoutineHandle h);
    /// Stops the owner's routines: a walk of its own list, whatever else runs.
    void stopAll(Component& owner);
    bool running(RoutineHandle h) const;
    /// The routine phase: resumes every routine whose wait is over.
    void resumeDue(double now, uint64_t frame);
    /// Number of live routines.
    size_t size() const { return liveCount_; }

private:
    // What the routine phase reads of a routine, kept in start order in one dense array: the
    // phase walks it front to back and touches a coroutine frame only to resume it.
    struct Entry {
        Routine::Handle handle = nullptr;  // null once the routine is released
        double deadline = 0;               // a Seconds wait: the engine time it ends at
        uint64_t frameRequested = 0;       // the frame of its last step: it resumes in a later one
        Component* owner = nullptr;        // the component that started it
        uint32_t slot = 0;
        WaitKind wait = WaitKind::None;
        bool running = false;              // its step is under way (a step may start or stop routines)
        bool stopRequested = false;        // stopped from inside its own step: released once it suspends
    };
    // What names a routine from outside (RoutineHandle): its generation and its entry. The live
    // slots of one component form a list (Component::firstRoutine_ its head), so stopping a
    // component's routines costs what it has, not what the world runs.
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Slot {
        uint32_t generation = 1;
        uint32_t entry = 0;  // index in entries_, renewed when the array is compacted
        uint32_t previousOfOwner = kNoSlot;
        uint32_t nextOfOwner = kNoSlot;
        bool live = false;
    };
    void resumeEntry(uint32_t entry, double now, uint64_t frame);
    void finishStep(uint32_t entry, double now, uint64_t frame);
    void release(uint32_t entry);
    void compact();

    std::vector<Entry> entries_;  // in start order; released ones stay until the next compaction
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;  // slots that may be reused
    // Room made up front for this many routines at once, more than a battle runs, so the lists
    // do not grow in the middle of a scene.
    static constexpr size_t kRoutinesReady = 512;
    size_t liveCount_ = 0;
    bool hasReleased_ = false;  // entries_ holds released entries
    int resumeDepth_ = 0;       // steps, phases or frame releases under way: entries_ may not move then
};

}  // namespace engine
