#include "benchmarks/masking/FolderBenchmark.h"

#include "benchmarks/common/BenchmarkText.h"
#include "benchmarks/common/PlantedOutputFolder.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "masking/CommitQueue.h"
#include "masking/DataMasking.h"
#include "masking/LeakCheck.h"
#include "tests/support/Xcopy.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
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

// What the calling thread has spent on the processor, in seconds: masking reads, masks and counts
// on it (its helpers only write), so this is where counting the name adds its cost.
double ThreadProcessorSeconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// One file of the floor: read and handed to the commit helpers as masking hands it on, whole
// when it is small, else written here piece by piece into its replacement.
void RewriteFile(const std::wstring& path, CommitQueue& commits)
{
    constexpr std::uint64_t StreamedFileBytes = 4 * 1024 * 1024; // as masking streams big files
    static std::vector<char> piece(256 * 1024);
    CommitQueue::Job job;
    job.target = path;
    job.source = FileSystem::OpenForReadingToReplace(path);
    job.replaced = FileSystem::BasicsOf(job.source, path);
    if (job.replaced.size < StreamedFileBytes) {
        job.content = commits.SpareBuffer();
        job.content.resize(static_cast<std::size_t>(job.replaced.size));
        std::size_t have = 0;
        while (have < job.content.size()) {
            const std::size_t read =
                FileSystem::ReadSome(job.source, job.content.data() + have, job.content.size() - have, path);
            if (read == 0)
                break;
            have += read;
        }
        job.content.resize(have);
    } else {
        job.file = std::make_unique<FileSystem::ReplacementFile>(path, job.replaced);
        for (std::size_t read; (read = FileSystem::ReadSome(job.source, piece.data(), piece.size(), path)) != 0;)
            job.file->write(piece.data(), read);
    }
    if (commits.Add(std::move(job)))
        throw std::runtime_error("the floor could not replace a file");
}

// The floor under MaskFolder: every file it masks read and written back through a replacement
// file, by the same helpers flushing and putting the replacements in place, in the same order,
// with no masking.
void RewriteFolder(const std::wstring& folder, CommitQueue& commits)
{
    const std::vector<FileSystem::Entry> entries = FileSystem::ListFolder(folder);
    for (const FileSystem::Entry& entry : entries)
        if (FileSystem::StatusOf(entry) == FileSystem::Type::Regular && DataMasking::IsMaskedFileType(entry.path))
            RewriteFile(entry.path, commits);
    for (const FileSystem::Entry& entry : entries)
        if (!entry.isLink() && FileSystem::StatusOf(entry) == FileSystem::Type::Directory)
            RewriteFolder(entry.path, commits);
}

// The floor's wall time; processor: the reading thread's processor seconds.
double TimeRewriteFolder(const std::wstring& folder, double& processor)
{
    const double processorBefore = ThreadProcessorSeconds();
    const Clock::time_point start = Clock::now();
    {
        CommitQueue commits;
        RewriteFolder(folder, commits);
        if (commits.Finish())
            throw std::runtime_error("the floor could not replace a file");
    }
    processor = ThreadProcessorSeconds() - processorBefore;
    return SecondsSince(start);
}

