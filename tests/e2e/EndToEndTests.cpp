// The real program, started as a user starts it, in the test prefix with the stand-in editor
// installed and its logs planted: the dialog is found and clicked, every message box is read and
// answered, and what the program leaves behind is checked (the output folder, the product's old
// logs, the log switches in the registry and the file system).
#include "app/MachineWideMark.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "tests/e2e/ProductSwitches.h"
#include "tests/e2e/ToolUnderTest.h"
#include "tests/logs/LogPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

const wchar_t kAlreadyOnSuffix[] =
    L" log switch will be turned off. Please use this tool to automatically turn on the log switch for collecting "
    L"logs in the future.";

std::string Utf16FileText(const std::string& bytes)
{
    std::wstring text(bytes.size() / 2, L'\0');
    std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return WideToUtf8(text);
}

// Every occurrence of what in text replaced by with.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Lines that the masking rules change, each with what the tool must make of it (examples the
// rules are written down with), and a line they leave alone. None holds the user's name.
const char kRuleExamples[] = "ip=10.0.0.1\r\n"
                             "token=abcdefgh\r\n"
                             "\"phone\":12345678901\r\n"
                             "<LastName>Smith</LastName>\r\n"
                             "mac=0A-0B-0C-0D-0E-0F\r\n"
                             "plain log line 12:00:01\r\n";
const char kRuleExamplesMasked[] = "ip=**.0.0.1\r\n"
                                   "token=*****fgh\r\n"
                                   "\"phone\":*****678901\r\n"
                                   "<LastName>*****</LastName>\r\n"
                                   "mac=**********D-0E-0F\r\n"
                                   "plain log line 12:00:01\r\n";

class ToolEndToEnd : public LogPlaces {
protected:
    explicit ToolEndToEnd(StandInVariant variant = StandInVariant::Editor64Evergreen) : LogPlaces(variant) {}

    void SetUp() override
    {
        LogPlaces::SetUp();
        if (HasFatalFailure())
            return;
        work_ = std::make_unique<TempFolder>();
        ASSERT_FALSE(FileSystem::Exists(output)) << "the set-up wipes the output folder";
    }

    void TearDown() override
    {
        tools_.clear(); // ends whatever a failed test left running
        work_.reset();
        LogPlaces::TearDown();
    }

    DrivenProcess& Start()
    {
        tools_.push_back(StartTool(work_->path()));
        return *tools_.back();
    }

    std::string Switches() const { return SwitchesLine(serviceLog, install); }
    std::wstring UpdateMarker() const { return ::UpdateMarker(serviceLog); }
    std::wstring PreviewMarker() const { return ::PreviewMarker(install); }

    // The box a step shows, read and answered with OK; returns its text.
    static std::wstring AnswerResultBox(const DrivenProcess& tool)
    {
        const MessageBoxView box = tool.WaitForBox(ToolUi::ResultCaption);
        EXPECT_EQ(L"OK", box.ButtonTexts()) << WideToUtf8(box.text);
        tool.Answer(box, IDOK);
        return box.text;
    }

    // The tool ends showing no window on the way but `ending`, the one that is going away.
    static DWORD ExpectEndsWithoutAnotherWindow(const DrivenProcess& tool, HWND ending = nullptr)
    {
        const auto others = [&] {
            std::vector<HWND> windows = tool.Windows();
            windows.erase(std::remove(windows.begin(), windows.end(), ending), windows.end());
            return windows;
        };
        WaitUntil([&] { return tool.HasExited() || !others().empty(); });
        EXPECT_TRUE(others().empty()) << "a further window:" << WideToUtf8(tool.Describe());
        return tool.WaitForExit();
    }

    std::vector<std::string> OutputToolLogLines() const
    {
        std::vector<std::string> lines;
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(output)) {
            if (entry.name.rfind(L"toollog_", 0) != 0)
                continue;
            std::string text = FileSystem::ReadWholeFile(entry.path);
            for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
                end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                lines.push_back(text.substr(start, end - start));
            }
        }
        return lines;
    }

    const std::string nothingSwitched = kNothingSwitched;
    const std::string everythingOff = kEverythingOff;

private:
    std::unique_ptr<TempFolder> work_;
    std::vector<std::unique_ptr<DrivenProcess>> tools_;
};

