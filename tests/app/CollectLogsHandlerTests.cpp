// "Collect logs": the question, the collection, the registry export, the report, the clean-up
// and the shell, with their boxes and log lines in order.
#include "tests/app/AppDialogFixture.h"

#include "app/resource.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>

namespace {

const wchar_t NotEmptyQuestion[] = L"The log save directory is not empty. Clicking <Yes> to collect logs may overwrite "
                                   L"old log files. Do you want to continue?";
const wchar_t AdvancedFailure[] = L"Export registry-Advanced failure. [get registry info failure(-16)]";

const std::vector<std::string> CollectSteps = {
    "[INFO] begin extract log",         "[INFO] end extract log",          "[INFO] begin extract reg",
    "[INFO] end extract reg",           "[INFO] begin update product info", "[INFO] end update product info",
    "[INFO] begin save product info",   "[INFO] end save product info",    "[INFO] begin delete log",
    "[INFO] end delete log",
};

std::vector<std::string> StepLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> steps;
    for (const std::string& line : WithoutTimes(lines))
        if (line.rfind("[INFO] begin ", 0) == 0 || line.rfind("[INFO] end ", 0) == 0)
            steps.push_back(line);
    return steps;
}

TEST_F(AppDialogTest, CollectLogsCollectsExportsReportsClearsAndOpensTheFolder)
{
    PlantSpread();
    OpenDialog();
    std::vector<std::wstring> captionsAtBoxes;
    ui->onBox = [&](const ShownBox&) { captionsAtBoxes.push_back(ItemText(IDOK)); };

    Click(IDOK);

    // Only the tool's own log is in the folder: nothing is asked. The editor's Advanced key does
    // not exist, so its export fails (and is shown) while the collection goes on.
    EXPECT_EQ((std::vector<std::wstring>{AdvancedFailure, L"Collect logs success"}), BoxTexts());
    EXPECT_EQ((std::vector<std::wstring>{L"Collecting logs", L"Collect logs"}), captionsAtBoxes);
    EXPECT_EQ(L"Collect logs", ItemText(IDOK));
    EXPECT_EQ(CollectSteps, StepLines(LogLines()));

    ASSERT_EQ(1u, ui->shellCalls.size());
    EXPECT_EQ(output, ui->shellCalls[0].path);
    EXPECT_EQ(window, ui->shellCalls[0].owner);

    Tree tree = ReadTree(output);
    ASSERT_EQ(1u, tree.files.count(L"KelvoPDFEditorInfo.txt"));
    const std::string& report = tree.files.at(L"KelvoPDFEditorInfo.txt");
    EXPECT_EQ(0u, report.rfind("Kernel: ", 0));
    EXPECT_NE(std::string::npos, report.find("\r\nPlatform: ")) << "the product text follows the machine text";
    ASSERT_EQ(1u, tree.files.count(L"Preferences.reg"));
    const std::string& exported = tree.files.at(L"Preferences.reg");
    std::wstring exportedText(exported.size() / 2, L'\0'); // reg.exe writes UTF-16
    std::memcpy(&exportedText[0], exported.data(), exportedText.size() * sizeof(wchar_t));
    EXPECT_NE(std::wstring::npos, exportedText.find(L"[HKEY_CURRENT_USER\\" + regInfo->GetVersionKeyPath() +
                                                    L"\\Preferences\\General]"))
        << WideToUtf8(exportedText);
    EXPECT_EQ(0u, tree.files.count(L"Advance.reg"));
    const Tree expected = ExpectedOutput();
    for (const auto& [name, content] : expected.files) {
        const auto collected = tree.files.find(name);
        ASSERT_NE(tree.files.end(), collected) << testing::PrintToString(name);
        EXPECT_EQ(content, collected->second) << testing::PrintToString(name);
    }

    // The old logs are gone, what the clean-up leaves is still there.
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << testing::PrintToString(file.source);

    // The manifest names the dialog as the face, with no switches.
    const nlohmann::json manifest = nlohmann::json::parse(tree.files.at(L"manifest.json"));
    EXPECT_EQ((nlohmann::json{{"kind", "dialog"}, {"switches", nlohmann::json::array()}}), manifest["face"]);
}

