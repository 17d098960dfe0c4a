// The end of the dialog: the close request, Esc, destruction, and the end of the session.
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"

namespace {

const wchar_t EditorStillRuns[] = L"Please close the editor before closing the tool, otherwise it may cause the debug "
                                  L"mode to fail to disable properly.";
// Starts with a space because the names of the switches go in front: "Preview" gives "Preview log
// switch will be turned off. ...".
const wchar_t AlreadyOnEnd[] = L" log switch will be turned off. Please use this tool to automatically turn on the "
                               L"log switch for collecting logs in the future.";

class DialogEndTest : public AppDialogTest {
protected:
    // Four switches are values that must exist and hold "0"; value_or(L"absent") makes a missing
    // value fail instead of counting as off. The other two are on for as long as their marker
    // exists, so off means that it is gone.
    void ExpectAllSwitchesOff()
    {
        EXPECT_EQ(L"0", DebugMode().value_or(L"absent"));
        EXPECT_EQ(L"0", AipLog().value_or(L"absent"));
        EXPECT_EQ(L"0", SignLog().value_or(L"absent"));
        EXPECT_EQ(L"0", CreatorLog().value_or(L"absent"));
        EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
        EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
    }
};

TEST_F(DialogEndTest, CloseIsRefusedWhileTheEditorRunsAndAcceptedAfterItHasEnded)
{
    OpenDialog();
    ClickCheckBox();
    auto editor = std::make_unique<StandInProcess>(L"KelvoPDFEditor.exe");

    Send(WM_CLOSE);
    // The rest of the test sends to this window again, so it stops here if the first request has
    // already destroyed it.
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_EQ(std::vector<std::wstring>{EditorStillRuns}, BoxTexts());
    EXPECT_EQ(L"1", DebugMode().value_or(L"absent"));

    editor.reset();
    Send(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(window));
    // The one box is still the refusal from the first request, as the record is not cleared in
    // between.
    EXPECT_EQ(1u, ui->boxes.size()) << "no switch was on before: nothing more to say";
    ExpectAllSwitchesOff();
}

TEST_F(DialogEndTest, EscEndsTheDialogEvenWhileTheEditorRunsAndSwitchesEverythingOff)
{
    OpenDialog();
    ClickCheckBox();
    const StandInProcess editor(L"KelvoPDFEditor.exe");
    // Windows turns Esc in a dialog into the IDCANCEL command, which, unlike WM_CLOSE, is expected
    // to end the dialog without the box about the editor.
    Click(IDCANCEL);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(BoxTexts().empty());
    ExpectAllSwitchesOff();
    EXPECT_FALSE(FileSystem::Exists(output)) << "the default output folder held nothing and is removed";
}

TEST_F(DialogEndTest, TheEndNamesTheSwitchesThatWereOnBeforeTheStart)
{
    struct Case {
        bool debugMode;
        bool trace;
        bool preview;
        std::wstring names; // empty: no box
    };
    const Case cases[] = {
        {false, false, false, L""},
        {false, false, true, L"Preview"},
        {true, false, false, L"Editor debug mode"},
        {true, true, true, L"Editor debug mode, Upate, Preview"},
        {false, true, false, L"Upate"},
    };
    // All cases share one fixture, so each must leave the switches off for the next: a marker is
    // only ever planted here, and a case without one relies on the previous dialog's end having
    // removed it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        SetDebugModeBefore(c.debugMode ? L"1" : L"0");
        if (c.trace)
            WriteTestFile(TraceMarker(), "");
        // The preview marker is planted as a folder, the trace marker as a file.
        if (c.preview)
            FileSystem::MakeDirectories(PreviewMarker());
        OpenDialog();
        // Drops whatever the opening showed, so that only boxes of the end are compared below.
        ui->boxes.clear();

        DestroyDialog();

        if (c.names.empty()) {
            EXPECT_TRUE(BoxTexts().empty());
        } else {
            ASSERT_EQ(std::vector<std::wstring>{c.names + AlreadyOnEnd}, BoxTexts());
            EXPECT_EQ(L"warn", ui->boxes[0].caption);
        }
        ExpectAllSwitchesOff();
    }
}

TEST_F(DialogEndTest, ADefaultOutputFolderWithTheToolLogInItStays)
{
    OpenDialog();
    // Must be set before the click: the failed opening is what puts a log line into the folder,
    // and a folder that is not empty has to survive the end.
    ui->shellResult = 2;
    Click(IDC_BUTTON_OPEN_FOLDER); // logs its failure into the folder
    DestroyDialog();
    EXPECT_TRUE(FileSystem::IsDirectory(output));
    EXPECT_FALSE(FileSystem::ListFolder(output).empty());
}

