#include "logs/LogFileManager.h"

#include "core/PathText.h"
#include "core/ToolLog.h"

LogFileManager::LogFileManager(SharedProductRegInfo productRegInfo, UserProfile userProfile)
    : profile(std::move(userProfile)), userName(profile.names), regInfo(productRegInfo)
{
    if (profile.nameError != 0)
        LogLine(LogLevel::Error) << "Failed to GetCurUserName.error code:" << profile.nameError;
}

void LogFileManager::SetSavePath(const std::wstring& path)
{
    savePath = path;
}

std::wstring LogFileManager::RoamingProductFolder(const std::wstring& sub)
{
    std::wstring folder = profile.AppDataRoot() + L"/Roaming/Kelvo Software/";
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

std::wstring UserFolderPath(const UserProfile& profile, int which)
{
    return which == 1 ? profile.temp : profile.desktop;
}
