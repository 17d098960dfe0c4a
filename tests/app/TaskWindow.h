/*
 * Passes a window's messages to a task queue, so that queued work can be tested without a dialog.
 * The constructor hands its own address to the window, the procedure stores it at WM_NCCREATE, and
 * each later message finds the object, and so its queue, through it. What the queue does not
 * handle goes to the default procedure. The owning thread must pump messages for posted ones to
 * arrive.
 */
#pragma once
#include "app/dialog/UiTaskQueue.h"

#include <windows.h>

// A message-only window on the test's thread whose messages go to its UiTaskQueue, as the
// dialog's do: the window's thread of the tests of LongStep and UiTaskQueue.
class TaskWindow {
public:
    TaskWindow()
    {
        // Static, so the class is registered once per process; registering the same name again
        // would fail for a second TaskWindow.
        static const ATOM windowClass = [] {
            WNDCLASSW kind{};
            kind.lpfnWndProc = &Procedure;
            kind.hInstance = ::GetModuleHandleW(nullptr);
            kind.lpszClassName = L"KelvoTestTaskWindow";
            return ::RegisterClassW(&kind);
        }();
        handle = ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleW(nullptr), this);
    }
    ~TaskWindow()
    {
        // Runs before the members are destroyed, so tasks still exists for the messages that
        // DestroyWindow sends.
        if (handle)
            ::DestroyWindow(handle);
    }
    TaskWindow(const TaskWindow&) = delete;
    TaskWindow& operator=(const TaskWindow&) = delete;

    HWND handle = nullptr;
    UiTaskQueue tasks{handle};

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        // Null for a message that arrives before WM_NCCREATE, hence the check below.
        auto* self = reinterpret_cast<TaskWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->tasks.HandleMessage(message, lParam))
            return 0;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
};
