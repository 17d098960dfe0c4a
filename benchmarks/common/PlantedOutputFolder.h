#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An output folder as a collection leaves it, for the benchmarks that work on one: about 2,000
// log-like text files of mixed sizes in 12 category folders and their subfolders.
struct PlantedFile {
    std::wstring relative; // below the folder
    std::uint64_t bytes;
    bool utf16;
    bool big;
};

// 1,950 files of 4 to 256 KiB (sizes spread evenly on a log scale, so most are small) and 25 of
// 5 to 20 MiB; one file in ten is UTF-16 with a byte-order mark. The same plan every time.
std::vector<PlantedFile> PlanOutputFolder();

// Writes the planned files below root, text made of lines (see MakeLines), piece by piece so that
// planting takes little memory of its own. Returns their size in all.
std::uint64_t PlantOutputFolder(const std::wstring& root, const std::vector<PlantedFile>& files,
                                const std::vector<std::string>& lines);
