#pragma once
#include "core/ErrorCode.h"
#include "logs/LogFileManager.h"
#include "masking/LeakCheck.h"

#include <cstddef>
#include <string>

// The steps of a run that a face may show as they begin.
enum class RunStep {
    OutputFolder,     // detail: the folder
    SwitchOn,
    SwitchComponents,
    SwitchOff,
    Collect,
    ClearOldLogs,
    KeepOldLogs,
    Mask,
    Pack,             // detail: the archive
};

// A unit of work whose outcome a face shows as its last word.
enum class WorkUnit {
    Collect, // the logs, both registry exports and the report (the clean-up after it is not part of it)
    Mask,
};

// How a face learns what the run does: the dialog turns it into its boxes and the taskbar, the
// command line into console lines. The run has logged what needs logging before it tells.
// Called on the thread that runs the step (a worker for the dialog's long steps).
class IRunObserver {
public:
    virtual ~IRunObserver() = default;

    virtual void StepBegins(RunStep step, const std::wstring& detail) = 0;
    // An outcome the user must see, with its code (0 for one that carries none).
    virtual void Result(const std::wstring& text, ErrorCode code) = 0;
    // A problem the run goes on after, without a code.
    virtual void Warning(const std::wstring& text) = 0;
    // done of total files of a long step.
    virtual void Progress(std::size_t done, std::size_t total) = 0;
    // The clean-up after a collection: whether everything could be deleted, and how many old logs
    // stay because they are not in the output folder as they are now.
    virtual void OldLogsCleared(const LogFileManager::ClearOutcome& outcome) = 0;
    // At the end, before every switch is turned off: those that were on before the run.
    virtual void SwitchesWereOn(const std::wstring& names) = 0;
    // After masking: where the user's name is still to be found in the folder.
    virtual void LeakChecked(const LeakCheckResult& result) = 0;
    // The unit's work succeeded, in folder.
    virtual void UnitSucceeded(WorkUnit, const std::wstring& /*folder*/) {}
    // The unit failed: its text and code, logged by the run as a result is. A face that shows
    // nothing more of a failed unit shows it as any result.
    virtual void UnitFailed(WorkUnit, const std::wstring& text, ErrorCode code) { Result(text, code); }

    IRunObserver() = default;
    IRunObserver(const IRunObserver&) = delete;
    IRunObserver& operator=(const IRunObserver&) = delete;
};
