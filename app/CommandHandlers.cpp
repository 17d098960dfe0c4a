/*
 * Carries out the dialog's buttons and check box: collecting, masking and clearing logs, choosing
 * and opening the save folder, and switching component logs. Collecting and masking check for a
 * folder, and clearing asks for consent, before the lasting work goes to RunLongStep, whose lambda
 * calls the run object. The chosen folder lives in savePath, and OnBrowse passes it to run as
 * well, so the two have to change together.
 */
#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "app/CollectionSteps.h"
#include "logs/OutputFolder.h"

namespace {

// A button shows a busy caption while its work runs; the normal caption comes back when the
// work ends, however it ends. Set from a worker too (the window's thread handles the change).
class BusyCaption {
public:
    BusyCaption(HWND dialog, int id, const wchar_t* busy, const wchar_t* normal)
        : dialog_(dialog), id_(id), normal_(normal)
    {
        ::SetDlgItemTextW(dialog_, id_, busy);
    }
    ~BusyCaption() { ::SetDlgItemTextW(dialog_, id_, normal_); }
    BusyCaption(const BusyCaption&) = delete;
    BusyCaption& operator=(const BusyCaption&) = delete;

private:
    HWND dialog_;
    int id_;
    // Held as a pointer, not a copy, so the text must outlive this object; the callers pass string
    // literals.
    const wchar_t* normal_;
};

} // namespace

void CKelvoInfoCollectToolMFCDlg::OnCollectLogs()
{
    const ToolLogOperation operation;
    const std::wstring folder = SaveFolderText();
    if (folder.empty()) {
        ShowResultMessage(L"Please select Folder", Success);
        return;
    }
    const bool clean = IsOutputFolderCleanLogged(folder, run.UserName());
    if (!clean && AskYesNo(L"The log save directory is not empty. Clicking <Yes> to collect logs may overwrite old "
                           L"log files. Do you want to continue?") != IDYES)
        return;

    // One unit on the worker: its boxes go to the window's thread.
    RunLongStep([this, &folder] {
        bool collected = false;
        {
            // The inner block ends the caption before the folder is opened, so the button reads
            // Collect logs again by then.
            BusyCaption caption(hwnd_, IDOK, L"Collecting logs", L"Collect logs");
            collected = run.Collect(folder, false);
        }
        if (collected)
            OpenFolderInShell(folder);
        return Success;
    });
}

void CKelvoInfoCollectToolMFCDlg::OnBrowse()
{
    const std::optional<std::wstring> chosen = ui->PickFolder(hwnd_, savePath);
    if (!chosen)
        return;
    std::wstring path = *chosen;
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, L":\\") == 0)
        path += OutputFolderName; // a drive root gets a folder of its own
    try {
        if (!FileSystem::Exists(path))
            FileSystem::MakeDirectories(path);
    } catch (const FileSystem::Error&) {
        ShowWarningBox(L"Create directory failure");
        return;
    }
    // Reached only when the folder exists or was made without an exception, so a failed creation
    // leaves the old path in the field, in savePath and in run.
    savePath = path;
    ::SetDlgItemTextW(hwnd_, IDC_EDIT_SAVE_PATH, savePath.c_str());
    run.UseOutputFolder(savePath);
}

void CKelvoInfoCollectToolMFCDlg::OnOpenFolder()
{
    const ToolLogOperation operation;
    OpenFolderInShell(SaveFolderText());
}

void CKelvoInfoCollectToolMFCDlg::OpenFolderInShell(const std::wstring& path)
{
    if (path.empty())
        return;
    if (!FileSystem::Exists(path)) {
        ShowResultMessage(L"Directory does not exist.", Success);
        return;
    }
    OnWindowThread([&] {
        const int result = ui->OpenInShell(hwnd_, path);
        // ShellExecuteW reports success with a value above 32; anything up to 32 is an error code.
        if (result <= 32)
            LogLine(LogLevel::Error) << "Failed to open directory. Error code: " << result;
    });
}

void CKelvoInfoCollectToolMFCDlg::OnClearLogs()
{
    const ToolLogOperation operation;
    if (AskYesNo(L"Clicking <Yes> will delete all generated log files.\nPlease confirm that the logs have been "
                 L"collected before deleting.") != IDYES)
        return;
    RunLongStep([this] {
        const ErrorCode code = run.ClearOldLogs();
        if (code == Success)
            ShowResultMessage(L"Delete log completed", Success);
        else
            ShowResultMessage(L"Some log files were not successfully deleted, possibly because the files were "
                              L"occupied, but it does not affect the use of the editor or tool.",
                              Success);
        return code;
    });
}

void CKelvoInfoCollectToolMFCDlg::OnComponentLogsCheck()
{
    const ToolLogOperation operation;
    const LRESULT state = ::SendDlgItemMessageW(hwnd_, IDC_CHECK_COMPONENT_LOGS, BM_GETCHECK, 0, 0);
    if (state != BST_CHECKED && state != BST_UNCHECKED)
        return;
    const bool on = state == BST_CHECKED;
    const ErrorCode code = run.SwitchComponentLogs(on);
    // When the switch fails, the box goes back to its state before the click: on is true after
    // checking, so it is unchecked again. CheckDlgButton sends no click notification, so this
    // handler isn't called a second time.
    if (code != Success)
        ::CheckDlgButton(hwnd_, IDC_CHECK_COMPONENT_LOGS, on ? BST_UNCHECKED : BST_CHECKED);
}

void CKelvoInfoCollectToolMFCDlg::OnDataMasking()
{
    const ToolLogOperation operation;
    const std::wstring folder = SaveFolderText();
    if (folder.empty()) {
        ShowResultMessage(L"Please select Folder", Success);
        return;
    }
    // folder is a local captured by reference, so this relies on RunLongStep not returning before
    // the step is done.
    RunLongStep([this, &folder] {
        BusyCaption caption(hwnd_, IDC_BUTTON_DATA_MASKING, L"Data maskinging", L"Data masking");
        const ErrorCode code = run.Mask(folder);
        if (code == Success)
            ShowResultMessage(L"Data masking success!", Success);
        return code;
    });
}
