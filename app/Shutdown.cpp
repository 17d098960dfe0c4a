#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "product/ProductConstants.h"

void CKelvoInfoCollectToolMFCDlg::OnClose()
{
    if (!session || session->Product().FindProcessIds(ProductConstants::EditorImage).empty()) {
        EndWith(IDCANCEL);
        return;
    }
    ShowResultMessage(L"Please close the editor before closing the tool, otherwise it may cause the debug mode to "
                      L"fail to disable properly.",
                      Success);
}

void CKelvoInfoCollectToolMFCDlg::OnDestroy()
{
    const ToolLogOperation operation;
    // Whatever happens here, the switches below must still be turned off.
    try {
        if (FileSystem::IsDirectory(defaultOutputFolder) && FileSystem::ListFolder(defaultOutputFolder).empty())
            FileSystem::RemoveTree(defaultOutputFolder);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: "
                                   << HideUserName(std::string(error.what()),
                                                   session ? session->Files().userName : std::wstring());
    }
    if (!session || !session->IsOn())
        return; // nothing was switched on, or the end of the session switched it all off already

    const std::wstring names = session->SwitchesOnBefore();
    if (!names.empty())
        ShowResultMessage(names + L" log switch will be turned off. Please use this tool to automatically turn on the "
                                  L"log switch for collecting logs in the future.",
                          Success);
    session->SwitchOff([this](const std::wstring& text, ErrorCode code) { ShowResultMessage(text, code); });
}

// Windows ends the process after this message without destroying the window, so OnDestroy would
// never turn the product's debug logging off. Nobody is there to read a box: results are logged.
// A unit of work may be running: the session waits only for the registry call it is in.
void CKelvoInfoCollectToolMFCDlg::OnEndSession(bool ending)
{
    if (!ending || !session || !session->IsOn())
        return;
    const ToolLogOperation operation;
    LogLine(LogLevel::Info) << "session ends: turning all log switches off";
    session->SwitchOff([](const std::wstring& text, ErrorCode code) {
        LogLine(LogLevel::Error) << ResultMessageText(text, code);
    });
    LogLine(LogLevel::Info) << "session ends: log switches turned off";
}
