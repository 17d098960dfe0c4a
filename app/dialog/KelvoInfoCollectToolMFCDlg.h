#pragma once
#include "app/DialogWindow.h"
#include "app/IDialogUi.h"
#include "app/LoggingSession.h"
#include "app/dialog/DialogRunObserver.h"
#include "app/dialog/LongStep.h"
#include "app/dialog/UiTaskQueue.h"
#include "app/run/ToolRun.h"
#include "core/ErrorCode.h"
#include "core/UniqueHandle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The tool's only window (dialog 102): it switches the product's logging on when it opens (through
// its logging session), runs the buttons' work, and has the session switch every log switch off
// however it ends.
//
// The work of one click (collection with export, report and clean-up; clean-up; masking) runs as
// one unit, a LongStep, on a worker thread while this window keeps handling messages; its boxes
// are shown by this window's thread, in order (UiTaskQueue), and so is everything the run tells
// the window (DialogRunObserver). Clicks during the unit are dropped; a close or Esc is held by
// the step and carried out once the unit has ended.
class CKelvoInfoCollectToolMFCDlg : public DialogWindow {
public:
    using ProductRegInfoFactory = LoggingSession::ProductRegInfoFactory;

    // ui: the boxes, picker, shell and quit request. makeProductRegInfo: how the product registry
    // object is made (a GetProductRegInfo unless given).
    explicit CKelvoInfoCollectToolMFCDlg(std::unique_ptr<IDialogUi> ui,
                                         ProductRegInfoFactory makeProductRegInfo = ProductRegInfoFactory());
    ~CKelvoInfoCollectToolMFCDlg() override;

    // The quit code asked for by the initialisation, if it asked to quit.
    std::optional<int> QuitCode() const { return quitCode; }

    // The start-up checks before the window is made (editor, instance): the run's refusal.
    RunRefusal ClaimStart() { return run.ClaimStart(false); }
    // The boxes and the rest of the user interface, also for the start-up's refusal box.
    IDialogUi& Ui() { return *ui; }
    bool HoldsInstanceMark() const { return run.HoldsInstanceMark(); }

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHandlerException(const std::exception_ptr& error) override;

private:
    // --- window
    BOOL OnInitDialog();
    void ContinueInitDialog();
    void SetDialogBackground();
    void OnSysCommand(UINT id, LPARAM parameter);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void ShowResultMessage(const std::wstring& text, ErrorCode code);
    int AskYesNo(const std::wstring& text);
    void ShowWarningBox(const std::wstring& text);
    void PostQuitRequest(int code);
    std::wstring SaveFolderText() const;
    // The save folder's text; when there is none, the user is told to select one.
    std::wstring SaveFolderOrAskForOne();

    // --- buttons and check box
    void OnCollectLogs();
    void OnBrowse();
    void OnOpenFolder();
    void OpenFolderInShell(const std::wstring& path);
    void OnClearLogs();
    void OnComponentLogsCheck();
    void OnDataMasking();
    // One click's work as a unit (longStep): the controls are disabled and the taskbar button
    // shows progress until it ends; button buttonId (0: none) reads busyCaption until the unit's
    // outcome, or its end, puts caption back. An exception of the work is thrown again here.
    ErrorCode RunUnit(const std::function<ErrorCode()>& work, int buttonId = 0, const wchar_t* busyCaption = nullptr,
                      const wchar_t* caption = nullptr);

    // --- end
    void OnClose();
    void OnDestroy();
    // The session ends (log-off, shutdown) and the process with it, without OnDestroy.
    void OnEndSession(bool ending);

    std::unique_ptr<IDialogUi> ui;
    // Before the run, which tells this window through them until it has ended.
    UiTaskQueue uiTasks{hwnd_}; // a worker's boxes, shell calls and progress, run by this window's thread
    LongStep longStep{hwnd_};   // runs a click's work off this thread, and knows whether one runs
    DialogRunObserver observer{hwnd_, *ui, uiTasks}; // the run's outcomes on this window
    ToolRun run;                // tells this window what it does, through observer
    UniqueGdiObject backgroundBrush;
    HICON icon = nullptr;
    std::optional<int> quitCode;
    std::wstring savePath;
};
