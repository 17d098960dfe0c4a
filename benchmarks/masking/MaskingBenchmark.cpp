// Speed and memory of the masking, printed (never asserted):
//   - MaskFolder on an output folder of about 2,000 files against xcopy of it and against the floor,
//     each file read and written back through a replacement file without masking (FolderBenchmark);
//   - MaskFile end to end on one big file, against a plain CopyFileW of that file;
//   - the rules in memory, piece by piece as the run uses them, in MB/s;
//   - the peak memory of the process (working set and committed memory).
// For UTF-8 and UTF-16 log-like text: mostly ordinary log lines, about one line in ten carrying
// keys of the rules, the user name or e-mail addresses.
//
// masking_benchmark.exe [--only folder|files|rules] [--rounds N] [--mib N] [--huge-gib G] [--folder PATH]
//   --only P      run one part only
//   --rounds N    timed rounds of the folder benchmark, default 3
//   --mib N       size of each big text and file, default 256
//   --huge-gib G  also mask a UTF-8 file of G GiB (more than 4 GiB shows the size limit is gone)
//   --folder PATH where the files go, default %TEMP%\kelvo-masking-benchmark
#include "benchmarks/common/BenchmarkText.h"
#include "benchmarks/masking/FolderBenchmark.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ReplacementFile.h"
#include "core/TextConversion.h"
#include "masking/DataMasking.h"
#include "masking/MaskingRun.h"
#include "masking/rules/NameOccurrences.h"
#include "masking/rules/TextMasker.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t PieceBytes = 1 << 20;
// The pieces the masking run reads, masks and writes.
constexpr std::size_t MaskedPiece = MaskingRun::PieceBytes;

// Writes a file of bytes bytes of log text, made piece by piece (UTF-16: with a byte-order mark).
template <typename CharT>
void WriteTextFile(const std::wstring& path, std::uint64_t bytes, const std::vector<std::string>& lines)
{
    std::mt19937 random(7);
    FileSystem::ReplacementFile file(path);
    std::uint64_t written = 0;
    if (sizeof(CharT) == 2) {
        file.write("\xFF\xFE", 2);
        written = 2;
    }
    std::basic_string<CharT> piece;
    while (written < bytes) {
        piece.clear();
        const std::uint64_t left = (bytes - written) / sizeof(CharT);
        AppendText(piece, static_cast<std::size_t>(std::min<std::uint64_t>(left, PieceBytes / sizeof(CharT))), lines,
                   random);
        if (piece.empty())
            break;
        file.write(piece.data(), piece.size() * sizeof(CharT));
        written += piece.size() * sizeof(CharT);
    }
    file.commit();
}

double TimeMaskFile(const std::wstring& path)
{
    DataMasking masking(Utf8ToWide(BenchmarkUserName));
    const Clock::time_point start = Clock::now();
    const ErrorCode result = masking.MaskFile(path, path);
    const double seconds = SecondsSince(start);
    if (result != Success)
        std::printf("  MaskFile failed with %d\n", static_cast<int>(result));
    return seconds;
}

// The file read and written back the way MaskFile does it, without masking: a replacement file
// beside it, flushed, then moved over it. The floor under MaskFile's time.
double TimeRewrite(const std::wstring& path)
{
    const Clock::time_point start = Clock::now();
    std::string piece(PieceBytes, '\0');
    {
        UniqueFile source = FileSystem::OpenForReading(path);
        FileSystem::ReplacementFile target(path);
        for (std::size_t read; (read = FileSystem::ReadSome(source, piece.data(), piece.size(), path)) != 0;)
            target.write(piece.data(), read);
        source.reset();
        target.commit();
    }
    return SecondsSince(start);
}

