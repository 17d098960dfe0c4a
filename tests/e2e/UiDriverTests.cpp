// The UI driver against a small program of known windows, under the same Wine as the
// end-to-end tests: if these fail, the end-to-end failures say nothing about the tool.
#include "core/TextConversion.h"
#include "tests/e2e/UiDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The argument given to this program picks what it shows: "box" a question box, "dialog" a dialog
// with button 1004.
std::wstring DriverTarget()
{
    return WindowsPathOfBuildFile(KELVO_DRIVER_TARGET);
}

TEST(UiDriver, ReadsAQuestionBoxAndAnswersIt)
{
    TempFolder folder;
    DrivenProcess target(DriverTarget(), L"box", folder.path());

    const MessageBoxView box = target.WaitForBox(L"Warn");
    EXPECT_EQ(L"Continue?", box.text);
    EXPECT_EQ(L"Yes|No", box.ButtonTexts());
    ASSERT_EQ(2u, box.buttons.size());
    EXPECT_EQ(IDYES, box.buttons[0].id);
    EXPECT_EQ(IDNO, box.buttons[1].id);
    EXPECT_EQ(IDNO, box.defaultButton);

    target.Answer(box, IDNO);
    // The target ends with the id of the pressed button as its exit code, which proves that the
    // click reached "No".
    EXPECT_EQ(static_cast<DWORD>(IDNO), target.WaitForExit());
}

TEST(UiDriver, ClicksADialogButtonAnswersItsBoxAndEndsTheDialogWithEsc)
{
    TempFolder folder;
    DrivenProcess target(DriverTarget(), L"dialog", folder.path());
    const HWND dialog = target.WaitForWindow(L"Driver Target");
    target.WaitUntilReady(dialog, {1004});

    Click(dialog, 1004);
    const MessageBoxView box = target.WaitForBox(L"warn");
    EXPECT_EQ(L"Pressed once", box.text);
    EXPECT_EQ(L"OK", box.ButtonTexts());
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "a box owned by the dialog disables it";
    EXPECT_THROW(Click(dialog, 1004), UiDriverError) << "a disabled dialog cannot be clicked";

    target.Answer(box, IDOK);
    // Answer returns when the box has gone, which can be before the click handler is done; the
    // button's new label is read after this wait.
    target.WaitUntilReady(dialog, {1004});
    EXPECT_EQ(L"Pressed", WindowText(GetDlgItem(dialog, 1004)));

    // Escape reaches the dialog as Cancel, and the dialog's result becomes the exit code.
    PressKey(dialog, VK_ESCAPE);
    EXPECT_EQ(static_cast<DWORD>(IDCANCEL), target.WaitForExit());
}

TEST(UiDriver, AWaitThatTimesOutNamesWhatTheProcessShows)
{
    TempFolder folder;
    DrivenProcess target(DriverTarget(), L"dialog", folder.path());
    target.WaitForWindow(L"Driver Target");
    try {
        // Half a second instead of the default minute, since this wait is meant to fail.
        target.WaitForWindow(L"Another window", 500);
        FAIL() << "the wait did not time out";
    } catch (const UiDriverError& error) {
        // The text searched for is in the form Describe writes, so a change of its format has to
        // be made here too.
        EXPECT_NE(std::string::npos, std::string(error.what()).find("window \"Driver Target\"")) << error.what();
    }
}

} // namespace
