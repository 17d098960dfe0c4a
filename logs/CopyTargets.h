#pragma once
#include "logs/PathHelpers.h"

#include <cstddef>
#include <set>
#include <string>

// The places in the output folder that one collection has copied to. Several rows share a
// category folder (two whole folders and a single file all go into AIP), so two logs of the same
// relative name can meet there: the second gets a name of its own instead of overwriting the
// first, "name (row N).ext" (N: its row, counted from 1 in table order), or "name (row N, 2).ext"
// and so on when that is taken too. The tool's own files at the top of the output folder (the
// exports, the report, the manifest) are taken from the start.
//
// A file left by an earlier collection into the same folder does not count: this collection
// copies over it, as it always has.
class CopyTargets {
public:
    explicit CopyTargets(const std::wstring& outputFolder);

    // Where a file meant for target goes, and that place is taken from now on.
    std::wstring Take(const std::wstring& target, std::size_t row);

private:
    bool Taken(const std::wstring& path) const;
    std::set<std::wstring, IgnoringCaseLess> taken_; // ComparablePath of each place
};
