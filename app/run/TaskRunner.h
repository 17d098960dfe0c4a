#pragma once
#include "app/run/RunContext.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One unit of work on the run's context. It returns its outcome, or raises UnitFailure (or
// RunRefused) where it fails; whatever else it throws is the runner's to catch as well.
struct RunTask {
    std::optional<WorkUnit> unit; // whose last word a failure it did not foresee is
    std::function<ErrorCode(RunContext&)> work;
};

// A command: its tasks in order, as data.
using RunTaskList = std::vector<RunTask>;

// How a task ended.
struct TaskOutcome {
    ErrorCode code = Success; // what the task returned, or its failure's code
    bool stopped = false;     // it failed or refused: nothing after it runs
    RunRefusal refusal = RunRefusal::None;
    std::wstring refusalDetail;
};

// Runs tasks (within the operation of the tool log of whoever runs them), and is the one place their failures are
// caught: a failure is reported through the context (logged, remembered, told), the manifest's
// open unit ends with its code, and the tasks after it do not run.
class TaskRunner {
public:
    explicit TaskRunner(RunContext& context) : context_(context) {}
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    TaskOutcome Run(const RunTask& task);
    // The tasks in order until one stops; the outcome of the last that ran.
    TaskOutcome RunAll(const RunTaskList& tasks);

private:
    RunContext& context_;
};