TEST_F(AppDialogTest, CollectLogsAsksBeforeWritingIntoAFolderThatHoldsMore)
{
    struct Case {
        const wchar_t* planted; // relative to the output folder; a trailing '\' makes a folder
        int answer;             // 0: no question expected
    };
    const Case cases[] = {
        {L"toollog_2024-03-05.log", 0},
        {L"old.log", IDNO},
        {L"sub\\", IDNO},
        {L"toollog_2024-03-05.log\\", IDNO}, // a folder named like the tool log is not the tool log
        {L"old.log", IDYES},
    };
    OpenDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.planted)) << " answer " << c.answer);
        const std::wstring path = output + L"\\" + c.planted;
        if (path.back() == L'\\')
            FileSystem::MakeDirectories(path);
        else
            WriteTestFile(path, "x");
        ui->boxes.clear();
        ui->answers.clear();
        if (c.answer)
            ui->answers.push_back(c.answer);
        LogLines();

        Click(IDOK);

        ASSERT_FALSE(ui->boxes.empty());
        if (!c.answer) {
            EXPECT_NE(NotEmptyQuestion, ui->boxes[0].text);
            EXPECT_EQ(L"Collect logs success", ui->boxes.back().text);
            FileSystem::RemoveTree(output);
            FileSystem::MakeDirectories(output);
            continue;
        }
        EXPECT_EQ(NotEmptyQuestion, ui->boxes[0].text);
        EXPECT_EQ(L"Warn", ui->boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2), ui->boxes[0].type);
        if (c.answer == IDNO) {
            EXPECT_EQ(1u, ui->boxes.size());
            EXPECT_TRUE(LogLines().empty()) << "nothing is logged after No";
            EXPECT_FALSE(FileSystem::Exists(output + L"\\KelvoPDFEditorInfo.txt"));
        } else {
            EXPECT_EQ(L"Collect logs success", ui->boxes.back().text);
            EXPECT_TRUE(FileSystem::Exists(output + L"\\KelvoPDFEditorInfo.txt"));
        }
        FileSystem::RemoveTree(output + L"\\" + std::wstring(c.planted).substr(0, std::wcscspn(c.planted, L"\\")));
    }
}

TEST_F(AppDialogTest, CollectLogsWithAnEmptySaveFolderTextOnlySaysSo)
{
    OpenDialog();
    SetSaveFolderText(L"");
    Click(IDOK);
    EXPECT_EQ(std::vector<std::wstring>{L"Please select Folder"}, BoxTexts());
    EXPECT_TRUE(ui->shellCalls.empty());
    EXPECT_FALSE(FileSystem::Exists(output + L"\\KelvoPDFEditorInfo.txt"));
}

// A save folder that cannot be looked into is treated as not empty: the user is asked, and the
// reason is logged. Here the folder chosen with Browse was replaced by a file, so the collection
// that follows the Yes fails too, and nothing after it runs.
TEST_F(AppDialogTest, CollectLogsIntoAFolderThatCannotBeReadAsksAndAFailedCollectionEndsTheClick)
{
    PlantSpread();
    const TempFolder place;
    const std::wstring chosen = place / L"chosen";
    ui->pickedFolder = chosen;
    OpenDialog();
    Click(IDC_BUTTON_BROWSE);
    ASSERT_EQ(chosen, ItemText(IDC_EDIT_SAVE_PATH));
    FileSystem::RemoveTree(chosen);
    WriteTestFile(chosen, "not a folder");
    ui->answers = {IDYES};
    // The log cannot be written into a file either: it is kept in a folder of its own.
    ToolLog::instance().configure(place / L"log");
    ToolLogReader toolLog;

    Click(IDOK);

    ASSERT_EQ(2u, ui->boxes.size()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(NotEmptyQuestion, ui->boxes[0].text);
    EXPECT_EQ(L"Extract log failure. [copy file failure(-14)]", ui->boxes[1].text);
    EXPECT_EQ(L"Collect logs", ItemText(IDOK));
    const std::vector<std::string> raw = toolLog.NewLines();
    const std::vector<std::string> lines = WithoutTimes(raw);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines[0].rfind("[ERROR] file sys err: ", 0)) << lines[0];
    EXPECT_EQ((std::vector<std::string>{"[INFO] begin extract log", "[INFO] end extract log"}), StepLines(raw));
    EXPECT_TRUE(ui->shellCalls.empty());
}

} // namespace

namespace {

// What the export and the report steps show goes between the collection and its success box,
// and neither stops the click.
TEST_F(AppDialogTest, CollectLogsReportsExportAndReportTroublesAndGoesOn)
{
    const TempFolder place;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::wstring> boxes;
        std::string report; // "": the report holds the machine text and the product text
    };
    const Case cases[] = {
        {"a percent sign in the folder's name",
         [&] {
             ui->pickedFolder = place / L"100%";
             Click(IDC_BUTTON_BROWSE);
         },
         {L"Export registry-Preferences failure. [get registry info failure(-16)]", AdvancedFailure,
          L"Collect logs success"},
         ""},
        {"the product uninstalled while the dialog is open",
         [&] { script->productInfo = UninstallFailure; },
         {AdvancedFailure, L"Kelvo PDF Editor is not installed", L"Collect logs success"},
         "machine text only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDialog();
        c.arrange();
        ui->boxes.clear();

        Click(IDOK);

        EXPECT_EQ(c.boxes, BoxTexts());
        const std::string report = ReadFileText(ItemText(IDC_EDIT_SAVE_PATH) + L"\\KelvoPDFEditorInfo.txt");
        if (c.report.empty()) {
            EXPECT_NE(std::string::npos, report.find("\r\nPlatform: "));
        } else {
            EXPECT_EQ(std::string::npos, report.find("Platform: "));
            EXPECT_EQ("\r\n", report.substr(report.size() - 2)) << "ends with the user group line";
            EXPECT_NE(std::string::npos, report.find("User group: "));
        }
        EXPECT_EQ(1u, ui->shellCalls.size());
        DestroyDialog();
        *script = RegInfoScript{};
        ui->shellCalls.clear();
        WipePlaces();
    }
}

} // namespace
