// "Browse", "Open folder", "Clear logs", the component-logs check box and "Data masking".
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "tests/support/HeldFile.h"

namespace {

// Held against the box character for character, line break included.
const wchar_t ClearQuestion[] =
    L"Clicking <Yes> will delete all generated log files.\nPlease confirm that the logs have been collected before "
    L"deleting.";
// Expected when one log file is held open, in place of the "completed" text.
const wchar_t ClearPartly[] = L"Some log files were not successfully deleted, possibly because the files were "
                              L"occupied, but it does not affect the use of the editor or tool.";

TEST_F(AppDialogTest, BrowseTakesTheChosenFolderAndGivesADriveRootAFolderOfItsOwn)
{
    const TempFolder place;
    struct Case {
        std::wstring chosen;
        std::wstring savePath;
    };
    // Only the drive root is changed on its way to the edit field, as the /out: folder is. The
    // other two are taken as chosen.
    const Case cases[] = {
        {place / L"Data", place / L"Data"},
        {place / L"new\\deeper", place / L"new\\deeper"}, // created with its parents
        {L"C:\\", L"C:\\KelvoExtractInfo"},
    };
    OpenDialog();
    // The folder the picker should open in: the default one at first, then the one chosen last.
    std::wstring before = output;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.chosen));
        ui->pickedFolder = c.chosen;
        const std::size_t calls = ui->pickerCalls.size();

        Click(IDC_BUTTON_BROWSE);

        // Exactly one call for one click; only after that may the last call be read.
        ASSERT_EQ(calls + 1, ui->pickerCalls.size());
        EXPECT_EQ(window, ui->pickerCalls.back().owner);
        EXPECT_EQ(before, ui->pickerCalls.back().initialFolder);
        EXPECT_EQ(c.savePath, ItemText(IDC_EDIT_SAVE_PATH));
        EXPECT_TRUE(FileSystem::IsDirectory(c.savePath));
        before = c.savePath; // where the picker opens next
        // The tool log follows the folder from its next line on.
        EXPECT_EQ(c.savePath + L"/toollog_", ToolLog::instance().currentFilePath().substr(0, c.savePath.size() + 9));
    }
    EXPECT_TRUE(BoxTexts().empty());
    // This folder lies in the drive root, outside the temporary folder, so it has to be removed
    // here.
    FileSystem::RemoveTree(L"C:\\KelvoExtractInfo");
}

TEST_F(AppDialogTest, BrowseChangesNothingWhenCancelledOrWhenTheFolderCannotBeMade)
{
    const TempFolder place;
    // A file where a parent folder would have to be, so that "file\sub" cannot be created.
    WriteTestFile(place / L"file", "x");
    OpenDialog();

    // No value is how the picker reports a cancel. That shows no box, while a folder that cannot
    // be made shows one.
    ui->pickedFolder.reset(); // cancelled
    Click(IDC_BUTTON_BROWSE);
    EXPECT_TRUE(BoxTexts().empty());

    ui->pickedFolder = place / L"file\\sub";
    Click(IDC_BUTTON_BROWSE);
    ASSERT_EQ(std::vector<std::wstring>{L"Create directory failure"}, BoxTexts());
    EXPECT_EQ(L"warn", ui->boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_OK), ui->boxes[0].type);

    // One call for the cancelled click and one for the failed one. The second still started in the
    // old folder, so cancelling had changed nothing; the lines below check the same after the
    // failure.
    ASSERT_EQ(2u, ui->pickerCalls.size());
    EXPECT_EQ(output, ui->pickerCalls.back().initialFolder);
    EXPECT_EQ(output, ItemText(IDC_EDIT_SAVE_PATH));
    EXPECT_EQ(output + L"/toollog_", ToolLog::instance().currentFilePath().substr(0, output.size() + 9));
}

