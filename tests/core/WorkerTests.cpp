// The worker thread: what its body throws reaches whoever joins it, and never ends the process.
#include "core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(Worker, JoinThrowsWhatTheBodyThrewOnceAndReturnsAfterABodyThatEnded)
{
    Worker failing([] { throw std::runtime_error("disk gone"); });
    try {
        failing.Join();
        ADD_FAILURE() << "the body's exception did not reach Join()";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string("disk gone"), error.what()) << "the exception itself, not a copy of another";
    }
    EXPECT_NO_THROW(failing.Join()) << "collected once";

    int result = 0;
    Worker working([&] { result = 42; });
    working.Join();
    EXPECT_EQ(42, result) << "Join() returns only after the body ended";
}

// The owner's destructor waits for the body, and a failure nobody joined for is dropped there
// rather than thrown on the worker's thread (which would end the test program).
TEST(Worker, DestructionWaitsForTheBodyAndKeepsAnUncollectedFailure)
{
    std::atomic<bool> ended{false};
    {
        std::optional<Worker> late;
        late.emplace([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = true;
            throw std::logic_error("nobody asks");
        });
    }
    EXPECT_TRUE(ended) << "the destructor returned before the body ended";
}

} // namespace
