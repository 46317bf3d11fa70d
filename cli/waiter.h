// How one thread waits for another that hands it work, or takes work from
// it: asleep, so that a thread with nothing to do takes no processor time
// from the threads that have work (ours, or other programs' on a busy
// machine). The side that makes the wait's condition true wakes the sleeper,
// and only when one sleeps: with several pieces in flight a thread rarely
// has to wait at all.
#ifndef TAV_CLI_WAITER_H
#define TAV_CLI_WAITER_H

#include <atomic>
#include <condition_variable>
#include <mutex>

class Waiter {
public:
    // Returns once `ready()` is true; the side that makes it true calls Wake
    // after the change.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        if (ready()) return;
        // The other side looks at sleeping_ after changing what `ready` reads,
        // and this side at what `ready` reads after setting sleeping_: one of
        // the two sees the other's change.
        std::unique_lock<std::mutex> lock(mutex_);
        sleeping_.store(true);
        wake_.wait(lock, ready);
        sleeping_.store(false);
    }

    void Wake() {
        if (!sleeping_.load()) return;
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_one();
    }

private:
    std::atomic<bool> sleeping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

#endif  // TAV_CLI_WAITER_H
