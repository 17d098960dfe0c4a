/*
 * Builds the profile's and the service's log folder paths and runs a collection in two stages: the
 * whole plan is made first, then carried out. SetSavePath has to come before CollectLogs, which
 * works in that folder.
 */
#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/ShellFolders.h"
#include "core/ToolLog.h"
#include "logs/CollectionPlan.h"
#include "logs/CollectionRun.h"

#include <shlobj.h>

LogFileManager::LogFileManager(SharedProductRegInfo productRegInfo, UserProfile userProfile)
    : profile_(std::move(userProfile)), regInfo_(productRegInfo)
{
    // Reads the member, since the parameter has been moved from.
    if (profile_.nameError != 0)
        LogLine(LogLevel::Error) << "Failed to GetCurUserName.error code:" << profile_.nameError;
}

void LogFileManager::SetSavePath(const std::wstring& path)
{
    savePath_ = path;
}

std::wstring LogFileManager::RoamingProductFolder(const std::wstring& sub)
{
    // For the perpetual edition and sub "AIP" the path ends in "Kelvo Software/Perpetual/AIP"; an
    // edition not listed adds no level.
    std::wstring folder = profile_.AppDataRoot() + L"/Roaming/Kelvo Software/";
    switch (regInfo_->GetEdition()) {
    case EditionPerpetual: folder += L"Perpetual/"; break;
    case EditionEvergreen: folder += L"Evergreen/"; break;
    default: break;
    }
    return folder + sub;
}

// Machine-wide, whoever's logs these are: the system's common application-data folder.
std::wstring LogFileManager::ServiceLogFolder()
{
    return ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\Kelvo Software\\" + regInfo_->GetProductName() +
           L"\\Kelvo Service\\Log";
}

ErrorCode LogFileManager::CollectLogs(const ProgressReport& progress, CollectedFiles* collected)
{
    CollectionPlan plan;
    // An error while building the table or planning returns before anything is copied.
    try {
        if (!FileSystem::Exists(savePath_) && !FileSystem::MakeDirectory(savePath_))
            return CreateDirectoryFailure;
        plan = PlanCollection(BuildLogSources(), savePath_);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        return CopyFileFailure;
    }
    // Takes the record when the caller wants none, so the run always has one to write to.
    CollectedFiles unrecorded;
    return RunCollection(plan, progress, collected ? *collected : unrecorded);
}

std::wstring UserFolderPath(const UserProfile& profile, int which)
{
    return which == 1 ? profile.temp : profile.desktop;
}
