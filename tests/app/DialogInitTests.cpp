// The main dialog as it opens: the window, the default output folder, the product check, the
// machine and product text, the log switches and the check box.
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"

namespace {

// Compared by index with the lines of the help box, so the entries stay in the order shown there.
// A nullptr marks a line of which only the beginning is checked.
const wchar_t* const HelpLines[] = {
    L"Step1: Open the tool, and it will automatically activate debug mode.",
    nullptr, // Step2: our own wording
    L"Step3: Click <Clear logs> to clear the logs",
    L"Step4: Open Kelvo PDF Editor and reproduce the issue.",
    L"Step5: Click <Collect Logs> to collect logs.(Please do not close the Editor during execution)",
    L"Step6: Close the tool, which will deactivate debug mode automatically.",
    L"Step7: Send us the collected logs.",
};

// Cuts at each CR LF and leaves the pair out: "a\r\nb" is cut at 1, goes on from 3 and gives "a"
// and "b". There is one piece more than there are breaks, so an empty text gives one empty line.
std::vector<std::wstring> SplitCrLf(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(L"\r\n"); end != std::wstring::npos; end = text.find(L"\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The rest after the last break, even when it is empty. A break at the end of the help text
    // would therefore count as an eighth line.
    lines.push_back(text.substr(start));
    return lines;
}

TEST_F(AppDialogTest, OpensWithItsWindowSetUpAndSwitchesTheRegistryLogsOn)
{
    OpenDialog();
    // No box and no quit code: each failure that the other tests script shows up in one of the
    // two.
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(ui->quitCodes.empty());

    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    EXPECT_EQ(std::wstring(L"Kelvo Info Collect Tool"), caption);
    EXPECT_EQ(output, ItemText(IDC_EDIT_SAVE_PATH));
    EXPECT_TRUE(FileSystem::IsDirectory(output));
    // "/toollog_" has 9 characters, so the comparison ends right after it and leaves the rest of
    // the file name open.
    EXPECT_EQ(output + L"/toollog_", ToolLog::instance().currentFilePath().substr(0, output.size() + 9))
        << "the tool log goes into the output folder";

    const std::vector<std::wstring> help = SplitCrLf(ItemText(IDC_EDIT_HELP));
    // Stops the test on another count, because the loop uses the same index for HelpLines, which
    // has seven entries.
    ASSERT_EQ(7u, help.size());
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (HelpLines[i])
            EXPECT_EQ(HelpLines[i], help[i]);
        else
            EXPECT_EQ(0u, help[i].rfind(L"Step2: ", 0)) << help[i];
    }
    EXPECT_FALSE(IsChecked());

    // A missing value turns into "absent", which fails the comparison and tells in the message
    // that nothing was written.
    EXPECT_EQ(L"1", DebugMode().value_or(L"absent"));
    EXPECT_EQ(L"1", AipLog().value_or(L"absent"));
    EXPECT_EQ(L"1", SignLog().value_or(L"absent"));
    EXPECT_EQ(L"1", CreatorLog().value_or(L"absent"));
    EXPECT_FALSE(FileSystem::Exists(TraceMarker())) << "file switches are only recorded at start";
    EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));

    // The machine text built at the start and the product text, as the report of a collection
    // shows them: eight labelled lines, then seven and a blank one.
    Click(IDOK);
    ASSERT_EQ(L"Collect logs success", BoxTexts().back());
    const std::string report = FileSystem::ReadWholeFile(output + L"\\KelvoPDFEditorInfo.txt");
    // Where the next search starts. It moves behind each label found, so the labels have to appear
    // in this order and not just somewhere in the report.
    std::size_t at = 0;
    // Each label but the first brings the line break before it, so it matches only at the start of
    // a line. The values are left open where they depend on the machine; "64bit" and the install
    // path are fixed.
    const std::vector<std::string> labels{"Kernel: ",           "\r\nOS: ",          "\r\nOS Bit: 64bit",
                                          "\r\nCPU Bit: ",        "\r\nCPU Architecture: ", "\r\nCPU Count: ",
                                          "\r\nTotal Memory: ",   "\r\nUser group: ",  "\r\nPlatform: ",
                                          "\r\nInstall path: " + WideToUtf8(install) + "\r\n"};
    for (const std::string& label : labels) {
        const std::size_t found = report.find(label, at);
        ASSERT_NE(std::string::npos, found) << label << " after " << at << " in:\n" << report;
        at = found + label.size();
    }
    // Two line breaks in a row are the blank line at the end. The labels found above prove that
    // the report has more than four characters.
    EXPECT_EQ("\r\n\r\n", report.substr(report.size() - 4));

    // The About item of the system menu.
    wchar_t item[128] = {};
    ::GetMenuStringW(::GetSystemMenu(window, FALSE), IDM_ABOUTBOX, item, 128, MF_BYCOMMAND);
    // The item is looked up by its command id, so its place in the menu does not matter.
    EXPECT_EQ(std::wstring(L"&About KelvoInfoCollectTool_MFC..."), item);
}

