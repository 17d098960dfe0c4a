/*
 * Turns what a task returns or throws into a TaskOutcome. Only an exception stops a list: a
 * returned error code leaves stopped false and the next task runs.
 */
#include "app/run/TaskRunner.h"

#include "core/ExceptionText.h"
#include "core/ToolLog.h"

TaskOutcome TaskRunner::Run(const RunTask& task)
{
    TaskOutcome outcome;
    try {
        outcome.code = task.work(context_);
        return outcome;
    } catch (const UnitFailure& failure) {
        // Reported before the manifest is written, so that a failed write cannot take the place of
        // this failure as the run's first.
        context_.Report(failure.text, failure.code, failure.unit);
        context_.WriteManifest(failure.code);
        outcome.code = failure.code;
    } catch (const RunRefused& refused) {
        // Nothing is reported here; the caller gets the refusal and its detail to show.
        outcome.refusal = refused.refusal;
        outcome.refusalDetail = refused.detail;
    } catch (...) {
        // The user sees one failure whatever it was; the log says what it really was.
        context_.AbandonManifestUnit();
        LogLine(LogLevel::Error) << FailedWorkLine(std::current_exception());
        context_.Report(L"Operation failure.", FileSystemError, task.unit);
        outcome.code = FileSystemError;
    }
    outcome.stopped = true;
    return outcome;
}

TaskOutcome TaskRunner::RunAll(const RunTaskList& tasks)
{
    TaskOutcome outcome;
    for (const RunTask& task : tasks) {
        // A task without work counts as a success; calling an empty std::function would throw.
        outcome = task.work ? Run(task) : TaskOutcome();
        if (outcome.stopped)
            break;
    }
    return outcome;
}
