#include "app/run/RunTasks.h"

#include "core/ToolLog.h"
#include "logs/LogFileManager.h"

namespace {

const char* CommandName(const CommandLineRequest& request)
{
    switch (request.command) {
    case ToolCommand::LogsOn: return request.components ? "logs on, components" : "logs on";
    case ToolCommand::LogsOff: return "logs off";
    default: return "collect";
    }
}

RunTask AnnounceTask(const CommandLineRequest& request)
{
    return {std::nullopt, [&request](RunContext& context) {
                LogLine(LogLevel::Info) << "unattended run: " << CommandName(request);
                if (!context.profile.IsRunningUser())
                    LogLine(LogLevel::Info) << "for the user " << context.profile.sid;
                return Success;
            }};
}

} // namespace

std::vector<std::string> CommandSwitches(const CommandLineRequest& request)
{
    std::vector<std::string> switches = {request.command == ToolCommand::LogsOn    ? "/logs:on"
                                         : request.command == ToolCommand::LogsOff ? "/logs:off"
                                                                                   : "/collect"};
    for (const auto& [given, name] : {std::pair{request.components, "/components"}, std::pair{!request.outFolder.empty(), "/out"},
                                      std::pair{request.overwrite, "/overwrite"}, std::pair{request.keep, "/keep"},
                                      std::pair{request.mask, "/mask"}, std::pair{request.zip, "/zip"}}) {
        if (given)
            switches.push_back(name);
    }
    return switches;
}

std::wstring CommandLogFolder(const CommandLineRequest& request, const UserProfile& profile)
{
    // A collection's log begins in its output folder once that is set up; until then, and for
    // good when the checks refuse, its lines are held (an empty folder).
    if (request.command == ToolCommand::Collect)
        return std::wstring();
    const std::wstring temp = UserFolderPath(profile, 1);
    return temp.empty() ? std::wstring() : temp + L"\\KelvoInfoCollectTool";
}

RunTaskList CommandTasks(const CommandLineRequest& request, const std::wstring& outputFolder, PackOutcome& pack)
{
    // A task that fails stops the list: nothing is masked after a failed collection, and an
    // archive of a half-masked folder would carry personal data.
    const RunTask none;
    switch (request.command) {
    case ToolCommand::LogsOn:
        return {AnnounceTask(request), SwitchOnTask(), request.components ? SwitchComponentsTask(true) : none,
                LeaveSwitchesOnTask()};
    case ToolCommand::LogsOff:
        return {AnnounceTask(request), TakeOverSwitchesTask()}; // the end switches off what an earlier run left on
    default:
        return {AnnounceTask(request),
                CheckOutputTask(request, outputFolder),
                PrepareOutputTask(request, outputFolder),
                CollectTask(outputFolder, request.keep),
                request.mask ? MaskTask(outputFolder) : none,
                request.zip ? PackTask(outputFolder, pack) : none};
    }
}
