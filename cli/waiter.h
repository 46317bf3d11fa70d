// How one thread waits for another that hands it work, or takes work from
// it, every few dozen microseconds: by spinning for a while before it sleeps.
// Waking a sleeping thread for each piece would cost more than the piece.
#ifndef TAV_CLI_WAITER_H
#define TAV_CLI_WAITER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class Waiter {
public:
    // Returns once `ready()` is true; the side that makes it true calls Wake
    // after the change.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        if (MaySpin()) {
            const auto start = std::chrono::steady_clock::now();
            for (unsigned i = 1; !ready(); ++i) {
                std::this_thread::yield();
                if (i % 16 == 0 && std::chrono::steady_clock::now() - start > kSpin) break;
            }
        }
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
    // Longer than a piece of work takes, so that neither side sleeps while
    // the other keeps it busy.
    static constexpr std::chrono::microseconds kSpin{500};
    // Spinning only pays where the other side runs at the same time.
    static bool MaySpin() {
        static const bool may = std::thread::hardware_concurrency() > 1;
        return may;
    }

    std::atomic<bool> sleeping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

#endif  // TAV_CLI_WAITER_H
