#pragma once
#include "core/ErrorCode.h"

#include <windows.h>

#include <functional>

// One step of work at a time off a window's thread: the step runs on a worker (core/Worker.h)
// while the window's thread goes on handling messages in a loop of its own, so the window never
// looks hung. What belongs to the loop outside is held until the step has ended:
// - a quit (WM_QUIT) taken from the queue meanwhile is posted again, with its code;
// - the end of the window asked for meanwhile (a close, Esc), see HoldEndRequest, is posted to
//   the window again.
// Everything else is handled as it comes, the end of the Windows session too: the process ends
// after it, step or no step.
class LongStep {
public:
    // window: the window whose messages the loop handles (its dialog keys through
    // IsDialogMessage), read at each use (the dialog's handle: null once the window is gone).
    explicit LongStep(const HWND& window) : window_(window) {}
    LongStep(const LongStep&) = delete;
    LongStep& operator=(const LongStep&) = delete;

    // Runs work on a worker and returns what it returned once it has ended; what it threw is
    // thrown again here. Where no thread can be had, it runs here and the window waits.
    ErrorCode Run(const std::function<ErrorCode()>& work);

    // True while Run runs a step.
    bool IsRunning() const { return running_; }

    // While a step runs: the message that ends the window (WM_CLOSE, or WM_COMMAND for Esc) is
    // held and posted to the window once the step has ended, as a busy window's queue would have
    // kept it. The latest request asked for wins.
    void HoldEndRequest(UINT message, WPARAM wParam);

private:
    // Handles messages until done is set; a quit met meanwhile is kept in quit.
    struct HeldQuit {
        bool seen = false;
        WPARAM exitCode = 0;
    };
    void HandleMessagesUntil(HANDLE done, HeldQuit& quit);
    // What the step held back, carried out once it has ended.
    void PostHeld(const HeldQuit& quit);

    const HWND& window_;
    bool running_ = false;
    // The end asked for during the step: its message, or 0 for none.
    UINT heldEndMessage_ = 0;
    WPARAM heldEndWParam_ = 0;
};
