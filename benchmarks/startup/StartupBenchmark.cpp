// Start-up time of the tool, printed (never asserted): from starting the process until its dialog
// is shown and ready for a click (visible, enabled, its buttons enabled, its thread handling
// messages), with the stand-in editor installed and not running. Goal: median under 1 s, and
// within 1.25 times a bare dialog's start.
//
// The tool started is a copy of the tool under test without debug information, as the release exe
// ships (a test build carries tens of megabytes of it, which Wine reads at every start).
//
// Each round also starts bare_dialog.exe (beside this program), which shows the tool's own dialog
// template and does nothing else, the same program asking Windows Installer for the editor first
// (the product's detection, which the tool's start needs before its dialog: the floor), and the
// same program ending at once; the ratios of the tool's start to both are printed in the same run. The tool's start is split by phase, seen
// from outside:
//   process start     starting a process that ends at once (the bare program with --exit); the
//                     same with the tool's system libraries loaded first (--libraries) is printed
//                     beside it
//   until the dialog  from the start until the dialog's window exists, less the process start:
//                     the program's set-up and its start's checks before the dialog
//   dialog set-up     the window exists until it is shown: the dialog's set-up, with the run's
//                     open (the product's detection, the machine and product reports, the logs
//                     switched on); the product's detection alone is also timed in this process
//   first paint       shown until ready: painted and answering messages
//
// startup_benchmark.exe [--rounds N] [--against EXE]
//   --rounds N     timed starts after one untimed warm-up start (default 9)
//   --against EXE  another build of the tool (e.g. a copy of an earlier one), started in the same
//                  rounds: its ratio to the bare dialog is printed beside the tool's, so a change is
//                  measured against its baseline under the same load
//
// Each start is closed again through the title-bar close request. The stand-in is removed at the
// end, as are the log switches and the output folder; what this process logs goes to a work folder
// that is removed too.
#include "app/CollectionSteps.h"
#include "app/LoggingSession.h"
#include "app/run/ToolRun.h"
#include "benchmarks/common/BenchmarkText.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"
#include "core/UserProfile.h"
#include "product/GetProductRegInfo.h"
#include "product/ProcessList.h"
#include "product/ProductConstants.h"
#include "tests/e2e/ToolUnderTest.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TempFolder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

namespace {

const wchar_t kVendorKey[] = L"SOFTWARE\\Kelvo Software";

bool UserKeyExists(const wchar_t* key)
{
    UniqueKey handle;
    return RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

std::wstring OutputFolder()
{
    wchar_t desktop[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, desktop)))
        throw std::runtime_error("no Desktop folder");
    return std::wstring(desktop) + L"\\KelvoExtractInfo";
}

