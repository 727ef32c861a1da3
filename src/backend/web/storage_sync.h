#pragma once
// When the browser build copies the save folder to IndexedDB: at most one copy runs at a time,
// and commits made while one runs queue exactly one more, which starts when it ends (it copies
// everything written up to then, so more than one would only repeat it).
namespace web {

class SyncQueue {
public:
    /// A commit (or the page being hidden) wants a copy. True when one should start now; false
    /// when one is running, in which case one more is queued.
    bool request() {
        if (running_) {
            queued_ = true;
            return false;
        }
        running_ = true;
        return true;
    }
    /// The running copy ended. True when the queued one should start now.
    bool finished() {
        if (queued_) {
            queued_ = false;
            return true;
        }
        running_ = false;
        return false;
    }
    bool running() const { return running_; }
    bool queued() const { return queued_; }

private:
    bool running_ = false;
    bool queued_ = false;
};

}  // namespace web
