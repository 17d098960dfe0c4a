#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

namespace {

// The path as a C++ quoted string: between double quotes, '\' and '"' escaped by a '\'.
std::string Quoted(const std::wstring& path)
{
    std::string quoted = "\"";
    for (const char c : WideToUtf8(path)) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// True when path names folder or something inside it, however either is spelled: each parent
// of path is compared with folder by identity.
bool LiesWithin(const std::wstring& path, const std::wstring& folder)
{
    const FileSystem::FileId folderId = FileSystem::IdentityOf(folder);
    std::wstring current = FileSystem::LongPath(path);
    while (!current.empty()) {
        if (FileSystem::Exists(current) && FileSystem::IdentityOf(current) == folderId)
            return true;
        current = WithoutTrailingSeparators(current);
        const std::size_t separator = current.find_last_of(PathSeparators);
        if (separator == std::wstring::npos || separator < LongPathRootLength(current))
            break;
        current.resize(separator);
    }
    return false;
}

// The clean-up never deletes what the collection put into the output folder: a row is left alone
// when the output folder is its folder (a whole folder also when the output lies inside it), or
// when its place in the output is the source itself.
bool HoldsCollectedOutput(const std::wstring& savePath, const LogSource& row)
{
    if (!FileSystem::Exists(savePath))
        return false;
    switch (row.kind) {
    case WholeFolder:
        return LiesWithin(savePath, row.path) || IsCollectedInPlace(savePath, row);
    case LogFilesInFolder:
    case TextFilesInFolder:
        return FileSystem::IsSameObject(row.path, savePath);
    case SingleFile:
        return IsCollectedInPlace(savePath, row);
    default:
        return false;
    }
}

bool PassesDeleteFilter(LogSourceKind kind, const std::wstring& path, const std::wstring& namePart)
{
    switch (kind) {
    case LogFilesInFolder: return HasExtension(path, ".log");
    case TextFilesInFolder: return HasExtension(path, ".txt");
    case FilesByNamePart: return path.find(namePart) != std::wstring::npos;
    default: return false;
    }
}

} // namespace

ErrorCode LogFileManager::ClearLogs()
{
    const auto hidden = [this](const FileSystem::Error& error) { return HideUserName(error.what(), userName); };
    bool failed = false;

    std::vector<LogSource> rows;
    try {
        rows = BuildLogSources();
    } catch (const FileSystem::Error& error) {
        // Without the table nothing can be cleared; report it as a failed deletion.
        LogLine(LogLevel::Error) << "file sys err: " << hidden(error);
        return FileSystemError;
    }

    for (const LogSource& row : rows) {
        try {
            if (row.kind != FilesByNamePart && !FileSystem::Exists(row.path))
                continue;
            if (HoldsCollectedOutput(savePath, row))
                continue;

            switch (row.kind) {
            case WholeFolder:
                if (FileSystem::Exists(row.path)) {
                    LogLine(LogLevel::Info) << "delete folder: " << row.path;
                    if (!DeleteFolderTree(row.path))
                        failed = true;
                }
                break;
            case LogFilesInFolder:
            case TextFilesInFolder:
            case FilesByNamePart: {
                NamePartPath folder{row.path, L""};
                if (row.kind == FilesByNamePart)
                    folder = SplitNamePart(row.path);
                for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder.folder)) {
                    try {
                        if (StatusOfEntry(entry) != FileSystem::Type::Regular ||
                            !PassesDeleteFilter(row.kind, entry.path, folder.namePart))
                            continue;
                        // A link is removed as a link: what it points to stays.
                        if (FileSystem::Exists(entry.path)) {
                            LogLine(LogLevel::Info) << "delete file: " << Quoted(entry.path);
                            FileSystem::RemoveFile(entry.path);
                        }
                    } catch (const FileSystem::Error& error) {
                        LogLine(LogLevel::Error) << "file sys err: " << hidden(error);
                        failed = true;
                    }
                }
                break;
            }
            case SingleFile:
                DeleteLogFile(row.path);
                break;
            case CrashReportFolder:
                DeleteLogFile(row.path + L"\\CRASH.DMP");
                DeleteLogFile(row.path + L"\\CRASHLOG.TXT");
                break;
            default:
                break;
            }
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file sys err: " << hidden(error);
        }
    }
    return failed ? FileSystemError : Success;
}

void LogFileManager::DeleteLogFile(const std::wstring& path)
{
    if (!FileSystem::Exists(path))
        return;
    LogLine(LogLevel::Info) << "delete file: " << path;
    FileSystem::RemoveFile(path);
}

bool LogFileManager::DeleteFolderTree(const std::wstring& folder)
{
    try {
        if (!FileSystem::IsDirectory(folder))
            return false;
        // Links inside, and the folder itself when it is a link, go as links: the clean-up
        // never reaches what they point to.
        return FileSystem::RemoveTree(folder) > 0;
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: " << HideUserName(error.what(), userName);
        return false;
    }
}