TEST_F(AppDialogTest, OpensWithTheCheckBoxTickedOnlyWhenBothFileSwitchesWereOn)
{
    struct Case {
        bool trace;
        bool preview;
        bool checked;
    };
    // The fourth combination, both off, is the start that the first test checks. One switch alone
    // leaves the box unticked.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "trace " << c.trace << " preview " << c.preview);
        // The two switches differ in kind: the trace marker is a file, the preview marker a
        // folder.
        if (c.trace)
            WriteTestFile(TraceMarker(), "");
        if (c.preview)
            FileSystem::MakeDirectories(PreviewMarker());
        OpenDialog();
        EXPECT_EQ(c.checked, IsChecked());
        DestroyDialog(); // switches both off again
        EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
        EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
        // The record of boxes belongs to the fixture and not to the dialog, so it is emptied
        // before the next case opens one.
        ui->boxes.clear();
    }
}

TEST_F(AppDialogTest, WithoutAProductShowsOneBoxQuitsWithZeroAndChangesNoSwitch)
{
    script->noProduct = true;
    OpenDialog();
    // ASSERT, because the lines below read the first box.
    ASSERT_EQ(1u, ui->boxes.size());
    EXPECT_EQ(L"No Editor has been detected. Please install it and try again", ui->boxes[0].text);
    EXPECT_EQ(L"warn", ui->boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_OK), ui->boxes[0].type);
    EXPECT_EQ(window, ui->boxes[0].owner);
    EXPECT_EQ(std::vector<int>{0}, ui->quitCodes);
    // 99 stands in for a missing quit code, so that it cannot pass for the expected 0.
    EXPECT_EQ(0, dialog->QuitCode().value_or(99));

    DestroyDialog();
    EXPECT_EQ(1u, ui->boxes.size()) << "nothing shown at the end";
    // Checked after the dialog is gone, so this covers the switching off at the end as well as the
    // start.
    EXPECT_FALSE(DebugMode().has_value());
    EXPECT_FALSE(CreatorLog().has_value());
    EXPECT_FALSE(FileSystem::Exists(output)) << "the empty default output folder is removed";
}

TEST_F(AppDialogTest, UnreadableProductInformationQuitsWithMinusOneAndTouchesNoSwitch)
{
    struct Case {
        ErrorCode code;
        std::wstring box;
    };
    // Most of the message comes from the error code, with its text and number in brackets, but a
    // failed uninstall lookup has a sentence of its own. Both end with -1, unlike a missing
    // product, which ends with 0.
    const Case cases[] = {
        {RegistryKeyNotExist, L"get product info failure. [registry key does not exist(-6)]"},
        {UninstallFailure, L"Kelvo PDF Editor is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        script->productInfo = c.code;
        OpenDialog();
        EXPECT_EQ(std::vector<std::wstring>{c.box}, BoxTexts());
        EXPECT_EQ(std::vector<int>{-1}, ui->quitCodes);
        DestroyDialog();
        // The count is taken again after the dialog is destroyed: a second box would mean that
        // closing tried to switch off logs that were never switched on.
        EXPECT_EQ(1u, ui->boxes.size()) << "nothing shown at the end";
        EXPECT_FALSE(DebugMode().has_value());
        EXPECT_FALSE(AipLog().has_value());
        // Both records would otherwise carry over, and the next case expects exactly one box and
        // one quit code.
        ui->boxes.clear();
        ui->quitCodes.clear();
    }
}

TEST_F(AppDialogTest, EachFailingRegistrySwitchIsShownInTurnAndTheDialogStillOpens)
{
    // Five different codes, so the number in a box tells which step it came from.
    script->switchStates = OpenRegistryKeyFailure;
    script->debugMode = SetRegistryValueFailure;
    script->aipLog = CreateRegistryKeyFailure;
    script->signLog = RegistryKeyNotExist;
    script->creatorLog = UnknownPlatform;
    ToolLog::instance().close(); // every line of the initialisation in the dialog's folder
    OpenDialog();
    const std::vector<std::wstring> expected = {
        L"Failed to retrieve the option to generate logs from the registr. [open registry key failure(-4)]",
        L"set the option to app generate logs from the registr failure. [set registry value failure(-7)]",
        L"set the option to AIP generate logs from the registr failure. [create registry key failure(-15)]",
        L"set the option to Quillmark generate logs from the registr failure. [registry key does not exist(-6)]",
        L"set the option to creator generate logs from the registr failure. [unknown platform(-3)]",
    };
    // Compares texts, count and order at once: the read of the switches comes first, then the four
    // settings. A failure in one does not keep the next from being tried.
    EXPECT_EQ(expected, BoxTexts());
    for (const ShownBox& box : ui->boxes) {
        EXPECT_EQ(L"warn", box.caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_OK), box.type);
    }
    // These failures only warn. Unlike unreadable product information, they give no quit code and
    // leave the window open.
    EXPECT_TRUE(ui->quitCodes.empty());
    EXPECT_TRUE(::IsWindow(window));
    // Every box text is logged at ERROR, in the same order.
    ToolLogReader fromStart;
    const std::vector<std::string> errors = Containing(WithoutTimes(fromStart.NewLines()), "[ERROR] ");
    ASSERT_EQ(5u, errors.size());
    EXPECT_EQ("[ERROR] Failed to retrieve the option to generate logs from the registr. [open registry key failure(-4)]",
              errors[0]);
}

TEST_F(AppDialogTest, ARegistryKeyNotYetThereIsNoFailureOfTheSwitchRead)
{
    // The same code counts as a failure when a switch is being set, as for signLog in the test
    // above. When the states are read, it brings no box.
    script->switchStates = RegistryKeyNotExist;
    OpenDialog();
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
