#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

#include <windows.h>

#include <optional>
#include <set>

namespace {

// What one row's copy carries down into its subfolders.
struct CopyWalk {
    // Folders on the way down from the row's folder: a link leading back up to one of them is
    // not followed, so a link cycle cannot make the copy run forever.
    std::set<FileSystem::FileId> ancestors;
    // The output folder: when it lies inside a copied tree it is not copied into itself.
    std::optional<FileSystem::FileId> output;
};

// Removes a folder from the walk's ancestors however its copy ends.
class AncestorMark {
public:
    AncestorMark(std::set<FileSystem::FileId>& ancestors, const FileSystem::FileId& id)
        : ancestors_(ancestors), id_(id)
    {
        ancestors_.insert(id_);
    }
    ~AncestorMark() { ancestors_.erase(id_); }
    AncestorMark(const AncestorMark&) = delete;
    AncestorMark& operator=(const AncestorMark&) = delete;

private:
    std::set<FileSystem::FileId>& ancestors_;
    FileSystem::FileId id_;
};

bool PassesKindFilter(LogSourceKind kind, const std::wstring& path, const std::wstring& namePart)
{
    switch (kind) {
    case WholeFolder: return true;
    case LogFilesInFolder: return HasExtension(path, ".log");
    case TextFilesInFolder: return HasExtension(path, ".txt");
    case CrashReportFolder: return HasExtension(path, ".dmp") || HasExtension(path, ".txt");
    case FilesByNamePart: return HasExtension(path, ".log") && path.find(namePart) != std::wstring::npos;
    case MacroFolder: return HasExtension(path, ".macro");
    default: return false;
    }
}

bool EntersSubfolders(LogSourceKind kind)
{
    return kind != LogFilesInFolder && kind != TextFilesInFolder && kind != CrashReportFolder &&
           kind != FilesByNamePart;
}

// A locked file is an everyday case (the product keeps its logs open): it is skipped, not fatal.
bool IsHeldByAnotherProcess(const FileSystem::Error& error)
{
    return error.systemCode() == ERROR_SHARING_VIOLATION || error.systemCode() == ERROR_LOCK_VIOLATION;
}

class FolderCopy {
public:
    FolderCopy(const LogFileManager& manager, CopyWalk& walk) : manager_(manager), walk_(walk) {}

    // source exists; sourceId is its identity.
    bool Copy(const std::wstring& source, const FileSystem::FileId& sourceId, const std::wstring& destination,
              LogSourceKind kind, const std::wstring& category, const std::wstring& namePart, bool nested);

private:
    std::string Hidden(const std::wstring& text) const { return HideUserName(text, manager_.userName); }
    std::string Hidden(const FileSystem::Error& error) const { return HideUserName(error.what(), manager_.userName); }

    const LogFileManager& manager_;
    CopyWalk& walk_;
};

bool FolderCopy::Copy(const std::wstring& source, const FileSystem::FileId& sourceId, const std::wstring& destination,
                      LogSourceKind kind, const std::wstring& category, const std::wstring& namePart, bool nested)
{
    if (!FileSystem::Exists(destination) && !FileSystem::MakeDirectories(destination))
        return false;

    std::vector<FileSystem::Entry> entries;
    try {
        entries = FileSystem::ListFolder(source);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << Hidden(error);
        return false;
    }

    const std::wstring fileFolder =
        (!nested && kind != WholeFolder && !category.empty()) ? destination + L"\\" + category : destination;
    std::optional<bool> fileFolderIsSource; // decided when the first file needs the folder
    std::vector<const FileSystem::Entry*> subfolders;
    for (const FileSystem::Entry& entry : entries) {
        try {
            const FileSystem::Type type = StatusOfEntry(entry);
            if (type == FileSystem::Type::Directory)
                subfolders.push_back(&entry);
            if (type != FileSystem::Type::Regular || !PassesKindFilter(kind, entry.path, namePart))
                continue;
            if (!fileFolderIsSource) {
                if (!FileSystem::Exists(fileFolder) && !FileSystem::MakeDirectories(fileFolder))
                    return false;
                // The output may coincide with the source (an output folder chosen among the log
                // places): copying a file onto itself would only fail.
                fileFolderIsSource = FileSystem::IdentityOf(fileFolder) == sourceId;
            }
            if (*fileFolderIsSource)
                continue;
            const std::wstring target = fileFolder + L"\\" + LastPathComponent(entry.path);
            LogLine(LogLevel::Info) << "copy file:" << Hidden(entry.path) << " to " << Hidden(target);
            FileSystem::CopyFileReplacing(entry.path, target);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file process err: " << Hidden(error);
        }
    }
    if (!EntersSubfolders(kind))
        return true;

    const AncestorMark mark(walk_.ancestors, sourceId);
    for (const FileSystem::Entry* entry : subfolders) {
        try {
            const FileSystem::FileId id = FileSystem::IdentityOf(entry->path);
            if (walk_.ancestors.count(id) != 0) {
                LogLine(LogLevel::Warning) << "skip folder link back up: " << Hidden(entry->path);
                continue;
            }
            if (walk_.output && *walk_.output == id) {
                LogLine(LogLevel::Warning) << "skip output folder: " << Hidden(entry->path);
                continue;
            }
            Copy(entry->path, id, destination + L"\\" + LastPathComponent(entry->path), kind, category, L"", true);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "folder process err: " << Hidden(error);
        }
    }
    return true;
}

} // namespace