TEST_F(DialogEndTest, TheEndOfTheSessionSwitchesEverythingOffOnceWithoutBoxes)
{
    SetDebugModeBefore(L"1"); // would be named in a box at a normal end
    OpenDialog();
    ClickCheckBox();

    Send(WM_ENDSESSION, FALSE, 0); // another program cancelled the end: nothing happens
    EXPECT_EQ(L"1", CreatorLog().value_or(L"absent"));
    EXPECT_TRUE(FileSystem::Exists(TraceMarker()));

    Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    ExpectAllSwitchesOff();
    EXPECT_TRUE(BoxTexts().empty());
    // LogLines gives what was logged since its last call, so this reading also uses up the two
    // "session ends" lines, and the check at the end of the test sees only what came later.
    const std::vector<std::string> lines = WithoutTimes(LogLines());
    EXPECT_EQ(1u, Containing(lines, "[INFO] session ends: turning all log switches off").size());
    EXPECT_EQ(1u, Containing(lines, "[INFO] session ends: log switches turned off").size());

    // Should the process live on, its end neither asks nor switches again.
    Send(WM_ENDSESSION, TRUE, 0);
    // Works as a probe: a second switching off during the destruction would turn this "1" into
    // "0", and a switch found on would be named in a box.
    SetDebugModeBefore(L"1");
    DestroyDialog();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(L"1", DebugMode().value_or(L"absent"));
    EXPECT_TRUE(Containing(WithoutTimes(LogLines()), "session ends").empty());
}

// Nothing may leave a window procedure: a handler whose work throws logs what was thrown, shows the
// one failure box, and the dialog goes on as before. Only a file-system error is logged as one.
TEST_F(DialogEndTest, AHandlerWhoseWorkThrowsIsReportedAndTheDialogGoesOn)
{
    struct Case {
        const char* where;
        // Sets the hook that throws, on a script that has just been reset.
        std::function<void(RegInfoScript&)> arm;
        std::size_t boxesBefore; // boxes of the click before the error's
        std::string line;        // how the error line begins, time stamp and level cut off
    };
    const Case cases[] = {
        {"export",
         [](RegInfoScript& s) { s.duringExport = [] { throw std::runtime_error("export exploded"); }; }, 0,
         "unexpected err: std::runtime_error: export exploded"},
        {"product information",
         [](RegInfoScript& s) { s.duringProductInfo = [] { throw std::bad_alloc(); }; }, 1,
         "unexpected err: std::bad_alloc: std::bad_alloc"},
        {"file system",
         [](RegInfoScript& s) {
             s.duringExport = [] { throw FileSystem::Error("copy", ERROR_DISK_FULL, L"C:\\x"); };
         },
         0, "file sys err: copy: "},
    };
    OpenDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ui->boxes.clear();
        KeepOnlyTheToolLogInTheOutput();
        *script = RegInfoScript{};
        // Comes after the reset, which would otherwise wipe the hook; the reset also keeps the
        // previous case's hook from firing again.
        c.arm(*script);
        // Called only to discard the lines logged so far, so that the errors counted below belong
        // to this click.
        LogLines();

        Click(IDOK);

        // For "product information" this means two boxes, one shown before the throw and the
        // failure box; for the others just the failure box. Stopping here also protects the back()
        // calls below.
        ASSERT_EQ(c.boxesBefore + 1, ui->boxes.size()) << testing::PrintToString(BoxTexts());
        // The text and code are the same whatever was thrown; only the log line tells the cases
        // apart.
        EXPECT_EQ(L"Operation failure. [file system error(-22)]", ui->boxes.back().text);
        EXPECT_EQ(L"warn", ui->boxes.back().caption);
        // " err: " occurs in both "unexpected err: " and "file sys err: ", so one filter finds
        // either kind, and a doubled report would fail the count.
        const std::vector<std::string> errors = Containing(WithoutTimes(LogLines()), " err: ");
        ASSERT_EQ(1u, errors.size()) << testing::PrintToString(errors);
        // rfind with position 0 can match only at the start, so 0 means "begins with". The
        // file-system case gives just its beginning, "file sys err: copy: ", and leaves the rest
        // of the line open.
        EXPECT_EQ(0u, errors[0].rfind("[ERROR] " + c.line, 0)) << errors[0];
        EXPECT_TRUE(::IsWindow(window));
        // The button's text and both controls must be back in their idle state, or the user could
        // not start another run after the failure.
        EXPECT_EQ(L"Collect logs", ItemText(IDOK));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDOK)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_CHECK_COMPONENT_LOGS)));
    }
    // And the next click works.
    *script = RegInfoScript{};
    ui->boxes.clear();
    ui->answers = {IDYES};
    Click(IDOK);
    EXPECT_EQ(L"Collect logs success", ui->boxes.back().text);
}

} // namespace
