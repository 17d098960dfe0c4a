// The window itself: the About box, and repeated work leaving no handles or objects behind.
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"

#include <thread>

namespace {

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    wchar_t text[128] = {};
    ::GetWindowTextW(child, text, 128);
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
    return TRUE;
}

TEST_F(AppDialogTest, TheSystemMenusAboutItemShowsTheAboutBox)
{
    OpenDialog();
    std::vector<std::wstring> texts;
    HWND owner = nullptr;
    std::thread person([&] {
        // Waits for the box to appear (as a user would), reads it and presses OK.
        for (int tries = 0; tries < 6000; ++tries) {
            if (HWND about = ::FindWindowW(L"#32770", L"About KelvoInfoCollectTool_MFC")) {
                owner = ::GetWindow(about, GW_OWNER);
                ::EnumChildWindows(about, &CollectText, reinterpret_cast<LPARAM>(&texts));
                ::PostMessageW(about, WM_COMMAND, IDOK, 0);
                return;
            }
            ::Sleep(10);
        }
    });
    Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    person.join();

    EXPECT_EQ(window, owner);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"KelvoInfoCollectTool_MFC, Version 1.0"));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"OK"));
    EXPECT_TRUE(::IsWindow(window));
}

struct ResourceCounts {
    DWORD handles = 0;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
};

// Wine's GetProcessHandleCount gives 0; the system's handle list (class 16 of
// NtQuerySystemInformation) is kept by Wine too, so this process's entries are counted there.
DWORD HandlesInSystemList()
{
    struct Entry {
        ULONG processId;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct List {
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG length = 0;
        const LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &length);
        if (status == static_cast<LONG>(0xC0000004)) { // buffer too small
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return 0;
        break;
    }
    const List* list = reinterpret_cast<const List*>(buffer.data());
    DWORD count = 0;
    for (ULONG i = 0; i < list->count; ++i)
        if (list->entries[i].processId == ::GetCurrentProcessId())
            ++count;
    return count;
}

ResourceCounts CountResources()
{
    ResourceCounts counts;
    ::GetProcessHandleCount(::GetCurrentProcess(), &counts.handles);
    if (counts.handles == 0)
        counts.handles = HandlesInSystemList();
    counts.gdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    counts.userObjects = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    return counts;
}

// A counter the platform does not keep (Wine reports 0 for some) is said so, not asserted on.
void ExpectUnchanged(const char* name, DWORD before, DWORD after)
{
    if (before == 0 && after == 0) {
        std::printf("%s: not reported by this system (0 before and after)\n", name);
        return;
    }
    std::printf("%s: %lu before, %lu after\n", name, static_cast<unsigned long>(before), static_cast<unsigned long>(after));
    EXPECT_EQ(before, after) << name;
}

TEST_F(AppDialogTest, AHundredRoundsOfClicksAndBoxesLeaveNoHandlesOrObjectsBehind)
{
    OpenDialog();
    const auto round = [&] {
        Click(IDC_BUTTON_OPEN_FOLDER);
        ClickCheckBox();
        ui->answers = {IDNO};
        Click(IDC_BUTTON_CLEAR_LOGS);
        ui->boxes.clear();
        ui->shellCalls.clear();
    };
    for (int i = 0; i < 4; ++i)
        round(); // first uses allocate what stays (caches, the log's buffers)
    const ResourceCounts before = CountResources();
    for (int i = 0; i < 100; ++i)
        round();
    const ResourceCounts after = CountResources();

    ExpectUnchanged("handles", before.handles, after.handles);
    ExpectUnchanged("GDI objects", before.gdiObjects, after.gdiObjects);
    ExpectUnchanged("USER objects", before.userObjects, after.userObjects);
    EXPECT_FALSE(IsChecked()) << "an even number of clicks";
}

} // namespace
