/*
 * Callbacks posted from other threads wait in a locked queue until the events phase swaps them out
 * and runs them. The network is built lazily, so a factory must be registered before first use
 * unless setNetwork supplied one.
 */
#include "platform/systems/ads.h"

#include <stdexcept>

namespace engine {

namespace {
AdNetworkFactory& factorySlot() {
    // Built on first call, so backends can register during static initialisation in whatever order
    // their files run.
    static AdNetworkFactory f;
    return f;
}
}  // namespace

void setAdNetworkFactory(AdNetworkFactory factory) { factorySlot() = std::move(factory); }

SD_REGISTER_SYSTEM(AdSystem);

AdSystem::~AdSystem() {
    // Queued callbacks may hold ads of the network: they go first.
    queue_.clear();
    running_.clear();
    network_.reset();
}

AdNetwork& AdSystem::network() {
    ++traffic_;
    if (!network_) {
        if (!factorySlot()) throw std::logic_error("no ad network registered (link an ad backend)");
        network_ = factorySlot()(*this);
    }
    return *network_;
}

void AdSystem::setNetwork(std::unique_ptr<AdNetwork> network) { network_ = std::move(network); }

void AdSystem::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(fn));
}

void AdSystem::phase(Phase p) {
    if (p != Phase::Events) return;
    // Ticks before the lock is taken, because the network posts its callbacks through post(),
    // which locks the same non-recursive mutex.
    if (network_) network_->tick();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return;
        // Running from the swapped-out list leaves the mutex free, so a callback may itself call
        // post().
        running_.swap(queue_);
    }
    traffic_ += running_.size();
    // Callbacks queued while these run wait for the next frame.
    for (auto& fn : running_) fn();
    running_.clear();
}

AdNetwork& adNetwork(World& world) { return world.system<AdSystem>().network(); }

}  // namespace engine
