/*
 * Works in two steps: the plan is drawn first, as plain data with nothing on disk, then each
 * planned file is written in the plan's order. Each step has a fixed seed of its own. One
 * generator supplies the text of all files, so a file's content depends on those written before
 * it, and changing one entry alters the text of the later ones.
 */
#include "benchmarks/common/PlantedOutputFolder.h"

#include "benchmarks/common/BenchmarkText.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

// Writes a file of about bytes bytes of log text, made piece by piece.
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
    // The byte-order mark counts as one of these units, since it already sits in the first piece
    // when AppendText fills it. A UTF-16 file of 5,001 bytes gets 2,500 units, which is 5,000
    // bytes with the mark.
    const std::size_t units = static_cast<std::size_t>(bytes / sizeof(CharT));
    for (std::size_t done = 0; done < units;) {
        // A piece holds at most 262,144 units: 600,000 units go out as 262,144, 262,144 and
        // 75,712.
        AppendText(piece, std::min<std::size_t>(units - done, 1 << 18), lines, random);
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(piece.size() * sizeof(CharT));
        if (!WriteFile(file.get(), piece.data(), size, &written, nullptr) || written != size)
            throw std::runtime_error("cannot plant " + WideToUtf8(path));
        done += piece.size();
        piece.clear();
    }
}

} // namespace

std::vector<PlantedFile> PlanOutputFolder()
{
    // All draws below come from this one sequence, so adding a category or another draw changes
    // everything planned after it.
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
    // The bounds are logarithms and the draw is raised with exp below. Half of the small files
    // therefore fall under 32 KiB, the geometric mean of 4 and 256 KiB.
    std::uniform_real_distribution<double> smallScale(std::log(4.0 * 1024), std::log(256.0 * 1024));
    std::uniform_real_distribution<double> bigScale(5 * MiB, 20 * MiB);
    std::vector<PlantedFile> files;
    for (int i = 0; i < 1975; ++i) {
        const bool big = i % 79 == 78; // 25 of them, spread through the tree
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(big ? bigScale(random) : std::exp(smallScale(random)));
        // The running number keeps names apart, so two files drawn into the same folder never
        // overwrite each other.
        const std::wstring name = (big ? L"large" : L"trace") + std::to_wstring(i) + (i % 3 == 0 ? L".txt" : L".log");
        files.push_back({places[place(random)] + L"\\" + name, bytes, i % 10 == 4, big});
    }
    return files;
}

std::uint64_t PlantOutputFolder(const std::wstring& root, const std::vector<PlantedFile>& files,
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
