#pragma once
#include <windows.h>

#include <mutex>

// A lock and a condition over the system's slim reader/writer lock and condition variable.
// std::mutex and std::condition_variable of this toolchain wait on kernel objects, which under
// Wine costs a round trip to its server for every wait and wake: too slow to hand over 64 KiB
// pieces between threads. These wait on addresses instead.
class SlimMutex {
public:
    SlimMutex() = default;
    SlimMutex(const SlimMutex&) = delete;
    SlimMutex& operator=(const SlimMutex&) = delete;
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
public:
    SlimCondition() = default;
    SlimCondition(const SlimCondition&) = delete;
    SlimCondition& operator=(const SlimCondition&) = delete;
    template <typename Predicate>
    void wait(std::unique_lock<SlimMutex>& lock, Predicate ready)
    {
        while (!ready())
            SleepConditionVariableSRW(&condition_, lock.mutex()->native(), INFINITE, 0);
    }
    void notify_all() { WakeAllConditionVariable(&condition_); }
    void notify_one() { WakeConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