// counted: as the tool masks, each file's written content recorded for the leak check.
double TimeMaskFolder(DataMasking& masking, const std::wstring& folder, MaskedContents* counted = nullptr)
{
    const Clock::time_point start = Clock::now();
    const ErrorCode result =
        counted ? masking.MaskFolder(folder, ProgressReport(),
                                     [counted](const std::wstring& path, const MaskCounts&,
                                               const std::optional<WrittenContent>& written) {
                                         if (written)
                                             counted->files[path] = *written;
                                     })
                : masking.MaskFolder(folder);
    if (counted)
        counted->endedBy = FileSystem::Now();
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
    std::vector<double> xcopyTimes, maskTimes, ratios, smallRates, leakTimes, floorTimes, floorRatios;
    for (unsigned round = 1; round <= rounds; ++round) {
        // Each side works on a fresh copy in the system's cache, as after a collection.
        // Each masking works on a fresh copy in the system's cache, as after a collection: once
        // plainly and once as the tool masks (counting the name in what it writes), in turns so
        // that neither always goes first.
        double xcopy = 0, mask = 0, maskCounting = 0, after = 0, rereading = 0, reading = 0;
        double processor = 0, processorCounting = 0; // the masking thread's, in each masking
        LeakCheckResult leaks, reread;
        std::uint64_t read = 0;
        for (const bool counting : {round % 2 == 0, round % 2 != 0}) {
            const double copy = TimeXcopy(planted, masked);
            if (counting) {
                MaskedContents counted;
                const double processorBefore = ThreadProcessorSeconds();
                maskCounting = TimeMaskFolder(masking, masked, &counted);
                processorCounting = ThreadProcessorSeconds() - processorBefore;
                // The check after masking as the tool runs it: only what masking did not write is read.
                const Clock::time_point start = Clock::now();
                leaks = CheckForUserName(masked, Utf8ToWide(BenchmarkUserName), std::wstring(), &counted);
                after = SecondsSince(start);
            } else {
                xcopy = copy;
                const double processorBefore = ThreadProcessorSeconds();
                mask = TimeMaskFolder(masking, masked);
                processor = ThreadProcessorSeconds() - processorBefore;
                // Without masking's counts every file is read again; and what reading alone costs.
                Clock::time_point start = Clock::now();
                reread = CheckForUserName(masked, Utf8ToWide(BenchmarkUserName));
                rereading = SecondsSince(start);
                start = Clock::now();
                read = ReadEveryFile(masked);
                reading = SecondsSince(start);
            }
        }
        // The whole masking's time varies by more than counting costs, so the counting is measured
        // on the masking thread's processor time, where it runs.
        const double counting = processorCounting - processor;
        const double leak = counting + after;
        leakTimes.push_back(leak / mask);
        std::printf("round %u: leak check %.2f s = counting in what masking writes %.2f s (the masking thread's "
                    "processor time %.2f s, %.2f s without) + the check after %.2f s (%llu files read, %llu as "
                    "masking counted them, %llu places found): %.3f of MaskFolder; wall times: MaskFolder %.2f s, "
                    "counting %.2f s\n",
                    round, leak, counting, processorCounting, processor, after,
                    static_cast<unsigned long long>(leaks.filesRead),
                    static_cast<unsigned long long>(leaks.filesCountedByMasking),
                    static_cast<unsigned long long>(leaks.total), leak / mask, mask, maskCounting);
        std::printf("round %u: reading every file again instead %.2f s (%llu places found, %.3f of MaskFolder); "
                    "reading the %.0f MiB alone %.2f s\n",
                    round, rereading, static_cast<unsigned long long>(reread.total), rereading / mask, read / MiB,
                    reading);
        // The floor, on a fresh copy too.
        TimeXcopy(planted, masked);
        double floorProcessor = 0;
        const double floor = TimeRewriteFolder(masked, floorProcessor);
        floorTimes.push_back(floor);
        floorRatios.push_back(mask / floor);
        std::printf("round %u: the floor (each file read and written back through a replacement file, the same "
                    "commit helpers, no masking) %.2f s: MaskFolder %.2f of it; the reading thread's processor "
                    "time %.2f s, masking's %.2f s\n",
                    round, floor, mask / floor, floorProcessor, processor);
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
    std::printf("  MaskFolder/the floor: %.2f (the floor's median %.2f s; goal 1.0)\n", Median(floorRatios),
                Median(floorTimes));
    std::printf("  small files masked per second: %.0f\n", Median(smallRates));
    std::printf("  leak check / MaskFolder: %.3f (goal <= 0.10; the counting in masking and the check after)\n",
                Median(leakTimes));
    PrintPeak("so far");
    for (const std::wstring& folder : {planted, masked, smallOnly, parent + L"\\tool log"})
        FileSystem::RemoveTree(folder);
}
