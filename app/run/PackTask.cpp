#include "app/run/RunTasks.h"

#include "archive/FolderZip.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"

// The archive beside the folder. The tool log is in the folder: nothing is logged while it is
// packed, nor after a successful packing, so the archive holds the log as the folder keeps it.
RunTask PackTask(const std::wstring& folder, PackOutcome& outcome)
{
    return {std::nullopt, [folder, &outcome](RunContext& context) {
                const std::wstring archive = folder + L".zip";
                {
                    const ToolLogOperation operation;
                    LogLine(LogLevel::Info) << "begin zip";
                }
                context.observer.StepBegins(RunStep::Pack, archive);
                try {
                    const PackedArchive packed = PackFolder(folder, archive, context.ToObserver());
                    outcome.packed = true;
                    outcome.archive = archive;
                    outcome.size = packed.size;
                    outcome.sha256 = packed.sha256;
                } catch (const FileSystem::Error& error) {
                    // The folder is complete: a warning, and its own exit code.
                    const ToolLogOperation operation;
                    LogLine(LogLevel::Error) << "zip err: " << error.what();
                    context.observer.Warning(L"Packing failed: " + Utf8ToWide(error.what()));
                    outcome.failed = true;
                }
                return Success;
            }};
}
