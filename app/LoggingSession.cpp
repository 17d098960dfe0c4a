#include "app/LoggingSession.h"

#include "core/ToolLog.h"

LoggingSession::LoggingSession(const ProductRegInfoFactory& makeProductRegInfo, const UserProfile& profile)
    : product(makeProductRegInfo(profile)),
      lockedProduct(*product, lock),
      files(std::make_unique<LogFileManager>(&lockedProduct, profile))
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
    const ErrorCode code = lockedProduct.GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
    if (code != Success && code != RegistryKeyNotExist)
        report(L"Failed to retrieve the option to generate logs from the registr.", code);
    files->RecordUpdateLogState();
    files->RecordPreviewLogState();
}

void LoggingSession::SwitchOn(const Report& report)
{
    TakeOverSwitches(report);
    ErrorCode code = Success;
    if ((code = lockedProduct.SetDebugMode(true)) != Success)
        report(L"set the option to app generate logs from the registr failure.", code);
    if ((code = lockedProduct.SetAipLog(true)) != Success)
        report(L"set the option to AIP generate logs from the registr failure.", code);
    if ((code = lockedProduct.SetSignLog(true)) != Success)
        report(L"set the option to Quillmark generate logs from the registr failure.", code);
    if ((code = lockedProduct.SetCreatorLog(true)) != Success)
        report(L"set the option to creator generate logs from the registr failure.", code);
}

ErrorCode LoggingSession::SwitchComponentLogs(bool switchOn, const Report& report)
{
    ErrorCode code = files->SetUpdateLog(switchOn);
    if (code == Success)
        code = files->SetPreviewLog(switchOn);
    if (code == InsufficientPrivileges)
        report(L"Enable log failure, Maybe administrator privileges are required to access " +
                   lockedProduct.GetInstallPath(),
               code);
    else if (code != Success)
        report(L"set the option to logs failure.", code);
    return code;
}

std::wstring LoggingSession::SwitchesOnBefore()
{
    std::wstring names = lockedProduct.GetLogSwitchesOnAtStart();
    const std::wstring fileNames = files->GetFileLogSwitchesOnAtStart();
    names += !names.empty() && !fileNames.empty() ? L", " + fileNames : fileNames;
    return names;
}

void LoggingSession::SwitchOff(const Report& report)
{
    if (!on)
        return;
    on = false;
    ErrorCode registryCode = Success;
    ErrorCode fileCode = Success;
    {
        // A worker may be using the objects: the switch-off waits for its current registry call.
        const std::lock_guard<std::recursive_mutex> guard(lock);
        registryCode = lockedProduct.CloseAllLogSwitches();
        fileCode = files->CloseFileLogSwitches();
    }
    // Reported after the lock is given back: a box must not keep a worker waiting.
    if (registryCode != Success)
        report(L"Failed to close register generate log flag.", registryCode);
    if (fileCode != Success)
        report(L"Failed to close generate log flag.", fileCode);
}
