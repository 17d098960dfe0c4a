#pragma once
#include "core/UniqueCom.h"

#include <windows.h>
#include <shobjidl.h>

#include <cstddef>

// The taskbar button of a window shows that work goes on: moving to and fro until the work says
// how far it is, then files done of the total. Where there is no taskbar (a headless session) or
// no COM on this thread (the program initialises it once at its start), nothing is shown.
class TaskbarProgress {
public:
    explicit TaskbarProgress(HWND window);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    void Show(std::size_t done, std::size_t total);

private:
    HWND window_;
    UniqueComPtr<ITaskbarList3> taskbar_;
};
