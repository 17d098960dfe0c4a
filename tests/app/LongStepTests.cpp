// The work of a click runs as one unit off the window's thread: the window keeps answering, its
// controls stay disabled until the click's last box, other clicks are dropped, and a close or Esc
// asked for meanwhile is carried out once the unit has ended.
#include "tests/app/AppDialogFixture.h"

#include "app/dialog/LongStep.h"
#include "app/resource.h"
#include "tests/app/TaskWindow.h"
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

TEST_F(AppDialogTest, TheWindowKeepsAnsweringWhileAClickRunsAndCarriesOutACloseAfterIt)
{
    const std::vector<std::wstring> clickBoxes{L"Export registry-Advanced failure. [get registry info failure(-16)]",
                                               L"Collect logs success"};
    const wchar_t editorStillRuns[] = L"Please close the editor before closing the tool, otherwise it may cause the "
                                      L"debug mode to fail to disable properly.";
    struct Case {
        const char* name;
        bool editorRuns;
        UINT message; // what the user does while the click's work runs
        WPARAM wParam;
        bool ends;
        std::vector<std::wstring> boxesAfter;
    };
    const Case cases[] = {
        {"close button", false, WM_SYSCOMMAND, SC_CLOSE, true, {}},
        {"Esc, the editor running", true, WM_COMMAND, IDCANCEL, true, {}},
        {"close, the editor running", true, WM_CLOSE, 0, false, {editorStillRuns}},
        {"another click only", false, WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CLEAR_LOGS, BN_CLICKED), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        OpenDialog();
        KeepOnlyTheToolLogInTheOutput();
        std::unique_ptr<StandInProcess> editor;
        if (c.editorRuns)
            editor = std::make_unique<StandInProcess>();
        HeldExport held(*script);
        struct Seen {
            bool running = false;
            bool answeredNull = false;
            std::wstring collectCaption;
            int enabledControls = -1;
            bool answeredRequest = false;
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
                seen.answeredRequest = Answers(window, c.message, c.wParam);
                seen.stillThere = ::IsWindow(window) != FALSE;
            }
            held.Release();
        });
        Click(IDOK); // returns once the click's work has ended and its boxes are answered
        observer.join();

        ASSERT_TRUE(seen.running);
        EXPECT_TRUE(seen.answeredNull);
        EXPECT_EQ(L"Collecting logs", seen.collectCaption);
        EXPECT_EQ(0, seen.enabledControls);
        EXPECT_TRUE(seen.answeredRequest);
        EXPECT_TRUE(seen.stillThere) << "nothing ends the dialog in the middle of the work";

        // The click's own boxes, in order; then what the request does as it would have at once.
        std::vector<std::wstring> expected = clickBoxes;
        expected.insert(expected.end(), c.boxesAfter.begin(), c.boxesAfter.end());
        EXPECT_EQ(expected, BoxTexts());
        EXPECT_EQ(!c.ends, ::IsWindow(window) != FALSE);
        if (c.ends) {
            EXPECT_EQ(L"0", DebugMode().value_or(L"absent")) << "switched off as at any end";
            continue;
        }
        for (int id : Controls)
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, id))) << id;
        EXPECT_EQ(L"Collect logs", ItemText(IDOK));
        EXPECT_EQ(L"1", DebugMode().value_or(L"absent"));
        editor.reset();
        DestroyDialog();
        ui->answers.clear();
    }
}

// The session may end in the middle of a collection: the switches go off through the dialog's own
// objects as soon as the registry call in progress has returned, and the collection goes on. The
// end arrives while the first registry export is held; the export of the Advanced key that follows
// fails (the product has no such key for this user) and its box, shown while the unit still runs,
// is where the switches are read.
TEST_F(AppDialogTest, TheEndOfTheSessionDuringAClickSwitchesEverythingOffAtOnce)
{
    OpenDialog();
    ClickCheckBox();
    const std::wstring advancedFailure = L"Export registry-Advanced failure. [get registry info failure(-16)]";
    struct SwitchesAtBox {
        std::wstring box;
        std::wstring debug, creator, sign;
        bool traceMarker, previewMarker;
    };
    std::vector<SwitchesAtBox> seen;
    ui->onBox = [&](const ShownBox& box) {
        seen.push_back({box.text, DebugMode().value_or(L"absent"), CreatorLog().value_or(L"absent"),
                        SignLog().value_or(L"absent"), FileSystem::Exists(TraceMarker()),
                        FileSystem::Exists(PreviewMarker())});
    };
    HeldExport held(*script);
    bool delivered = false;
    std::thread observer([&] {
        // Sent before the held export returns: the window handles it before any box the unit
        // sends afterwards.
        if (held.WaitUntilRunning())
            delivered = ::SendNotifyMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF) != FALSE;
        held.Release();
    });
    Click(IDOK);
    observer.join();
    ui->onBox = nullptr;

    ASSERT_TRUE(delivered);
    ASSERT_EQ((std::vector<std::wstring>{advancedFailure, L"Collect logs success"}), BoxTexts())
        << "the collection itself went on";
    ASSERT_EQ(2u, seen.size());
    const SwitchesAtBox& midway = seen.front();
    ASSERT_EQ(advancedFailure, midway.box);
    EXPECT_EQ(L"0", midway.debug) << "switched off while the unit was still running";
    EXPECT_EQ(L"0", midway.creator);
    EXPECT_EQ(L"0", midway.sign);
    EXPECT_FALSE(midway.traceMarker);
    EXPECT_FALSE(midway.previewMarker);
    EXPECT_EQ(L"0", DebugMode().value_or(L"absent")) << "and stays off";
    EXPECT_EQ(1, script->objectsMade) << "one product registry object for the whole run";
    const std::vector<std::string> lines = WithoutTimes(LogLines());
    EXPECT_EQ(1u, Containing(lines, "[INFO] session ends: log switches turned off").size());

    // The dialog's own end afterwards neither asks nor switches again.
    const std::size_t boxes = ui->boxes.size();
    SetDebugModeBefore(L"1");
    DestroyDialog();
    EXPECT_EQ(boxes, ui->boxes.size());
    EXPECT_EQ(L"1", DebugMode().value_or(L"absent"));
}

// A quit posted while a step runs belongs to the loop outside: the step's own loop takes it, goes
// on handling the window's messages until the work ends, and posts it again with its code.
TEST(LongStep, HoldsAQuitPostedDuringTheStepAndPostsItAgainAfterwards)
{
    TaskWindow window;
    ASSERT_NE(nullptr, window.handle);
    LongStep step(window.handle);
    const DWORD windowThread = ::GetCurrentThreadId();
    const UniqueKernelHandle handled(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    bool runningSeen = false;
    bool handledAfterTheQuit = false;

    const ErrorCode code = step.Run([&] {
        runningSeen = step.IsRunning();
        ::PostThreadMessageW(windowThread, WM_QUIT, 7, 0);
        window.tasks.Post([&] { ::SetEvent(handled.get()); });
        handledAfterTheQuit = ::WaitForSingleObject(handled.get(), 60000) == WAIT_OBJECT_0;
        return FileSystemError;
    });

    EXPECT_EQ(FileSystemError, code) << "the work's own result";
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(step.IsRunning());
    EXPECT_TRUE(handledAfterTheQuit) << "the window's messages are handled on after the quit";
    MSG message;
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
    EXPECT_EQ(7u, message.wParam);
}

} // namespace

