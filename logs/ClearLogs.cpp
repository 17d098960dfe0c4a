#include "logs/LogFileManager.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

#include <windows.h>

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

namespace {

// One clean-up: all of the product's old logs, or (with a collection's record) only what the
// collection has copied as the file is now.
class LogClearing {
public:
    LogClearing(LogFileManager& manager, CollectedFiles* collected) : manager_(manager), collected_(collected) {}

    LogFileManager::ClearOutcome Run();

private:
    // True when a file that the collection takes (kind, namePart) must stay; logged then.
    bool Keeps(const std::wstring& path, std::uint64_t lastWriteTime);
    void ClearRow(const LogSource& row);
    void DeleteOneFile(const std::wstring& path);
    // A whole folder, file by file: what must stay stays, with the folders that lead to it.
    void ClearTree(const std::wstring& folder);

    LogFileManager& manager_;
    CollectedFiles* collected_;
    bool failed_ = false;
    std::size_t kept_ = 0;
    // The row being cleared: files deleted, kept, not deleted.
    std::size_t rowDeleted_ = 0;
    std::size_t rowKept_ = 0;
    std::size_t rowFailed_ = 0;
};

bool LogClearing::Keeps(const std::wstring& path, std::uint64_t lastWriteTime)
{
    if (!collected_)
        return false;
    const std::string why = collected_->WhyKept(path, lastWriteTime);
    if (why.empty())
        return false;
    LogLine(LogLevel::Warning) << "keep file: " << path << " (" << why << ")";
    ++kept_;
    ++rowKept_;
    return true;
}

LogFileManager::ClearOutcome LogClearing::Run()
{
    // After a collection, the rows it collected; otherwise the table as it is now.
    std::vector<LogSource> rows;
    if (collected_) {
        for (const CollectedFiles::Row& row : collected_->Rows())
            rows.push_back(row.source);
    } else {
        try {
            rows = manager_.BuildLogSources();
        } catch (const FileSystem::Error& error) {
            // Without the table nothing can be cleared; report it as a failed deletion.
            LogLine(LogLevel::Error) << "file sys err: " << error.what();
            return {FileSystemError, 0};
        }
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        rowDeleted_ = rowKept_ = rowFailed_ = 0;
        try {
            ClearRow(rows[index]);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file sys err: " << error.what();
            ++rowFailed_;
        }
        if (collected_)
            collected_->Cleared(index, rowDeleted_, rowKept_, rowFailed_);
    }
    return {failed_ ? FileSystemError : Success, kept_};
}

void LogClearing::ClearRow(const LogSource& row)
{
    if (row.kind != FilesByNamePart && !FileSystem::Exists(row.path))
        return;
    if (HoldsCollectedOutput(manager_.SavePath(), row))
        return;

    switch (row.kind) {
    case WholeFolder:
        if (FileSystem::Exists(row.path)) {
            LogLine(LogLevel::Info) << "delete folder: " << row.path;
            if (!collected_) {
                if (!manager_.DeleteFolderTree(row.path))
                    failed_ = true;
                else
                    ++rowDeleted_;
            } else if (FileSystem::IsDirectory(row.path)) {
                ClearTree(row.path);
            } else {
                failed_ = true; // not a folder: nothing deleted, as without a record
            }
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
                // After a collection only what it took can be in the output; the rest of the row's
                // files (a name-part row's other files) are none of its business.
                if (collected_ && !CollectionTakes(row.kind, entry.path, folder.namePart))
                    continue;
                if (Keeps(entry.path, entry.lastWriteTime))
                    continue;
                // A link is removed as a link: what it points to stays.
                if (FileSystem::Exists(entry.path)) {
                    LogLine(LogLevel::Info) << "delete file: " << Quoted(entry.path);
                    FileSystem::RemoveFile(entry.path);
                    ++rowDeleted_;
                }
            } catch (const FileSystem::Error& error) {
                LogLine(LogLevel::Error) << "file sys err: " << error.what();
                failed_ = true;
                ++rowFailed_;
            }
        }
        break;
    }
    case SingleFile:
        DeleteOneFile(row.path);
        break;
    case CrashReportFolder:
        DeleteOneFile(row.path + L"\\CRASH.DMP");
        DeleteOneFile(row.path + L"\\CRASHLOG.TXT");
        break;
    default:
        break;
    }
}

void LogClearing::DeleteOneFile(const std::wstring& path)
{
    if (!FileSystem::Exists(path) || Keeps(path, FileSystem::StampOf(path).lastWriteTime))
        return;
    manager_.DeleteLogFile(path);
    ++rowDeleted_;
}

void LogClearing::ClearTree(const std::wstring& folder)
{
    bool keepsSomething = false;
    std::vector<FileSystem::Entry> entries;
    try {
        entries = FileSystem::ListFolder(folder);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
        failed_ = true;
        return;
    }
    for (const FileSystem::Entry& entry : entries) {
        try {
            if (entry.isLink()) {
                FileSystem::RemoveTree(entry.path); // the link itself, never what it points to
            } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                ClearTree(entry.path);
                keepsSomething = keepsSomething || FileSystem::Exists(entry.path);
            } else if (Keeps(entry.path, entry.lastWriteTime)) {
                keepsSomething = true;
            } else {
                FileSystem::RemoveFile(entry.path);
                ++rowDeleted_;
            }
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
            failed_ = true;
            keepsSomething = true;
            ++rowFailed_;
        }
    }
    if (keepsSomething)
        return;
    try {
        FileSystem::RemoveTree(folder); // empty now
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
        failed_ = true;
    }
}

} // namespace

ErrorCode LogFileManager::ClearLogs()
{
    return LogClearing(*this, nullptr).Run().code;
}

LogFileManager::ClearOutcome LogFileManager::ClearCollectedLogs(CollectedFiles& collected)
{
    return LogClearing(*this, &collected).Run();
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
        LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
        return false;
    }
}
