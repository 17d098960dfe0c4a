#pragma once
#include "app/IDialogUi.h"
#include "app/dialog/TaskbarProgress.h"
#include "app/dialog/UiTaskQueue.h"
#include "app/run/RunObserver.h"
#include "core/ErrorCode.h"

#include <windows.h>

#include <cstddef>
#include <string>

// What the run tells the dialog, as the dialog's boxes, button captions and taskbar progress.
// The run tells it on the thread that runs the step (a click's worker); everything that touches
// the window is done by the window's thread, through its UiTaskQueue: boxes are sent there and
// waited for, progress is posted. The dialog's own boxes go the same way.
class DialogRunObserver : public IRunObserver {
public:
    // window: the dialog's handle, read at each use.
    DialogRunObserver(const HWND& window, IDialogUi& ui, UiTaskQueue& uiTasks)
        : window_(window), ui_(ui), uiTasks_(uiTasks)
    {
    }

    // A box with caption "warn", then its text logged at Error; the tool log is closed after it.
    void ShowResultMessage(const std::wstring& text, ErrorCode code);
    // A box with caption "warn" that is not logged.
    void ShowWarningBox(const std::wstring& text);
    // The Yes/No question (caption "Warn", No the default): IDYES or IDNO.
    int AskYesNo(const std::wstring& text);

    // A click's unit as the window shows it while it runs: its button's busy caption and the
    // taskbar progress. Made and ended on the window's thread; the button reads as usual again
    // once the unit ends, however it ends, unless the unit's outcome put it back already.
    class ShownUnit {
    public:
        // buttonId 0: the unit changes no caption.
        ShownUnit(DialogRunObserver& observer, int buttonId, const wchar_t* busyCaption, const wchar_t* caption);
        ~ShownUnit();
        ShownUnit(const ShownUnit&) = delete;
        ShownUnit& operator=(const ShownUnit&) = delete;

    private:
        friend class DialogRunObserver;
        void RestoreCaption();

        DialogRunObserver& observer_;
        int buttonId_;
        const wchar_t* caption_;
        TaskbarProgress progress_;
    };

    void StepBegins(RunStep, const std::wstring&) override {}
    void Result(const std::wstring& text, ErrorCode code) override { ShowResultBox(text, code); }
    void Warning(const std::wstring& text) override { ShowWarningBox(text); }
    // Files done of the total, on the taskbar button of the running unit.
    void Progress(std::size_t done, std::size_t total) override;
    void OldLogsCleared(const LogFileManager::ClearOutcome&) override {} // the tool log says it
    void SwitchesWereOn(const std::wstring& names) override;
    void LeakChecked(const LeakCheckResult&) override {} // in the manifest and the tool log only
    // The unit's last word, with its button's caption put back in the same task of the window's
    // thread: nothing can read the busy caption once the box has closed.
    void UnitSucceeded(WorkUnit unit, const std::wstring& folder) override;
    void UnitFailed(WorkUnit unit, const std::wstring& text, ErrorCode code) override;

private:
    // The box alone: its log line is the caller's.
    void ShowResultBox(const std::wstring& text, ErrorCode code);
    // On the window's thread: the running unit's caption back to its usual text.
    void RestoreUnitCaption();

    const HWND& window_;
    IDialogUi& ui_;
    UiTaskQueue& uiTasks_;
    ShownUnit* shownUnit_ = nullptr; // the running unit; read and written on the window's thread only
};
