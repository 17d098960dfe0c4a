#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "app/resource.h"
#include "app/TaskbarProgress.h"
#include "core/Worker.h"

#include <array>
#include <exception>
#include <optional>
#include <system_error>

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

// The unit's taskbar progress, known to the window while the unit runs (ProgressMessage).
class ShownProgress {
public:
    ShownProgress(TaskbarProgress*& shown, TaskbarProgress& progress) : shown_(shown) { shown_ = &progress; }
    ~ShownProgress() { shown_ = nullptr; }
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;

private:
    TaskbarProgress*& shown_;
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

// Sets the event when the worker's body ends, however it ends.
class DoneSignal {
public:
    explicit DoneSignal(HANDLE done) : done_(done) {}
    ~DoneSignal() { ::SetEvent(done_); }
    DoneSignal(const DoneSignal&) = delete;
    DoneSignal& operator=(const DoneSignal&) = delete;

private:
    HANDLE done_;
};

// Owns a unit's worker: waited for on every path out of RunLongStep. Until the worker has signalled
// done, messages sent to this thread are still handled, since a worker may be waiting for one.
class JoinedWorker {
public:
    JoinedWorker(std::optional<Worker>& worker, HANDLE done) : worker_(worker), done_(done) {}
    // On a path that did not Join(): the worker's own destructor joins once it is done.
    ~JoinedWorker()
    {
        if (worker_) {
            WaitHandlingSentMessages();
            worker_.reset();
        }
    }
    JoinedWorker(const JoinedWorker&) = delete;
    JoinedWorker& operator=(const JoinedWorker&) = delete;

    // Waits for the worker, then throws what its work threw.
    void Join()
    {
        WaitHandlingSentMessages();
        worker_->Join();
    }

private:
    void WaitHandlingSentMessages()
    {
        while (::MsgWaitForMultipleObjects(1, &done_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }

    std::optional<Worker>& worker_;
    HANDLE done_;
};

// A task sent to the window's thread, and what it threw.
struct WindowTask {
    const std::function<void()>* task;
    std::exception_ptr failure;
};

} // namespace

ErrorCode CKelvoInfoCollectToolMFCDlg::RunLongStep(const std::function<ErrorCode()>& work)
{
    ErrorCode result = Success;
    std::exception_ptr failure;
    bool quitSeen = false;
    WPARAM quitExitCode = 0;
    {
        const ControlsDisabled disabled(hwnd_);
        TaskbarProgress progress(hwnd_);
        const ShownProgress shown(unitProgress, progress);
        const BusyFlag busyFlag(busy);

        const UniqueKernelHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::optional<Worker> worker;
        if (done) {
            try {
                worker.emplace([&] {
                    const DoneSignal signal(done.get());
                    result = work();
                });
            } catch (const std::system_error&) {
                // No thread to be had: the work runs here below.
            }
        }
        JoinedWorker joined(worker, done.get());
        if (!worker) {
            // The window waits, as it would have without a worker.
            try {
                result = work();
            } catch (...) {
                failure = std::current_exception();
            }
        } else {
            // Until the work ends, this thread goes on handling the window's messages (and those
            // sent from other threads), so the window never looks hung.
            const HANDLE handles[] = {done.get()};
            for (;;) {
                const DWORD wait = ::MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
                if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED)
                    break; // a failed wait leaves the rest to the joining below
                MSG message;
                while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    if (message.message == WM_QUIT) {
                        // Belongs to the loop outside; handed back once the work has ended.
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
            try {
                joined.Join();
            } catch (...) {
                failure = std::current_exception(); // the work's: thrown once the window is itself again
            }
        }
    }
    if (quitSeen)
        ::PostQuitMessage(static_cast<int>(quitExitCode));
    // A close or Esc asked for meanwhile is handled now, as a busy window's queue would have it.
    if (endAskedWhileBusy != 0 && hwnd_) {
        if (endAskedWhileBusy == WM_CLOSE)
            ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        else
            ::PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    endAskedWhileBusy = 0;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void CKelvoInfoCollectToolMFCDlg::OnWindowThread(const std::function<void()>& task)
{
    if (!hwnd_ || ::GetWindowThreadProcessId(hwnd_, nullptr) == ::GetCurrentThreadId()) {
        task();
        return;
    }
    WindowTask sent{&task, nullptr};
    ::SendMessageW(hwnd_, RunTaskMessage, 0, reinterpret_cast<LPARAM>(&sent));
    if (sent.failure)
        std::rethrow_exception(sent.failure);
}

void CKelvoInfoCollectToolMFCDlg::RunSentTask(LPARAM task)
{
    auto* sent = reinterpret_cast<WindowTask*>(task);
    try {
        (*sent->task)();
    } catch (...) {
        sent->failure = std::current_exception();
    }
}

void CKelvoInfoCollectToolMFCDlg::ReportProgress(std::size_t done, std::size_t total)
{
    ::PostMessageW(hwnd_, ProgressMessage, static_cast<WPARAM>(done), static_cast<LPARAM>(total));
}

void CKelvoInfoCollectToolMFCDlg::OnProgress(WPARAM done, LPARAM total)
{
    if (unitProgress)
        unitProgress->Show(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
}
