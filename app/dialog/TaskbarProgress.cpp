/*
 * Shows a window's progress on its taskbar button through ITaskbarList3; when that interface can't
 * be had, the pointer stays empty and the other methods do nothing.
 */
#include "app/dialog/TaskbarProgress.h"

TaskbarProgress::TaskbarProgress(HWND window) : window_(window)
{
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  taskbar_.putVoid())) ||
        FAILED(taskbar_->HrInit())) {
        taskbar_.reset();
        return;
    }
    taskbar_->SetProgressState(window_, TBPF_INDETERMINATE);
}

TaskbarProgress::~TaskbarProgress()
{
    if (taskbar_)
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
}

void TaskbarProgress::Show(std::size_t done, std::size_t total)
{
    // With a total of 0 there is no fraction to show, so the moving display stays.
    if (!taskbar_ || total == 0)
        return;
    taskbar_->SetProgressState(window_, TBPF_NORMAL);
    taskbar_->SetProgressValue(window_, done, total);
}
