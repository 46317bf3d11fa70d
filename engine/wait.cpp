// The system's side of a Waiter (see pipeline.h): on Linux its futex, on
// Windows the slim lock and condition variable, over the pointer each is.
#include "engine/wait.h"

#ifdef __linux__
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The futex call works on a plain 32-bit word, so the atomic must hold its value as just that.
uint32_t* Word(std::atomic<uint32_t>& epoch) { return reinterpret_cast<uint32_t*>(&epoch); }

}  // namespace

// The kernel compares the word with `seen` and queues the thread as one step, so no wake falls
// between the two. The result can be ignored: WaitUntil tests `ready` again after every return, an
// interrupted call included.
void Waiter::SleepWhile(uint32_t seen) {
    ::syscall(SYS_futex, Word(epoch_), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void Waiter::Signal(bool all) {
    epoch_.fetch_add(1);
    ::syscall(SYS_futex, Word(epoch_), FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr, nullptr, 0);
}
#endif

#ifdef _WIN32
#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "a slim lock and a condition variable are one pointer each");

void WaitLock::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void WaitLock::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void WaitSignal::SleepOn(WaitLock& lock) {
    // The last argument, 0, says the lock is held exclusively, as lock() takes it. A wake-up
    // without cause is harmless, since wait() loops on `ready`.
    SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&signal_),
                              reinterpret_cast<PSRWLOCK>(&lock.lock_), INFINITE, 0);
}
void WaitSignal::notify_one() {
    WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&signal_));
}
void WaitSignal::notify_all() {
    WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&signal_));
}
#endif
