#pragma once
#include <string>
#include <vector>

// MaskFolder on an output folder as a collection leaves it (about 2,000 text files of mixed sizes
// in 12 category folders), against xcopy /E /I /Y of the same folder; rounds timed runs of each,
// medians printed. The folder is planted below parent and removed at the end.
void FolderBenchmark(const std::wstring& parent, unsigned rounds, const std::vector<std::string>& lines);
