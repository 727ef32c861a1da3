#pragma once
// Resumable routines: C++20 coroutines owned by the component that starts them.
//
//   Routine Controller::WaitDeleyToNormal() {
//       co_await seconds(length - 0.5f);   // engine time
//       statusState = StatusState::Normal;
//   }
//   startRoutine(WaitDeleyToNormal());     // first step runs inside this call
//
// Later steps run in the frame's routine phase, after every per-frame callback.
// Warning: write routines as member or free functions taking parameters by value; a capturing
// coroutine lambda keeps its captures in the closure, which dies before the routine does.
#include "platform/base/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <exception>

namespace engine {

class Scheduler;

enum class WaitKind : uint8_t { None, NextFrame, Seconds };

/// The coroutine type of a routine. Move-only; hand it to Component::startRoutine.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
        /// Coroutine frames come from free lists by size, reused when a routine ends, so starting
        /// routines in a steady frame allocates nothing once each size was needed.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_ = nullptr;
};

/// Awaitable: resume on the next frame, after its per-frame callbacks.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

/// Awaitable: resume once `s` seconds of engine time have passed (0 or less: the next frame).
struct Seconds {
    double s;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = s;
    }
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline Seconds seconds(double s) { return {s}; }

/// Names one started routine; a default handle names none. Copyable: it is only an id.
struct RoutineHandle {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool empty() const { return index == UINT32_MAX; }
};

}  // namespace engine
