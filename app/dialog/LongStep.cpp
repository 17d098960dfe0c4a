#include "app/dialog/LongStep.h"

#include "core/UniqueHandle.h"
#include "core/Worker.h"

#include <exception>
#include <optional>
#include <system_error>

namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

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

// Owns a step's worker: waited for on every path out of Run. Until the worker has signalled done,
// messages sent to this thread are still handled, since a worker may be waiting for one.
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

} // namespace

ErrorCode LongStep::Run(const std::function<ErrorCode()>& work)
{
    ErrorCode result = Success;
    std::exception_ptr failure;
    HeldQuit quit;
    {
        const RunningFlag running(running_);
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
            HandleMessagesUntil(done.get(), quit);
            try {
                joined.Join();
            } catch (...) {
                failure = std::current_exception(); // the work's: thrown once the window is itself again
            }
        }
    }
    PostHeld(quit);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void LongStep::HoldEndRequest(UINT message, WPARAM wParam)
{
    heldEndMessage_ = message;
    heldEndWParam_ = wParam;
}

void LongStep::HandleMessagesUntil(HANDLE done, HeldQuit& quit)
{
    // This thread goes on handling the window's messages (and those sent from other threads).
    const HANDLE handles[] = {done};
    for (;;) {
        const DWORD wait = ::MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED)
            return; // a failed wait leaves the rest to the joining
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Belongs to the loop outside; handed back once the work has ended.
                quit.seen = true;
                quit.exitCode = message.wParam;
                continue;
            }
            const HWND window = window_;
            if (!window || !::IsDialogMessageW(window, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
}

void LongStep::PostHeld(const HeldQuit& quit)
{
    if (quit.seen)
        ::PostQuitMessage(static_cast<int>(quit.exitCode));
    // A close or Esc asked for meanwhile is handled now, as a busy window's queue would have it.
    const HWND window = window_;
    if (heldEndMessage_ != 0 && window)
        ::PostMessageW(window, heldEndMessage_, heldEndWParam_, 0);
    heldEndMessage_ = 0;
    heldEndWParam_ = 0;
}