TEST_F(ToolEndToEnd, CollectsMasksAndSwitchesEverythingOffAtClose)
{
    PlantSpread();
    const std::string userName = WideToUtf8(user);
    // A log of the rules' examples and one line with the user's profile folder.
    const std::string profileLine = "C:\\Users\\" + userName + "\\AppData\r\n";
    ASSERT_EQ(std::string::npos, std::string(kRuleExamples).find(userName)) << "the examples must not hold the user's name";
    WriteTestFile(localProduct + L"\\rules.log", kRuleExamples + profileLine);
    // The product's own settings, exported by the collection; one names the user's folder.
    SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bShowStartPage", L"1");
    SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"sLastFolder", appData);
    SetUserValue(std::wstring(kVersionKey) + L"\\Advanced", L"nCacheSize", L"64");
    // Already on before the tool starts: debug mode and the preview handler's marker.
    SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bLaunchDebugMode", L"1");
    FileSystem::MakeDirectories(PreviewMarker());

    DrivenProcess& tool = Start();
    const HWND dialog = WaitForToolDialog(tool);
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=off preview=on", Switches()) << "switched on at start";
    EXPECT_EQ(output, ControlText(GetDlgItem(dialog, ToolUi::SavePath)));
    EXPECT_FALSE(IsChecked(dialog, ToolUi::ComponentLogs)) << "only one of the two file switches is on";

    Click(dialog, ToolUi::ComponentLogs);
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_TRUE(IsChecked(dialog, ToolUi::ComponentLogs));
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=on preview=on", Switches());

    // Collect logs: the output folder holds only the tool's log, so nothing is asked.
    Click(dialog, ToolUi::CollectLogs);
    EXPECT_EQ(L"Collect logs success", AnswerResultBox(tool));
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_EQ(L"Collect logs", WindowText(GetDlgItem(dialog, ToolUi::CollectLogs)));

    Tree expected = ExpectedOutput();
    Tree collected = ReadTree(output);
    const std::string report = collected.files[L"KelvoPDFEditorInfo.txt"];
    const std::string preferences = Utf16FileText(collected.files[L"Preferences.reg"]);
    const std::string advanced = Utf16FileText(collected.files[L"Advance.reg"]);
    for (const wchar_t* added : {L"KelvoPDFEditorInfo.txt", L"Preferences.reg", L"Advance.reg", L"manifest.json"})
        expected.files[added] = collected.files[added];
    expected.files[L"AppdataLocal\\rules.log"] = kRuleExamples + profileLine;
    EXPECT_EQ(expected.folders, collected.folders);
    EXPECT_EQ(expected.files, collected.files);
    EXPECT_NE(std::string::npos, report.find("Type: Kelvo PDF Editor\r\n")) << report;
    EXPECT_NE(std::string::npos, report.find("Install path: " + WideToUtf8(install) + "\r\n")) << report;
    // The machine as the exe under test sees it: a process of this test's architecture on 64-bit
    // Windows (the shipped 32-bit exe is told "x86" by the system).
    SYSTEM_INFO native{};
    GetNativeSystemInfo(&native);
#if defined(_WIN64)
    const std::string architecture = "CPU Architecture: x64 (AMD or Intel)\r\n";
#else
    const std::string architecture = "CPU Architecture: x86\r\n";
