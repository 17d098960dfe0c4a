#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "product/ProductConstants.h"
#include "product/ProductInfo.h"

void CKelvoInfoCollectToolMFCDlg::OnClose()
{
    if (busy)
        return; // refused while a step runs; the buttons show why
    if (!productRegInfo || productRegInfo->FindProcessIds(ProductConstants::EditorImage).empty()) {
        EndWith(IDCANCEL);
        return;
    }
    ShowResultMessage(L"Please close the editor before closing the tool, otherwise it may cause the debug mode to "
                      L"fail to disable properly.",
                      Success);
}

void CKelvoInfoCollectToolMFCDlg::OnDestroy()
{
    // Whatever happens here, the switches below must still be turned off.
    try {
        if (FileSystem::IsDirectory(defaultOutputFolder) && FileSystem::ListFolder(defaultOutputFolder).empty())
            FileSystem::RemoveTree(defaultOutputFolder);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: "
                                   << HideUserName(std::string(error.what()),
                                                   logFileManager ? logFileManager->userName : std::wstring());
    }
    if (switchedOffAtSessionEnd || !productRegInfo || !logFileManager ||
        productRegInfo->GetProductType() == ProductTypeNone || initAborted)
        return;

    std::wstring names = productRegInfo->GetLogSwitchesOnAtStart();
    const std::wstring fileNames = logFileManager->GetFileLogSwitchesOnAtStart();
    names += !names.empty() && !fileNames.empty() ? L", " + fileNames : fileNames;
    if (!names.empty())
        ShowResultMessage(names + L" log switch will be turned off. Please use this tool to automatically turn on the "
                                  L"log switch for collecting logs in the future.",
                          Success);
    SwitchAllOff(*productRegInfo, *logFileManager, true);
}

void CKelvoInfoCollectToolMFCDlg::SwitchAllOff(IGetProductRegInfo& regInfo, LogFileManager& files, bool withBoxes)
{
    const auto report = [&](const wchar_t* text, ErrorCode code) {
        if (withBoxes)
            ShowResultMessage(text, code);
        else
            LogLine(LogLevel::Error) << ResultMessageText(text, code);
    };
    ErrorCode code = regInfo.CloseAllLogSwitches();
    if (code != Success)
        report(L"Failed to close register generate log flag.", code);
    code = files.CloseFileLogSwitches();
    if (code != Success)
        report(L"Failed to close generate log flag.", code);
}

// Windows ends the process after this message without destroying the window, so OnDestroy would
// never turn the product's debug logging off. Nobody is there to read a box: results are logged.
void CKelvoInfoCollectToolMFCDlg::OnEndSession(bool ending)
{
    if (!ending || switchedOffAtSessionEnd || !productRegInfo || !logFileManager || initAborted ||
        quitCode.has_value())
        return;
    switchedOffAtSessionEnd = true;
    LogLine(LogLevel::Info) << "session ends: turning all log switches off";
    if (!busy) {
        SwitchAllOff(*productRegInfo, *logFileManager, false);
    } else {
        // A worker is using the dialog's objects; fresh ones share no state with it.
        const std::unique_ptr<IGetProductRegInfo> regInfo = makeProductRegInfo();
        if (regInfo->GetProductType() != ProductTypeNone) {
            regInfo->SetProductType(ProductTypeEditor);
            ProductInfo info;
            regInfo->GetProductInfo(info);
            LogFileManager files(regInfo.get());
            SwitchAllOff(*regInfo, files, false);
        }
    }
    LogLine(LogLevel::Info) << "session ends: log switches turned off";
    ToolLog::instance().close();
}
