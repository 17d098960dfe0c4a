#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"

// Two log switches of the product are markers in the file system rather than registry values:
// the update service logs while "trace.lib" exists in its log folder, the preview handler while
// "Shell Extensions\EnableLogging" exists in the install folder. Both places may need
// administrator rights, so every failure the check box can cause is InsufficientPrivileges.

namespace {

// Misspelt on purpose: the closing message has always said "Upate", and support engineers look for it.
constexpr wchar_t kUpdateLabel[] = L"Upate";
constexpr wchar_t kPreviewLabel[] = L"Preview";

void LogFileSystemError(const FileSystem::Error& error)
{
    LogLine(LogLevel::Error) << "file sys err: " << error.what();
}

// A marker that cannot even be looked at counts as absent: the switch reads as off.
bool MarkerExists(const std::wstring& marker)
{
    try {
        return FileSystem::Exists(marker);
    } catch (const FileSystem::Error& error) {
        LogFileSystemError(error);
        return false;
    }
}

} // namespace

std::wstring LogFileManager::UpdateLogMarker()
{
    return ServiceLogFolder() + L"\\trace.lib";
}

// The install path ends with its separator.
std::wstring LogFileManager::PreviewLogMarker()
{
    return regInfo_->GetInstallPath() + L"Shell Extensions\\EnableLogging";
}

ErrorCode LogFileManager::RecordUpdateLogState()
{
    if (updateLogAtStart_ != SwitchAtStart::NotRecorded)
        return Success;
    try {
        updateLogAtStart_ = FileSystem::Exists(UpdateLogMarker()) ? SwitchAtStart::WasOn : SwitchAtStart::WasOff;
    } catch (const FileSystem::Error& error) {
        // Left unrecorded: nothing is claimed about a state that could not be read.
        LogFileSystemError(error);
    }
    return Success;
}

ErrorCode LogFileManager::RecordPreviewLogState()
{
    if (previewLogAtStart_ != SwitchAtStart::NotRecorded)
        return Success;
    const std::wstring marker = PreviewLogMarker();
    try {
        // A marker left as a plain file is turned into the folder the preview handler looks for.
        if (FileSystem::IsRegularFile(marker)) {
            if (!FileSystem::RemoveFile(marker))
                return InsufficientPrivileges;
            FileSystem::MakeDirectory(marker);
        }
        previewLogAtStart_ = FileSystem::Exists(marker) ? SwitchAtStart::WasOn : SwitchAtStart::WasOff;
    } catch (const FileSystem::Error& error) {
        LogFileSystemError(error);
        return InsufficientPrivileges;
    }
    return Success;
}

ErrorCode LogFileManager::SetUpdateLog(bool on)
{
    const std::wstring folder = ServiceLogFolder();
    const std::wstring marker = UpdateLogMarker();
    try {
        // The folder is made even when switching off: the service expects its log folder.
        if (!FileSystem::Exists(folder) && !FileSystem::MakeDirectories(folder))
            return InsufficientPrivileges;
        if (on) {
            // Emptied in place, not replaced: the service may hold the marker open without
            // letting it be deleted, and the folder may let us write its files but not add new
            // ones; an empty marker has no content to protect.
            FileSystem::MakeEmptyFile(marker);
            return Success;
        }
        if (FileSystem::Exists(marker) && !FileSystem::RemoveFile(marker))
            return InsufficientPrivileges;
    } catch (const FileSystem::Error& error) {
        LogFileSystemError(error);
        return InsufficientPrivileges;
    }
    return Success;
}

ErrorCode LogFileManager::SetPreviewLog(bool on)
{
    const std::wstring marker = PreviewLogMarker();
    try {
        const bool exists = FileSystem::Exists(marker);
        if (!exists && on) {
            if (!FileSystem::MakeDirectories(marker))
                return InsufficientPrivileges;
        } else if (exists && !on) {
            if (!DeleteFolderTree(marker))
                return InsufficientPrivileges;
        }
    } catch (const FileSystem::Error& error) {
        LogFileSystemError(error);
        return InsufficientPrivileges;
    }
    return Success;
}

bool LogFileManager::IsUpdateLogOn()
{
    return MarkerExists(UpdateLogMarker());
}

bool LogFileManager::IsPreviewLogOn()
{
    return MarkerExists(PreviewLogMarker());
}

ErrorCode LogFileManager::CloseFileLogSwitches()
{
    try {
        const std::wstring updateMarker = UpdateLogMarker();
        if (FileSystem::Exists(updateMarker))
            FileSystem::RemoveFile(updateMarker);
        const std::wstring previewMarker = PreviewLogMarker();
        if (FileSystem::Exists(previewMarker))
            DeleteFolderTree(previewMarker);
    } catch (const FileSystem::Error& error) {
        LogFileSystemError(error);
        return FileSystemError;
    }
    return Success;
}

std::wstring LogFileManager::GetFileLogSwitchesOnAtStart()
{
    std::wstring text;
    if (updateLogAtStart_ == SwitchAtStart::WasOn)
        text += std::wstring(kUpdateLabel) + L", ";
    if (previewLogAtStart_ == SwitchAtStart::WasOn)
        text += std::wstring(kPreviewLabel) + L", ";
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}
