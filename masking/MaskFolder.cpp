#include "masking/DataMasking.h"

#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/ToolLog.h"
#include "masking/MaskingRun.h"

#include <array>
#include <string_view>

// Files of the folder first, in listing order, then each subfolder in turn; the first failure
// ends the walk and its code comes back through every level. Links and junctions to folders are
// not entered: they may point back up the tree or out of it, and masking rewrites what it finds.
ErrorCode DataMasking::MaskFolder(const std::wstring& folder, const ProgressReport& progress,
                                  const FileMasked& fileMasked)
{
    // The tool log may lie in this folder and still be open (a change of folder leaves it open);
    // an open file cannot be replaced, so it is closed here. Its next line reopens it.
    ToolLog::instance().close();
    ProgressTally tally(progress);
    if (tally.shown()) {
        CountMaskedFiles(folder, tally);
        tally.EndCounting();
    }
    MaskingRun run(userName_, helperStepHook_);
    if (fileMasked)
        run.CountNameInWritten();
    const ErrorCode walked = MaskFolder(folder, run, tally, fileMasked);
    const ErrorCode committed = run.FinishCommits();
    if (walked == Success && committed == Success)
        tally.Finish();
    return committed != Success ? committed : walked;
}

void DataMasking::CountMaskedFiles(const std::wstring& folder, ProgressTally& tally)
{
    // What cannot be listed here is reported by the walk itself.
    try {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            const FileSystem::Type type = FileSystem::StatusOf(entry);
            if (type == FileSystem::Type::Regular && IsMaskedFileType(entry.path))
                tally.Add();
            else if (type == FileSystem::Type::Directory && !entry.isLink())
                CountMaskedFiles(entry.path, tally);
        }
    } catch (const FileSystem::Error&) {
    }
}

ErrorCode DataMasking::MaskFolder(const std::wstring& folder, MaskingRun& run, ProgressTally& tally,
                                  const FileMasked& fileMasked)
{
    try {
        if (!FileSystem::Exists(folder))
            return DirectoryNotExist;
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            if (FileSystem::StatusOf(entry) == FileSystem::Type::Regular && IsMaskedFileType(entry.path)) {
                const ErrorCode result = MaskFile(entry.path, entry.path, run);
                if (result != Success)
                    return result;
                tally.Done();
                if (fileMasked) {
                    // One of the two maskers did the file; the other's counts are zero.
                    MaskCounts counts = run.Masker<char>().TakeCounts();
                    const MaskCounts utf16 = run.Masker<wchar_t>().TakeCounts();
                    for (std::size_t i = 0; i < counts.size(); ++i)
                        counts[i] += utf16[i];
                    fileMasked(entry.path, counts, run.LastWritten());
                }
            }
        }
    } catch (const FileSystem::Error& error) {
        const ErrorCode earlier = run.FinishCommits(); // files queued before this point come first
        if (earlier != Success)
            return earlier;
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        return FileSystemError;
    }

    try {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            if (entry.isLink())
                continue;
            if (FileSystem::StatusOf(entry) == FileSystem::Type::Directory) {
                const ErrorCode result = MaskFolder(entry.path, run, tally, fileMasked);
                if (result != Success)
                    return result;
            }
        }
    } catch (const FileSystem::Error& error) {
        const ErrorCode earlier = run.FinishCommits(); // files queued before this point come first
        if (earlier != Success)
            return earlier;
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        // -21, not -22, on purpose: support engineers tell the two passes apart by the code.
        return DirectoryNotExist;
    }
    return Success;
}

bool DataMasking::IsMaskedFileType(const std::wstring& path)
{
    const std::wstring extension = LowerCaseExtension(path); // a name like ".log" has none
    static constexpr std::array<std::wstring_view, 4> maskedExtensions{L".txt", L".log", L".ipclog", L".miplog"};
    for (const std::wstring_view masked : maskedExtensions)
        if (extension == masked)
            return true;
    return false;
}
