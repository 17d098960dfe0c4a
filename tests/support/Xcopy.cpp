/*
 * Starts xcopy.exe as a child process with its three standard streams on NUL, blocks until it
 * ends, and turns a failed start or nonzero exit code into an exception.
 */
#include "tests/support/Xcopy.h"

#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <windows.h>

#include <stdexcept>

void RunXcopy(const std::wstring& arguments)
{
    // The TRUE here and the inherit flag of CreateProcessW work together: without either, the
    // child could not use this handle for its streams.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const UniqueFile nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     OPEN_EXISTING, 0, nullptr));
    // CreateProcessW may write into its command line, so it gets a mutable buffer.
    std::wstring commandLine = L"xcopy.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    startup.hStdInput = nul.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started))
        throw std::runtime_error("cannot start xcopy");
    const UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    // Finding no files to copy also throws, as xcopy then exits with 1.
    if (exitCode != 0)
        throw std::runtime_error("xcopy failed: " + WideToUtf8(commandLine));
}
