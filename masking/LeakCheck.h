#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where the signed-in user's name is still to be found in a folder: in the bytes of every file
// (text or binary, as UTF-8 or UTF-16, in any case) and in the name of every file and folder.
// It changes nothing.
struct LeakFinding {
    std::wstring path;          // full path
    bool folder = false;
    std::uint64_t inContent = 0;
    std::uint64_t inName = 0;
};
struct LeakCheckResult {
    bool checked = false;       // false: the name is too short to look for (ShortestCheckedName)
    std::uint64_t total = 0;    // occurrences in all
    std::uint64_t filesRead = 0;
    std::vector<LeakFinding> findings;
};

// A shorter name would be found in too many words to mean anything.
constexpr std::size_t ShortestCheckedName = 3;

// Links are neither entered nor read. skipName: a file at the top of folder left out (the
// manifest, which the check's result goes into). Throws FileSystem::Error when something cannot
// be listed or read.
LeakCheckResult CheckForUserName(const std::wstring& folder, const std::wstring& userName,
                                 const std::wstring& skipName = std::wstring());
