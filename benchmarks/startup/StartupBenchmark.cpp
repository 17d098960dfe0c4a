// Start-up time of the tool, printed (never asserted): from starting the process until its dialog
// is shown and ready for a click (visible, enabled, its buttons enabled, its thread handling
// messages), with the stand-in editor installed and not running. Goal: median under 1 s.
//
// startup_benchmark.exe [--rounds N]
//   --rounds N  timed starts after one untimed warm-up start (default 9)
//
// Each start is closed again through the title-bar close request. The stand-in is removed at the
// end, as are the log switches, the output folder and the lines the tool logged at the drive root.
#include "benchmarks/common/BenchmarkText.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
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
double TimeOneStart(const std::wstring& currentFolder)
{
    const Clock::time_point start = Clock::now();
    DrivenProcess tool(ToolExe(), L"", currentFolder);
    HWND dialog = nullptr;
    // Fine-grained polling: the figure is meant to be accurate to a few milliseconds.
    for (;;) {
        if (dialog == nullptr)
            dialog = tool.Find(ToolUi::DialogCaption);
        if (dialog != nullptr && DialogReady(dialog))
            break;
        if (tool.HasExited())
            throw std::runtime_error("the tool ended before its dialog was ready");
        if (Clock::now() - start > std::chrono::seconds(60))
            throw std::runtime_error("the dialog was not ready within 60 s");
        Sleep(1);
    }
    const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    RequestClose(dialog);
    tool.WaitForExit();
    return milliseconds;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::wcscmp(argv[i], L"--rounds") == 0)
            rounds = std::max(1u, static_cast<unsigned>(std::wcstoul(argv[i + 1], nullptr, 10)));

    try {
        const bool vendorKeyExisted = UserKeyExists(kVendorKey);
        const std::wstring output = OutputFolder();
        const bool outputExisted = FileSystem::Exists(output);
        std::vector<double> times;
        {
            StandInProduct product(StandInVariant::Editor64Evergreen);
            TempFolder work;
            std::printf("Start-up of %ls until its dialog is ready (stand-in editor installed, not running)\n",
                        ToolExe().c_str());
            std::printf("  warm-up: %.0f ms (not counted)\n", TimeOneStart(work.path()));
            for (unsigned round = 1; round <= rounds; ++round) {
                times.push_back(TimeOneStart(work.path()));
                std::printf("  start %u: %.0f ms\n", round, times.back());
                std::fflush(stdout);
            }
            TimeEditorCheck(rounds);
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
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup benchmark failed: %s\n", error.what());
        return 1;
    }
}
