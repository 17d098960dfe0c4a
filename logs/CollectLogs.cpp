#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "logs/CopyTargets.h"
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

// Copies one row's files; or, when counting, only counts the files that the copy would copy and
// changes nothing (the first pass of a collection whose progress is shown).
class FolderCopy {
public:
    // targets: the places this collection has copied to (none: a file replaces what has its
    // name); row: the row's number, for the name of a copy whose place is taken.
    FolderCopy(const LogFileManager& manager, CopyWalk& walk, ProgressTally& tally, CollectedFiles* collected,
               CopyTargets* targets, std::size_t row)
        : manager_(manager), walk_(walk), tally_(tally), collected_(collected), targets_(targets), row_(row)
    {
    }

    // source exists; sourceId is its identity.
    bool Copy(const std::wstring& source, const FileSystem::FileId& sourceId, const std::wstring& destination,
              LogSourceKind kind, const std::wstring& category, const std::wstring& namePart, bool nested);

private:
    std::string Hidden(const std::wstring& text) const { return HideUserName(text, manager_.userName); }
    std::string Hidden(const FileSystem::Error& error) const { return HideUserName(error.what(), manager_.userName); }

    // What was not copied, for the clean-up that follows (nothing while counting).
    void NotCopied(const std::wstring& path, const std::string& why, const FileSystem::Error* error = nullptr) const
    {
        if (collected_ && !tally_.counting())
            collected_->NotCopied(path, why, error ? std::string(error->what()) : std::string());
    }

    const LogFileManager& manager_;
    CopyWalk& walk_;
    ProgressTally& tally_;
    CollectedFiles* collected_;
    CopyTargets* targets_;
    std::size_t row_;
};

bool FolderCopy::Copy(const std::wstring& source, const FileSystem::FileId& sourceId, const std::wstring& destination,
                      LogSourceKind kind, const std::wstring& category, const std::wstring& namePart, bool nested)
{
    if (!tally_.counting() && !FileSystem::Exists(destination) && !FileSystem::MakeDirectories(destination)) {
        NotCopied(source, "its output folder could not be made");
        return false;
    }

    std::vector<FileSystem::Entry> entries;
    try {
        entries = FileSystem::ListFolder(source);
    } catch (const FileSystem::Error& error) {
        if (!tally_.counting())
            LogLine(LogLevel::Error) << "file sys err: " << Hidden(error);
        NotCopied(source, "its folder could not be listed", &error);
        return false;
    }

    const std::wstring fileFolder =
        (!nested && kind != WholeFolder && !category.empty()) ? destination + L"\\" + category : destination;
    std::optional<bool> fileFolderIsSource; // decided when the first file needs the folder
    std::vector<const FileSystem::Entry*> subfolders;
    for (const FileSystem::Entry& entry : entries) {
        bool copying = false;
        try {
            const FileSystem::Type type = StatusOfEntry(entry);
            if (type == FileSystem::Type::Directory)
                subfolders.push_back(&entry);
            if (type != FileSystem::Type::Regular || !CollectionTakes(kind, entry.path, namePart))
                continue;
            if (tally_.counting()) {
                tally_.Add();
                continue;
            }
            if (!fileFolderIsSource) {
                if (!FileSystem::Exists(fileFolder) && !FileSystem::MakeDirectories(fileFolder)) {
                    NotCopied(source, "its output folder could not be made");
                    return false;
                }
                // The output may coincide with the source (an output folder chosen among the log
                // places): copying a file onto itself would only fail.
                fileFolderIsSource = FileSystem::IdentityOf(fileFolder) == sourceId;
            }
            if (*fileFolderIsSource)
                continue;
            const std::wstring named = fileFolder + L"\\" + LastPathComponent(entry.path);
            const std::wstring target = targets_ ? targets_->Take(named, row_) : named;
            LogLine(LogLevel::Info) << "copy file:" << Hidden(entry.path) << " to " << Hidden(target);
            copying = true;
            FileSystem::CopyFileReplacing(entry.path, target);
            if (collected_)
                collected_->Copied(entry.path, entry.lastWriteTime, entry.size, target == named ? L"" : target);
        } catch (const FileSystem::Error& error) {
            if (!tally_.counting())
                LogLine(LogLevel::Error) << "file process err: " << Hidden(error);
            if (copying && IsHeldByAnotherProcess(error))
                NotCopied(entry.path, "held by another process");
            else
                NotCopied(entry.path, copying ? "its copy failed" : "it could not be read", &error);
        }
        if (copying)
            tally_.Done();
    }
    if (!EntersSubfolders(kind))
        return true;

    const AncestorMark mark(walk_.ancestors, sourceId);
    for (const FileSystem::Entry* entry : subfolders) {
        try {
            const FileSystem::FileId id = FileSystem::IdentityOf(entry->path);
            if (walk_.ancestors.count(id) != 0) {
                if (!tally_.counting()) {
                    LogLine(LogLevel::Warning) << "skip folder link back up: " << Hidden(entry->path);
                    if (collected_)
                        collected_->Skipped(entry->path, "a link back up the tree");
                }
                continue;
            }
            if (walk_.output && *walk_.output == id) {
                if (!tally_.counting())
                    LogLine(LogLevel::Warning) << "skip output folder: " << Hidden(entry->path);
                continue;
            }
            Copy(entry->path, id, destination + L"\\" + LastPathComponent(entry->path), kind, category, L"", true);
        } catch (const FileSystem::Error& error) {
            if (!tally_.counting())
                LogLine(LogLevel::Error) << "folder process err: " << Hidden(error);
            NotCopied(entry->path, "its folder could not be copied", &error);
        }
    }
    return true;
}

