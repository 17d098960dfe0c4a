/*
 * Wraps the logging session's switch operations as tasks for the runner. They need an open
 * session, and none names a work unit, so an unforeseen failure is shown as a plain result.
 */
#include "app/run/RunTasks.h"

RunTask SwitchOnTask()
{
    return {std::nullopt, [](RunContext& context) {
                context.observer.StepBegins(RunStep::SwitchOn, std::wstring());
                // Failures arrive through the callback and the task still returns Success, so the
                // tasks after it run.
                context.Session().SwitchOn(context.Reporter());
                return Success;
            }};
}

RunTask SwitchComponentsTask(bool on)
{
    return {std::nullopt, [on](RunContext& context) {
                // Switching the components off is not announced as a step.
                if (on)
                    context.observer.StepBegins(RunStep::SwitchComponents, std::wstring());
                return context.Session().SwitchComponentLogs(on, context.Reporter());
            }};
}

RunTask LeaveSwitchesOnTask()
{
    return {std::nullopt, [](RunContext& context) {
                context.Session().LeaveSwitchesOn(); // until a later /logs:off
                return Success;
            }};
}

RunTask TakeOverSwitchesTask()
{
    return {std::nullopt, [](RunContext& context) {
                context.Session().TakeOverSwitches(context.Reporter()); // the end switches them off
                return Success;
            }};
}