// A plain copy, and optionally one made durable as the masking makes its output (flushed to disk).
double TimeCopy(const std::wstring& from, const std::wstring& to, bool flush)
{
    const Clock::time_point start = Clock::now();
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        std::printf("  CopyFileW failed with %lu\n", GetLastError());
    if (flush) {
        const UniqueFile copy(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        FlushFileBuffers(copy.get());
    }
    const double seconds = SecondsSince(start);
    DeleteFileW(to.c_str());
    return seconds;
}

template <typename CharT>
void FileBenchmark(const char* name, const std::wstring& folder, std::uint64_t bytes, const std::vector<std::string>& lines)
{
    const std::wstring path = folder + (sizeof(CharT) == 1 ? L"\\utf8.log" : L"\\utf16.log");
    WriteTextFile<CharT>(path, bytes, lines);
    // Each is timed twice on a file in the system's cache; the better time counts.
    double copy = 1e9;
    double durableCopy = 1e9;
    double mask = 1e9;
    double rewrite = 1e9;
    for (int round = 0; round < 2; ++round) {
        rewrite = std::min(rewrite, TimeRewrite(path));
        copy = std::min(copy, TimeCopy(path, path + L".copy", false));
        durableCopy = std::min(durableCopy, TimeCopy(path, path + L".copy", true));
        mask = std::min(mask, TimeMaskFile(path));
    }
    std::printf("%s file, %.0f MiB:\n", name, bytes / MiB);
    std::printf("  MaskFile end to end: %.2f s, %.0f MB/s\n", mask, bytes / 1e6 / mask);
    std::printf("  CopyFileW:           %.2f s, %.0f MB/s\n", copy, bytes / 1e6 / copy);
    std::printf("  masking/copy time:   %.2f\n", mask / copy);
    std::printf("  CopyFileW + flush:   %.2f s (masking/flushed copy: %.2f; the masking flushes its output\n"
                "                       before it replaces the original)\n",
                durableCopy, mask / durableCopy);
    std::printf("  same read and safe replace without masking: %.2f s\n", rewrite);
    PrintPeak("so far (files are masked piece by piece)");
    FileSystem::RemoveFile(path);
}

// The best of three maskings of text in pieces, in seconds; counting: with the places counted.
template <typename CharT>
double TimeRules(const std::basic_string<CharT>& text, const std::basic_string<CharT>& userName, bool counting,
                 std::size_t& outSize)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        TextMasker<CharT> masker(userName);
        masker.CountPlaces(counting);
        std::basic_string<CharT> out;
        out.reserve(MaskedPiece);
        outSize = 0;
        const Clock::time_point start = Clock::now();
        for (std::size_t at = 0; at < text.size(); at += MaskedPiece / sizeof(CharT)) {
            out.clear();
            masker.Write(std::basic_string_view<CharT>(text).substr(at, MaskedPiece / sizeof(CharT)), out);
            outSize += out.size();
        }
        out.clear();
        masker.Finish(out);
        outSize += out.size();
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// The best of three searches for the name in bytes in pieces, as the leak check reads a file, in
// seconds.
double TimeNameSearch(const char* bytes, std::size_t size)
{
    std::u16string lower, upper;
    for (const char* c = BenchmarkUserName; *c != 0; ++c) {
        lower.push_back(static_cast<char16_t>(std::tolower(static_cast<unsigned char>(*c))));
        upper.push_back(static_cast<char16_t>(std::toupper(static_cast<unsigned char>(*c))));
    }
    NameOccurrences counter(lower, upper);
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point start = Clock::now();
        for (std::size_t at = 0; at < size; at += MaskedPiece)
            counter.Write(bytes + at, std::min(MaskedPiece, size - at));
        if (counter.Finish() == 0)
            std::printf("  (the text does not hold the name)\n");
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

template <typename CharT>
void MemoryBenchmark(const char* name, std::uint64_t bytes, const std::vector<std::string>& lines)
{
    std::mt19937 random(11);
    std::basic_string<CharT> text;
    AppendText(text, static_cast<std::size_t>(bytes / sizeof(CharT)), lines, random);
    std::basic_string<CharT> userName;
    for (const char* c = BenchmarkUserName; *c != 0; ++c)
        userName.push_back(static_cast<CharT>(*c));

    std::size_t outSize = 0;
    // Alternately, so that neither side has the warmer cache.
    const double uncounted = TimeRules(text, userName, false, outSize);
    const double best = TimeRules(text, userName, true, outSize);
    const double uncountedAgain = TimeRules(text, userName, false, outSize);
    const double without = std::min(uncounted, uncountedAgain);
    std::printf("%s rules in memory without counting the places: %.3f GB/s\n", name, bytes / 1e9 / without);
    std::printf("%s rules in memory, %.0f MiB in %zu KiB pieces: %.3f s, %.0f MB/s (%zu characters out)\n", name,
                bytes / MiB, MaskedPiece / 1024, best, bytes / 1e6 / best, outSize);
    std::printf("  with the places counted per rule: %.3f GB/s, ratio %.3f (goal <= 1.02)\n", bytes / 1e9 / best,
                best / without);
    const double search = TimeNameSearch(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(CharT));
    std::printf("  the leak check's search for the name in the same bytes: %.3f GB/s\n", bytes / 1e9 / search);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    double mib = 256;
    double hugeGib = 0;
    unsigned rounds = 3;
    std::wstring only;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"kelvo-masking-benchmark";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--mib") == 0)
            mib = std::wcstod(argv[i + 1], nullptr);
        else if (std::wcscmp(argv[i], L"--huge-gib") == 0)
            hugeGib = std::wcstod(argv[i + 1], nullptr);
        else if (std::wcscmp(argv[i], L"--folder") == 0)
            folder = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--rounds") == 0)
            rounds = static_cast<unsigned>(std::max(1L, std::wcstol(argv[i + 1], nullptr, 10)));
        else if (std::wcscmp(argv[i], L"--only") == 0)
            only = argv[i + 1];
    }
    FileSystem::MakeDirectories(folder);
    const std::vector<std::string> lines = MakeLines();
    const std::uint64_t bytes = static_cast<std::uint64_t>(mib * MiB);

    std::printf("masking benchmark, %d-bit build, folder %s\n", static_cast<int>(sizeof(void*) * 8),
                WideToUtf8(folder).c_str());
    const auto runs = [&](const wchar_t* part) { return only.empty() || only == part; };
    if (runs(L"folder"))
        FolderBenchmark(folder, rounds, lines);
    if (runs(L"files")) {
        FileBenchmark<char>("UTF-8", folder, bytes, lines);
        FileBenchmark<wchar_t>("UTF-16", folder, bytes, lines);
    }
    if (hugeGib > 0) {
        const std::uint64_t hugeBytes = static_cast<std::uint64_t>(hugeGib * 1024 * MiB);
        const std::wstring path = folder + L"\\huge.log";
        WriteTextFile<char>(path, hugeBytes, lines);
        const double seconds = TimeMaskFile(path);
        std::printf("UTF-8 file of %.2f GiB: MaskFile %.1f s, %.0f MB/s\n", hugeBytes / (1024 * MiB), seconds,
                    hugeBytes / 1e6 / seconds);
        PrintPeak("after the large file");
        FileSystem::RemoveFile(path);
    }
    if (runs(L"rules")) {
        MemoryBenchmark<char>("UTF-8", bytes, lines);
        MemoryBenchmark<wchar_t>("UTF-16", bytes, lines);
        PrintPeak("at the end (the in-memory texts included)");
    }
    FileSystem::RemoveTree(folder);
    return 0;
}
