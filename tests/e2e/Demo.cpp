// The README's run command: prepares a demo prefix like the end-to-end tests do (the stand-in
// editor installed, a realistic spread of its logs planted, its settings in the registry, debug
// mode already on) and starts the tool in it.
//
//   e2e_demo.exe --interactive   the tool for a person to click through; ends when it ends
//   e2e_demo.exe --walkthrough   a scripted run: About box, Collect logs (boxes answered), Data
//                                masking, close; prints the boxes' texts in order, the output
//                                folder's tree and the tool log. Then the unattended command
//                                line's three steps as a deployment tool runs them: logging on,
//                                a collection with masking and archive, logging off
//
// For screenshots the walk-through writes a line "SHOT <name> <left> <top> <width> <height>" (a
// screen rectangle) and waits for one line on its input before it goes on; scripts/demo.sh takes
// the picture meanwhile. What the demo installs and plants stays in the prefix after it ends.
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "tests/e2e/ProductSwitches.h"
#include "tests/e2e/ToolUnderTest.h"
#include "tests/support/UnixLink.h"
#include "tests/logs/LogPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

enum class DemoMode { Interactive, Walkthrough };
DemoMode g_mode = DemoMode::Walkthrough;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Each line of text, indented; '\r' dropped.
void SayLines(std::string text, const std::string& indent)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        Say(indent + text.substr(start, end - start));
    }
}

std::string Quoted(const std::wstring& text)
{
    return "\"" + WideToUtf8(text) + "\"";
}

RECT Union(RECT a, RECT b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT RectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Asks the script around the demo for a screenshot of a screen rectangle and waits until it is
// taken. The window's thread paints first: a repaint is forced and waited for.
void Screenshot(const char* name, HWND window, RECT rect)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Responds(window);
    std::printf("SHOT %s %ld %ld %ld %ld\n", name, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    std::fflush(stdout);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr)
        Say("  (no screenshot taken: nobody answered)");
}

