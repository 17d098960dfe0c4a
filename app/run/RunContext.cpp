/*
 * Carries what happens in a run to the observer, the tool log and the first-failure code, and
 * keeps track of the manifest's open unit. The callbacks handed to other code lead back to this
 * object, so they must not outlive it.
 */
#include "app/run/RunContext.h"

#include "core/FileSystem.h"
#include "core/ToolLog.h"

void RunContext::UseOutputFolder(const std::wstring& folder)
{
    session->Files().SetSavePath(folder);
    ToolLog::instance().configure(folder);
}

void RunContext::Report(const std::wstring& text, ErrorCode code, std::optional<WorkUnit> failedUnit)
{
    const ToolLogOperation operation; // a result closes the log, as its box does
    if (failedUnit)
        observer.UnitFailed(*failedUnit, text, code);
    else
        observer.Result(text, code);
    LogLine(LogLevel::Error) << ResultMessageText(text, code);
    KeepFirstFailure(firstFailure, code);
}

LoggingSession::Report RunContext::Reporter()
{
    return [this](const std::wstring& text, ErrorCode code) { Report(text, code); };
}

StepNotices RunContext::Notices()
{
    // The first callback takes outcomes with a code and goes through Report, so they are logged
    // and remembered; the second tells the observer and does neither.
    return {[this](const std::wstring& text, ErrorCode code) { Report(text, code); },
            [this](const std::wstring& text) { observer.Warning(text); }};
}

ProgressReport RunContext::ToObserver()
{
    return [this](std::size_t done, std::size_t total) { observer.Progress(done, total); };
}

void RunContext::BeginManifestUnit(const std::wstring& folder, const std::string& name)
{
    manifest.Describe(folder, UserName());
    manifest.BeginUnit(name);
    manifestUnitOpen_ = true;
}

void RunContext::WriteManifest(int result)
{
    if (!manifestUnitOpen_)
        return;
    // Cleared before the early return and the write, so a later call cannot end the same unit
    // twice.
    manifestUnitOpen_ = false;
    // With no folder set, or one that is gone, the unit is dropped without a result.
    if (manifest.Folder().empty() || !FileSystem::IsDirectory(manifest.Folder()))
        return;
    manifest.EndUnit(result);
    LogLine(LogLevel::Info) << "manifest: " << manifest.Folder() + L"\\" + ManifestName;
    try {
        manifest.Write();
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        Report(L"Save manifest error.", WriteFileFailure);
    }
}
