#include "product/GetProductRegInfo.h"
#include "product/RegistryExportText.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/SystemErrorText.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "core/UniqueHandle.h"

namespace {

constexpr DWORD ExportTimeoutMs = 10000;
// After a time-out, how long in all to wait for the ended processes to be gone (so that the file
// is free again); the export never blocks much longer than its ten seconds.
constexpr ULONGLONG TerminationGraceMs = 1000;

std::wstring SystemFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

// A job that ends every process in it, children included, when it is closed.
UniqueKernelHandle MakeKillOnCloseJob()
{
    UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

DWORD RemainingMs(ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

// Ends the command and everything it started, then waits a short grace, in all, to see them
// gone; termination is asynchronous, and what is still going after the grace is left to end.
void EndProcessTree(HANDLE job, HANDLE process)
{
    const ULONGLONG deadline = GetTickCount64() + TerminationGraceMs;
    if (job == nullptr) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, RemainingMs(deadline));
        return;
    }
    TerminateJobObject(job, 1);
    WaitForSingleObject(process, RemainingMs(deadline));
    for (;;) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr) ||
            accounting.ActiveProcesses == 0 || RemainingMs(deadline) == 0)
            return;
        Sleep(10);
    }
}

// Prepares the target: the parent folder exists (one level is created), no old file is left.
bool PrepareTarget(const std::wstring& filePath)
{
    try {
        const std::size_t separator = filePath.find_last_of(PathSeparators);
        if (separator != std::wstring::npos && separator > 0) {
            const std::wstring parent = filePath.substr(0, separator);
            if (!FileSystem::Exists(parent))
                FileSystem::MakeDirectory(parent);
        }
        if (FileSystem::Exists(filePath))
            FileSystem::RemoveFile(filePath);
        return true;
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        return false;
    }
}

} // namespace

// Put between the quotes of
//   cmd.exe /D /V:OFF /C ""SYSTEM\reg.exe" export "KEY" "FILE" /y"
//   '"'  ends the quoted argument;
//   '%'  is expanded by the command interpreter even inside quotes;
//   control characters: a line feed ends the command, a carriage return is dropped;
//   a trailing '\' escapes the closing quote for reg.exe's argument parser, so the next text
//        lands outside any quotes and can add arguments.
// '!' is safe: /V:OFF keeps delayed expansion off whatever the registry says.
bool ChangesCommand(const std::wstring& text)
{
    for (const wchar_t c : text) {
        if (c == L'"' || c == L'%' || c < L' ')
            return true;
    }
    return !text.empty() && text.back() == L'\\';
}

ErrorCode GetProductRegInfo::ExportRegistryKey(std::wstring keyName, std::wstring filePath)
{
    LogLine(LogLevel::Warning) << "reg:" << keyName;
    // An old export that cannot be removed would pass for a new one: do not run then.
    if (!PrepareTarget(filePath))
        return GetRegistryInfoFailure;

    // Always the run's user's branch: the settings exported are per user.
    const std::wstring key = userRegistry.FullName(GetVersionKeyPath() + L"\\" + keyName);
    LogLine(LogLevel::Warning) << "reg:" << key;

    if (ChangesCommand(key) || ChangesCommand(filePath))
        return GetRegistryInfoFailure;
    // The system's reg.exe by its full path: a bare "reg" would be looked for in the current
    // folder and on PATH first, where anybody could have put a reg.bat. The outer quotes keep
    // cmd /C from stripping the first and last quote of the command. /D: no AutoRun command from
    // the registry runs first; /V:OFF: no delayed expansion of '!', whatever the registry says.
    const std::wstring system = SystemFolder();
    const std::wstring parameters =
        L"/D /V:OFF /C \"\"" + system + L"\\reg.exe\" export \"" + key + L"\" \"" + filePath + L"\" /y\"";

    // Started suspended and put into a job before it runs, so that on a time-out reg.exe (and
    // anything else the command started) ends with the command interpreter.
    const std::wstring interpreter = system + L"\\cmd.exe";
    std::wstring commandLine = L"\"" + interpreter + L"\" " + parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(interpreter.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
        LogShellExecuteFailure(0);
        return GetRegistryInfoFailure;
    }
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    UniqueKernelHandle job = MakeKillOnCloseJob();
    if (job && !AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD error = GetLastError();
        LogLine(LogLevel::Warning) << "reg: cannot put the export into a job, error " << error;
        job.reset();
    }
    ResumeThread(thread.get());

    if (WaitForSingleObject(process.get(), ExportTimeoutMs) == WAIT_TIMEOUT) {
        EndProcessTree(job.get(), process.get());
        return SaveRegistryTimeout;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    if (exitCode != 0) {
        LogShellExecuteFailure(exitCode);
        return GetRegistryInfoFailure;
    }
    return Success;
}

void GetProductRegInfo::LogShellExecuteFailure(std::uint32_t code)
{
    const DWORD lastError = GetLastError();
    const std::string message = WideToUtf8(SystemErrorText(lastError)); // line end included
    LogLine(LogLevel::Error) << "ShellExecuteEx failed, error code: " << code << " last error code:" << lastError
                             << ", message: " << (message.empty() ? std::string("unknown") : message);
}
