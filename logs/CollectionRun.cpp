/*
 * Carries out a finished plan on the disk: one runner walks the rows in order and hands each to a
 * single-file copy or to a folder copy that recurses through subfolders. A file or subfolder that
 * fails inside a folder row is caught close to where it failed, logged and recorded, and the work
 * goes on. A failure in a single-file row, or one that escapes a folder row, climbs to Run and
 * ends the collection. The progress tally and the record of copied files are shared by all these
 * steps.
 */
#include "logs/CollectionRun.h"

#include "core/ToolLog.h"

#include <windows.h>

namespace {

// A locked file is an everyday case (the product keeps its logs open): it is skipped, not fatal.
bool IsHeldByAnotherProcess(const FileSystem::Error& error)
{
    // Windows gives the first code when another process has the file open without sharing it, the
    // second when it has locked the part being read.
    return error.systemCode() == ERROR_SHARING_VIOLATION || error.systemCode() == ERROR_LOCK_VIOLATION;
}

class CollectionRunner {
public:
    CollectionRunner(const ProgressReport& progress, CollectedFiles& collected)
        : tally_(progress), collected_(collected)
    {
    }

    ErrorCode Run(const CollectionPlan& plan);

private:
    void NotCopied(const std::wstring& path, const std::string& why, const FileSystem::Error* error = nullptr)
    {
        collected_.NotCopied(path, why, error ? std::string(error->what()) : std::string());
    }

    // A failure that ends the collection comes back as its code, or is thrown.
    ErrorCode RunRow(const PlannedRow& row);
    // Success covers a held file too: the result says whether the run may go on, not whether the
    // file was copied.
    ErrorCode CopySingleFile(const PlannedSingleFile& file);
    // False when the folder's copy stopped early. A file-system error making its destination is
    // thrown.
    bool CopyFolder(const PlannedFolder& folder);
    // Each file of the folder; false when its file folder could not be made.
    bool CopyFiles(const PlannedFolder& folder);
    // File-system errors from the subfolder stop here, so its siblings are still tried.
    void CopySubfolder(const PlannedSubfolder& subfolder);

