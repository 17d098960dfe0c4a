#include "app/dialog/UiTaskQueue.h"

#include <exception>
#include <mutex>
#include <utility>

namespace {

// A task sent to the window's thread, and what it threw.
struct SentTask {
    const std::function<void()>* task;
    std::exception_ptr failure;
};

} // namespace

void UiTaskQueue::RunAndWait(const std::function<void()>& task)
{
    const HWND window = window_;
    if (!window || ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
        task();
        return;
    }
    SentTask sent{&task, nullptr};
    ::SendMessageW(window, RunSentTaskMessage, 0, reinterpret_cast<LPARAM>(&sent));
    if (sent.failure)
        std::rethrow_exception(sent.failure);
}

void UiTaskQueue::Post(std::function<void()> task)
{
    const HWND window = window_;
    if (!window)
        return;
    {
        const std::lock_guard<SlimMutex> hold(lock_);
        queued_.push_back(std::move(task));
    }
    ::PostMessageW(window, RunQueuedTasksMessage, 0, 0);
}

bool UiTaskQueue::HandleMessage(UINT message, LPARAM lParam)
{
    if (message == RunSentTaskMessage) {
        auto* sent = reinterpret_cast<SentTask*>(lParam);
        try {
            (*sent->task)();
        } catch (...) {
            sent->failure = std::current_exception();
        }
        return true;
    }
    if (message == RunQueuedTasksMessage) {
        RunQueuedTasks();
        return true;
    }
    return false;
}

void UiTaskQueue::RunQueuedTasks()
{
    // One at a time, each taken off the queue before it runs: should one throw, those after it
    // stay queued for the next message (one is posted for each task).
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard<SlimMutex> hold(lock_);
            if (queued_.empty())
                return;
            task = std::move(queued_.front());
            queued_.pop_front();
        }
        task();
    }
}
