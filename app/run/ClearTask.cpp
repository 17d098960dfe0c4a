#include "app/run/RunTasks.h"

#include "core/FileSystem.h"

RunTask ClearOldLogsTask()
{
    return {std::nullopt, [](RunContext& context) {
                // The output folder's manifest, when there is one, records the clean-up too.
                const std::wstring folder = context.Session().Files().SavePath();
                if (FileSystem::IsRegularFile(folder + L"\\" + ManifestName))
                    context.BeginManifestUnit(folder, "clear");
                const ErrorCode code = context.Session().Files().ClearLogs();
                context.WriteManifest(code);
                return code;
            }};
}
