/*
 * Builds the task that gathers logs, a registry export and product information in one folder, then
 * clears the collected originals or keeps them. Only a failed log collection ends the unit early;
 * the later steps go on after a failure, which is remembered for the manifest and for the run. The
 * rows in collected tie the parts together: the collection fills them, the clean-up works from
 * them and the manifest records them.
 */
#include "app/run/RunTasks.h"

#include "app/CollectionSteps.h"
#include "core/ToolLog.h"
#include "logs/CollectedFiles.h"

namespace {

ErrorCode Collect(RunContext& context, const std::wstring& folder, bool keepOldLogs)
{
    LoggingSession& session = context.Session();
    const StepNotices notices = context.Notices();
    context.observer.StepBegins(RunStep::Collect, std::wstring());
    context.BeginManifestUnit(folder, "collect");
    CollectedFiles collected;
    std::vector<WrittenFile> written;
    LogLine(LogLevel::Info) << "begin extract log";
    const ErrorCode code = session.Files().CollectLogs(context.ToObserver(), &collected);
    LogLine(LogLevel::Info) << "end extract log";
    if (code != Success) {
        // The rows are recorded before the throw, which skips the WriteManifest call further down.
        context.manifest.RecordCollection(collected, written);
        throw UnitFailure{WorkUnit::Collect, L"Extract log failure.", code}; // nothing is cleared
    }

    // The unit's own first failure goes into its manifest record; the run keeps its first overall
    // (a step that is told without a code still fails the run).
    ErrorCode unitFailure = Success;
    const auto remember = [&context, &unitFailure](ErrorCode stepResult) {
        KeepFirstFailure(unitFailure, stepResult);
        KeepFirstFailure(context.firstFailure, stepResult);
    };
    LogLine(LogLevel::Info) << "begin extract reg";
    remember(ExportRegistry(session, folder, notices, written));
    LogLine(LogLevel::Info) << "end extract reg";
    LogLine(LogLevel::Info) << "begin update product info";
    remember(ReadProductInfo(session, context.facts.productText, notices, context.facts.product));
    LogLine(LogLevel::Info) << "end update product info";
    LogLine(LogLevel::Info) << "begin save product info";
    remember(SaveProductInfo(folder, context.facts.machineText, context.facts.productText, notices, written));
    LogLine(LogLevel::Info) << "end save product info";
    context.observer.UnitSucceeded(WorkUnit::Collect, folder);

    if (keepOldLogs) {
        context.observer.StepBegins(RunStep::KeepOldLogs, std::wstring());
    } else {
        context.observer.StepBegins(RunStep::ClearOldLogs, std::wstring());
        LogLine(LogLevel::Info) << "begin delete log";
        const LogFileManager::ClearOutcome cleared = session.Files().ClearCollectedLogs(collected);
        LogLine(LogLevel::Info) << "end delete log";
        context.observer.OldLogsCleared(cleared);
    }
    // Recorded after the clean-up, so that the rows can carry its outcome too.
    context.manifest.RecordCollection(collected, written);
    context.WriteManifest(unitFailure);
    // Success even when unitFailure is set, so that the tasks after this one still run; the
    // failure lives on in context.firstFailure.
    return Success;
}

} // namespace

RunTask CollectTask(const std::wstring& folder, bool keepOldLogs)
{
    return {WorkUnit::Collect, [folder, keepOldLogs](RunContext& context) { return Collect(context, folder, keepOldLogs); }};
}
