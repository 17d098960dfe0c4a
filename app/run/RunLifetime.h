#pragma once
#include "app/LoggingSession.h"
#include "app/run/RunContext.h"
#include "core/UniqueHandle.h"

#include <memory>
#include <string>

// What lives as long as the run: the mark of the running instance, the logging session (put into
// the context) and the end, which switches off what the session switched on.
class RunLifetime {
public:
    using ProductRegInfoFactory = LoggingSession::ProductRegInfoFactory;

    // makeProductRegInfo: how the product registry object is made (a GetProductRegInfo unless given).
    RunLifetime(RunContext& context, ProductRegInfoFactory makeProductRegInfo);
    // The session's own end switches off whatever is still on, failures logged.
    ~RunLifetime();
    RunLifetime(const RunLifetime&) = delete;
    RunLifetime& operator=(const RunLifetime&) = delete;

    // The editor check (unless the editor may run meanwhile) and the single-instance mark.
    RunRefusal ClaimStart(bool editorMayRun);
    bool HoldsInstanceMark() const { return static_cast<bool>(instanceMapping_); }
    // The tool log's folder (made when missing; a failure is a warning) and the logging session.
    // An empty logFolder holds the log's lines until the output folder is set up.
    void Open(const std::wstring& logFolder);
    bool IsOpen() const { return static_cast<bool>(session_); }

    // Removes the default output folder when it is empty, names the switches that were on before
    // and switches everything off (nothing when nothing was switched on).
    void End();
    // Windows ends the session (and the process): everything off at once, results only logged.
    void EndForWindowsSession();

private:
    RunContext& context_;
    ProductRegInfoFactory makeProductRegInfo_;
    UniqueKernelHandle instanceMapping_;
    std::unique_ptr<LoggingSession> session_;
    std::wstring defaultOutputFolder_;
};