bool LogFileManager::CopyFolder(const std::wstring& source, const std::wstring& destination, LogSourceKind kind,
                                const std::wstring& category, const std::wstring& namePart, bool nested)
{
    if (!FileSystem::Exists(source))
        return false;
    CopyWalk walk;
    if (FileSystem::Exists(savePath))
        walk.output = FileSystem::IdentityOf(savePath);
    return FolderCopy(*this, walk).Copy(source, FileSystem::IdentityOf(source), destination, kind, category,
                                        namePart, nested);
}

ErrorCode LogFileManager::CollectLogs()
{
    try {
        if (!FileSystem::Exists(savePath) && !FileSystem::MakeDirectory(savePath))
            return CreateDirectoryFailure;

        for (const LogSource& row : BuildLogSources()) {
            {
                LogLine line(LogLevel::Info);
                line << "collecting log: " << HideUserName(row.path, userName);
                if (!row.category.empty())
                    line << " [" << row.category << "]";
            }
            // The output folder is never copied into itself.
            if ((row.kind == WholeFolder || row.kind == LogFilesInFolder) && FileSystem::IsSameObject(row.path, savePath))
                continue;

            switch (row.kind) {
            case WholeFolder:
                if (FileSystem::Exists(row.path) && !IsCollectedInPlace(savePath, row))
                    CopyFolder(row.path, WholeFolderDestination(savePath, row), row.kind, row.category, L"", false);
                break;
            case SingleFile: {
                if (!FileSystem::Exists(row.path) || IsCollectedInPlace(savePath, row))
                    break;
                const std::wstring folder = SingleFileFolder(savePath, row);
                if (!FileSystem::Exists(folder) && !FileSystem::MakeDirectory(folder))
                    return CreateDirectoryFailure;
                const std::wstring destination = SingleFileDestination(savePath, row);
                // A copy either happens or throws: a held file is logged and passed over, any other
                // failure ends the run with -14 through the catch at the end.
                try {
                    FileSystem::CopyFileReplacing(row.path, destination);
                } catch (const FileSystem::Error& error) {
                    if (!IsHeldByAnotherProcess(error))
                        throw;
                    LogLine(LogLevel::Error) << "file sys err: " << HideUserName(error.what(), userName);
                    break;
                }
                LogLine(LogLevel::Warning) << "copy " << HideUserName(row.path, userName) << " to "
                                           << HideUserName(destination, userName);
                break;
            }
            case CrashReportFolder:
                CopyFolder(row.path, savePath, row.kind, row.category, L"", false);
                break;
            case FilesByNamePart: {
                const NamePartPath split = SplitNamePart(row.path);
                CopyFolder(split.folder, savePath, row.kind, row.category, split.namePart, false);
                break;
            }
            default:
                if (FileSystem::Exists(row.path))
                    CopyFolder(row.path, savePath, row.kind, row.category, L"", false);
                break;
            }
        }
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << HideUserName(error.what(), userName);
        return CopyFileFailure;
    }
    return Success;
}
