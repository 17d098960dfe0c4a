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
        bool windowShown = false;
        const bool ended = WaitUntil(
            [&] {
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
        run.exitCode = tool.WaitForExit();
    }
    run.output = FileSystem::ReadWholeFile(outputPath);
    FileSystem::RemoveFile(outputPath);
    return run;
}
