/*
 * Starts the tool under test in three ways: with its dialog, unattended with its output sent to a
 * file, and at a real console through the ToolAtConsole helper. Both unattended ways end in
 * WaitForUnattendedEnd, which the helper calls in its own process, so a window shown there is a
 * failure instead of a hang. Results come back through a temporary file in the caller's current
 * folder, which is read and then removed.
 */
#include "tests/e2e/ToolUnderTest.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

const std::vector<int>& ToolUi::Controls()
{
    static const std::vector<int> ids{CollectLogs, Browse, OpenFolder, ClearLogs, ComponentLogs, DataMasking};
    return ids;
}

// Only a dot inside the last path part, and not as its first character, starts an extension:
// "Dump\CRASH.DMP" is looked up as ".dmp", while "Dump\.log" (dot and part start both at 5) and
// "a.b\file" give false.
bool IsMaskedFile(const std::wstring& name)
{
    const std::size_t partStart = name.find_last_of(L'\\') == std::wstring::npos ? 0 : name.find_last_of(L'\\') + 1;
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || dot <= partStart)
        return false;
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(towlower(c));
    return std::find_if(std::begin(kMaskedExtensions), std::end(kMaskedExtensions),
                        [&](const wchar_t* masked) { return extension == masked; }) != std::end(kMaskedExtensions);
}

std::wstring ToolExe()
{
    return WindowsPathOfBuildFile(KELVO_TOOL_EXE);
}

std::unique_ptr<DrivenProcess> StartTool(const std::wstring& currentFolder)
{
    return std::make_unique<DrivenProcess>(ToolExe(), L"", currentFolder);
}

// The window can be found before its controls can be used, so callers get the handle only once all
// of them are ready.
HWND WaitForToolDialog(const DrivenProcess& tool)
{
    const HWND dialog = tool.WaitForWindow(ToolUi::DialogCaption);
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    return dialog;
}

DWORD WaitForUnattendedEnd(const DrivenProcess& tool, const std::wstring& arguments, DWORD timeoutMs)
{
    bool windowShown = false;
    const bool ended = WaitUntil(
        [&] {
            // Kept outside the lambda because the wait ends the same way for a window and for an
            // exit; the code below must tell them apart, and a window counts as the failure even
            // if the process ends right after.
            windowShown = !tool.Windows().empty();
            return windowShown || tool.HasExited();
        },
        timeoutMs);
    if (windowShown) {
        // A box gets its text a moment after its window appears.
        WaitUntil([&] { return tool.Describe().find(L" saying ") != std::wstring::npos; }, 3000);
        throw UiDriverError("the unattended run " + WideToUtf8(arguments) +
                            " showed a window; the process shows:" + WideToUtf8(tool.Describe()));
    }
    if (!ended)
        throw UiDriverError("the tool did not end within " + std::to_string(timeoutMs / 1000) +
                            " s: " + WideToUtf8(arguments) + "; the process shows:" + WideToUtf8(tool.Describe()));
    return tool.WaitForExit();
}

ToolCommandRun RunToolCommand(const std::wstring& arguments, const std::wstring& currentFolder, DWORD timeoutMs)
{
    const std::wstring outputPath = currentFolder + L"\\tool-output.txt";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    ToolCommandRun run;
    {
        // The handle must be inheritable for the tool to write to it as its output. The inner
        // block ends the process object and closes this handle before the file is read and
        // removed; without delete sharing, an open handle would block the removal.
        const UniqueFile output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output)
            throw UiDriverError("cannot create the output file (error " + std::to_string(GetLastError()) + ")");
        const DrivenProcess tool(ToolExe(), arguments, currentFolder, output.get());
        run.exitCode = WaitForUnattendedEnd(tool, arguments, timeoutMs);
    }
    run.output = FileSystem::ReadWholeFile(outputPath);
    FileSystem::RemoveFile(outputPath);
    return run;
}

ToolConsoleRun RunToolAtConsole(const std::wstring& arguments, const std::wstring& currentFolder, ConsoleStart start)
{
    const std::wstring screenPath = currentFolder + L"\\console-screen.txt";
    DWORD helperExitCode = 0;
    {
        // The helper takes its first three command line parts for itself and passes on the rest as
        // it stands. The path is therefore quoted, as it may hold spaces, and the arguments are
        // appended unquoted.
        const DrivenProcess atConsole(WindowsPathOfBuildFile(KELVO_TOOL_AT_CONSOLE_EXE),
                                      L"\"" + screenPath + L"\" " +
                                          (start == ConsoleStart::Detached ? L"detached " : L"inherited ") + arguments,
                                      currentFolder);
        // It ends the tool at kToolRunTimeoutMs itself; this only catches a helper that hangs.
        helperExitCode = atConsole.WaitForExit(kToolRunTimeoutMs + 30000);
    }
    if (!FileSystem::Exists(screenPath))
        throw UiDriverError("ToolAtConsole (exit code " + std::to_string(helperExitCode) + ") wrote no screen for " +
                            WideToUtf8(arguments));
    const std::wstring screen = Utf8ToWide(FileSystem::ReadWholeFile(screenPath));
    FileSystem::RemoveFile(screenPath);
    // Its first line says how the run ended; the console's rows follow, one a line.
    std::vector<std::wstring> lines;
    // With <= a final empty row is kept: "exit code 0\nA\n" gives "exit code 0", "A" and "". Even
    // an empty file gives one line, so lines.front() below exists.
    for (std::size_t at = 0; at <= screen.size();) {
        const std::size_t end = std::min(screen.find(L'\n', at), screen.size());
        lines.push_back(screen.substr(at, end - at));
        at = end + 1;
    }
    constexpr wchar_t exitCodeIs[] = L"exit code ";
    // When the helper fails, it writes its error text in place of the exit code, and that text
    // becomes the exception's message.
    if (lines.front().rfind(exitCodeIs, 0) != 0)
        throw UiDriverError(WideToUtf8(screen));
    ToolConsoleRun run;
    // std::size counts the terminating null, hence the - 1: the prefix is 10 characters long, and
    // "exit code 3" leaves "3" to parse.
    run.exitCode = static_cast<DWORD>(std::stoul(lines.front().substr(std::size(exitCodeIs) - 1)));
    run.rows.assign(lines.begin() + 1, lines.end());
    return run;
}
