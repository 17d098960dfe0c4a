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
            // The box counts as shown once it is visible: its controls exist from then on.
            const HWND about = ::FindWindowW(L"#32770", L"About KelvoInfoCollectTool_MFC");
            if (about && ::IsWindowVisible(about) && ::GetDlgItem(about, IDOK)) {
                owner = ::GetWindow(about, GW_OWNER);
                ::EnumChildWindows(about, &CollectText, reinterpret_cast<LPARAM>(&texts));
                ::PostMessageW(about, WM_COMMAND, IDOK, 0);
                return;
            }
            ::Sleep(10);
        }
        // Never seen ready: end whatever modal box there is, so that the test fails, not hangs.
        if (const HWND about = ::FindWindowW(L"#32770", L"About KelvoInfoCollectTool_MFC"))
            ::PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
    });
    Send(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    person.join();

    EXPECT_EQ(window, owner);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"KelvoInfoCollectTool_MFC, Version 1.0"));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"OK"));
    EXPECT_TRUE(::IsWindow(window));
}

TEST_F(AppDialogTest, TheControlsHaveTheirIdsTextsPlacesAndStyles)
{
    struct Control {
        int id;
        const wchar_t* className;
        const wchar_t* text; // nullptr: set at run time
        RECT place;          // dialog units: left, top, width, height
        DWORD styles;        // that must be set
        DWORD absent;        // that must not be set
    };
    const Control controls[] = {
        {IDC_BUTTON_CLEAR_LOGS, L"Button", L"Clear logs", {59, 121, 60, 28}, WS_TABSTOP, 0},
        {IDOK, L"Button", L"Collect logs", {165, 121, 60, 28}, WS_TABSTOP, 0},
        {IDC_BUTTON_DATA_MASKING, L"Button", L"Data masking", {273, 121, 60, 28}, WS_TABSTOP, 0},
        {IDC_EDIT_HELP, L"Edit", nullptr, {13, 11, 374, 64}, ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL,
         WS_VSCROLL | WS_HSCROLL},
        {IDC_STATIC_SAVE_PATH, L"Static", L"Save Path", {6, 88, 34, 8}, 0, 0},
        {IDC_EDIT_SAVE_PATH, L"Edit", nullptr, {45, 85, 225, 14}, ES_READONLY | ES_AUTOHSCROLL, ES_MULTILINE},
        {IDC_BUTTON_BROWSE, L"Button", L"Browse", {276, 85, 50, 14}, 0, 0},
        {IDC_BUTTON_OPEN_FOLDER, L"Button", L"Open folder", {333, 85, 50, 14}, 0, 0},
        {IDC_CHECK_COMPONENT_LOGS, L"Button", nullptr, {45, 102, 337, 14}, BS_AUTOCHECKBOX | BS_MULTILINE, 0},
    };
    OpenDialog();
    const LONG_PTR dialogStyle = ::GetWindowLongPtrW(window, GWL_STYLE);
    for (const DWORD style : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{WS_THICKFRAME}})
        EXPECT_EQ(static_cast<LONG_PTR>(style), dialogStyle & static_cast<LONG_PTR>(style));
    EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // Enter means "Collect logs".
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), ::SendMessageW(window, DM_GETDEFID, 0, 0));

    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        const HWND control = ::GetDlgItem(window, c.id);
        ASSERT_NE(nullptr, control);
        wchar_t className[32] = {};
        ::GetClassNameW(control, className, 32);
        EXPECT_EQ(0, ::lstrcmpiW(c.className, className)) << className;
        if (c.text) {
            EXPECT_EQ(c.text, ItemText(c.id));
        }
        // The dialog manager converts position and size separately, as here.
        RECT expected = c.place;
        ::MapDialogRect(window, &expected);
        expected.right += expected.left;
        expected.bottom += expected.top;
        RECT actual{};
        ::GetWindowRect(control, &actual);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(expected.left, actual.left);
        EXPECT_EQ(expected.top, actual.top);
        EXPECT_EQ(expected.right, actual.right);
        EXPECT_EQ(expected.bottom, actual.bottom);
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
        if (c.id == IDC_CHECK_COMPONENT_LOGS) {
            EXPECT_EQ(static_cast<DWORD>(BS_AUTOCHECKBOX), style & BS_TYPEMASK);
            EXPECT_TRUE(style & BS_MULTILINE);
        } else {
            EXPECT_EQ(c.styles, style & c.styles);
        }
        EXPECT_EQ(0u, style & c.absent);
        if (c.className == std::wstring(L"Edit")) {
            // A dialog turns an edit's border into a sunken edge.
            EXPECT_TRUE((style & WS_BORDER) || (::GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        }
    }
    // The check box asks for the component logs and warns about administrator rights.
    const std::wstring label = ItemText(IDC_CHECK_COMPONENT_LOGS);
    for (const wchar_t* word : {L"login", L"update", L"start page", L"preview", L"administrator"})
        EXPECT_NE(std::wstring::npos, label.find(word)) << word;
}

// The resources linked into the program (and this test program): a missing one is only noticed
// at run time.
TEST(AppResources, TheProgramCarriesItsIconManifestVersionAndDialogs)
{
    const HMODULE module = ::GetModuleHandleW(nullptr);
    EXPECT_NE(nullptr, ::FindResourceW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON));
    EXPECT_NE(nullptr, ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST));
    EXPECT_NE(nullptr, ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION));
    EXPECT_NE(nullptr, ::FindResourceW(module, MAKEINTRESOURCEW(IDD_ABOUTBOX), RT_DIALOG));
    EXPECT_NE(nullptr, ::FindResourceW(module, MAKEINTRESOURCEW(IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG), RT_DIALOG));
    const HICON icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, LR_SHARED));
    EXPECT_NE(nullptr, icon);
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
