#pragma once
// The lock and the wake-up by which the two threads of an extraction hand pieces over.
// Under Windows they are the slim lock and condition variable, which wait inside the
// process: this toolchain's std::mutex and std::condition_variable wait on kernel
// objects, and under Wine every such wait or wake is a round trip to the server, paid
// thousands of times per archive.
#include <mutex>

#ifdef _WIN32
#include <windows.h>

class HandoffLock {
public:
    HandoffLock() = default;
    HandoffLock(const HandoffLock&) = delete;
    HandoffLock& operator=(const HandoffLock&) = delete;

    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class HandoffSignal {
public:
    HandoffSignal() = default;
    HandoffSignal(const HandoffSignal&) = delete;
    HandoffSignal& operator=(const HandoffSignal&) = delete;

    // As a condition variable: may return without a notification.
    void wait(std::unique_lock<HandoffLock>& lock) {
        SleepConditionVariableSRW(&signal_, lock.mutex()->native(), INFINITE, 0);
    }
    void notify_one() { WakeConditionVariable(&signal_); }
    void notify_all() { WakeAllConditionVariable(&signal_); }

private:
    CONDITION_VARIABLE signal_ = CONDITION_VARIABLE_INIT;
};
#else
#include <condition_variable>

using HandoffLock = std::mutex;
using HandoffSignal = std::condition_variable;
#endif
