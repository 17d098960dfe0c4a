#include "tests/e2e/ToolUnderTest.h"

#include "core/FileSystem.h"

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

namespace {

// The root of the tool's current drive on Windows; Wine takes a path that begins with "/" as a
// Linux path, so there the lines land in the Linux root, which is Z:\.
const wchar_t* const kDriveRoots[] = {L"C:\\", L"Z:\\"};

std::map<std::wstring, std::uint64_t> RootToolLogSizes()
{
    std::map<std::wstring, std::uint64_t> sizes;
    for (const wchar_t* root : kDriveRoots) {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(root)) {
            if (entry.name.rfind(L"toollog_", 0) != 0 || !FileSystem::IsRegularFile(entry.path))
                continue;
            const UniqueFile file = FileSystem::OpenForReading(entry.path);
            sizes[entry.path] = FileSystem::SizeOf(file, entry.path);
        }
    }
    return sizes;
}

} // namespace

DriveRootToolLogs::DriveRootToolLogs() : sizes_(RootToolLogSizes()) {}

DriveRootToolLogs::~DriveRootToolLogs()
{
    try {
        for (const auto& [path, size] : RootToolLogSizes()) {
            const auto before = sizes_.find(path);
            if (before == sizes_.end()) {
                FileSystem::RemoveFile(path);
            } else if (size != before->second) {
                UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
                LARGE_INTEGER length{};
                length.QuadPart = static_cast<LONGLONG>(before->second);
                if (file && SetFilePointerEx(file.get(), length, nullptr, FILE_BEGIN))
                    SetEndOfFile(file.get());
            }
        }
    } catch (const FileSystem::Error&) {
        // Best effort: a leftover line in the root's log harms no later test.
    }
}
