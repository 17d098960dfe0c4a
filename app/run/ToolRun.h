#pragma once
#include "app/CommandLine.h"
#include "app/LoggingSession.h"
#include "app/run/OutputManifest.h"
#include "app/run/RunObserver.h"
#include "core/ErrorCode.h"
#include "core/UniqueHandle.h"
#include "logs/CollectedFiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Why a run does not start, or ends before its work: told before anything is changed.
enum class RunRefusal {
    None,
    EditorRunning,
    AlreadyRunning,
    NoProduct,
    ProductInfoUnreadable, // the product information could not be read (FirstFailure says why)
    OutputNotClean,        // an unattended collection's folder holds what the tool did not write
    OutputNotUsable,       // an unattended collection's folder cannot be made
};

// The text a face shows for the start-up refusals (editor, instance, product).
std::wstring RefusalText(RunRefusal refusal);

// What the tool does in one run, whichever face started it: the start-up checks, the logging
// session, each unit of work and the end. The dialog calls the parts as its window and clicks
// call for them; the command line runs a whole command (RunCommand). Both hear of it through
// the observer. Owns the logging session and the mark of the running instance.
class ToolRun {
public:
    using ProductRegInfoFactory = LoggingSession::ProductRegInfoFactory;

    // profile: whose run it is (made once at the start; every per-user place and key comes from it).
    ToolRun(IRunObserver& observer, ProductRegInfoFactory makeProductRegInfo, UserProfile profile);
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // --- start
    // What started the run (the manifest names it): "dialog" or "command line", and its switches.
    void SetFace(const std::string& face, const std::vector<std::string>& switches) { manifest_.SetRun(face, switches); }
    // The editor check (unless the editor may run meanwhile) and the single-instance mark.
    RunRefusal ClaimStart(bool editorMayRun);
    bool HoldsInstanceMark() const { return static_cast<bool>(instanceMapping_); }
    // The tool log's folder (made when missing; a failure is a warning), the logging session and
    // the product: its detection, the machine and product texts of the report. An empty
    // logFolder holds the log's lines until the output folder is set up (PrepareOutput).
    RunRefusal Open(const std::wstring& logFolder);
    LoggingSession& Session() { return *session_; }
    const UserProfile& Profile() const { return profile_; }
    // The Desktop's output folder of the run's user: what the dialog offers first.
    const std::wstring& DefaultOutput() const { return defaultOutputFolder_; }
    // The forms of the run's user's name: what masking, the leak check and log lines hide.
    const NameForms& UserName() const { return profile_.names; }
    bool EditorRunning();
    // The folder the next collection and clean-up work with; the tool log moves there too.
    void UseOutputFolder(const std::wstring& folder);

    // --- units of work
    void SwitchOn();
    ErrorCode SwitchComponentLogs(bool on);
    // "Collect logs": the logs, both registry exports and the report into folder, then the old
    // logs cleared (those that were collected) unless keepOldLogs. False when the logs could not
    // be collected (nothing else was done then).
    bool Collect(const std::wstring& folder, bool keepOldLogs);
    // "Clear logs": every old log.
    ErrorCode ClearOldLogs();
    ErrorCode Mask(const std::wstring& folder);

    // --- end
    // Removes the default output folder when it is empty, names the switches that were on before
    // and switches everything off (nothing when nothing was switched on).
    void End();
    // Windows ends the session (and the process): everything off at once, results only logged.
    void EndForWindowsSession();

    // The first failed step's code, Success when none failed.
    ErrorCode FirstFailure() const { return firstFailure_; }

    // --- the command line: a whole command, from its checks to its end.
    struct CommandOutcome {
        RunRefusal refusal = RunRefusal::None;
        std::wstring refusalDetail; // the entry or error that refused the output folder
        bool packFailed = false;
        bool packed = false; // then the archive, its size and SHA-256 (lower-case hex)
        std::wstring archive;
        std::uint64_t archiveSize = 0;
        std::string archiveSha256;
        bool leakCheckRan = false; // masking ran to its end, and the check after it
        LeakCheckResult leakCheck;
        std::vector<std::string> leakFileNames; // its findings as manifest.json names them
    };
    // outputFolder: the checked /out: folder of a collection.
    CommandOutcome RunCommand(const CommandLineRequest& request, const std::wstring& outputFolder);

private:
    // A result shown and logged, remembered as the run's failure when it is one; failedUnit: the
    // unit whose failure it is.
    void Report(const std::wstring& text, ErrorCode code, std::optional<WorkUnit> failedUnit = std::nullopt);
    LoggingSession::Report Reporter();
    void Remember(ErrorCode code) { KeepFirstFailure(firstFailure_, code); }
    ProgressReport ToObserver();
    // An unattended collection's folder: foreign entries refuse it; with /overwrite the tool's
    // earlier output goes; then it is made and the held log lines go there.
    RunRefusal CheckOutput(const CommandLineRequest& request, const std::wstring& folder, std::wstring& detail);
    RunRefusal PrepareOutput(const CommandLineRequest& request, const std::wstring& folder, std::wstring& detail);
    bool Pack(const std::wstring& folder, CommandOutcome& outcome);
    void ReportException(const std::exception_ptr& error);
    // The end of a unit of work that changed folder: its manifest written again.
    void WriteManifest(int result);

    OutputManifest manifest_;
    std::optional<LeakCheckResult> lastLeakCheck_;
    MachineFacts machineFacts_;
    ProductInfo productInfo_;

    IRunObserver& observer_;
    ProductRegInfoFactory makeProductRegInfo_;
    UserProfile profile_;
    UniqueKernelHandle instanceMapping_;
    std::unique_ptr<LoggingSession> session_;
    std::wstring defaultOutputFolder_;
    std::wstring systemInfoText_;
    std::wstring productInfoText_;
    ErrorCode firstFailure_ = Success;
};
