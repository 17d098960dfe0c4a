/*
 * Drives the real dialog from the test's own thread and reads back what it shows, logs and writes
 * to the registry. SetUp makes the shared records, OpenDialog hands them to the dialog, and the
 * click and send helpers deliver a message directly and then pump the queue, so posted work has
 * been handled when they return. The helpers need OpenDialog first, because they address the
 * window it stores. The registry readers look at the current user's branch without going through
 * the dialog.
 */
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"
#include "core/UniqueHandle.h"

void AppDialogTest::SetUp()
{
    LogPlaces::SetUp();
    // Shared, because the dialog's objects hold these as well: a test can change answers or script
    // a failure after the dialog is open and still read the record once it is gone.
    ui = std::make_shared<UiRecord>();
    script = std::make_shared<RegInfoScript>();
}

void AppDialogTest::TearDown()
{
    // The window goes first, while the dialog object that handles its messages still exists; the
    // object follows, and the places are wiped last, when the dialog no longer uses them.
    DestroyDialog();
    dialog.reset();
    LogPlaces::TearDown();
}

void AppDialogTest::OpenDialog()
{
    // As in the program, the log is open already (here in the set-up's folder, in the program at
    // the drive's root), so the dialog's first lines go there until its first close.
    dialog = std::make_unique<CKelvoInfoCollectToolMFCDlg>(
        std::make_unique<RecordingDialogUi>(ui), [script = script](const UserProfile&) { return std::make_unique<ScriptedRegInfo>(script); });
    window = dialog->CreateModeless();
    ASSERT_NE(nullptr, window);
    Pump();
    // Skips the lines of the initialisation, so that the first LogLines call returns only what the
    // test caused.
    log.SkipToEnd();
}

void AppDialogTest::DestroyDialog()
{
    // A test may have closed the dialog itself, in which case the handle is no longer a window.
    if (window && ::IsWindow(window))
        ::DestroyWindow(window);
    window = nullptr;
    Pump();
}

void AppDialogTest::Pump()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessageW returns true when it has already processed the message, which must then
        // not be dispatched a second time. Without a live dialog window, messages go the ordinary
        // way.
        if (!window || !::IsWindow(window) || !::IsDialogMessageW(window, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

void AppDialogTest::Click(int id)
{
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
    Pump();
}

void AppDialogTest::ClickCheckBox()
{
    ::SendDlgItemMessageW(window, IDC_CHECK_COMPONENT_LOGS, BM_CLICK, 0, 0);
    Pump();
}

void AppDialogTest::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    ::SendMessageW(window, message, wParam, lParam);
    Pump();
}

std::wstring AppDialogTest::ItemText(int id) const
{
    // Holds 2047 characters and the NUL; longer text is cut.
    wchar_t text[2048] = {};
    ::GetDlgItemTextW(window, id, text, 2048);
    return text;
}

bool AppDialogTest::IsChecked() const
{
    return ::IsDlgButtonChecked(window, IDC_CHECK_COMPONENT_LOGS) == BST_CHECKED;
}

void AppDialogTest::SetSaveFolderText(const std::wstring& text)
{
    ::SetDlgItemTextW(window, IDC_EDIT_SAVE_PATH, text.c_str());
}

void AppDialogTest::KeepOnlyTheToolLogInTheOutput()
{
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(output)) {
        // Tests the start of the name only: "toollog_2024-03-05.log" stays, "old.log" goes, and so
        // does a folder with everything in it.
        if (entry.name.rfind(L"toollog_", 0) != 0)
            FileSystem::RemoveTree(entry.path);
    }
}

std::optional<std::wstring> AppDialogTest::ReadSwitch(const std::wstring& key, const wchar_t* value) const
{
    wchar_t data[260] = {};
    DWORD size = sizeof data;
    // Only a string value counts: one of another type, or too long for the buffer, reads as
    // absent. An existing empty string gives an empty text, not nullopt.
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data);
}

std::optional<std::wstring> AppDialogTest::DebugMode() const
{
    return ReadSwitch(regInfo->GetVersionKeyPath() + L"\\Preferences\\General", L"bLaunchDebugMode");
}

std::optional<std::wstring> AppDialogTest::AipLog() const
{
    return ReadSwitch(regInfo->GetVersionKeyPath() + L"\\plugins\\Tagwise", L"Log");
}

std::optional<std::wstring> AppDialogTest::SignLog() const
{
    return ReadSwitch(regInfo->GetVersionKeyPath() + L"\\plugins\\Quillmark", L"Log");
}

std::optional<std::wstring> AppDialogTest::CreatorLog() const
{
    return ReadSwitch(L"SOFTWARE\\Kelvo Software\\PDF Creator", L"EnableLog");
}

void AppDialogTest::SetDebugModeBefore(const wchar_t* value)
{
    const std::wstring key = regInfo->GetVersionKeyPath() + L"\\Preferences\\General";
    UniqueKey handle;
    // Creates the key when it is missing and opens it otherwise, so this works before the product
    // has written any preference.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                               handle.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(handle.get(), L"bLaunchDebugMode", 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(value),
                                              static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t))));
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines)
{
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        // Cuts after the first "] " only, which keeps the level's own brackets; a line without
        // that mark is kept whole.
        const std::size_t end = line.find("] ");
        result.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return result;
}

std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<std::string> result;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            result.push_back(line);
    return result;
}
