#pragma once
// The floor under the engine's frame: what the engine benchmark's workload costs with no engine at
// all. N objects in a plain array, each with the same per-frame arithmetic behind one virtual
// update() and a bare coroutine that counts a tick and suspends; a frame calls every update, then
// resumes every coroutine. Nothing else: no phases, pause, hierarchy, lists or bookkeeping, so
// the engine's cost per object-frame divided by this one is what the engine adds.
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/coroutine.h"

namespace floorbench {

/// A coroutine that suspends at every co_await and is resumed by hand; its frame is freed with it.
class Task {
public:
    struct promise_type {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        std::swap(handle_, o.handle_);
        return *this;
    }
    ~Task() {
        if (handle_) handle_.destroy();
    }
    void resume() const { handle_.resume(); }

private:
    std::coroutine_handle<promise_type> handle_;
};

class Updatable {
public:
    virtual ~Updatable() = default;
    virtual void update(float deltaTime) = 0;
};

class Spinner final : public Updatable {
public:
    float angle = 0;
    int ticks = 0;
    void update(float deltaTime) override {
        angle += 90.0f * deltaTime;
        if (angle > 360.0f) angle -= 360.0f;
    }
    Task tick() {
        for (;;) {
            ++ticks;
            co_await std::suspend_always{};
        }
    }
};

/// N spinners, each with its coroutine started (run to its first suspension).
class Frame {
public:
    explicit Frame(int n) {
        objects_.reserve(static_cast<size_t>(n));
        tasks_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<Spinner>();
            tasks_.push_back(s->tick());
            tasks_.back().resume();
            objects_.push_back(std::move(s));
        }
    }
    void step(float deltaTime) {
        for (auto& o : objects_) o->update(deltaTime);
        for (auto& t : tasks_) t.resume();
    }

private:
    std::vector<std::unique_ptr<Updatable>> objects_;
    std::vector<Task> tasks_;
};

}  // namespace floorbench
