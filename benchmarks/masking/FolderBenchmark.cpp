#include "benchmarks/masking/FolderBenchmark.h"

#include "benchmarks/masking/BenchmarkText.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "masking/DataMasking.h"
#include "tests/support/Xcopy.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

struct PlantedFile {
    std::wstring relative;
    std::uint64_t bytes;
    bool utf16;
    bool big;
};

// 1,950 files of 4 to 256 KiB (sizes spread evenly on a log scale, so most are small) and 25 of
// 5 to 20 MiB, in 12 category folders and their subfolders; one file in ten is UTF-16 with a
// byte-order mark. The same plan every time.
std::vector<PlantedFile> PlanFolder()
{
    std::mt19937 random(2024);
    const wchar_t* categories[] = {L"Editor",  L"Reader",  L"Creator", L"Plugins", L"Print", L"Preview",
                                   L"Update",  L"Service", L"Install", L"Temp",    L"MIP",   L"Shell"};
    std::vector<std::wstring> places;
    for (const wchar_t* category : categories) {
        places.push_back(category);
        const int subfolders = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < subfolders; ++i) {
            const std::wstring subfolder = std::wstring(category) + L"\\session" + std::to_wstring(i);
            places.push_back(subfolder);
            if (i == 0)
                places.push_back(subfolder + L"\\details");
        }
    }
    std::uniform_int_distribution<std::size_t> place(0, places.size() - 1);
    std::uniform_real_distribution<double> smallScale(std::log(4.0 * 1024), std::log(256.0 * 1024));
    std::uniform_real_distribution<double> bigScale(5 * MiB, 20 * MiB);
    std::vector<PlantedFile> files;
    for (int i = 0; i < 1975; ++i) {
        const bool big = i % 79 == 78; // 25 of them, spread through the tree
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(big ? bigScale(random) : std::exp(smallScale(random)));
        const std::wstring name = (big ? L"large" : L"trace") + std::to_wstring(i) + (i % 3 == 0 ? L".txt" : L".log");
        files.push_back({places[place(random)] + L"\\" + name, bytes, i % 10 == 4, big});
    }
    return files;
}

// Writes a file of about bytes bytes of log text, made piece by piece so that planting takes
// little memory of its own (the peak memory printed is the masking's).
template <typename CharT>
void PlantFile(const std::wstring& path, std::uint64_t bytes, const std::vector<std::string>& lines,
               std::mt19937& random)
{
    const UniqueFile file(CreateFileW(FileSystem::LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw std::runtime_error("cannot plant " + WideToUtf8(path));
    std::basic_string<CharT> piece;
    if (sizeof(CharT) == 2)
        piece.push_back(static_cast<CharT>(0xFEFF));
    const std::size_t units = static_cast<std::size_t>(bytes / sizeof(CharT));
    for (std::size_t done = 0; done < units;) {
        AppendText(piece, std::min<std::size_t>(units - done, 1 << 18), lines, random);
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(piece.size() * sizeof(CharT));
        if (!WriteFile(file.get(), piece.data(), size, &written, nullptr) || written != size)
            throw std::runtime_error("cannot plant " + WideToUtf8(path));
        done += piece.size();
        piece.clear();
    }
}

std::uint64_t Plant(const std::wstring& root, const std::vector<PlantedFile>& files,
                    const std::vector<std::string>& lines)
{
    std::mt19937 random(99);
    std::uint64_t total = 0;
    for (const PlantedFile& file : files) {
        const std::wstring path = root + L"\\" + file.relative;
        FileSystem::MakeDirectories(path.substr(0, path.find_last_of(L'\\')));
        if (file.utf16)
            PlantFile<wchar_t>(path, file.bytes, lines, random);
        else
            PlantFile<char>(path, file.bytes, lines, random);
        total += file.bytes;
    }
    return total;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimeXcopy(const std::wstring& from, const std::wstring& to)
{
    FileSystem::RemoveTree(to);
    const Clock::time_point start = Clock::now();
    RunXcopy(L"\"" + from + L"\\*\" \"" + to + L"\" /E /I /Y /Q");
    return SecondsSince(start);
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

    const std::vector<PlantedFile> files = PlanFolder();
    const std::uint64_t bytes = Plant(planted, files, lines);
    const std::size_t bigFiles = static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const PlantedFile& f) { return f.big; }));
    const std::size_t smallFiles = files.size() - bigFiles;
    std::printf("output folder: %zu files (%zu of 4 to 256 KiB, %zu of 5 to 20 MiB), %.0f MiB in 12 category folders\n",
                files.size(), smallFiles, bigFiles, bytes / MiB);

    DataMasking masking(Utf8ToWide(BenchmarkUserName));
    std::vector<double> xcopyTimes, maskTimes, ratios, smallRates;
    for (unsigned round = 1; round <= rounds; ++round) {
        // Each side works on a fresh copy in the system's cache, as after a collection.
        const double xcopy = TimeXcopy(planted, masked);
        const double mask = TimeMaskFolder(masking, masked);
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
    PrintPeak("so far");
    for (const std::wstring& folder : {planted, masked, smallOnly, parent + L"\\tool log"})
        FileSystem::RemoveTree(folder);
}
