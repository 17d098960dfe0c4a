#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "app/resource.h"
#include "core/UniqueCom.h"

#include <shobjidl.h>

#include <array>
#include <exception>
#include <thread>

namespace {

// The buttons and the check box are disabled while a step runs; each gets back the state it had,
// and the focus goes back where it was.
class ControlsDisabled {
public:
    explicit ControlsDisabled(HWND dialog) : dialog_(dialog), focus_(::GetFocus())
    {
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            const HWND control = ::GetDlgItem(dialog_, ids_[i]);
            wasEnabled_[i] = control && ::IsWindowEnabled(control);
            if (control)
                ::EnableWindow(control, FALSE);
        }
    }
    ~ControlsDisabled()
    {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (wasEnabled_[i])
                ::EnableWindow(::GetDlgItem(dialog_, ids_[i]), TRUE);
        if (focus_ && ::IsChild(dialog_, focus_) && ::IsWindowEnabled(focus_))
            ::SetFocus(focus_);
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    static constexpr std::array<int, 6> ids_{IDOK,
                                             IDC_BUTTON_BROWSE,
                                             IDC_BUTTON_OPEN_FOLDER,
                                             IDC_BUTTON_CLEAR_LOGS,
                                             IDC_CHECK_COMPONENT_LOGS,
                                             IDC_BUTTON_DATA_MASKING};
    HWND dialog_;
    HWND focus_;
    std::array<bool, 6> wasEnabled_{};
};

// The taskbar button shows that work goes on. Where there is no taskbar (a headless session),
// nothing is shown.
class TaskbarProgress {
public:
    explicit TaskbarProgress(HWND window) : window_(window)
    {
        if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                      taskbar_.putVoid())) ||
            FAILED(taskbar_->HrInit())) {
            taskbar_.reset();
            return;
        }
        taskbar_->SetProgressState(window_, TBPF_INDETERMINATE);
    }
    ~TaskbarProgress()
    {
        if (taskbar_)
            taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
    }
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

private:
    ComInitScope com_;
    HWND window_;
    UniqueComPtr<ITaskbarList3> taskbar_;
};

class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

ErrorCode CKelvoInfoCollectToolMFCDlg::RunLongStep(const std::function<ErrorCode()>& step)
{
    const UniqueKernelHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done)
        return step(); // without an event to wait on, the step runs here as it would have anyway

    ErrorCode result = Success;
    std::exception_ptr failure;
    bool quitSeen = false;
    WPARAM quitExitCode = 0;
    {
        const ControlsDisabled disabled(hwnd_);
        const TaskbarProgress progress(hwnd_);
        const BusyFlag busyFlag(busy);

        std::thread worker([&] {
            // The registry export starts its command through the shell, which wants COM on the
            // calling thread.
            const ComInitScope com;
            try {
                result = step();
            } catch (...) {
                failure = std::current_exception();
            }
            ::SetEvent(done.get());
        });

        // Until the step ends, this thread goes on handling the window's messages (and those
        // sent from other threads), so the window never looks hung.
        const HANDLE handles[] = {done.get()};
        for (;;) {
            const DWORD wait = ::MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (wait == WAIT_OBJECT_0)
                break;
            if (wait == WAIT_FAILED) {
                ::WaitForSingleObject(done.get(), INFINITE);
                break;
            }
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    // Belongs to the loop outside; handed back once the step has ended.
                    quitSeen = true;
                    quitExitCode = message.wParam;
                    continue;
                }
                if (!hwnd_ || !::IsDialogMessageW(hwnd_, &message)) {
                    ::TranslateMessage(&message);
                    ::DispatchMessageW(&message);
                }
            }
        }
        worker.join();
    }
    if (quitSeen)
        ::PostQuitMessage(static_cast<int>(quitExitCode));
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