std::wstring ButtonLabel(HWND dialog, int id)
{
    std::wstring text = WindowText(GetDlgItem(dialog, id));
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

class DemoPrefix : public LogPlaces {
protected:
    void SetUp() override
    {
        LogPlaces::SetUp();
        if (HasFatalFailure())
            return;
        // The product's per-user settings start afresh, whatever an earlier demo left switched on.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Kelvo Software");
        PlantSpread();
        SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bShowStartPage", L"1");
        SetUserValue(std::wstring(kVersionKey) + L"\\Advanced", L"nCacheSize", L"64");
        // A user who once switched debug mode on by hand: the tool tells them at the end.
        SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bLaunchDebugMode", L"1");
        work_ = std::make_unique<TempFolder>();
    }

    // The installation, the planted logs and the output stay for a look afterwards; the next
    // demo wipes them first.
    void TearDown() override
    {
        tool_.reset();
        work_.reset();
        static_cast<void>(product.release());
    }

    void DescribePrefix() const
    {
        Say("Demo prefix: stand-in \"Kelvo PDF Editor\" (Evergreen, 64-bit) installed in " + WideToUtf8(install));
        Say("  " + std::to_string(planted.size()) + " product log files planted in its log places (AppData, Temp, "
            "Desktop, ProgramData, the install folder, the action plug-in's folder); debug mode already on");
    }

    // Reads and answers every box the step shows (Yes to a question, OK otherwise) until the
    // dialog is ready again or the tool has ended. The first box is photographed when asked.
    void AnswerBoxesOfStep(HWND dialog, const char* screenshotOfFirstBox = nullptr)
    {
        bool first = true;
        for (;;) {
            HWND box = nullptr;
            const auto boxShown = [&] {
                for (HWND window : tool_->Windows())
                    if (window != dialog && WindowClass(window) == L"#32770" && !WindowText(window).empty()) {
                        try {
                            ReadMessageBox(window);
                            box = window;
                            return true;
                        } catch (const UiDriverError&) {
                            // not a message box (yet)
                        }
                    }
                return false;
            };
            const bool settled = WaitUntil([&] {
                return boxShown() || tool_->HasExited() ||
                       (tool_->IsReady(dialog, ToolUi::Controls()) && (Sleep(100), !boxShown()) &&
                        tool_->IsReady(dialog, ToolUi::Controls()));
            });
            if (!settled)
                throw UiDriverError("the step did not end; the tool shows:" + WideToUtf8(tool_->Describe()));
            if (box == nullptr)
                return;
            const MessageBoxView view = ReadMessageBox(box);
            const bool question = view.ButtonTexts() == L"Yes|No";
            Say("  box " + Quoted(view.caption) + ": " + Quoted(view.text) + "  [" + WideToUtf8(view.ButtonTexts()) +
                "] -> " + (question ? "Yes" : "OK"));
            if (first && screenshotOfFirstBox != nullptr)
                Screenshot(screenshotOfFirstBox, box, IsWindow(dialog) ? Union(RectOf(dialog), RectOf(box)) : RectOf(box));
            first = false;
            tool_->Answer(view, question ? IDYES : IDOK);
        }
    }

    void ShowAboutBox(HWND dialog)
    {
        Say("Open the About box from the system menu");
        PostMessageW(dialog, WM_SYSCOMMAND, ToolUi::AboutCommand, 0);
        const HWND about = tool_->WaitForWindow(ToolUi::AboutCaption);
        std::wstring lines;
        for (HWND child : ChildrenOf(about)) {
            const bool picture = (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
            if (_wcsicmp(WindowClass(child).c_str(), L"Static") == 0 && !picture && !WindowText(child).empty())
                lines += L"  | " + WindowText(child) + L"\n";
        }
        Say("  " + Quoted(ToolUi::AboutCaption) + ":\n" + WideToUtf8(lines) + "  -> OK");
        Screenshot("about", about, RectOf(about));
        Click(about, IDOK);
        tool_->WaitForWindowGone(about);
    }

    void PrintOutput() const
    {
        Say("\nOutput folder " + WideToUtf8(output) + ":");
        if (!FileSystem::Exists(output)) {
            Say("  (none)");
            return;
        }
        std::vector<std::pair<std::wstring, std::string>> entries;
        const Tree tree = ReadTree(output);
        for (const std::wstring& folder : tree.folders)
            entries.push_back({folder + L"\\", ""});
        for (const auto& [name, content] : tree.files)
            entries.push_back({name, std::to_string(content.size()) + " bytes"});
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(output))
            if (entry.name.rfind(L"toollog_", 0) == 0)
                entries.push_back({entry.name, "the tool log"});
        std::sort(entries.begin(), entries.end());
        for (const auto& [name, note] : entries)
            Say("  " + WideToUtf8(name) + (note.empty() ? "" : "  (" + note + ")"));

        for (const FileSystem::Entry& entry : FileSystem::ListFolder(output)) {
            if (entry.name.rfind(L"toollog_", 0) != 0)
                continue;
            Say("\nTool log " + WideToUtf8(entry.name) + ":");
            std::string text = FileSystem::ReadWholeFile(entry.path);
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            std::printf("%s", text.c_str());
            std::fflush(stdout);
        }
    }

    void RunInteractive()
    {
        DescribePrefix();
        tool_ = StartTool(work_->path());
        WaitForToolDialog(*tool_);
        Say("The tool's window is open: click through it; closing it ends the demo.");
        const DWORD exitCode = tool_->WaitForExit(INFINITE);
        Say("The tool ended with exit code " + std::to_string(static_cast<int>(exitCode)) + ".");
        PrintOutput();
    }

    void RunWalkthrough()
    {
        DescribePrefix();
        Say("\nStart the tool");
        tool_ = StartTool(work_->path());
        const HWND dialog = WaitForToolDialog(*tool_);
        Say("  the dialog " + Quoted(WindowText(dialog)) + " is ready; save path " +
            Quoted(ControlText(GetDlgItem(dialog, ToolUi::SavePath))));
        Screenshot("dialog", dialog, RectOf(dialog));

        ShowAboutBox(dialog);

        Say("Click " + Quoted(ButtonLabel(dialog, ToolUi::CollectLogs)));
        Click(dialog, ToolUi::CollectLogs);
        AnswerBoxesOfStep(dialog, "box");

        Say("Click " + Quoted(ButtonLabel(dialog, ToolUi::DataMasking)));
        Click(dialog, ToolUi::DataMasking);
        AnswerBoxesOfStep(dialog);

        Say("Close the window");
        RequestClose(dialog);
        AnswerBoxesOfStep(dialog);
        const DWORD exitCode = tool_->WaitForExit();
        Say("  the tool ended with exit code " + std::to_string(static_cast<int>(exitCode)));
        PrintOutput();
        RunUnattendedSteps();
    }

    // One command line as a deployment tool runs it: its output redirected, its exit code read.
    void RunCommand(const std::wstring& arguments)
    {
        Say("\n> KelvoInfoCollectTool.exe " + WideToUtf8(arguments));
        // A window shown would have ended the run with an error naming it.
        const ToolCommandRun run = RunToolCommand(arguments, work_->path());
        SayLines(run.output, "  | ");
        Say("  exit code " + std::to_string(static_cast<int>(run.exitCode)) + ", no window shown");
    }

    void RunUnattendedSteps()
    {
        Say("\nUnattended, as IT's deployment tool runs it in the user's context:");
        RunCommand(L"/logs:on /components");
        Say("  switches now: " + SwitchesLine(serviceLog, install));

        Say("\n(the user reproduces the problem: the editor writes new logs)");
        WriteTestFile(localProduct + L"\\editor.log", "opened C:\\Users\\" + WideToUtf8(user) + "\\Documents\\q3.pdf\r\n");
        WriteTestFile(temp + L"\\Kelvo_PDF_Editor_42.log", "mail from " + WideToUtf8(user) + "@example.com\r\n");

        const std::wstring folder = L"C:\\ITCollect\\PC042";
        FileSystem::RemoveTree(L"C:\\ITCollect"); // an earlier demo's collection
        RunCommand(L"/collect /out:" + folder + L" /mask /zip");
        const UnixRun listing = RunUnixCapturing(L"unzip -l " + Utf8ToWide(ShellQuoted(UnixPathOf(folder + L".zip"))));
        Say("  the archive as Info-ZIP's unzip lists it (exit code " + std::to_string(listing.exitCode) + "):");
        SayLines(listing.output, "    ");

        RunCommand(L"/logs:off");
        Say("  switches now: " + SwitchesLine(serviceLog, install));
    }

private:
    std::unique_ptr<TempFolder> work_;
    std::unique_ptr<DrivenProcess> tool_;
};

TEST_F(DemoPrefix, Run)
{
    if (g_mode == DemoMode::Interactive)
        RunInteractive();
    else
        RunWalkthrough();
}

// Only what went wrong is printed; the demo prints its own story.
class FailurePrinter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed())
            std::fprintf(stderr, "demo failed: %s:%d\n%s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
    }
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--interactive") == 0)
            g_mode = DemoMode::Interactive;
        else if (std::wcscmp(argv[i], L"--walkthrough") == 0)
            g_mode = DemoMode::Walkthrough;
    }
    ::testing::GTEST_FLAG(filter) = "DemoPrefix.*";
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new FailurePrinter);
    return RUN_ALL_TESTS();
}
