#pragma once
#include "app/CommandLine.h"
#include "app/LoggingSession.h"
#include "app/run/RunContext.h"
#include "app/run/RunLifetime.h"
#include "app/run/RunObserver.h"
#include "app/run/RunTasks.h"
#include "app/run/TaskRunner.h"
#include "core/ErrorCode.h"

#include <string>
#include <vector>

// The text a face shows for the start-up refusals (editor, instance, product).
std::wstring RefusalText(RunRefusal refusal);

// One run of the tool, whichever face started it: its context, its lifetime and the runner of its
// tasks. The dialog opens it and runs one task a click; the command line runs a whole command
// (RunCommand). Both hear of it through the observer.
class ToolRun {
public:
    using ProductRegInfoFactory = LoggingSession::ProductRegInfoFactory;

    // profile: whose run it is (made once at the start; every per-user place and key comes from
    // it). The tool log hides the forms of its name from here on.
    // accounts: the answers about accounts and sessions the profile was chosen with (the editor
    // check asks them); the system's when not given.
    ToolRun(IRunObserver& observer, ProductRegInfoFactory makeProductRegInfo, UserProfile profile,
            AccountFacts* accounts = nullptr);
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // --- start
    // What started the run (the manifest names it): "dialog" or "command line", and its switches.
    void SetFace(const std::string& face, const std::vector<std::string>& switches);
    RunRefusal ClaimStart(bool editorMayRun) { return lifetime_.ClaimStart(editorMayRun); }
    bool HoldsInstanceMark() const { return lifetime_.HoldsInstanceMark(); }
    // The tool log's folder, the logging session and the product (RunLifetime::Open, OpenProductTask).
    RunRefusal Open(const std::wstring& logFolder);
    LoggingSession& Session() { return context_.Session(); }
    const UserProfile& Profile() const { return context_.profile; }
    // The Desktop's output folder of the run's user: what the dialog offers first.
    const std::wstring& DefaultOutput() const { return lifetime_.DefaultOutput(); }
    bool EditorRunning() { return lifetime_.EditorRunning(); }
    void UseOutputFolder(const std::wstring& folder) { context_.UseOutputFolder(folder); }

    // --- a click: one task (RunTasks.h). Returns what it returned, or the code of its failure,
    // which the runner has reported.
    ErrorCode Run(const RunTask& task) { return runner_.Run(task).code; }

    // --- end (RunLifetime)
    void End() { lifetime_.End(); }
    void EndForWindowsSession() { lifetime_.EndForWindowsSession(); }

    // The first failed step's code, Success when none failed.
    ErrorCode FirstFailure() const { return context_.firstFailure; }

    // --- the command line: a whole command, from its checks to its end.
    struct CommandOutcome {
        RunRefusal refusal = RunRefusal::None;
        std::wstring refusalDetail; // the entry or error that refused the output folder
        PackOutcome pack;
        bool leakCheckRan = false; // masking ran to its end, and the check after it
        LeakCheckResult leakCheck;
        std::vector<std::string> leakFileNames; // its findings as manifest.json names them
    };
    // outputFolder: the checked /out: folder of a collection.
    CommandOutcome RunCommand(const CommandLineRequest& request, const std::wstring& outputFolder);

private:
    RunContext context_;
    RunLifetime lifetime_;
    TaskRunner runner_{context_};
};
