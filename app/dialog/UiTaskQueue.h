#pragma once
#include "core/SlimSync.h"

#include <windows.h>

#include <deque>
#include <functional>

// Work handed to the thread of one window: a worker's boxes and shell calls, which it waits for,
// and its progress, which it does not. The window hands every message to HandleMessage, which
// runs what the queue's own messages bring.
class UiTaskQueue {
public:
    // window: the window whose thread runs the tasks, read at each call (the dialog's handle: null
    // before the window is made and once it is gone).
    explicit UiTaskQueue(const HWND& window) : window_(window) {}
    UiTaskQueue(const UiTaskQueue&) = delete;
    UiTaskQueue& operator=(const UiTaskQueue&) = delete;

    // Runs task on the window's thread and waits for it; what it throws is thrown again here. On
    // that thread, or without a window, it runs at once. The task is sent, not queued: the window's
    // thread runs it even while it waits only for sent messages (for a worker to end), and before
    // anything posted to it.
    void RunAndWait(const std::function<void()>& task);
    // Queues task to run on the window's thread once it handles its messages, after the tasks
    // queued before it; the caller goes on at once. Without a window nothing would run it: dropped.
    void Post(std::function<void()> task);

    // The window's side: runs what one of the queue's messages brings (a task's exception goes on
    // to the window's own handling). False for any other message.
    bool HandleMessage(UINT message, LPARAM lParam);

private:
    // Sent by RunAndWait; lParam points to the task and the place for its failure.
    static constexpr UINT RunSentTaskMessage = WM_APP + 1;
    // Posted once for each queued task.
    static constexpr UINT RunQueuedTasksMessage = WM_APP + 2;

    void RunQueuedTasks();

    const HWND& window_;
    SlimMutex lock_;
    std::deque<std::function<void()>> queued_; // under lock_
};
