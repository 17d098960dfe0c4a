#pragma once
#include "app/LoggingSession.h"
#include "app/MachineWideMark.h"
#include "app/run/RunContext.h"
#include "core/AccountFacts.h"
#include "core/UniqueHandle.h"

#include <memory>
#include <string>

// What lives as long as the run: the mark of the running instance, the logging session (put into
// the context) and the end, which switches off what the session switched on.
class RunLifetime {
public:
    using ProductRegInfoFactory = LoggingSession::ProductRegInfoFactory;

    // makeProductRegInfo: how the product registry object is made (a GetProductRegInfo unless given).
    // accounts: the answers about accounts and sessions the profile was chosen with (the editor
    // check asks them); the system's when not given.
    RunLifetime(RunContext& context, ProductRegInfoFactory makeProductRegInfo, AccountFacts* accounts);
    // The session's own end switches off whatever is still on, failures logged.
    ~RunLifetime();
    RunLifetime(const RunLifetime&) = delete;
    RunLifetime& operator=(const RunLifetime&) = delete;

    // The editor check (unless the editor may run meanwhile), the single-instance mark of this
    // session and the machine-wide mark: a run in another session working on what the machine
    // shares is waited for a little, then refused. Both marks are held until the run's end, the
    // switch-off included; call it on the thread that ends the run (a mutex belongs to the thread
    // that took it).
    RunRefusal ClaimStart(bool editorMayRun);
    bool HoldsInstanceMark() const { return static_cast<bool>(instanceMapping_); }
    // The tool log's folder (made when missing; a failure is a warning) and the logging session.
    // An empty logFolder holds the log's lines until the output folder is set up.
    void Open(const std::wstring& logFolder);
    bool IsOpen() const { return static_cast<bool>(session_); }
    // The Desktop's output folder of the run's user: what the dialog offers first.
    const std::wstring& DefaultOutput() const { return defaultOutputFolder_; }
    // Whether an editor runs in the session the run is for (the run must then not switch).
    bool EditorRunning();

    // Removes the default output folder when it is empty, names the switches that were on before
    // and switches everything off (nothing when nothing was switched on).
    void End();
    // Windows ends the session (and the process): everything off at once, results only logged.
    void EndForWindowsSession();

private:
    RunContext& context_;
    ProductRegInfoFactory makeProductRegInfo_;
    std::unique_ptr<AccountFacts> ownAccounts_; // when none was given
    AccountFacts& accounts_;
    UniqueKernelHandle instanceMapping_;
    MachineWideMark machineWideMark_; // given back after the session's own end
    std::unique_ptr<LoggingSession> session_;
    std::wstring defaultOutputFolder_;
};
