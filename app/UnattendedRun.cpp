#include "app/UnattendedRun.h"

#include "app/UnattendedOutputFolder.h"
#include "app/run/ToolRun.h"
#include "logs/LogFileManager.h"

#include <sstream>

namespace {

void PrintLines(ConsoleOutput& console, const std::wstring& text)
{
    std::wistringstream lines(text);
    for (std::wstring line; std::getline(lines, line);)
        console.Line(line);
}

// The command line's face of a run: each step a line, results and warnings as lines, progress
// on the console's one changing line.
class ConsoleRunObserver : public IRunObserver {
public:
    explicit ConsoleRunObserver(ConsoleOutput& console) : console_(console) {}

    void StepBegins(RunStep step, const std::wstring& detail) override
    {
        switch (step) {
        case RunStep::OutputFolder: console_.Line(L"Output folder: " + detail); break;
        case RunStep::SwitchOn: console_.Line(L"Switching the editor's logging on"); break;
        case RunStep::SwitchComponents: console_.Line(L"Switching the component logs on"); break;
        case RunStep::SwitchOff: console_.Line(L"Switching every log switch off"); break;
        case RunStep::Collect: console_.Line(L"Collecting logs, registry settings and the product report"); break;
        case RunStep::Collected: break;
        case RunStep::ClearOldLogs: console_.Line(L"Clearing the editor's old logs"); break;
        case RunStep::KeepOldLogs: console_.Line(L"Keeping the editor's old logs (/keep)"); break;
        case RunStep::Mask: console_.Line(L"Masking personal data"); break;
        case RunStep::Pack: console_.Line(L"Packing " + detail); break;
        }
    }
    void Result(const std::wstring& text, ErrorCode code) override { console_.Line(ResultMessageText(text, code)); }
    void Warning(const std::wstring& text) override { console_.Line(text); }
    void Progress(std::size_t done, std::size_t total) override { console_.Progress(done, total); }
    void OldLogsCleared(const LogFileManager::ClearOutcome& outcome) override
    {
        // Warnings only: the run still succeeded.
        if (outcome.code != Success)
            console_.Line(L"Some log files were not successfully deleted, possibly because the files were occupied, "
                          L"but it does not affect the use of the editor or tool.");
        if (outcome.kept != 0)
            console_.Line(L"Warning: " + std::to_wstring(outcome.kept) +
                          L" old log files were kept because they are not in the output folder as they are now; "
                          L"the tool log names them");
    }
    void SwitchesWereOn(const std::wstring& names) override
    {
        console_.Line(names.empty() ? std::wstring(L"No log switch was on.") : L"Log switches that were on: " + names);
    }

private:
    ConsoleOutput& console_;
};

int ExitCodeOfRefusal(RunRefusal refusal)
{
    switch (refusal) {
    case RunRefusal::EditorRunning: return ExitEditorRunning;
    case RunRefusal::AlreadyRunning: return ExitAlreadyRunning;
    case RunRefusal::NoProduct: return ExitNoProduct;
    case RunRefusal::OutputNotClean: return ExitOutputFolderNotClean;
    case RunRefusal::OutputNotUsable: return ExitBadOutputFolder;
    default: return ExitSuccess;
    }
}

void PrintRefusal(ConsoleOutput& console, const ToolRun::CommandOutcome& outcome, const CommandLineRequest& request)
{
    switch (outcome.refusal) {
    case RunRefusal::OutputNotClean:
        if (!request.overwrite && outcome.refusalDetail.size() > 4 &&
            outcome.refusalDetail.compare(outcome.refusalDetail.size() - 4, 4, L".zip") == 0)
            console.Line(L"The archive " + outcome.refusalDetail + L" exists already. Add /overwrite to replace it.");
        else if (!request.overwrite)
            console.Line(L"The log save directory is not empty: collecting may overwrite old log files. Add "
                         L"/overwrite to collect into it anyway.");
        else
            console.Line(L"The output folder holds something the tool did not write: " + outcome.refusalDetail +
                         L". Nothing was changed; choose another folder or move it away.");
        break;
    case RunRefusal::OutputNotUsable:
        console.Line(L"The output folder cannot be used: " + outcome.refusalDetail);
        break;
    case RunRefusal::ProductInfoUnreadable:
        break; // its result line has been printed
    default:
        console.Line(RefusalText(outcome.refusal));
        break;
    }
}

} // namespace

int RunUnattended(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo)
{
    switch (request.command) {
    case ToolCommand::Usage:
        PrintLines(console, UsageText());
        return ExitSuccess;
    case ToolCommand::NotUnderstood:
        console.Line(L"Command line not understood: " + request.whyNotUnderstood);
        PrintLines(console, UsageText());
        return ExitNotUnderstood;
    default:
        break;
    }

    std::wstring outputFolder;
    if (request.command == ToolCommand::Collect) {
        const OutputFolderCheck check = CheckOutputFolder(request.outFolder, DefaultOutputFolder());
        if (check.folder.empty()) {
            console.Line(check.whyNot);
            return ExitBadOutputFolder;
        }
        outputFolder = check.folder;
    }

    ConsoleRunObserver observer(console);
    ToolRun run(observer, makeProductRegInfo);
    const ToolRun::CommandOutcome outcome = run.RunCommand(request, outputFolder);
    int exitCode = ExitCodeOfRefusal(outcome.refusal);
    if (exitCode != ExitSuccess) {
        PrintRefusal(console, outcome, request);
        return exitCode;
    }
    exitCode = run.FirstFailure();
    if (exitCode == ExitSuccess && outcome.packFailed)
        exitCode = ExitPackingFailed;

    if (exitCode == ExitSuccess)
        console.Line(L"Result: 0, success");
    else if (exitCode == ExitPackingFailed)
        console.Line(L"Result: 7, packing failed: the folder is complete, the archive was not written");
    else
        console.Line(L"Result: " + std::to_wstring(exitCode) + L", " + ErrorMessage(static_cast<ErrorCode>(exitCode)));
    return exitCode;
}