#endif
    for (const std::string& line : {std::string("OS Bit: 64bit\r\n"), architecture,
                                    "CPU Count: " + std::to_string(native.dwNumberOfProcessors) + "\r\n"})
        EXPECT_NE(std::string::npos, report.find(line)) << line << "in:\n" << report;
    EXPECT_NE(std::string::npos,
              preferences.find("[HKEY_CURRENT_USER\\SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen\\Preferences\\General]"))
        << preferences;
    EXPECT_NE(std::string::npos, preferences.find("\"bShowStartPage\"=\"1\"")) << preferences;
    EXPECT_NE(std::string::npos, advanced.find("\"nCacheSize\"=\"64\"")) << advanced;

    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << "after the collection: " << WideToUtf8(file.source);

    const std::vector<std::string> lines = OutputToolLogLines();
    std::size_t at = 0;
    for (const char* step : {"[INFO] begin extract log", "[INFO] end extract log", "[INFO] begin extract reg",
                             "[INFO] end extract reg", "[INFO] begin update product info", "[INFO] end update product info",
                             "[INFO] begin save product info", "[INFO] end save product info",
                             "[ERROR] Collect logs success", "[INFO] begin delete log", "[INFO] end delete log"}) {
        const auto found = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(),
                                        [&](const std::string& line) { return line.find(step) != std::string::npos; });
        ASSERT_NE(lines.end(), found) << "the tool log lacks \"" << step << "\" after line " << at;
        at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }

    // Data masking: every text file is rewritten with the personal data hidden, others untouched.
    Click(dialog, ToolUi::DataMasking);
    EXPECT_EQ(L"Data masking success!", AnswerResultBox(tool));
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_EQ(L"Data masking", WindowText(GetDlgItem(dialog, ToolUi::DataMasking)));
    const Tree masked = ReadTree(output);
    const auto maskedFile = [&](const std::wstring& name) {
        const auto found = masked.files.find(name);
        return found == masked.files.end() ? std::string("(missing)") : found->second;
    };
    EXPECT_EQ(collected.folders, masked.folders);
    for (const auto& [name, before] : collected.files) {
        SCOPED_TRACE(WideToUtf8(name));
        const auto after = masked.files.find(name);
        ASSERT_NE(masked.files.end(), after);
        if (name == L"manifest.json")
            continue; // rewritten with what the masking did
        if (!IsMaskedFile(name)) {
            EXPECT_EQ(before, after->second) << "left as collected";
            continue;
        }
        EXPECT_EQ(std::string::npos, after->second.find(userName)) << "the user's name is gone:\n" << after->second;
    }
    // The planted logs hold nothing the rules change but the user's name, in their paths.
    std::size_t naming = 0;
    for (const PlantedFile& file : planted) {
        if (file.collectedAs.empty() || !IsMaskedFile(file.collectedAs))
            continue;
        SCOPED_TRACE(WideToUtf8(file.collectedAs));
        const std::string content = "planted " + WideToUtf8(file.source);
        naming += content.find(userName) != std::string::npos ? 1 : 0;
        EXPECT_EQ(Replaced(content, userName, "***"), maskedFile(file.collectedAs));
    }
    EXPECT_GT(naming, 10u) << "the planted logs name the user's folders";
    EXPECT_EQ(kRuleExamplesMasked + std::string("C:\\Users\\***\\AppData\r\n"), maskedFile(L"AppdataLocal\\rules.log"));
    // Files of other types keep the user's name: a dump and the registry export.
    EXPECT_NE(std::string::npos, maskedFile(L"Dump\\CRASH.DMP").find(userName));
    EXPECT_NE(std::string::npos, Utf16FileText(maskedFile(L"Preferences.reg")).find("\\\\" + userName + "\\\\AppData"))
        << Utf16FileText(maskedFile(L"Preferences.reg"));

    // Collecting again into the now full folder asks first; No leaves everything as it is.
    Click(dialog, ToolUi::CollectLogs);
    const MessageBoxView question = tool.WaitForBox(ToolUi::QuestionCaption);
    EXPECT_EQ(L"The log save directory is not empty. Clicking <Yes> to collect logs may overwrite old log files. Do "
              L"you want to continue?",
              question.text);
    EXPECT_EQ(L"Yes|No", question.ButtonTexts());
    EXPECT_EQ(IDNO, question.defaultButton);
    tool.Answer(question, IDNO);
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_EQ(masked.files, ReadTree(output).files);

    // Close: the box names the switches that were on before; then every switch is off.
    RequestClose(dialog);
    EXPECT_EQ(std::wstring(L"Editor debug mode, Preview") + kAlreadyOnSuffix, AnswerResultBox(tool));
    ExpectEndsWithoutAnotherWindow(tool, dialog);
    EXPECT_EQ(everythingOff, Switches());
}

// A 32-bit installation keeps its machine-wide values in the 32-bit registry view (WOW6432Node
// seen from a 64-bit process); the tool finds, reports, exports and switches it all the same.
class ToolEndToEndWith32BitInstallation : public ToolEndToEnd {
protected:
    ToolEndToEndWith32BitInstallation() : ToolEndToEnd(StandInVariant::Editor32Evergreen) {}
};

TEST_F(ToolEndToEndWith32BitInstallation, IsSwitchedOnCollectedReportedAndSwitchedOff)
{
    SetUserValue(std::wstring(kVersionKey) + L"\\Advanced", L"nCacheSize", L"32");

    DrivenProcess& tool = Start();
    const HWND dialog = WaitForToolDialog(tool);
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=off preview=off", Switches());

    Click(dialog, ToolUi::CollectLogs);
    EXPECT_EQ(L"Collect logs success", AnswerResultBox(tool));
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    const Tree collected = ReadTree(output);
    const auto file = [&](const wchar_t* name) {
        const auto found = collected.files.find(name);
        return found == collected.files.end() ? std::string("(missing)") : found->second;
    };
    const std::string report = file(L"KelvoPDFEditorInfo.txt");
    for (const std::string line : {"Platform: x86\r\n", "Version: 12.3.0.100\r\n",
                                   "Install path: C:\\Program Files (x86)\\Kelvo Software\\Kelvo PDF Editor\\\r\n"})
        EXPECT_NE(std::string::npos, report.find(line)) << line << "in:\n" << report;
    EXPECT_NE(std::string::npos, Utf16FileText(file(L"Preferences.reg"))
                                     .find("[HKEY_CURRENT_USER\\SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen\\"
                                           "Preferences\\General]"));
    EXPECT_NE(std::string::npos, Utf16FileText(file(L"Advance.reg")).find("\"nCacheSize\"=\"32\""));

    // Nothing was on before the start: the tool closes without a box.
    RequestClose(dialog);
    ExpectEndsWithoutAnotherWindow(tool, dialog);
    EXPECT_EQ(everythingOff, Switches());
}

