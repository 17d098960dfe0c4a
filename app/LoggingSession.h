#pragma once
#include "core/ErrorCode.h"
#include "logs/LogFileManager.h"
#include "product/IGetProductRegInfo.h"
#include "product/SharedProductRegInfo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The product's logging for the time the tool runs: it owns the product registry object and the
// log file manager, switches the product's logging on, remembers what was on before, and switches
// every registry and file switch off exactly once, however the program ends (close, Esc, session
// end, destruction). Nothing was switched before SwitchOn, so a start that stops early switches
// nothing off.
//
// The objects it lends out may be used from a worker thread: the product registry object is
// reached only under the session's lock (Exclusive, and the log file manager's own borrowed
// access), and the switch-off holds it too.
class LoggingSession {
public:
    // Makes the product registry object for the user whose run it is.
    using ProductRegInfoFactory = std::function<std::unique_ptr<IGetProductRegInfo>(const UserProfile& profile)>;
    // How a failed switch is reported: the text and the code (a box, or a log line).
    using Report = std::function<void(const std::wstring& text, ErrorCode code)>;

    // profile: whose logging it is (their registry, folders and name forms).
    LoggingSession(const ProductRegInfoFactory& makeProductRegInfo, const UserProfile& profile);
    // Switches off what is still on, failures logged.
    ~LoggingSession();
    LoggingSession(const LoggingSession&) = delete;
    LoggingSession& operator=(const LoggingSession&) = delete;

    // The product registry object to the caller alone while the result lives: one call
    // (session.Exclusive()->GetInstallPath(), which holds the lock to the end of the expression)
    // or a sequence that must not be split. Take results into locals before showing a box.
    ExclusiveProductRegInfo Exclusive() { return shared.Exclusive(); }
    LogFileManager& Files() { return *files; }

    // Records the switches' states and switches the registry logging on; each failure is reported
    // in turn and the rest goes on.
    void SwitchOn(const Report& report);
    // The component logs' two file switches (update, preview), as the dialog's check box sets
    // them; a failure is reported and returned, the preview switch not tried after a failed update.
    ErrorCode SwitchComponentLogs(bool on, const Report& report);
    // Records the switches' states as SwitchOn does, switching nothing: the end then switches
    // off what an earlier run left on, and SwitchesOnBefore names it.
    void TakeOverSwitches(const Report& report);
    // The end switches nothing off: the switches stay on for a later run to switch off.
    void LeaveSwitchesOn() { on = false; }
    bool IsOn() const { return on; }
    // The switches that were on before SwitchOn, registry ones first, as the closing box names them.
    std::wstring SwitchesOnBefore();
    // Switches every registry and file switch off, once; nothing when not on.
    void SwitchOff(const Report& report);

private:
    std::recursive_mutex lock;
    std::unique_ptr<IGetProductRegInfo> product;
    SharedProductRegInfo shared; // product under lock
    std::unique_ptr<LogFileManager> files; // borrows shared
    bool on = false;
};
