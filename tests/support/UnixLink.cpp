#include "tests/support/UnixLink.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ReplacementFile.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/support/StartProcess.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {
using WineGetUnixFileName = char* (*)(const wchar_t*);
}

std::string UnixPathOf(const std::wstring& windowsPath)
{
    // Wine's own export; it exists in every Wine kernel32.
    const auto convert = reinterpret_cast<WineGetUnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        throw std::runtime_error("not running under Wine");
    char* unixPath = convert(windowsPath.c_str());
    if (!unixPath)
        throw std::runtime_error("no Unix path for a Windows path");
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

int RunUnix(const std::wstring& commandLine, unsigned timeoutSeconds)
{
    // "start /unix" returns as soon as the Unix program has been started: its /wait does not wait
    // and its exit code is not the program's. So the command runs in a shell script that leaves
    // the exit code in a file, renamed into place only when complete, and we wait for that file.
    // The script's path goes to the shell unquoted (start /unix passes quotes on literally), so it
    // lives in /tmp (Z:\tmp), whose path has no blanks.
    static LONG counter = 0;
    const std::string name =
        "kelvo-unix-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(InterlockedIncrement(&counter));
    const std::wstring script = Utf8ToWide("Z:\\tmp\\" + name + ".sh");
    const std::wstring result = Utf8ToWide("Z:\\tmp\\" + name + ".rc");
    const std::string unixResult = "/tmp/" + name + ".rc";
    try {
        FileSystem::ReplaceWholeFile(script, WideToUtf8(commandLine) + "\necho $? > \"" + unixResult + ".part\"\nmv \"" +
                                                 unixResult + ".part\" \"" + unixResult + "\"\n");
        const std::wstring command = L"cmd.exe /c start /unix /bin/sh /tmp/" + Utf8ToWide(name) + L".sh";
        PROCESS_INFORMATION process{};
        if (!StartProcess(nullptr, command, CREATE_NO_WINDOW, process))
            return -1;
        const UniqueKernelHandle processHandle(process.hProcess);
        const UniqueKernelHandle threadHandle(process.hThread);
        WaitForSingleObject(processHandle.get(), 30000);
        int exitCode = -1;
        for (DWORD waited = 0; waited < timeoutSeconds * 1000; waited += 10) {
            if (FileSystem::Exists(result)) {
                exitCode = std::stoi(FileSystem::ReadWholeFile(result));
                break;
            }
            Sleep(10);
        }
        FileSystem::RemoveFile(script);
        if (exitCode != -1)
            FileSystem::RemoveFile(result);
        return exitCode;
    } catch (const std::exception&) {
        return -1;
    }
}

UnixRun RunUnixCapturing(const std::wstring& commandLine, unsigned timeoutSeconds)
{
    static LONG counter = 0;
    const std::string name = "kelvo-unix-output-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&counter)) + ".txt";
    const std::wstring outputPath = Utf8ToWide("Z:\\tmp\\" + name);
    UnixRun run;
    run.exitCode = RunUnix(L"{\n" + commandLine + L"\n} >/tmp/" + Utf8ToWide(name) + L" 2>&1", timeoutSeconds);
    try {
        run.output = FileSystem::ReadWholeFile(outputPath);
        FileSystem::RemoveFile(outputPath);
    } catch (const FileSystem::Error& error) {
        run.output = error.what();
    }
    return run;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void MakeUnixLink(const std::wstring& target, const std::wstring& link)
{
    const std::string unixTarget = UnixPathOf(FileSystem::LongPath(target).substr(4));
    const std::string unixLink = UnixPathOf(FileSystem::LongPath(link).substr(4));
    if (RunUnix(L"/bin/ln -s \"" + Utf8ToWide(unixTarget) + L"\" \"" + Utf8ToWide(unixLink) + L"\"") != 0)
        throw std::runtime_error("ln did not make the link");
}

bool RemoveUnixTree(const std::wstring& windowsPath)
{
    const std::string unixPath = UnixPathOf(FileSystem::LongPath(windowsPath).substr(4));
    return RunUnix(L"/bin/rm -rf \"" + Utf8ToWide(unixPath) + L"\"") == 0 && !FileSystem::Exists(windowsPath);
}
