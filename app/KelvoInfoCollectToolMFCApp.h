#pragma once
#include "app/IDialogUi.h"
#include "app/dialog/KelvoInfoCollectToolMFCDlg.h"
#include "core/UniqueHandle.h"

#include <functional>
#include <memory>

// The program: refuses to start while the editor runs or another instance runs, then shows the
// main dialog until it ends.
class CKelvoInfoCollectToolMFCApp {
public:
    using DialogUiFactory = std::function<std::unique_ptr<IDialogUi>()>;

    // makeUi gives the boxes, of the start-up and of the dialog; makeProductRegInfo the product
    // registry objects. Both default to the real ones.
    explicit CKelvoInfoCollectToolMFCApp(
        DialogUiFactory makeUi = DialogUiFactory(),
        CKelvoInfoCollectToolMFCDlg::ProductRegInfoFactory makeProductRegInfo =
            CKelvoInfoCollectToolMFCDlg::ProductRegInfoFactory());
    CKelvoInfoCollectToolMFCApp(const CKelvoInfoCollectToolMFCApp&) = delete;
    CKelvoInfoCollectToolMFCApp& operator=(const CKelvoInfoCollectToolMFCApp&) = delete;

    // The start-up checks and the modal dialog. False in every case: the program then ends.
    bool InitInstance();

    // The quit code the dialog posted (0 when it posted none): the process's exit code.
    int ExitCode() const { return exitCode; }

    // True while this program marks the running instance (until it ends).
    bool HoldsInstanceMark() const { return dialog && dialog->HoldsInstanceMark(); }

private:
    // The framework's information box: captioned with the program's file name.
    void ShowInformationBox(IDialogUi& ui, const std::wstring& text);

    DialogUiFactory makeUi;
    CKelvoInfoCollectToolMFCDlg::ProductRegInfoFactory makeProductRegInfo;
    // The main dialog and with it the run (its instance mark, its logging session) until the
    // program ends.
    std::unique_ptr<CKelvoInfoCollectToolMFCDlg> dialog;
    int exitCode = 0;
};

// The program's file name without folder and extension ("KelvoInfoCollectTool").
std::wstring ApplicationName();
