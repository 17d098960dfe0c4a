// The buttons' captions as the user sees them the moment a click's last box has closed, after
// success and after failure.
#include "tests/app/AppDialogFixture.h"
#include "tests/app/TaskWindow.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "tests/support/HeldFile.h"

#include <functional>
#include <utility>

namespace {

using Captions = std::vector<std::pair<int, std::wstring>>;

// ReadCaptions walks this list and returns its results in the same order, so the two can be
// compared as a whole; a button added here is checked in every case.
const Captions NormalCaptions = {
    {IDOK, L"Collect logs"},
    {IDC_BUTTON_CLEAR_LOGS, L"Clear logs"},
    {IDC_BUTTON_DATA_MASKING, L"Data masking"},
    {IDC_BUTTON_BROWSE, L"Browse"},
    {IDC_BUTTON_OPEN_FOLDER, L"Open folder"},
};

Captions ReadCaptions(HWND dialog)
{
    Captions captions;
    for (const auto& [id, normal] : NormalCaptions) {
        wchar_t text[64] = {};
        ::GetDlgItemTextW(dialog, id, text, 64);
        captions.emplace_back(id, text);
    }
    return captions;
}

TEST_F(AppDialogTest, EveryButtonReadsAsUsualRightAfterAClicksLastBox)
{
    // One folder serves all cases, and what a case leaves in it stays for the next, so the names
    // must not collide: "chosen" and "file" end up as files, and "gone" is never created.
    const TempFolder place;
    // Declared outside the cases because the arranging function returns before the click, and the
    // file has to stay open during it.
    std::unique_ptr<HeldFile> held;
    struct Case {
        const char* name;
        std::function<void()> arrange; // before the click, the dialog open
        int click;
        std::wstring lastBox;
    };
    const Case cases[] = {
        {"collect logs, success", [] {}, IDOK, L"Collect logs success"},
        {"collect logs, the folder replaced by a file",
         [&] {
             // Browse makes the folder the dialog's choice, and only then does a file take its
             // place. A save folder that cannot be listed counts as not empty, so the dialog asks,
             // and the Yes lets the collection run into its failure.
             ui->pickedFolder = place / L"chosen";
             Click(IDC_BUTTON_BROWSE);
             FileSystem::RemoveTree(place / L"chosen");
             WriteTestFile(place / L"chosen", "not a folder");
             ui->answers = {IDYES};
         },
         IDOK, L"Extract log failure. [copy file failure(-14)]"},
        {"collect logs, the work throws",
         [&] { script->duringExport = [] { throw std::runtime_error("export exploded"); }; }, IDOK,
         L"Operation failure. [file system error(-22)]"},
        {"data masking, success", [&] { WriteTestFile(output + L"\\notes.txt", "text"); }, IDC_BUTTON_DATA_MASKING,
         L"Data masking success!"},
        {"data masking, the folder deleted meanwhile", [&] { SetSaveFolderText(place / L"gone"); },
         IDC_BUTTON_DATA_MASKING, L"Data masking failure [directory does not exist(-21)]"},
        {"clear logs, success", [&] { ui->answers = {IDYES}; }, IDC_BUTTON_CLEAR_LOGS, L"Delete log completed"},
        {"clear logs, a log held open",
         [&] {
             held = std::make_unique<HeldFile>(localProduct + L"\\editor.log");
             ui->answers = {IDYES};
         },
         IDC_BUTTON_CLEAR_LOGS,
         L"Some log files were not successfully deleted, possibly because the files were occupied, but it does not "
         L"affect the use of the editor or tool."},
        {"open folder, the folder deleted meanwhile", [&] { SetSaveFolderText(place / L"gone"); },
         IDC_BUTTON_OPEN_FOLDER, L"Directory does not exist."},
        {"browse, the folder cannot be made",
         [&] {
             // A folder cannot be created below a regular file, so the picked path is bound to
             // fail.
             WriteTestFile(place / L"file", "a file where a folder would go");
             ui->pickedFolder = place / L"file\\below";
         },
         IDC_BUTTON_BROWSE, L"Create directory failure"},
        {"the check box, a switch that cannot be set",
         [&] { WriteTestFile(install + L"Shell Extensions", "a file in the folder's place"); },
         IDC_CHECK_COMPONENT_LOGS,
         L"Enable log failure, Maybe administrator privileges are required to access " + install +
             L" [insufficient privileges(-13)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDialog();
        *script = RegInfoScript{};
        // Removes what an earlier case collected; otherwise the collection would ask its question,
        // for which most cases queue no answer.
        KeepOnlyTheToolLogInTheOutput();
        // Plants the logs again, since a collection or a clearing in an earlier case has deleted
        // them.
        PlantSpread();
        c.arrange();
        // After the arranging step, whose own clicks may have shown boxes; only those of the click
        // under test should count.
        ui->boxes.clear();
        // Each box posts a read of the captions to a window of the dialog's thread, which handles
        // it first thing once the box has closed: in the loop that runs while the click's work
        // goes on, or after the click.
        TaskWindow reader;
        std::vector<Captions> reads;
        ui->onBox = [&](const ShownBox&) { reader.tasks.Post([&] { reads.push_back(ReadCaptions(window)); }); };

        if (c.click == IDC_CHECK_COMPONENT_LOGS)
            ClickCheckBox();
        else
            Click(c.click);
        // Runs the reads still queued, so that the last box has its captions recorded before they
        // are checked.
        Pump();

        // The callback refers to reader and reads, which end with this pass of the loop, so it
        // must not outlive them.
        ui->onBox = nullptr;
        // Releases the log, so that later cases and the final wipe can delete it.
        held.reset();
        // Takes away the file the check box case put in the folder's place; when a folder or
        // nothing is there, this does nothing.
        if (FileSystem::IsRegularFile(install + L"Shell Extensions"))
            FileSystem::RemoveFile(install + L"Shell Extensions");
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_EQ(c.lastBox, ui->boxes.back().text) << testing::PrintToString(BoxTexts());
        // One read per box, which also guarantees that reads.back() below belongs to the last box.
        ASSERT_EQ(ui->boxes.size(), reads.size());
        // Earlier reads are not compared: between two boxes a button may rightly show its working
        // caption, such as "Collecting logs".
        EXPECT_EQ(NormalCaptions, reads.back());
        DestroyDialog();
    }
}

} // namespace
