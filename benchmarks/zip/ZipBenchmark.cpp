// Speed of packing an output folder into a zip archive, printed (never asserted): PackFolder on the
// masking benchmark's output folder (about 2,000 text files in 12 category folders) against
// Info-ZIP's "zip -r -q" of the same folder, run natively, in the same run; both at their default
// deflate level. Medians of the rounds, both archive sizes, the ratio of the times, and the peak
// memory of the process.
//
// PackFolder flushes its archive to disk before it puts it in place; zip does not. So zip is also
// timed with a sync of its archive, and the ratio is taken against that. The time of reading the
// files alone shows how much of PackFolder's time is not deflate.
//
// zip_benchmark.exe [--rounds N] [--folder PATH]
//   --rounds N    timed rounds of each, alternating, default 3
//   --folder PATH where the files go, default %TEMP%\kelvo-zip-benchmark
#include "archive/FolderZip.h"
#include "benchmarks/common/BenchmarkText.h"
#include "benchmarks/common/PlantedOutputFolder.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/support/UnixLink.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::uint64_t SizeOfFile(const std::wstring& path)
{
    return FileSystem::SizeOf(FileSystem::OpenForReading(path), path);
}

double TimePackFolder(const std::wstring& folder, const std::wstring& archive)
{
    FileSystem::RemoveFile(archive);
    const Clock::time_point start = Clock::now();
    PackFolder(folder, archive);
    return SecondsSince(start);
}

// Every file of the folder read once, nothing else: how much of PackFolder's time reading the
// next file while compressing could hide at most.
double TimeReadingAlone(const std::wstring& folder, const std::vector<PlantedFile>& files)
{
    std::vector<char> buffer(256 * 1024);
    const Clock::time_point start = Clock::now();
    for (const PlantedFile& file : files) {
        const std::wstring path = folder + L"\\" + file.relative;
        const UniqueFile source = FileSystem::OpenForReading(path);
        while (FileSystem::ReadSome(source, buffer.data(), buffer.size(), path) != 0) {
        }
    }
    return SecondsSince(start);
}

struct InfoZipTimes {
    double zip = 0;       // zip -r -q alone
    double zipSynced = 0; // and its archive synced to disk
};

// Timed inside the shell, so Wine's start of the shell does not count.
InfoZipTimes TimeInfoZip(const std::wstring& folder, const std::wstring& archive)
{
    FileSystem::RemoveFile(archive);
    const std::string zipFile = ShellQuoted(UnixPathOf(FileSystem::LongPath(archive).substr(4)));
    const std::string command = "cd " + ShellQuoted(UnixPathOf(FileSystem::LongPath(folder).substr(4))) +
                                " && start=$(date +%s%N) && /usr/bin/zip -r -q " + zipFile +
                                " . && zipped=$(date +%s%N) && sync " + zipFile +
                                " && synced=$(date +%s%N) && echo $((zipped - start)) $((synced - start))";
    const UnixRun run = RunUnixCapturing(Utf8ToWide(command), 600);
    std::istringstream numbers(run.output);
    double zipped = 0;
    double synced = 0;
    if (run.exitCode != 0 || !(numbers >> zipped >> synced))
        throw std::runtime_error("zip failed: " + run.output);
    return {zipped / 1e9, synced / 1e9};
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned rounds = 3;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"kelvo-zip-benchmark";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--folder") == 0)
            folder = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--rounds") == 0)
            rounds = static_cast<unsigned>(std::max(1L, std::wcstol(argv[i + 1], nullptr, 10)));
    }
    const std::wstring output = folder + L"\\KelvoExtractInfo";
    const std::wstring archive = folder + L"\\KelvoExtractInfo.zip";
    const std::wstring infoZipArchive = folder + L"\\KelvoExtractInfo-infozip.zip";
    FileSystem::RemoveTree(folder);
    FileSystem::MakeDirectories(folder);

    std::printf("zip benchmark, %d-bit build, folder %s\n", static_cast<int>(sizeof(void*) * 8),
                WideToUtf8(folder).c_str());
    const std::vector<PlantedFile> files = PlanOutputFolder();
    const std::uint64_t bytes = PlantOutputFolder(output, files, MakeLines());
    std::printf("output folder: %zu files, %.0f MiB in 12 category folders\n", files.size(), bytes / MiB);

    std::vector<double> packTimes, zipTimes, syncedTimes, ratios, readTimes;
    for (unsigned round = 1; round <= rounds; ++round) {
        const double pack = TimePackFolder(output, archive);
        const InfoZipTimes zip = TimeInfoZip(output, infoZipArchive);
        const double read = TimeReadingAlone(output, files);
        std::printf("round %u: PackFolder %.2f s, zip -r -q %.2f s (%.2f s with sync), ratio %.2f; reading alone %.2f s\n",
                    round, pack, zip.zip, zip.zipSynced, pack / zip.zipSynced, read);
        readTimes.push_back(read);
        packTimes.push_back(pack);
        zipTimes.push_back(zip.zip);
        syncedTimes.push_back(zip.zipSynced);
        ratios.push_back(pack / zip.zipSynced);
    }
    const std::uint64_t packedSize = SizeOfFile(archive);
    const std::uint64_t infoZipSize = SizeOfFile(infoZipArchive);
    std::printf("median of %u:\n", rounds);
    std::printf("  PackFolder:          %.2f s, %.0f MB/s, archive %.1f MiB (%.1f %% of the files)\n",
                Median(packTimes), bytes / 1e6 / Median(packTimes), packedSize / MiB, 100.0 * packedSize / bytes);
    std::printf("  Info-ZIP zip -r -q:  %.2f s (%.2f s with the archive synced), archive %.1f MiB (%.1f %%)\n",
                Median(zipTimes), Median(syncedTimes), infoZipSize / MiB, 100.0 * infoZipSize / bytes);
    std::printf("  PackFolder/zip time (synced): %.2f; archive sizes PackFolder/zip: %.3f\n", Median(ratios),
                static_cast<double>(packedSize) / infoZipSize);
    std::printf("  reading the files alone: %.2f s (%.0f %% of PackFolder's time; the rest is deflate and writing)\n",
                Median(readTimes), 100.0 * Median(readTimes) / Median(packTimes));
    PrintPeak("of the process (planting included)");
    FileSystem::RemoveTree(folder);
    return 0;
}
