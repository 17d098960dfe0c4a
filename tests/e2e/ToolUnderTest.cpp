#include "tests/e2e/ToolUnderTest.h"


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
