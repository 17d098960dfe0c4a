/*
 * Decides whether the output folder may be used, then sets it up, in two separate tasks. Both
 * refuse by throwing RunRefused, and file system errors are turned into that same exception.
 * Without /overwrite the folder must be clean; with it, anything the survey reports as foreign
 * stops the run.
 */
#include "app/run/RunTasks.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/OutputFolder.h"
#include "logs/PreviousOutput.h"

namespace {

// What /overwrite would remove of folder: what its manifest lists, the manifest and the tool logs.
PreviousOutput SurveyForOverwrite(const std::wstring& folder, const NameForms& userName)
{
    // Without a readable listing the survey gets a null pointer instead of a list.
    const std::optional<ListedOutput> listed = OutputManifest::ReadListing(folder);
    return SurveyPreviousOutput(folder, listed ? &*listed : nullptr, userName);
}

void CheckOutput(const CommandLineRequest& request, const std::wstring& folder, const NameForms& userName)
{
    try {
        if (!request.overwrite) {
            if (!IsOutputFolderClean(folder))
                throw RunRefused{RunRefusal::OutputNotClean, folder};
        } else {
            const std::wstring foreign = SurveyForOverwrite(folder, userName).foreign;
            if (!foreign.empty())
                throw RunRefused{RunRefusal::OutputNotClean, foreign};
        }
        // The archive lies beside the folder, not in it: for D:\out it is D:\out.zip. An existing
        // one matters only when /zip is given without /overwrite.
        const std::wstring archive = folder + L".zip";
        if (request.zip && !request.overwrite && FileSystem::Exists(archive))
            throw RunRefused{RunRefusal::OutputNotClean, archive};
    } catch (const FileSystem::Error& error) {
        throw RunRefused{RunRefusal::OutputNotUsable, Utf8ToWide(error.what())};
    }
}

void PrepareOutput(const CommandLineRequest& request, const std::wstring& folder, const NameForms& userName)
{
    try {
        if (request.overwrite) {
            // Looked at again right before the removal: the folder may have changed since the check.
            const PreviousOutput previous = SurveyForOverwrite(folder, userName);
            if (!previous.foreign.empty())
                throw RunRefused{RunRefusal::OutputNotClean, previous.foreign};
            // A handler of its own, so that only a failed removal gets the added remark; the outer
            // one serves the survey and the making of the folder.
            try {
                RemovePreviousOutput(previous);
            } catch (const FileSystem::Error& error) {
                throw RunRefused{RunRefusal::OutputNotUsable, Utf8ToWide(error.what()) + L" (nothing was removed)"};
            }
        }
        FileSystem::MakeDirectories(folder);
    } catch (const FileSystem::Error& error) {
        throw RunRefused{RunRefusal::OutputNotUsable, Utf8ToWide(error.what())};
    }
}

} // namespace

RunTask CheckOutputTask(const CommandLineRequest& request, const std::wstring& folder)
{
    // The request is captured by reference and must outlive the task; the folder is copied.
    return {std::nullopt, [&request, folder](RunContext& context) {
                CheckOutput(request, folder, context.UserName());
                return Success;
            }};
}

RunTask PrepareOutputTask(const CommandLineRequest& request, const std::wstring& folder)
{
    return {std::nullopt, [&request, folder](RunContext& context) {
                PrepareOutput(request, folder, context.UserName());
                // Comes after PrepareOutput, whose refusal throws, so the context is not pointed
                // at a folder that was refused.
                context.UseOutputFolder(folder);
                context.observer.StepBegins(RunStep::OutputFolder, folder);
                return Success;
            }};
}
