/*
 * Joins context, lifetime and task runner into one run. A face can claim the start, open the run,
 * run single tasks and end it step by step, or let RunCommand go through the same stages for a
 * whole command. Failures are reported on the way through the context, while refusals come back as
 * values.
 */
#include "app/run/ToolRun.h"

#include "core/ToolLog.h"

std::wstring RefusalText(RunRefusal refusal)
{
    switch (refusal) {
    case RunRefusal::EditorRunning:
        return L"Kelvo PDF Editor has been detected to be running. Please close the Editor before running this tool, "
               L"otherwise it may cause Debug Mode to fail to enable";
    case RunRefusal::AlreadyRunning: return L"The tool is already open and running, and cannot be opened multiple times.";
    case RunRefusal::NoProduct: return L"No Editor has been detected. Please install it and try again";
    // The remaining refusals have no text here, so a caller must be ready for an empty string.
    default: return std::wstring();
    }
}

ToolRun::ToolRun(IRunObserver& observer, ProductRegInfoFactory makeProductRegInfo, UserProfile profile,
                 AccountFacts* accounts)
    : context_(observer, std::move(profile)), lifetime_(context_, std::move(makeProductRegInfo), accounts)
{
    ToolLog::instance().HideNames(context_.UserName());
}

void ToolRun::SetFace(const std::string& face, const std::vector<std::string>& switches)
{
    context_.manifest.SetRun(face, switches);
}

RunRefusal ToolRun::Open(const std::wstring& logFolder)
{
    lifetime_.Open(logFolder);
    const TaskOutcome opened = runner_.Run(OpenProductTask(false));
    // A task stopped by a failure carries no refusal; without this case the caller would get None
    // and take the run for opened.
    if (opened.stopped && opened.refusal == RunRefusal::None)
        return RunRefusal::ProductInfoUnreadable; // the failure that stopped it has been reported
    return opened.refusal;
}

ToolRun::CommandOutcome ToolRun::RunCommand(const CommandLineRequest& request, const std::wstring& outputFolder)
{
    CommandOutcome outcome;
    SetFace("command line", CommandSwitches(request));
    // Nothing is written before the checks have passed: the lines wait for the log's folder.
    ToolLog::instance().hold();
    // The editor may stay open while its logs are collected; switching needs it closed.
    outcome.refusal = ClaimStart(request.command == ToolCommand::Collect);
    if (outcome.refusal != RunRefusal::None) {
        // A refused start has no log folder, so the lines held since the call began are discarded.
        ToolLog::instance().dropHeld();
        return outcome;
    }

    const std::wstring logFolder = CommandLogFolder(request, context_.profile);
    // Opening is itself a task, so what it throws is caught by the runner like any other failure.
    // The lambda refers to the local logFolder, which is sound because the list runs before this
    // function returns.
    RunTaskList tasks = {{std::nullopt,
                          [this, &logFolder](RunContext&) {
                              lifetime_.Open(logFolder);
                              return Success;
                          }},
                         OpenProductTask(true)};
    // PackTask keeps a reference to the PackOutcome it is given, so outcome must stay in place
    // until the tasks have run.
    for (RunTask& task : CommandTasks(request, outputFolder, outcome.pack))
        tasks.push_back(std::move(task));
    TaskOutcome last;
    {
        // The block closes this log operation before the held lines are dropped and before End
        // starts one of its own.
        const ToolLogOperation operation;
        last = runner_.RunAll(tasks);
    }
    outcome.refusal = last.refusal;
    outcome.refusalDetail = last.refusalDetail;
    // Lines are still held here if no log folder was set up, for instance when the output check
    // refused.
    ToolLog::instance().dropHeld();
    if (outcome.refusal != RunRefusal::None)
        return outcome; // refused before anything was changed: nothing to end

    // Set only if a leak check left its result in the context; otherwise leakCheckRan stays false
    // and the file names stay empty.
    if (context_.lastLeakCheck) {
        outcome.leakCheckRan = true;
        outcome.leakCheck = *context_.lastLeakCheck;
        for (const LeakFinding& finding : context_.lastLeakCheck->findings)
            outcome.leakFileNames.push_back(context_.manifest.RelativeName(finding.path));
    }
    // A command stopped by a failure also gets here, since its refusal is None, so its switches
    // are turned off as after a success.
    End();
    return outcome;
}
