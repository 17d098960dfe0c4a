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
    std::vector<std::wstring> windowsSeen; // captions of any window it showed (none expected)
};
// Runs the tool with a command line, its standard output redirected into a file as a deployment
// tool or a script does, and waits for its end, watching for windows meanwhile. Throws
// UiDriverError when it does not end within timeoutMs.
ToolCommandRun RunToolCommand(const std::wstring& arguments, const std::wstring& currentFolder,
                              DWORD timeoutMs = 5 * kUiTimeoutMs);