bool DialogReady(HWND dialog)
{
    if (!IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
        return false;
    for (int id : ToolUi::Controls())
        if (!IsWindowEnabled(GetDlgItem(dialog, id)))
            return false;
    return Responds(dialog, 1000);
}

// The start's check that the editor is not running, in milliseconds (median of rounds): through
// the process list alone, as the tool does, and through a whole product-registry object first,
// which asks Windows Installer for the product before it lists processes.
void TimeEditorCheck(unsigned rounds)
{
    std::vector<double> alone, throughProduct;
    std::size_t found = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        Clock::time_point start = Clock::now();
        found += FindProcessIds(ProductConstants::EditorImage).size();
        alone.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        found += GetProductRegInfo().FindProcessIds(ProductConstants::EditorImage).size();
        throughProduct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("  the editor check: process list alone %.1f ms, through a product-registry object %.1f ms "
                "(median of %u; %zu editors found)\n",
                Median(alone), Median(throughProduct), rounds, found);
}

// One start: milliseconds until the dialog is ready. The tool is closed again before returning.
double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct DialogSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindDialogOf(HWND window, LPARAM parameter)
{
    DialogSearch& wanted = *reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    if (owner == wanted.process && GetClassNameW(window, className, 16) > 0 && std::wcscmp(className, L"#32770") == 0) {
        wanted.found = window;
        return FALSE;
    }
    return TRUE;
}

// The process's dialog window (class #32770), shown or not yet.
HWND DialogWindowOf(DWORD process)
{
    DialogSearch search{process, nullptr};
    EnumWindows(&FindDialogOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Milliseconds from the start until each moment.
struct StartTimes {
    double windowMade = 0; // the dialog's window exists
    double shown = 0;      // it is shown with its caption
    double ready = 0;      // ready for a click
};

// One start of a program with a dialog: the times until it is ready. It is closed again before
// returning.
StartTimes TimeOneStart(const std::wstring& exe, const std::wstring& caption, const std::wstring& currentFolder,
                        const wchar_t* arguments = L"")
{
    const Clock::time_point start = Clock::now();
    DrivenProcess program(exe, arguments, currentFolder);
    StartTimes times;
    HWND dialog = nullptr;
    // Fine-grained polling: the figures are meant to be accurate to a few milliseconds.
    for (;;) {
        if (times.windowMade == 0 && DialogWindowOf(program.id()) != nullptr)
            times.windowMade = MillisecondsSince(start);
        if (dialog == nullptr) {
            dialog = program.Find(caption);
            if (dialog != nullptr)
                times.shown = MillisecondsSince(start);
        }
        if (dialog != nullptr && DialogReady(dialog))
            break;
        if (program.HasExited())
            throw std::runtime_error("the program ended before its dialog was ready");
        if (Clock::now() - start > std::chrono::seconds(60))
            throw std::runtime_error("the dialog was not ready within 60 s");
        Sleep(1);
    }
    times.ready = MillisecondsSince(start);
    if (times.windowMade == 0)
        times.windowMade = times.shown; // made and shown between two looks
    RequestClose(dialog);
    program.WaitForExit();
    return times;
}

// The tool under test without its debug information (made by the build beside this program).
std::wstring StrippedToolExe()
{
    return WindowsPathOfBuildFile(STARTUP_TOOL_EXE);
}

std::wstring BareDialogExe()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe = path;
    return exe.substr(0, exe.find_last_of(L'\\') + 1) + L"bare_dialog.exe";
}

// Milliseconds from starting a process that ends at once (--exit), or once it has loaded the
// tool's libraries (--libraries), until its end.
double TimeProcessStart(const std::wstring& currentFolder, const wchar_t* arguments = L"--exit")
{
    const Clock::time_point start = Clock::now();
    DrivenProcess program(BareDialogExe(), arguments, currentFolder);
    if (program.WaitForExit() != 0)
        throw std::runtime_error("the bare program failed");
    return MillisecondsSince(start);
}

// The product's detection, as the run's open makes it (a product-registry object and its product
// type), in milliseconds (median of rounds), in this process.
double TimeProductDetection(unsigned rounds)
{
    std::vector<double> times;
    for (unsigned round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        GetProductRegInfo product;
        if (product.GetProductType() == ProductTypeNone)
            throw std::runtime_error("the stand-in product was not detected");
        times.push_back(MillisecondsSince(start));
    }
    return Median(times);
}

// A run's observer that sees nothing: the run's open is timed on its own.
class UnseenRun : public IRunObserver {
public:
    void StepBegins(RunStep, const std::wstring&) override {}
    void Result(const std::wstring&, ErrorCode) override {}
    void Warning(const std::wstring&) override {}
    void Progress(std::size_t, std::size_t) override {}
    void OldLogsCleared(const LogFileManager::ClearOutcome&) override {}
    void SwitchesWereOn(const std::wstring&) override {}
    void LeakChecked(const LeakCheckResult&) override {}
};

// The run's open as the dialog makes it (without its log folder), and the machine report within
// it, in milliseconds (medians of rounds), in this process: what of the dialog's set-up is the run.
void TimeRunOpen(unsigned rounds)
{
    std::vector<double> opens, machineReports;
    for (unsigned round = 0; round < rounds; ++round) {
        UnseenRun observer;
        Clock::time_point start = Clock::now();
        {
            ToolRun run(observer, nullptr, RunningUserProfile());
            if (run.Open(std::wstring()) != RunRefusal::None)
                throw std::runtime_error("the run's open was refused");
            opens.push_back(MillisecondsSince(start));
        }
        const UserProfile profile = RunningUserProfile();
        LoggingSession session([](const UserProfile& user) { return std::make_unique<GetProductRegInfo>(user.registry); },
                               profile);
        const StepNotices notices{[](const std::wstring&, ErrorCode) {}, [](const std::wstring&) {}};
        MachineFacts facts;
        start = Clock::now();
        BuildMachineInfo(session, notices, facts);
        machineReports.push_back(MillisecondsSince(start));
    }
    std::printf("  in this process: the run's open %.1f ms, of it the machine report %.1f ms (median of %u)\n",
                Median(opens), Median(machineReports), rounds);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned rounds = 9;
    std::wstring against;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--rounds") == 0)
            rounds = std::max(1u, static_cast<unsigned>(std::wcstoul(argv[i + 1], nullptr, 10)));
        else if (std::wcscmp(argv[i], L"--against") == 0)
            against = argv[i + 1];
    }

    try {
        const bool vendorKeyExisted = UserKeyExists(kVendorKey);
        const std::wstring output = OutputFolder();
        const bool outputExisted = FileSystem::Exists(output);
        std::vector<double> floorTimes, floorRatios;
        std::vector<double> times, bareTimes, ratios, processStarts, untilDialog, dialogSetUp, firstPaint;
        std::vector<double> bareUntilDialog, bareSetUp, bareFirstPaint;
        std::vector<double> withLibraries;
        std::vector<double> againstTimes, againstRatios;
        double productDetection = 0;
        {
            StandInProduct product(StandInVariant::Editor64Evergreen);
            TempFolder work;
            std::printf("Start-up of %ls (%ls without debug information) until its dialog is ready (stand-in\n"
                        "editor installed, not running), beside %ls showing the same dialog template and\n"
                        "nothing else, and the same after asking Windows Installer for the editor\n",
                        StrippedToolExe().c_str(), ToolExe().c_str(), BareDialogExe().c_str());
            const StartTimes warmUp = TimeOneStart(StrippedToolExe(), ToolUi::DialogCaption, work.path());
            TimeOneStart(BareDialogExe(), L"Bare dialog", work.path());
            TimeOneStart(BareDialogExe(), L"Bare dialog", work.path(), L"--installer");
            TimeProcessStart(work.path());
            if (!against.empty())
                TimeOneStart(against, ToolUi::DialogCaption, work.path());
            std::printf("  warm-up: %.0f ms (not counted)\n", warmUp.ready);
            for (unsigned round = 1; round <= rounds; ++round) {
                const StartTimes tool = TimeOneStart(StrippedToolExe(), ToolUi::DialogCaption, work.path());
                const StartTimes bare = TimeOneStart(BareDialogExe(), L"Bare dialog", work.path());
                const StartTimes floor = TimeOneStart(BareDialogExe(), L"Bare dialog", work.path(), L"--installer");
                floorTimes.push_back(floor.ready);
                floorRatios.push_back(tool.ready / floor.ready);
                const double process = TimeProcessStart(work.path());
                withLibraries.push_back(TimeProcessStart(work.path(), L"--libraries"));
                times.push_back(tool.ready);
                bareTimes.push_back(bare.ready);
                ratios.push_back(tool.ready / bare.ready);
                processStarts.push_back(process);
                untilDialog.push_back(tool.windowMade - process);
                dialogSetUp.push_back(tool.shown - tool.windowMade);
                firstPaint.push_back(tool.ready - tool.shown);
                bareUntilDialog.push_back(bare.windowMade - process);
                bareSetUp.push_back(bare.shown - bare.windowMade);
                bareFirstPaint.push_back(bare.ready - bare.shown);
                std::printf("  start %u: %.0f ms, bare dialog %.0f ms, ratio %.2f; after the installer %.0f ms, "
                            "ratio %.2f",
                            round, tool.ready, bare.ready, tool.ready / bare.ready, floor.ready,
                            tool.ready / floor.ready);
                if (!against.empty()) {
                    const StartTimes other = TimeOneStart(against, ToolUi::DialogCaption, work.path());
                    againstTimes.push_back(other.ready);
                    againstRatios.push_back(other.ready / bare.ready);
                    std::printf("; the other build %.0f ms, ratio %.2f", other.ready, other.ready / bare.ready);
                }
                std::printf("\n");
                std::fflush(stdout);
            }
            // What is timed in this process logs into the work folder, which goes at the end.
            ToolLog::instance().configure(work.path());
            TimeEditorCheck(rounds);
            productDetection = TimeProductDetection(rounds);
            TimeRunOpen(rounds);
            ToolLog::instance().close();
        }
        if (!vendorKeyExisted)
            RegDeleteTreeW(HKEY_CURRENT_USER, kVendorKey);
        if (!outputExisted)
            FileSystem::RemoveTree(output);

        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const double median = Median(times);
        std::printf("median %.0f ms, min %.0f ms, max %.0f ms over %zu starts (goal: median under 1000 ms)\n", median,
                    sorted.front(), sorted.back(), sorted.size());
        std::printf("bare dialog: median %.0f ms; the tool's start over the bare dialog's: %.2f (median of the "
                    "rounds' ratios; goal: 1.25 at most)\n",
                    Median(bareTimes), Median(ratios));
        std::printf("bare dialog after asking Windows Installer for the editor (what the tool must do before its\n"
                    "dialog): median %.0f ms; the tool's start over it: %.2f (median of the rounds' ratios)\n",
                    Median(floorTimes), Median(floorRatios));
        if (!against.empty())
            std::printf("the other build (%ls): median %.0f ms, over the bare dialog's: %.2f (median of the rounds' "
                        "ratios)\n",
                        against.c_str(), Median(againstTimes), Median(againstRatios));
        std::printf("phases (medians, ms)        tool   bare dialog\n");
        std::printf("  process start           %6.1f   %6.1f   (with the tool's libraries loaded: %.1f)\n",
                    Median(processStarts), Median(processStarts), Median(withLibraries));
        std::printf("  until the dialog        %6.1f   %6.1f\n", Median(untilDialog), Median(bareUntilDialog));
        std::printf("  dialog set-up           %6.1f   %6.1f   (the product's detection in this process: %.1f)\n",
                    Median(dialogSetUp), Median(bareSetUp), productDetection);
        std::printf("  first paint             %6.1f   %6.1f\n", Median(firstPaint), Median(bareFirstPaint));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup benchmark failed: %s\n", error.what());
        return 1;
    }
}
