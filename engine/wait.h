// How the engine's threads wait for one another (see pipeline.h).
#ifndef TAV_ENGINE_WAIT_H
#define TAV_ENGINE_WAIT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

// How threads wait for others that hand them work, or take work from them:
// asleep, so that a thread with nothing to do takes no processor time from
// the threads that have work (ours, or other programs' on a busy machine).
// The side that makes the wait's condition true wakes a sleeper, and only
// when one sleeps: with several pieces in flight a thread rarely has to wait
// at all.

// Polls `ready` for at most `patience`, letting the other hardware thread of
// the core run meanwhile; whether it became true. For a wait known to be
// shorter than a sleep and a wake-up: another thread busy with a piece of
// work that takes microseconds.
template <typename Ready>
bool PollBriefly(Ready ready, std::chrono::microseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!ready()) {
        for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
            _mm_pause();
#endif
        }
        if (std::chrono::steady_clock::now() > until) return ready();
    }
    return true;
}

#ifdef _WIN32
// The lock and the wait of a Waiter. The run time's std::condition_variable
// wakes a thread through a semaphore: a call into the kernel each time, and
// under Wine a round trip to its server, several for every file written.
// The system's slim lock and condition variable wait on an address instead
// (under Wine a futex), and cost no call at all when nobody waits. Each is
// one pointer, all zero at first (SRWLOCK_INIT, CONDITION_VARIABLE_INIT),
// kept here as that pointer so that this header needs no <windows.h>.
class WaitLock {
public:
    void lock();
    void unlock();

private:
    friend class WaitSignal;
    void* lock_ = nullptr;
};

class WaitSignal {
public:
    template <typename Ready>
    void wait(std::unique_lock<WaitLock>& lock, Ready ready) {
        while (!ready()) SleepOn(*lock.mutex());
    }
    void notify_one();
    void notify_all();

private:
    // Sleeps until woken, the lock let go meanwhile.
    void SleepOn(WaitLock& lock);
    void* signal_ = nullptr;
};
#else
using WaitLock = std::mutex;
using WaitSignal = std::condition_variable;
#endif

#ifdef __linux__
// Sleeps on an address (a futex) of its own. The C library's condition
// variable may make the side that wakes wait in turn, for a thread woken
// before that has not yet run: on a busy machine, for other programs' time
// slices, which held up the thread that reads the package at every wake-up
// of a helper.
class Waiter {
public:
    // Returns once `ready()` is true; the side that makes it true calls Wake
    // (or WakeAll) after the change.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        while (!ready()) {
            // The other side looks at sleepers_ after changing what `ready`
            // reads, and moves epoch_ on before it wakes; this side reads
            // epoch_ after counting itself in, and `ready` after that: it
            // sees the change, or sleeps on an epoch_ that has moved on,
            // which does not sleep.
            sleepers_.fetch_add(1);
            const uint32_t seen = epoch_.load();
            if (!ready()) SleepWhile(seen);
            sleepers_.fetch_sub(1);
        }
    }

    // Wakes one sleeper, if any.
    void Wake() {
        if (sleepers_.load() != 0) Signal(false);
    }

    void WakeAll() {
        if (sleepers_.load() != 0) Signal(true);
    }

private:
    // Sleeps unless epoch_ has moved on from `seen`; may return early.
    void SleepWhile(uint32_t seen);
    void Signal(bool all);

    std::atomic<uint32_t> epoch_{0};
    std::atomic<unsigned> sleepers_{0};
};
#else
class Waiter {
public:
    // Returns once `ready()` is true; the side that makes it true calls Wake
    // (or WakeAll) after the change.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        if (ready()) return;
        // The other side looks at sleepers_ after changing what `ready` reads,
        // and this side at what `ready` reads after counting itself in: one
        // of the two sees the other's change.
        std::unique_lock<WaitLock> lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, ready);
        sleepers_.fetch_sub(1);
    }

    // Wakes one sleeper, if any.
    void Wake() {
        if (sleepers_.load() == 0) return;
        Reached();
        wake_.notify_one();
    }

    void WakeAll() {
        if (sleepers_.load() == 0) return;
        Reached();
        wake_.notify_all();
    }

private:
    // Once the mutex is free, a sleeper counted in is waiting; it is woken
    // after the mutex is let go, so that it does not wake only to wait for
    // the mutex.
    void Reached() { std::lock_guard<WaitLock> lock(mutex_); }

    std::atomic<unsigned> sleepers_{0};
    WaitLock mutex_;
    WaitSignal wake_;
};

#endif

#endif  // TAV_ENGINE_WAIT_H