    ProgressTally tally_;
    // Borrowed from the caller, so it must outlive the runner, which RunCollection keeps for one
    // call only.
    CollectedFiles& collected_;
};

ErrorCode CollectionRunner::Run(const CollectionPlan& plan)
{
    tally_.Begin(plan.copies);
    try {
        for (const PlannedRow& row : plan.rows) {
            const ErrorCode code = RunRow(row);
            if (code != Success)
                return code;
        }
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        return CopyFileFailure;
    }
    // Reached only when each row returned Success; an early return or a caught error leaves the
    // tally unfinished.
    tally_.Finish();
    return Success;
}

ErrorCode CollectionRunner::RunRow(const PlannedRow& row)
{
    {
        LogLine line(LogLevel::Info);
        line << "collecting log: " << row.source.path;
        if (!row.source.category.empty())
            line << " [" << row.source.category << "]";
    }
    // The row is begun before its planned failure is thrown, so the record also holds the row that
    // ended the run.
    collected_.BeginRow(row.source, row.placeFound);
    if (row.failure)
        throw *row.failure;
    if (row.singleFile)
        return CopySingleFile(*row.singleFile);
    // The result is dropped on purpose: a folder that stopped early has already recorded why, and
    // the next row still runs.
    if (row.folder)
        CopyFolder(*row.folder);
    return Success;
}

ErrorCode CollectionRunner::CopySingleFile(const PlannedSingleFile& file)
{
    if (!FileSystem::Exists(file.folder) && !FileSystem::MakeDirectory(file.folder))
        return CreateDirectoryFailure;
    // A copy either happens or throws: a held file is logged and passed over, any other failure
    // ends the run with -14 through the caller's catch.
    const FileSystem::FileStamp stamp = FileSystem::StampOf(file.source);
    try {
        FileSystem::CopyFileReplacing(file.source, file.destination);
    } catch (const FileSystem::Error& error) {
        if (!IsHeldByAnotherProcess(error))
            throw;
        // A held file counts as tried, because the plan's total included it.
        tally_.Done();
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        collected_.NotCopied(file.source, "held by another process");
        return Success;
    }
    // The stamp was read before the copy, so a write during the copy leaves the source newer than
    // its record. The last argument is empty unless the file had to take another name.
    collected_.Copied(file.source, stamp.lastWriteTime, stamp.size,
                      file.destination == file.named ? L"" : file.destination);
    tally_.Done();
    LogLine(LogLevel::Warning) << "copy " << file.source << " to " << file.destination;
    return Success;
}

bool CollectionRunner::CopyFolder(const PlannedFolder& folder)
{
    if (!FileSystem::Exists(folder.destination) && !FileSystem::MakeDirectories(folder.destination)) {
        NotCopied(folder.source, "its output folder could not be made");
        return false;
    }
    // Tested after the destination is made, so a folder that could not be listed still appears in
    // the output.
    if (folder.listingError) {
        LogLine(LogLevel::Error) << "file sys err: " << folder.listingError->what();
        NotCopied(folder.source, "its folder could not be listed", &*folder.listingError);
        return false;
    }
    if (!CopyFiles(folder))
        return false;
    for (const PlannedSubfolder& subfolder : folder.subfolders)
        CopySubfolder(subfolder);
    return true;
}

bool CollectionRunner::CopyFiles(const PlannedFolder& folder)
{
    // The file folder is made when the first readable file needs it, so a folder without one
    // leaves no empty category folder.
    bool fileFolderMade = false;
    for (const PlannedFile& file : folder.files) {
        const std::wstring& path = file.entry.path;
        // Tells the handler whether the copy itself had begun, and decides below whether the file
        // counts as progress.
        bool copying = false;
        try {
            // Thrown here so that an error kept by the walk is logged and recorded by the same
            // handler as a fresh one.
            if (file.step == PlannedFile::Step::Unreadable)
                throw *file.error;
            if (!fileFolderMade) {
                if (!FileSystem::Exists(folder.fileFolder) && !FileSystem::MakeDirectories(folder.fileFolder)) {
                    NotCopied(folder.source, "its output folder could not be made");
                    return false;
                }
                fileFolderMade = true;
            }
            LogLine(LogLevel::Info) << "copy file:" << path << " to " << file.destination;
            copying = true;
            FileSystem::CopyFileReplacing(path, file.destination);
            collected_.Copied(path, file.entry.lastWriteTime, file.entry.size,
                              file.destination == file.named ? L"" : file.destination);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file process err: " << error.what();
            if (copying && IsHeldByAnotherProcess(error))
                NotCopied(path, "held by another process");
            else
                NotCopied(path, copying ? "its copy failed" : "it could not be read", &error);
        }
        // Counts successes and failures alike, but not files the walk found unreadable: with three
        // files, one of them unreadable, Done is called twice.
        if (copying)
            tally_.Done();
    }
    return true;
}

void CollectionRunner::CopySubfolder(const PlannedSubfolder& subfolder)
{
    try {
        switch (subfolder.step) {
        case PlannedSubfolder::Step::LinkBackUp:
            LogLine(LogLevel::Warning) << "skip folder link back up: " << subfolder.path;
            collected_.Skipped(subfolder.path, "a link back up the tree");
            return;
        case PlannedSubfolder::Step::Output:
            LogLine(LogLevel::Warning) << "skip output folder: " << subfolder.path;
            return;
        case PlannedSubfolder::Step::Unreadable:
            throw *subfolder.error;
        case PlannedSubfolder::Step::Copy:
            // A Copy step holds exactly one folder. An error thrown while making its destination
            // lands in the handler below.
            CopyFolder(subfolder.folder.front());
            return;
        }
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "folder process err: " << error.what();
        NotCopied(subfolder.path, "its folder could not be copied", &error);
    }
}

} // namespace

ErrorCode RunCollection(const CollectionPlan& plan, const ProgressReport& progress,
                        CollectedFiles& collected)
{
    return CollectionRunner(progress, collected).Run(plan);
}
