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

namespace {

// A name for files in /tmp that no other process uses: each Wine prefix has its own process ids,
// so the id alone repeats across test runs side by side; the counter at the process's first call
// tells them apart.
std::string UniqueTmpName(const std::string& prefix)
{
    static const LONGLONG processStart = [] {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }();
    static LONG counter = 0;
    return prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(processStart) + "-" +
           std::to_string(InterlockedIncrement(&counter));
}

} // namespace

int RunUnix(const std::wstring& commandLine, unsigned timeoutSeconds)
{
    // "start /unix" returns as soon as the Unix program has been started: its /wait does not wait
    // and its exit code is not the program's. So the command runs in a shell script that leaves
    // the exit code in a file, renamed into place only when complete, and we wait for that file.
    // The script's path goes to the shell unquoted (start /unix passes quotes on literally), so it
    // lives in /tmp (Z:\tmp), whose path has no blanks.
    //
    // The command is no child of this process: it would outlive a test that ends or is ended. So
    // it runs under timeout(1) with the time limit, and a watchdog ends it as soon as no process
    // holds the lifeline file open any more: this process holds it for the length of the call,
    // and the system closes it when this process ends in any way.
    const std::string name = UniqueTmpName("kelvo-unix-");
    const std::wstring script = Utf8ToWide("Z:\\tmp\\" + name + ".sh");
    const std::wstring command = Utf8ToWide("Z:\\tmp\\" + name + ".cmd");
    const std::wstring lifeline = Utf8ToWide("Z:\\tmp\\" + name + ".alive");
    const std::wstring result = Utf8ToWide("Z:\\tmp\\" + name + ".rc");
    const std::string unixPrefix = "/tmp/" + name;
    const std::string unixResult = unixPrefix + ".rc";
    int exitCode = -1;
    try {
        FileSystem::ReplaceWholeFile(command, WideToUtf8(commandLine) + "\n");
        const UniqueFile alive(CreateFileW(lifeline.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                           CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!alive)
            throw std::runtime_error("no lifeline file");
        FileSystem::ReplaceWholeFile(
            script, "/usr/bin/timeout -k 5 " + std::to_string(timeoutSeconds) + " /bin/sh " + unixPrefix + ".cmd &\n"
                    "child=$!\n"
                    "(while kill -0 $child 2>/dev/null; do\n"
                    "  if [ -z \"$(find /proc/[0-9]*/fd -lname " + unixPrefix + ".alive -print -quit 2>/dev/null)\" ]; then\n"
                    "    kill $child 2>/dev/null; break\n"
                    "  fi\n"
                    "  sleep 1\n"
                    "done) </dev/null >/dev/null 2>&1 &\n"
                    "wait $child\n"
                    "echo $? > \"" + unixResult + ".part\"\n"
                    "mv \"" + unixResult + ".part\" \"" + unixResult + "\"\n");
        const std::wstring start = L"cmd.exe /c start /unix /bin/sh /tmp/" + Utf8ToWide(name) + L".sh";
        PROCESS_INFORMATION process{};
        if (StartProcess(nullptr, start, CREATE_NO_WINDOW, process)) {
            const UniqueKernelHandle processHandle(process.hProcess);
            const UniqueKernelHandle threadHandle(process.hThread);
            // The deadline in time, not in turns of the loop: the command's own limit and a little
            // for the shell to write its result.
            const ULONGLONG deadline = GetTickCount64() + (timeoutSeconds + 15) * 1000ull;
            WaitForSingleObject(processHandle.get(), 30000);
            while (GetTickCount64() < deadline) {
                if (FileSystem::Exists(result)) {
                    exitCode = std::stoi(FileSystem::ReadWholeFile(result));
                    break;
                }
                Sleep(10);
            }
        }
    } catch (const std::exception&) {
        exitCode = -1;
    }
    // The lifeline is closed by now: a command still running is ended by its watchdog.
    for (const std::wstring& file : {script, command, result}) {
        try {
            if (FileSystem::Exists(file))
                FileSystem::RemoveFile(file);
        } catch (const FileSystem::Error&) {
            // Left in /tmp; the names are never used again.
        }
    }
    return exitCode;
}

UnixRun RunUnixCapturing(const std::wstring& commandLine, unsigned timeoutSeconds)
{
    const std::string name = UniqueTmpName("kelvo-unix-output-") + ".txt";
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
