/*
 * Switches the product's logging on and off, with the on flag as the one record of whether the end
 * has anything to undo. SwitchOn and TakeOverSwitches set it; SwitchOff clears it, so the
 * destructor's call does nothing after an earlier one. Registry switches go through the product
 * object under the lock, file switches through the log file manager. A registry switch that fails
 * is reported and the next is still tried.
 */
#include "app/LoggingSession.h"

#include "core/ToolLog.h"

// Relies on the members' declaration order: shared needs product and the lock, and files needs
// shared. Destruction runs the other way, so the borrowers go first.
LoggingSession::LoggingSession(const ProductRegInfoFactory& makeProductRegInfo, const UserProfile& profile)
    : product(makeProductRegInfo(profile)),
      shared(product.get(), &lock),
      files(std::make_unique<LogFileManager>(shared, profile))
{
}

LoggingSession::~LoggingSession()
{
    try {
        SwitchOff([](const std::wstring& text, ErrorCode code) {
            LogLine(LogLevel::Error) << ResultMessageText(text, code);
        });
    } catch (...) {
        // Nothing may leave a destructor; what could be switched off has been.
    }
}

void LoggingSession::TakeOverSwitches(const Report& report)
{
    // From here on the end switches off, even when a switch below fails.
    on = true;
    bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
    const ErrorCode code = Exclusive()->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
    // The four values are dropped here, as the call serves to record the states. A registry key
    // that does not exist is not reported as a failure.
    if (code != Success && code != RegistryKeyNotExist)
        report(L"Failed to retrieve the option to generate logs from the registr.", code);
    files->RecordUpdateLogState();
    files->RecordPreviewLogState();
}

void LoggingSession::SwitchOn(const Report& report)
{
    // Comes before the first switch is set; otherwise the states recorded as earlier ones would be
    // this run's own.
    TakeOverSwitches(report);
    ErrorCode code = Success;
    if ((code = Exclusive()->SetDebugMode(true)) != Success)
        report(L"set the option to app generate logs from the registr failure.", code);
    if ((code = Exclusive()->SetAipLog(true)) != Success)
        report(L"set the option to AIP generate logs from the registr failure.", code);
    if ((code = Exclusive()->SetSignLog(true)) != Success)
        report(L"set the option to Quillmark generate logs from the registr failure.", code);
    if ((code = Exclusive()->SetCreatorLog(true)) != Success)
        report(L"set the option to creator generate logs from the registr failure.", code);
}

ErrorCode LoggingSession::SwitchComponentLogs(bool switchOn, const Report& report)
{
    ErrorCode code = files->SetUpdateLog(switchOn);
    // If this one fails, the update switch keeps the state just given to it.
    if (code == Success)
        code = files->SetPreviewLog(switchOn);
    if (code == InsufficientPrivileges) {
        const std::wstring installPath = Exclusive()->GetInstallPath(); // not held while reporting
        report(L"Enable log failure, Maybe administrator privileges are required to access " + installPath, code);
    } else if (code != Success) {
        report(L"set the option to logs failure.", code);
    }
    return code;
}

std::wstring LoggingSession::SwitchesOnBefore()
{
    std::wstring names = Exclusive()->GetLogSwitchesOnAtStart();
    const std::wstring fileNames = files->GetFileLogSwitchesOnAtStart();
    // The comma appears only between two non-empty parts: "A" and "B" give "A, B", while an empty
    // first part gives just "B".
    names += !names.empty() && !fileNames.empty() ? L", " + fileNames : fileNames;
    return names;
}

void LoggingSession::SwitchOff(const Report& report)
{
    if (!on)
        return;
    // Cleared before the work, so a second call made while a report below is still showing returns
    // at once.
    on = false;
    ErrorCode registryCode = Success;
    ErrorCode fileCode = Success;
    {
        // A worker may be using the objects: the switch-off waits for its current registry call.
        const ExclusiveProductRegInfo exclusive = Exclusive();
        registryCode = exclusive->CloseAllLogSwitches();
        // Runs under the lock already held; the mutex is recursive, so this thread may take it
        // again through the borrowed access.
        fileCode = files->CloseFileLogSwitches();
    }
    // Reported after the lock is given back: a box must not keep a worker waiting.
    if (registryCode != Success)
        report(L"Failed to close register generate log flag.", registryCode);
    // Checked separately, since the file switches are closed even when the registry ones failed;
    // both failures can be reported.
    if (fileCode != Success)
        report(L"Failed to close generate log flag.", fileCode);
}