TEST_F(AppDialogTest, OpenFolderOpensTheShownFolderOrSaysWhyNot)
{
    const TempFolder place;
    struct Case {
        std::wstring folder;
        // What the shell call returns. ShellExecute reports success with a value above 32, so 42
        // is a success and 2 an error.
        int shellResult;
        std::vector<std::wstring> boxes;
        std::size_t shellCalls;
        const char* logged; // the one line of the click, if any
    };
    // A failing shell call is logged but shows no box, while a missing folder is both shown and
    // logged and never reaches the shell. An empty field does nothing at all.
    const Case cases[] = {
        {output, 42, {}, 1, nullptr},
        {output, 2, {}, 1, "[ERROR] Failed to open directory. Error code: 2"},
        {place / L"gone", 42, {L"Directory does not exist."}, 0, "[ERROR] Directory does not exist."},
        {L"", 42, {}, 0, nullptr},
    };
    OpenDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.folder));
        ui->boxes.clear();
        ui->shellCalls.clear();
        ui->shellResult = c.shellResult;
        SetSaveFolderText(c.folder);
        // The result is dropped on purpose: this takes the lines written so far, so that the call
        // after the click returns only what the click logged.
        LogLines();

        Click(IDC_BUTTON_OPEN_FOLDER);

        EXPECT_EQ(c.boxes, BoxTexts());
        ASSERT_EQ(c.shellCalls, ui->shellCalls.size());
        // Without a call there is no first element to read.
        if (c.shellCalls) {
            EXPECT_EQ(c.folder, ui->shellCalls[0].path);
        }
        const std::vector<std::string> lines = WithoutTimes(LogLines());
        if (c.logged) {
            EXPECT_EQ(std::vector<std::string>{c.logged}, lines);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(AppDialogTest, ClearLogsDeletesOnlyAfterYesAndTellsHowItWent)
{
    struct Case {
        int answer;
        bool holdAFile;
        std::vector<std::wstring> boxes; // after the question
    };
    const Case cases[] = {
        {IDNO, false, {}},
        {IDYES, false, {L"Delete log completed"}},
        {IDYES, true, {ClearPartly}},
    };
    OpenDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " held " << c.holdAFile);
        // Each case starts from the same files, because the case before may have deleted some. The
        // output folder is made again after the wipe.
        WipePlaces();
        FileSystem::MakeDirectories(output);
        PlantSpread();
        // Lives until the end of the round, so the file is still held while the checks run and is
        // free again before the next wipe.
        std::unique_ptr<HeldFile> held;
        if (c.holdAFile)
            held = std::make_unique<HeldFile>(localProduct + L"\\editor.log");
        ui->boxes.clear();
        ui->answers = {c.answer};

        Click(IDC_BUTTON_CLEAR_LOGS);

        // Guards the first box read below and also the step past it, begin() + 1.
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_EQ(ClearQuestion, ui->boxes[0].text);
        EXPECT_EQ(L"Warn", ui->boxes[0].caption);
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter deletes nothing.
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2), ui->boxes[0].type);
        const std::vector<std::wstring> texts = BoxTexts();
        EXPECT_EQ(c.boxes, std::vector<std::wstring>(texts.begin() + 1, texts.end()));
        // This file goes after Yes even when the other one is held: a file that cannot be deleted
        // does not stop the rest. Its upper-case extension counts as a log too.
        EXPECT_EQ(c.answer == IDNO, FileSystem::Exists(localProduct + L"\\EDITOR2.LOG"));
        EXPECT_EQ(c.answer == IDNO || c.holdAFile, FileSystem::Exists(localProduct + L"\\editor.log"));
    }
}

TEST_F(AppDialogTest, TheCheckBoxSwitchesBothFileLogsOnAndOff)
{
    OpenDialog();
    ClickCheckBox();
    EXPECT_TRUE(IsChecked());
    // One click sets both switches, a file for the trace and a folder for the preview, and the
    // second click removes both.
    EXPECT_TRUE(FileSystem::IsRegularFile(TraceMarker()));
    EXPECT_TRUE(FileSystem::IsDirectory(PreviewMarker()));
    ClickCheckBox();
    EXPECT_FALSE(IsChecked());
    EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
    EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
    EXPECT_TRUE(BoxTexts().empty());
}

// The preview switch cannot be made when its parent is a file: the box names the install folder,
// and the check box goes back to how it was (the update switch stays as it was set).
TEST_F(AppDialogTest, TheCheckBoxGoesBackWhenASwitchCannotBeSet)
{
    // Put there before the dialog opens; a file of this name keeps the folder for the preview
    // marker from being made.
    WriteTestFile(install + L"Shell Extensions", "a file in the folder's place");
    OpenDialog();
    ClickCheckBox();
    EXPECT_EQ(std::vector<std::wstring>{L"Enable log failure, Maybe administrator privileges are required to access " +
                                        install + L" [insufficient privileges(-13)]"},
              BoxTexts());
    EXPECT_FALSE(IsChecked());
    FileSystem::RemoveFile(install + L"Shell Extensions");
}

TEST_F(AppDialogTest, DataMaskingMasksTheFolderAndShowsHowItWent)
{
    OpenDialog();
    const std::wstring text = output + L"\\notes.txt";
    WriteTestFile(text, "user " + WideToUtf8(user) + " was here\r\n");
    // Holds the same user name as the text file and must come out unchanged, which shows that
    // masking does not touch this kind of file.
    WriteTestFile(output + L"\\data.bin", "user " + WideToUtf8(user));
    std::vector<std::wstring> captionsAtBoxes;
    // Reads the button's caption while the box is up. After the click it is too late, since the
    // caption has been put back by then.
    ui->onBox = [&](const ShownBox&) { captionsAtBoxes.push_back(ItemText(IDC_BUTTON_DATA_MASKING)); };

    Click(IDC_BUTTON_DATA_MASKING);

    EXPECT_EQ(std::vector<std::wstring>{L"Data masking success!"}, BoxTexts());
    EXPECT_EQ(std::vector<std::wstring>{L"Data maskinging"}, captionsAtBoxes);
    EXPECT_EQ(L"Data masking", ItemText(IDC_BUTTON_DATA_MASKING));
    EXPECT_EQ(std::string::npos, ReadFileText(text).find(WideToUtf8(user)));
    EXPECT_EQ("user " + WideToUtf8(user), ReadFileText(output + L"\\data.bin"));

    struct Case {
        std::wstring folder;
        std::wstring box;
    };
    const TempFolder place;
    // A folder that is gone gives a failure with its code, while an empty field only asks for a
    // folder. In both cases the button must end with its usual caption.
    const Case cases[] = {
        {place / L"gone", L"Data masking failure [directory does not exist(-21)]"},
        {L"", L"Please select Folder"},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        SetSaveFolderText(c.folder);
        Click(IDC_BUTTON_DATA_MASKING);
        EXPECT_EQ(std::vector<std::wstring>{c.box}, BoxTexts());
        EXPECT_EQ(L"Data masking", ItemText(IDC_BUTTON_DATA_MASKING));
    }
}

} // namespace
