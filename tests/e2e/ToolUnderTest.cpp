#include "tests/e2e/ToolUnderTest.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <algorithm>

const std::vector<int>& ToolUi::Controls()
{
    static const std::vector<int> ids{CollectLogs, Browse, OpenFolder, ClearLogs, ComponentLogs, DataMasking};
    return ids;
}

std::wstring ToolExe()
{
    return WindowsPathOfBuildFile(KELVO_TOOL_EXE);
}

std::unique_ptr<DrivenProcess> StartTool(const std::wstring& currentFolder)
{
    return std::make_unique<DrivenProcess>(ToolExe(), L"", currentFolder);
}

HWND WaitForToolDialog(const DrivenProcess& tool)
{
    const HWND dialog = tool.WaitForWindow(ToolUi::DialogCaption);
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    return dialog;
}

ToolCommandRun RunToolCommand(const std::wstring& arguments, const std::wstring& currentFolder, DWORD timeoutMs)
{
    const std::wstring outputPath = currentFolder + L"\\tool-output.txt";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    ToolCommandRun run;
    {
        const UniqueFile output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output)
            throw UiDriverError("cannot create the output file (error " + std::to_string(GetLastError()) + ")");
        DrivenProcess tool(ToolExe(), arguments, currentFolder, output.get());
        const bool ended = WaitUntil(
            [&] {
                for (const HWND window : tool.Windows()) {
                    const std::wstring caption = WindowText(window);
                    if (std::find(run.windowsSeen.begin(), run.windowsSeen.end(), caption) == run.windowsSeen.end())
                        run.windowsSeen.push_back(caption);
                }
                return tool.HasExited();
            },
            timeoutMs);
        if (!ended)
            throw UiDriverError("the tool did not end: " + WideToUtf8(arguments));
        run.exitCode = tool.WaitForExit();
    }
    run.output = FileSystem::ReadWholeFile(outputPath);
    FileSystem::RemoveFile(outputPath);
    return run;
}
