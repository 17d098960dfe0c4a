#include "logs/LogFileManager.h"

#include "core/PathText.h"
#include "core/ShellFolders.h"
#include "core/ToolLog.h"

#include <windows.h>
#include <shlobj.h>

LogFileManager::LogFileManager(IGetProductRegInfo* productRegInfo) : regInfo(productRegInfo)
{
    wchar_t name[257] = {};
    DWORD length = 257;
    if (GetUserNameW(name, &length)) {
        userName = name;
    } else {
        const DWORD error = GetLastError();
        LogLine(LogLevel::Error) << "Failed to GetCurUserName.error code:" << static_cast<unsigned long>(error);
    }
}

void LogFileManager::SetSavePath(const std::wstring& path)
{
    savePath = path;
}

std::wstring LogFileManager::RoamingProductFolder(const std::wstring& sub)
{
    std::wstring folder = AppDataRoot() + L"/Roaming/Kelvo Software/";
    switch (regInfo->GetEdition()) {
    case EditionPerpetual: folder += L"Perpetual/"; break;
    case EditionEvergreen: folder += L"Evergreen/"; break;
    default: break;
    }
    return folder + sub;
}

std::wstring LogFileManager::ServiceLogFolder()
{
    return L"C:\\ProgramData\\Kelvo Software\\" + regInfo->GetProductName() + L"\\Kelvo Service\\Log";
}

std::wstring AppDataRoot()
{
    const std::wstring roaming = ShellFolderPath(CSIDL_APPDATA);
    return roaming.empty() ? roaming : ParentPath(roaming);
}

std::wstring UserFolderPath(int which)
{
    if (which == 1) {
        const std::wstring root = AppDataRoot();
        return root.empty() ? root : root + L"\\Local\\Temp";
    }
    return ShellFolderPath(CSIDL_DESKTOP);
}

