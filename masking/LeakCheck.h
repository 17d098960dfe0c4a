#pragma once
#include "core/NameForms.h"
#include "masking/rules/NameOccurrences.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Where the user's name, in any of its forms, is still to be found in a folder: in the bytes of
// every file (text or binary, as UTF-8, UTF-16 or in the ANSI code page, in any case) and in the
// name of every file and folder.
// It changes nothing.
struct LeakFinding {
    std::wstring path;          // full path
    bool folder = false;
    std::uint64_t inContent = 0;
    std::uint64_t inName = 0;
};
struct LeakCheckResult {
    bool checked = false;       // false: every form is too short to look for (ShortestCheckedName)
    std::uint64_t total = 0;    // occurrences in all
    std::uint64_t filesRead = 0;
    std::uint64_t filesCountedByMasking = 0; // taken as masking counted them, not read
    std::vector<LeakFinding> findings;
};

// A shorter form would be found in too many words to mean anything: it is not looked for.
constexpr std::size_t ShortestCheckedName = 3;

// The counter of the user's name forms the check uses: each character in its two cases as Windows
// folds them; a form that holds another is left to the shorter one.
NameOccurrences NameCounterFor(const NameForms& names);

// What masking wrote into a file, counted with NameCounterFor as it was written: the file's size
// and how often the name occurs in it.
struct WrittenContent {
    std::uint64_t bytes = 0;
    std::uint64_t nameOccurrences = 0;
};
// The files a masking run wrote, by full path as the folder's listing spells it, and a time (a
// FILETIME as one number) by which the run had ended.
struct MaskedContents {
    std::map<std::wstring, WrittenContent> files;
    std::uint64_t endedBy = 0;
};

// How often the name forms occur in bytes (a text the tool is about to write), as the check counts.
std::uint64_t CountUserName(const std::string& bytes, const NameForms& userName);

// Links are neither entered nor read. skipName: a file at the top of folder left out (the
// manifest, which the check's result goes into). masked: a file masking wrote that still has the
// size it wrote and has not been written since the run ended is taken as masking counted it,
// not read again (opening a file costs more than searching a small one). Throws
// FileSystem::Error when something cannot be listed or read.
LeakCheckResult CheckForUserName(const std::wstring& folder, const NameForms& userName,
                                 const std::wstring& skipName = std::wstring(),
                                 const MaskedContents* masked = nullptr);
