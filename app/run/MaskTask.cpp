/*
 * Masks the files of one folder, then counts what is left of the user's name and puts both results
 * into the manifest. Mask fills a MaskedContents from MaskFolder's callback and hands it to the
 * leak check. A masking failure throws UnitFailure, while a file system error in the check leaves
 * the unit successful.
 */
#include "app/run/RunTasks.h"

#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "masking/DataMasking.h"
#include "masking/LeakCheck.h"

namespace {

// What masking left of the user's name, in every file and name of the folder, the manifest too
// (it is about to be written with the check's result in it).
void CheckForLeaks(RunContext& context, const std::wstring& folder, const MaskedContents& masked)
{
    LeakCheckResult result = CheckForUserName(folder, context.UserName(), ManifestName, &masked);
    // Recorded before Text() is called, so that the text searched below already holds these
    // findings.
    context.manifest.RecordLeakCheck(result);
    if (result.checked) {
        // The manifest is searched as text in memory, since its file is written only later. With 3
        // occurrences in the folder and 2 here, the total becomes 5, and the result is recorded a
        // second time to include them.
        if (const std::uint64_t inManifest = CountUserName(context.manifest.Text(), context.UserName())) {
            result.findings.push_back({folder + L"\\" + ManifestName, false, inManifest, 0});
            result.total += inManifest;
            context.manifest.RecordLeakCheck(result);
        }
        LogLine(LogLevel::Info) << "leak check: the user name occurs " << result.total << " times in "
                                << result.findings.size() << " files and names";
    } else {
        LogLine(LogLevel::Info) << "leak check: the user name is too short to look for";
    }
    context.observer.LeakChecked(result);
    context.lastLeakCheck = result;
}

ErrorCode Mask(RunContext& context, const std::wstring& folder)
{
    context.observer.StepBegins(RunStep::Mask, std::wstring());
    context.BeginManifestUnit(folder, "mask");
    MaskedContents masked;
    const ErrorCode code = DataMasking(context.UserName())
                               .MaskFolder(folder, context.ToObserver(),
                                           [&context, &masked](const std::wstring& path, const MaskCounts& counts,
                                                               const std::optional<WrittenContent>& written) {
                                               context.manifest.RecordMaskedFile(path, counts);
                                               // A file reported without content still has its
                                               // counts recorded, but gets no entry in masked.
                                               if (written)
                                                   masked.files[path] = *written;
                                           });
    masked.endedBy = FileSystem::Now();
    if (code != Success)
        throw UnitFailure{WorkUnit::Mask, L"Data masking failure", code};
    try {
        CheckForLeaks(context, folder, masked);
    } catch (const FileSystem::Error& error) {
        // The masking itself succeeded: the check's failure is only logged.
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
    }
    // Written after the check, so that the file holds its result.
    context.WriteManifest(code);
    context.observer.UnitSucceeded(WorkUnit::Mask, folder);
    return code;
}

} // namespace

RunTask MaskTask(const std::wstring& folder)
{
    return {WorkUnit::Mask, [folder](RunContext& context) { return Mask(context, folder); }};
}
