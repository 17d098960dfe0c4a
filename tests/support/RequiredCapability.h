#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Some tests need what a developer's machine may lack: root to mount a small file system, chattr
// on a file system that keeps the immutable flag. There they are skipped, with the reason. CI runs
// as root with everything installed and sets KELVO_EVERY_TEST_RUNS=1 (.ci/run): there a test that
// cannot run is a failure, since a skip would hide a test that was lost.
inline bool EveryTestMustRun()
{
    const char* value = std::getenv("KELVO_EVERY_TEST_RUNS");
    return value && std::strcmp(value, "1") == 0;
}

// In a test body: goes on when available holds; otherwise skips the test, or fails it where
// every test must run.
#define SKIP_UNLESS_AVAILABLE(available, why)                                                                        \
    do {                                                                                                             \
        if (!(available)) {                                                                                          \
            if (EveryTestMustRun())                                                                                  \
                FAIL() << (why) << " (KELVO_EVERY_TEST_RUNS=1: every test must run here)";                           \
            GTEST_SKIP() << (why);                                                                                   \
        }                                                                                                            \
    } while (0)
