#include "benchmarks/masking/FolderBenchmark.h"

#include "benchmarks/common/BenchmarkText.h"
#include "benchmarks/common/PlantedOutputFolder.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "masking/DataMasking.h"
#include "masking/LeakCheck.h"
#include "tests/support/Xcopy.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

double TimeXcopy(const std::wstring& from, const std::wstring& to)
{
    FileSystem::RemoveTree(to);
    const Clock::time_point start = Clock::now();
    RunXcopy(L"\"" + from + L"\\*\" \"" + to + L"\" /E /I /Y /Q");
    return SecondsSince(start);
}

// Every file below folder read once in 1 MiB pieces, as the leak check reads them (a short read
// is the end); the bytes read.
std::uint64_t ReadEveryFile(const std::wstring& folder)
{
    static std::vector<char> piece(1 << 20);
    std::uint64_t total = 0;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            total += ReadEveryFile(entry.path);
            continue;
        }
        const UniqueFile file = FileSystem::OpenForReading(entry.path);
        for (std::size_t read = piece.size(); read == piece.size();) {
            read = FileSystem::ReadSome(file, piece.data(), piece.size(), entry.path);
            total += read;
        }
    }
    return total;
}

double TimeMaskFolder(DataMasking& masking, const std::wstring& folder)
{
    const Clock::time_point start = Clock::now();
    const ErrorCode result = masking.MaskFolder(folder);
    const double seconds = SecondsSince(start);
    if (result != Success)
        throw std::runtime_error("MaskFolder failed with " + std::to_string(result));
    return seconds;
}

} // namespace

void FolderBenchmark(const std::wstring& parent, unsigned rounds, const std::vector<std::string>& lines)
{
    const std::wstring planted = parent + L"\\planted output";
    const std::wstring masked = parent + L"\\masked output";
    const std::wstring smallOnly = parent + L"\\small files only";
    // The tool log goes beside the folders, not into them.
    ToolLog::instance().configure(parent + L"\\tool log");
    ToolLog::instance().close();

    const std::vector<PlantedFile> files = PlanOutputFolder();
    const std::uint64_t bytes = PlantOutputFolder(planted, files, lines);
    const std::size_t bigFiles = static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const PlantedFile& f) { return f.big; }));
    const std::size_t smallFiles = files.size() - bigFiles;
    std::printf("output folder: %zu files (%zu of 4 to 256 KiB, %zu of 5 to 20 MiB), %.0f MiB in 12 category folders\n",
                files.size(), smallFiles, bigFiles, bytes / MiB);

    DataMasking masking(Utf8ToWide(BenchmarkUserName));
    std::vector<double> xcopyTimes, maskTimes, ratios, smallRates, leakTimes;
    for (unsigned round = 1; round <= rounds; ++round) {
        // Each side works on a fresh copy in the system's cache, as after a collection.
        const double xcopy = TimeXcopy(planted, masked);
        const double mask = TimeMaskFolder(masking, masked);
        // The leak check after masking reads every file of the folder once.
        const auto leakStart = std::chrono::steady_clock::now();
        const LeakCheckResult leaks = CheckForUserName(masked, Utf8ToWide(BenchmarkUserName));
        const double leak = std::chrono::duration<double>(std::chrono::steady_clock::now() - leakStart).count();
        leakTimes.push_back(leak / mask);
        // What reading the same files alone costs, for comparison.
        const auto readStart = std::chrono::steady_clock::now();
        const std::uint64_t read = ReadEveryFile(masked);
        const double reading = std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
        std::printf("round %u: reading the %.0f MiB alone %.2f s\n", round, read / MiB, reading);
        std::printf("round %u: leak check %.2f s over %llu files (%llu places found), %.3f of MaskFolder\n", round,
                    leak, static_cast<unsigned long long>(leaks.filesRead),
                    static_cast<unsigned long long>(leaks.total), leak / mask);
        // The small files alone: the same folder without its big files.
        TimeXcopy(planted, smallOnly);
        for (const PlantedFile& file : files)
            if (file.big)
                FileSystem::RemoveFile(smallOnly + L"\\" + file.relative);
        const double small = TimeMaskFolder(masking, smallOnly);
        std::printf("round %u: xcopy %.2f s, MaskFolder %.2f s (ratio %.2f); small files only: MaskFolder %.2f s, "
                    "%.0f files/s\n",
                    round, xcopy, mask, mask / xcopy, small, smallFiles / small);
        xcopyTimes.push_back(xcopy);
        maskTimes.push_back(mask);
        ratios.push_back(mask / xcopy);
        smallRates.push_back(smallFiles / small);
    }
    std::printf("median of %u: xcopy /E /I /Y %.2f s, MaskFolder %.2f s (%.0f MB/s)\n", rounds, Median(xcopyTimes),
                Median(maskTimes), bytes / 1e6 / Median(maskTimes));
    std::printf("  MaskFolder/xcopy: %.2f (goal <= 1.5)\n", Median(ratios));
    std::printf("  small files masked per second: %.0f\n", Median(smallRates));
    std::printf("  leak check / MaskFolder: %.3f (goal <= 0.10)\n", Median(leakTimes));
    PrintPeak("so far");
    for (const std::wstring& folder : {planted, masked, smallOnly, parent + L"\\tool log"})
        FileSystem::RemoveTree(folder);
}
