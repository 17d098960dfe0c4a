// Long steps run off the window's thread: the window keeps answering, its controls are disabled,
// and close, Esc and clicks are refused until the step has ended.
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/UniqueHandle.h"

#include <thread>

namespace {

const int Controls[] = {IDOK, IDC_BUTTON_BROWSE, IDC_BUTTON_OPEN_FOLDER, IDC_BUTTON_CLEAR_LOGS,
                        IDC_CHECK_COMPONENT_LOGS, IDC_BUTTON_DATA_MASKING};

// Holds the first registry export of a click until the test lets it go.
class HeldExport {
public:
    explicit HeldExport(RegInfoScript& script) : script_(script)
    {
        script_.duringExport = [this] {
            ::SetEvent(entered_.get());
            ::WaitForSingleObject(released_.get(), 120000);
        };
    }
    ~HeldExport()
    {
        Release();
        script_.duringExport = nullptr;
    }
    HeldExport(const HeldExport&) = delete;
    HeldExport& operator=(const HeldExport&) = delete;

    bool WaitUntilRunning() { return ::WaitForSingleObject(entered_.get(), 120000) == WAIT_OBJECT_0; }
    void Release() { ::SetEvent(released_.get()); }

private:
    RegInfoScript& script_;
    UniqueKernelHandle entered_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle released_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

bool Answers(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 60000, &result) != 0;
}

std::wstring TextOf(HWND control)
{
    wchar_t text[128] = {};
    ::GetWindowTextW(control, text, 128);
    return text;
}

TEST_F(AppDialogTest, TheWindowKeepsAnsweringWhileALongStepRunsAndRefusesEverythingElse)
{
    OpenDialog();
    HeldExport held(*script);
    struct Seen {
        bool running = false;
        bool answeredNull = false;
        std::wstring collectCaption;
        int enabledControls = -1;
        bool answeredRefusals = false;
        bool stillThere = false;
    } seen;

    std::thread observer([&] {
        seen.running = held.WaitUntilRunning();
        if (seen.running) {
            seen.answeredNull = Answers(window, WM_NULL);
            seen.collectCaption = TextOf(::GetDlgItem(window, IDOK));
            seen.enabledControls = 0;
            for (int id : Controls)
                seen.enabledControls += ::IsWindowEnabled(::GetDlgItem(window, id)) ? 1 : 0;
            seen.answeredRefusals = Answers(window, WM_CLOSE) && Answers(window, WM_COMMAND, IDCANCEL) &&
                                    Answers(window, WM_SYSCOMMAND, SC_CLOSE) &&
                                    Answers(window, WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CLEAR_LOGS, BN_CLICKED));
            seen.stillThere = ::IsWindow(window) != FALSE;
        }
        held.Release();
    });
    Click(IDOK);
    observer.join();

    ASSERT_TRUE(seen.running);
    EXPECT_TRUE(seen.answeredNull);
    EXPECT_EQ(L"Collecting logs", seen.collectCaption);
    EXPECT_EQ(0, seen.enabledControls);
    EXPECT_TRUE(seen.answeredRefusals);
    EXPECT_TRUE(seen.stillThere);

    // The refused requests left no trace: the click's own boxes, in order, and the dialog as before.
    EXPECT_EQ((std::vector<std::wstring>{L"Export registry-Advanced failure. [get registry info failure(-16)]",
                                         L"Collect logs success"}),
              BoxTexts());
    ASSERT_TRUE(::IsWindow(window));
    for (int id : Controls)
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, id))) << id;
    EXPECT_EQ(L"Collect logs", ItemText(IDOK));
}

// The session may end in the middle of a collection: the switches go off at once, through objects
// of their own, while the collection's worker goes on with the dialog's.
TEST_F(AppDialogTest, TheEndOfTheSessionDuringALongStepStillSwitchesEverythingOff)
{
    OpenDialog();
    ClickCheckBox();
    HeldExport held(*script);
    bool answered = false;
    std::thread observer([&] {
        if (held.WaitUntilRunning())
            answered = Answers(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        held.Release();
    });
    Click(IDOK);
    observer.join();

    EXPECT_TRUE(answered);
    EXPECT_EQ(L"0", DebugMode().value_or(L"absent"));
    EXPECT_EQ(L"0", CreatorLog().value_or(L"absent"));
    EXPECT_EQ(L"0", SignLog().value_or(L"absent"));
    EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
    EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
    EXPECT_EQ(2, script->objectsMade) << "the dialog's object and the session end's own";
    EXPECT_EQ(L"Collect logs success", ui->boxes.back().text) << "the collection itself went on";
}

} // namespace