bool CopyFolderTallied(const LogFileManager& manager, const std::wstring& source, const std::wstring& destination,
                       LogSourceKind kind, const std::wstring& category, const std::wstring& namePart, bool nested,
                       ProgressTally& tally, CollectedFiles* collected, CopyTargets* targets, std::size_t row)
{
    if (!FileSystem::Exists(source))
        return false;
    CopyWalk walk;
    if (FileSystem::Exists(manager.savePath))
        walk.output = FileSystem::IdentityOf(manager.savePath);
    return FolderCopy(manager, walk, tally, collected, targets, row)
        .Copy(source, FileSystem::IdentityOf(source), destination, kind, category, namePart, nested);
}

// One row of the table, copied (or counted) by its kind. A failure that ends the collection comes
// back as its code, or is thrown as a file-system error. rowNumber counts from 1 in table order.
ErrorCode CollectRow(const LogFileManager& manager, const LogSource& row, std::size_t rowNumber, ProgressTally& tally,
                     CollectedFiles* collected, CopyTargets* targets)
{
    const std::wstring& savePath = manager.savePath;
    const auto hidden = [&manager](const std::wstring& text) { return HideUserName(text, manager.userName); };
    if (!tally.counting()) {
        LogLine line(LogLevel::Info);
        line << "collecting log: " << hidden(row.path);
        if (!row.category.empty())
            line << " [" << row.category << "]";
    }
    if (collected && !tally.counting()) {
        bool placeFound = false;
        try {
            placeFound = FileSystem::Exists(row.kind == FilesByNamePart ? SplitNamePart(row.path).folder : row.path);
        } catch (const FileSystem::Error&) {
            // Only the record's note: the row's own steps below meet the error and handle it.
        }
        collected->BeginRow(row, placeFound);
    }
    // The output folder is never copied into itself.
    if ((row.kind == WholeFolder || row.kind == LogFilesInFolder) && FileSystem::IsSameObject(row.path, savePath))
        return Success;

    switch (row.kind) {
    case WholeFolder:
        if (FileSystem::Exists(row.path) && !IsCollectedInPlace(savePath, row))
            CopyFolderTallied(manager, row.path, WholeFolderDestination(savePath, row), row.kind, row.category, L"",
                              false, tally, collected, targets, rowNumber);
        break;
    case SingleFile: {
        if (!FileSystem::Exists(row.path))
            break;
        if (IsCollectedInPlace(savePath, row)) {
            // The file is its own copy: nothing else may take its place.
            if (targets)
                targets->Take(SingleFileDestination(savePath, row), rowNumber);
            break;
        }
        if (tally.counting()) {
            tally.Add();
            break;
        }
        const std::wstring folder = SingleFileFolder(savePath, row);
        if (!FileSystem::Exists(folder) && !FileSystem::MakeDirectory(folder))
            return CreateDirectoryFailure;
        const std::wstring named = SingleFileDestination(savePath, row);
        const std::wstring destination = targets ? targets->Take(named, rowNumber) : named;
        // A copy either happens or throws: a held file is logged and passed over, any other
        // failure ends the run with -14 through the caller's catch.
        const FileSystem::FileStamp stamp = FileSystem::StampOf(row.path);
        try {
            FileSystem::CopyFileReplacing(row.path, destination);
        } catch (const FileSystem::Error& error) {
            if (!IsHeldByAnotherProcess(error))
                throw;
            tally.Done();
            LogLine(LogLevel::Error) << "file sys err: " << HideUserName(error.what(), manager.userName);
            if (collected)
                collected->NotCopied(row.path, "held by another process");
            break;
        }
        if (collected)
            collected->Copied(row.path, stamp.lastWriteTime, stamp.size, destination == named ? L"" : destination);
        tally.Done();
        LogLine(LogLevel::Warning) << "copy " << hidden(row.path) << " to " << hidden(destination);
        break;
    }
    case CrashReportFolder:
        CopyFolderTallied(manager, row.path, savePath, row.kind, row.category, L"", false, tally, collected, targets,
                          rowNumber);
        break;
    case FilesByNamePart: {
        const NamePartPath split = SplitNamePart(row.path);
        CopyFolderTallied(manager, split.folder, savePath, row.kind, row.category, split.namePart, false, tally,
                          collected, targets, rowNumber);
        break;
    }
    default:
        if (FileSystem::Exists(row.path))
            CopyFolderTallied(manager, row.path, savePath, row.kind, row.category, L"", false, tally, collected, targets,
                              rowNumber);
        break;
    }
    return Success;
}

} // namespace

ErrorCode LogFileManager::CollectLogs(const ProgressReport& progress, CollectedFiles* collected)
{
    try {
        if (!FileSystem::Exists(savePath) && !FileSystem::MakeDirectory(savePath))
            return CreateDirectoryFailure;

        const std::vector<LogSource> rows = BuildLogSources();
        ProgressTally tally(progress);
        if (tally.shown()) {
            // Counting first costs about a hundredth of the copy (the logs benchmark prints it).
            tally.BeginCounting();
            for (const LogSource& row : rows)
                CollectRow(*this, row, 0, tally, nullptr, nullptr);
            tally.EndCounting();
        }
        // Rows share category folders: a file whose place another row took gets a name of its own.
        CopyTargets targets(savePath);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const ErrorCode code = CollectRow(*this, rows[index], index + 1, tally, collected, &targets);
            if (code != Success)
                return code;
        }
        tally.Finish();
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << HideUserName(error.what(), userName);
        return CopyFileFailure;
    }
    return Success;
}
