// The Windows lock and wait of a Waiter (see pipeline.h): the system's slim
// lock and condition variable, over the pointer each is.
#include "engine/wait.h"

#ifdef _WIN32
#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "a slim lock and a condition variable are one pointer each");

void WaitLock::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void WaitLock::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void WaitSignal::SleepOn(WaitLock& lock) {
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
