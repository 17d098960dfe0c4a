#pragma once
#include "app/DialogWindow.h"
#include "app/IDialogUi.h"
#include "core/ErrorCode.h"
#include "core/UniqueHandle.h"
#include "logs/LogFileManager.h"
#include "product/IGetProductRegInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The tool's only window (dialog 102): it switches the product's logging on when it opens, runs
// the buttons' work, and switches every log switch off however it ends.
//
// Long steps (collection, registry export, clean-up, masking) run on a worker thread while this
// window keeps handling messages; their boxes are still shown here, in order, afterwards.
class CKelvoInfoCollectToolMFCDlg : public DialogWindow {
public:
    using ProductRegInfoFactory = std::function<std::unique_ptr<IGetProductRegInfo>()>;

    // ui: the boxes, picker, shell and quit request. makeProductRegInfo: how the product registry
    // object is made (a GetProductRegInfo unless given).
    explicit CKelvoInfoCollectToolMFCDlg(std::unique_ptr<IDialogUi> ui,
                                         ProductRegInfoFactory makeProductRegInfo = ProductRegInfoFactory());
    ~CKelvoInfoCollectToolMFCDlg() override;

    // The quit code asked for by the initialisation, if it asked to quit.
    std::optional<int> QuitCode() const { return quitCode; }

    // --- window (CKelvoInfoCollectToolMFCDlg.cpp)
    BOOL OnInitDialog();
    void OnSysCommand(UINT id, LPARAM parameter);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void ShowResultMessage(const std::wstring& text, ErrorCode code);

    // --- buttons and check box (CommandHandlers.cpp)
    void OnCollectLogs();
    void OnBrowse();
    void OnOpenFolder();
    void OpenFolderInShell(const std::wstring& path);
    void OnClearLogs();
    void OnComponentLogsCheck();
    void OnDataMasking();

    // --- end (Shutdown.cpp)
    void OnClose();
    void OnDestroy();
    // The session ends (log-off, shutdown) and the process with it, without OnDestroy.
    void OnEndSession(bool ending);

    // --- machine and product report, registry export (ReportAndExport.cpp)
    void BuildMachineInfo();
    void ExportRegistry(const std::wstring& folder);
    ErrorCode UpdateProductInfo();
    void SaveProductInfo(const std::wstring& folder);

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHandlerException(const std::exception_ptr& error) override;

private:
    // Runs step on a worker thread while this thread keeps handling messages (LongStep.cpp).
    // The controls are disabled and clicks, close and Esc refused meanwhile. An exception of
    // the step is thrown again here.
    ErrorCode RunLongStep(const std::function<ErrorCode()>& step);
    void ContinueInitDialog();
    void SetDialogBackground();
    std::wstring SaveFolderText() const;
    int AskYesNo(const std::wstring& text);
    void ShowWarningBox(const std::wstring& text);
    void PostQuitRequest(int code);
    // Switches every registry and file switch off, the product's objects given.
    void SwitchAllOff(IGetProductRegInfo& regInfo, LogFileManager& files, bool withBoxes);

    std::unique_ptr<IDialogUi> ui;
    ProductRegInfoFactory makeProductRegInfo;
    UniqueGdiObject backgroundBrush;
    std::optional<int> quitCode;
    bool busy = false;
    bool switchedOffAtSessionEnd = false;

public:
    HICON icon = nullptr;
    bool initAborted = false;
    std::wstring defaultOutputFolder;
    std::wstring savePath;
    std::wstring productInfoText;
    std::wstring systemInfoText;
    std::unique_ptr<IGetProductRegInfo> productRegInfo;
    std::unique_ptr<LogFileManager> logFileManager; // declared last: destroyed first
};
