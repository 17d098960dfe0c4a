// Speed of packing an output folder into a zip archive, printed (never asserted): PackFolder on the
// masking benchmark's output folder (about 2,000 text files in 12 category folders) against
// Info-ZIP's "zip -r -q" and 7-Zip's "7zz a -tzip" (on all cores) of the same folder, run
// natively, in the same run; all at their default deflate level. Medians of the rounds, the
// archive sizes, the ratios of the times, and the peak memory of the process.
//
// PackFolder flushes its archive to disk before it puts it in place; the others do not. So they
// are also timed with a sync of their archive, and the ratios are taken against that. The time of reading the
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

struct PackerTimes {
    double pack = 0;   // the packer alone
    double synced = 0; // and its archive synced to disk
};

// A Unix packer run in the folder with the archive's path in place of ARCHIVE, timed inside the
// shell, so Wine's start of the shell does not count.
PackerTimes TimeUnixPacker(const std::string& packer, const std::wstring& folder, const std::wstring& archive)
{
    FileSystem::RemoveFile(archive);
    const std::string archiveFile = ShellQuoted(UnixPathOf(FileSystem::LongPath(archive).substr(4)));
    std::string packCommand = packer;
    packCommand.replace(packCommand.find("ARCHIVE"), 7, archiveFile);
    const std::string command = "cd " + ShellQuoted(UnixPathOf(FileSystem::LongPath(folder).substr(4))) +
                                " && start=$(date +%s%N) && " + packCommand + " && packed=$(date +%s%N) && sync " +
                                archiveFile + " && synced=$(date +%s%N) && echo $((packed - start)) $((synced - start))";
    const UnixRun run = RunUnixCapturing(Utf8ToWide(command), 600);
    std::istringstream numbers(run.output);
    double packed = 0;
    double synced = 0;
    if (run.exitCode != 0 || !(numbers >> packed >> synced))
        throw std::runtime_error(packer + " failed: " + run.output);
    return {packed / 1e9, synced / 1e9};
}

const char InfoZip[] = "/usr/bin/zip -r -q ARCHIVE .";
const char SevenZip[] = "/usr/bin/7zz a -tzip -bso0 -bsp0 ARCHIVE .";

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
    const std::wstring sevenZipArchive = folder + L"\\KelvoExtractInfo-7zip.zip";
    FileSystem::RemoveTree(folder);
    FileSystem::MakeDirectories(folder);

    std::printf("zip benchmark, %d-bit build, folder %s\n", static_cast<int>(sizeof(void*) * 8),
                WideToUtf8(folder).c_str());
    const std::vector<PlantedFile> files = PlanOutputFolder();
    const std::uint64_t bytes = PlantOutputFolder(output, files, MakeLines());
    std::printf("output folder: %zu files, %.0f MiB in 12 category folders\n", files.size(), bytes / MiB);

    const bool sevenZip = FileSystem::Exists(L"Z:\\usr\\bin\\7zz");
    std::vector<double> packTimes, zipTimes, syncedTimes, ratios, sevenTimes, sevenSynced, sevenRatios, readTimes;
    for (unsigned round = 1; round <= rounds; ++round) {
        const double pack = TimePackFolder(output, archive);
        const PackerTimes zip = TimeUnixPacker(InfoZip, output, infoZipArchive);
        std::printf("round %u: PackFolder %.2f s, zip -r -q %.2f s (%.2f s with sync), ratio %.2f", round, pack,
                    zip.pack, zip.synced, pack / zip.synced);
        if (sevenZip) {
            const PackerTimes seven = TimeUnixPacker(SevenZip, output, sevenZipArchive);
            std::printf("; 7zz a -tzip %.2f s (%.2f s with sync), ratio %.2f", seven.pack, seven.synced,
                        pack / seven.synced);
            sevenTimes.push_back(seven.pack);
            sevenSynced.push_back(seven.synced);
            sevenRatios.push_back(pack / seven.synced);
        }
        const double read = TimeReadingAlone(output, files);
        std::printf("; reading alone %.2f s\n", read);
        std::fflush(stdout);
        readTimes.push_back(read);
        packTimes.push_back(pack);
        zipTimes.push_back(zip.pack);
        syncedTimes.push_back(zip.synced);
        ratios.push_back(pack / zip.synced);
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
    if (sevenZip) {
        const std::uint64_t sevenZipSize = SizeOfFile(sevenZipArchive);
        std::printf("  7-Zip 7zz a -tzip:   %.2f s (%.2f s with the archive synced), archive %.1f MiB (%.1f %%)\n",
                    Median(sevenTimes), Median(sevenSynced), sevenZipSize / MiB, 100.0 * sevenZipSize / bytes);
        std::printf("  PackFolder/7zz time (synced): %.2f; archive sizes PackFolder/7zz: %.3f\n", Median(sevenRatios),
                    static_cast<double>(packedSize) / sevenZipSize);
    } else {
        std::printf("  7-Zip's 7zz is not installed (scripts/setup.sh installs it): no figure beside it\n");
    }
    std::printf("  reading the files alone: %.2f s (%.0f %% of PackFolder's time; the rest is deflate and writing)\n",
                Median(readTimes), 100.0 * Median(readTimes) / Median(packTimes));
    PrintPeak("of the process (planting included)");
    FileSystem::RemoveTree(folder);
    return 0;
}
