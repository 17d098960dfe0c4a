#include "app/KelvoInfoCollectToolMFCApp.h"

#include "app/DialogUi.h"
#include "app/RestartRegistration.h"
#include "core/UniqueCom.h"
#include "product/GetProductRegInfo.h"

#include <commctrl.h>

std::wstring ApplicationName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t nameStart = path.find_last_of(L"\\/") + 1; // npos + 1 == 0
    std::wstring name = path.substr(nameStart);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

CKelvoInfoCollectToolMFCApp::CKelvoInfoCollectToolMFCApp(DialogUiFactory uiFactory,
                                                         CKelvoInfoCollectToolMFCDlg::ProductRegInfoFactory regInfoFactory)
    : makeUi(std::move(uiFactory)), makeProductRegInfo(std::move(regInfoFactory))
{
    if (!makeUi)
        makeUi = [] { return std::make_unique<DialogUi>(); };
    if (!makeProductRegInfo)
        makeProductRegInfo = [](const UserProfile& profile) { return std::make_unique<GetProductRegInfo>(profile.registry); };
}

void CKelvoInfoCollectToolMFCApp::ShowInformationBox(IDialogUi& ui, const std::wstring& text)
{
    ui.ShowMessageBox(nullptr, text, ApplicationName(), MB_ICONINFORMATION | MB_OK);
}

bool CKelvoInfoCollectToolMFCApp::InitInstance()
{
    // The dialogs use buttons, edits and statics only; no other common control class is set up.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder picker and the taskbar button are COM objects of this thread; the only
    // initialisation of COM in the program.
    const ComInitScope com;
    RegisterForRestart(); // a failure only means no restart

    dialog = std::make_unique<CKelvoInfoCollectToolMFCDlg>(makeUi(), makeProductRegInfo);
    const RunRefusal refused = dialog->ClaimStart();
    if (refused != RunRefusal::None) {
        ShowInformationBox(dialog->Ui(), RefusalText(refused));
        return false;
    }
    dialog->DoModal();
    exitCode = dialog->QuitCode().value_or(0);
    return false;
}
