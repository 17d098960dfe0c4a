// A worker's calls to the window's thread: what it posts runs there in the order posted, what it
// waits for runs there and hands back what it threw.
#include "app/dialog/LongStep.h"
#include "tests/app/TaskWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(UiTaskQueue, RunsAWorkersTasksOnTheWindowsThreadInOrderAndHandsBackWhatTheyThrow)
{
    TaskWindow window;
    ASSERT_NE(nullptr, window.handle);
    LongStep step(window.handle); // this thread handles the window's messages while the work runs
    const DWORD windowThread = ::GetCurrentThreadId();
    std::vector<std::pair<int, DWORD>> posted; // touched on the window's thread only
    DWORD waitedOn = 0;
    DWORD workThread = 0;
    std::string thrown;

    const ErrorCode code = step.Run([&] {
        workThread = ::GetCurrentThreadId();
        for (int i = 0; i < 5; ++i)
            window.tasks.Post([&posted, i] { posted.emplace_back(i, ::GetCurrentThreadId()); });
        try {
            window.tasks.RunAndWait([&] {
                waitedOn = ::GetCurrentThreadId();
                throw std::runtime_error("thrown on the window's thread");
            });
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        return Success;
    });
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) // what was posted and has not run yet
        ::DispatchMessageW(&message);

    EXPECT_EQ(Success, code);
    EXPECT_NE(windowThread, workThread);
    EXPECT_EQ(windowThread, waitedOn);
    EXPECT_EQ("thrown on the window's thread", thrown);
    const std::vector<std::pair<int, DWORD>> expected{
        {0, windowThread}, {1, windowThread}, {2, windowThread}, {3, windowThread}, {4, windowThread}};
    EXPECT_EQ(expected, posted);
}

} // namespace
