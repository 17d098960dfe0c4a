#pragma once
#include "tests/e2e/UiDriver.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The tool as a person meets it: its windows' captions and its controls' ids.
namespace ToolUi {
constexpr wchar_t DialogCaption[] = L"Kelvo Info Collect Tool";
constexpr wchar_t ResultCaption[] = L"warn";   // outcomes, one OK button
constexpr wchar_t QuestionCaption[] = L"Warn"; // Yes/No questions
constexpr wchar_t RefusalCaption[] = L"KelvoInfoCollectTool"; // start-up refusals: the exe's name
constexpr wchar_t AboutCaption[] = L"About KelvoInfoCollectTool_MFC";

constexpr int CollectLogs = IDOK;
constexpr int SavePath = 1000;
constexpr int Browse = 1001;
constexpr int OpenFolder = 1003;
constexpr int ClearLogs = 1004;
constexpr int ComponentLogs = 1007;
constexpr int DataMasking = 1008;
// The About item of the system menu.
constexpr UINT AboutCommand = 16;

// The controls that must be enabled before the dialog takes a click.
const std::vector<int>& Controls();
} // namespace ToolUi

// The extensions of the files that "Data masking" (and /mask) rewrites, lower case; the letter
// case of a file's extension does not matter, and every other file is left as it is. Written
// down here as the tool's users are told, independent of the masking code.
inline constexpr const wchar_t* kMaskedExtensions[] = {L".txt", L".log", L".ipclog", L".miplog"};
// Whether a file (a name or a relative path, '\\' separated) has one of kMaskedExtensions: the
// text after the last dot of its last part, a dot that does not start that part.
bool IsMaskedFile(const std::wstring& name);

// The exe under test: the shipped release exe, or this build's own where the build is not of the
// shipped architecture (Windows form of its path).
std::wstring ToolExe();

// Starts the tool with currentFolder as its current folder; its lines logged before its log has a
// folder go to the root of that folder's drive.
std::unique_ptr<DrivenProcess> StartTool(const std::wstring& currentFolder);
// Waits until the tool's dialog is shown and ready for a click; returns it.
HWND WaitForToolDialog(const DrivenProcess& tool);

// What an unattended run of the tool printed and how it ended.
struct ToolCommandRun {
    DWORD exitCode = 0;
    std::string output; // the standard output, UTF-8, "\r\n" line ends
};
// The longest an unattended run may take: well below the time-out of a whole test (ctest's
// 300 s), so that a run that hangs fails with what it shows instead of the test being killed.
constexpr DWORD kToolRunTimeoutMs = 90000;
// Runs the tool with a command line, its standard output redirected into a file as a deployment
// tool or a script does, and waits for its end. An unattended run shows no window: the first
// window it shows ends the run at once with UiDriverError naming the window's caption and text
// (a box waits for a click that never comes). Throws UiDriverError too when the run does not end
// within timeoutMs; either way the tool is ended.
ToolCommandRun RunToolCommand(const std::wstring& arguments, const std::wstring& currentFolder,
                              DWORD timeoutMs = kToolRunTimeoutMs);
// Waits for the end of an unattended run that tool (started with arguments) is making and gives
// its exit code; throws UiDriverError on a window or a time-out as RunToolCommand does.
DWORD WaitForUnattendedEnd(const DrivenProcess& tool, const std::wstring& arguments, DWORD timeoutMs);

// How the tool meets the console of the command prompt that starts it.
enum class ConsoleStart {
    Inherited, // a child sharing the console: Wine connects even a windowed child to it
    Detached,  // no console, as Windows starts a windowed program: the tool's AttachConsole connects it
};
// The prompt the console shows, as cmd shows it, when the tool is started at it.
constexpr wchar_t kConsolePrompt[] = L"C:\\Users\\IT>";
// What a person at a console saw of an unattended run of the tool.
struct ToolConsoleRun {
    DWORD exitCode = 0;
    // The console's rows from the top (the prompt) to the cursor's, blanks at their ends left off.
    std::vector<std::wstring> rows;
};
// Runs the tool with a command line at a console of its own, as a person at a command prompt
// does: its standard output is that console, not redirected (tests/e2e/ToolAtConsole.cpp). A
// window or a run longer than kToolRunTimeoutMs throws UiDriverError as RunToolCommand does.
ToolConsoleRun RunToolAtConsole(const std::wstring& arguments, const std::wstring& currentFolder, ConsoleStart start);