TEST_F(ToolEndToEnd, WithoutAProductOneBoxEndsTheToolWithCodeZeroAndNothingSwitched)
{
    product.reset(); // uninstalled

    DrivenProcess& tool = Start();
    const MessageBoxView box = tool.WaitForBox(ToolUi::ResultCaption);
    EXPECT_EQ(L"No Editor has been detected. Please install it and try again", box.text);
    EXPECT_EQ(L"OK", box.ButtonTexts());
    EXPECT_EQ(nullptr, tool.Find(ToolUi::DialogCaption));
    tool.Answer(box, IDOK);

    EXPECT_EQ(0u, ExpectEndsWithoutAnotherWindow(tool, box.window)); // the answered box may still be closing
    EXPECT_FALSE(FileSystem::Exists(output)) << "the empty output folder is removed";
    EXPECT_EQ(nothingSwitched, Switches());
}

TEST_F(ToolEndToEnd, WithTheEditorRunningOneBoxAndNoDialog)
{
    StandInProcess editor;

    DrivenProcess& tool = Start();
    const MessageBoxView box = tool.WaitForBox(ToolUi::RefusalCaption);
    EXPECT_EQ(L"Kelvo PDF Editor has been detected to be running. Please close the Editor before running this tool, "
              L"otherwise it may cause Debug Mode to fail to enable",
              box.text);
    EXPECT_EQ(L"OK", box.ButtonTexts());
    tool.Answer(box, IDOK);

    ExpectEndsWithoutAnotherWindow(tool, box.window);
    EXPECT_FALSE(FileSystem::Exists(output));
    EXPECT_EQ(nothingSwitched, Switches());
}

TEST_F(ToolEndToEnd, ASecondInstanceIsRefusedAndTheFirstGoesOn)
{
    DrivenProcess& first = Start();
    const HWND dialog = WaitForToolDialog(first);
    const std::string switchedOn = "debug=1 aip=1 sign=1 creator=1 update=off preview=off";
    EXPECT_EQ(switchedOn, Switches());

    DrivenProcess& second = Start();
    const MessageBoxView box = second.WaitForBox(ToolUi::RefusalCaption);
    EXPECT_EQ(L"The tool is already open and running, and cannot be opened multiple times.", box.text);
    EXPECT_EQ(L"OK", box.ButtonTexts());
    second.Answer(box, IDOK);
    ExpectEndsWithoutAnotherWindow(second, box.window);

    first.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_EQ(switchedOn, Switches()) << "the refused instance switched nothing off";

    // Nothing was on before: the first closes without a box.
    RequestClose(dialog);
    ExpectEndsWithoutAnotherWindow(first, dialog);
    EXPECT_EQ(everythingOff, Switches());
}

// The dialog switches the machine's shared logs on at its start and off at its end: a run of
// another session holding the machine-wide mark is waited for, then refuses the dialog's start.
TEST_F(ToolEndToEnd, ARunOfAnotherSessionRefusesTheDialogsStart)
{
    MachineWideMark otherRun;
    ASSERT_TRUE(otherRun.Claim());
    DrivenProcess& tool = Start();
    const MessageBoxView box = tool.WaitForBox(ToolUi::RefusalCaption);
    EXPECT_EQ(L"The tool is already open and running, and cannot be opened multiple times.", box.text);
    tool.Answer(box, IDOK);
    ExpectEndsWithoutAnotherWindow(tool, box.window);
    EXPECT_EQ(nothingSwitched, Switches());
}

TEST_F(ToolEndToEnd, CloseIsRefusedWhileTheEditorRunsAndAcceptedAfterItEnds)
{
    DrivenProcess& tool = Start();
    const HWND dialog = WaitForToolDialog(tool);
    auto editor = std::make_unique<StandInProcess>();

    RequestClose(dialog);
    EXPECT_EQ(L"Please close the editor before closing the tool, otherwise it may cause the debug mode to fail to "
              L"disable properly.",
              AnswerResultBox(tool));
    tool.WaitUntilReady(dialog, ToolUi::Controls());
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=off preview=off", Switches());

    editor.reset();
    RequestClose(dialog);
    ExpectEndsWithoutAnotherWindow(tool, dialog);
    EXPECT_EQ(everythingOff, Switches());
}

TEST_F(ToolEndToEnd, EscEndsTheDialogAndSwitchesEverythingOff)
{
    DrivenProcess& tool = Start();
    const HWND dialog = WaitForToolDialog(tool);
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=off preview=off", Switches());

    PressKey(dialog, VK_ESCAPE);
    ExpectEndsWithoutAnotherWindow(tool, dialog);
    EXPECT_EQ(everythingOff, Switches());
}

} // namespace
