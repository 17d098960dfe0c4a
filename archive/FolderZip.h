#pragma once
#include "core/Progress.h"

#include <cstdint>
#include <string>

// The archive PackFolder wrote, as its bytes went out: no second read.
struct PackedArchive {
    std::uint64_t size = 0; // bytes
    std::string sha256;     // SHA-256 of its bytes, 64 lower-case hex digits
};

// Packs every file and folder below `folder` into the zip archive `archive` (entry names relative
// to folder, '/' separated, folders as "name/" entries so empty ones survive). The archive is
// written through FileSystem::ReplacementFile: it takes its place only when complete; on any
// failure no half archive is left and an existing archive is untouched. progress: files done of
// the total (count first, as core/Progress.h's ProgressTally does). Throws FileSystem::Error for
// a file-system failure (a source that cannot be read, the archive that cannot be written) and
// std::runtime_error for anything else (e.g. a compressor failure). Returns the archive's size and
// SHA-256, worked out from the bytes as they were written.
//
// The walk follows the file-system layer's rules: links, junctions and mount points are left
// out altogether, neither entered nor packed as an entry, since they may point back up the tree
// or out of it. The tree is listed first; a file is packed with the size it had when its entry
// began (one that grows meanwhile, such as a log being written, is cut there). The archive
// belongs beside the folder: one inside it would be packed like any other file.
PackedArchive PackFolder(const std::wstring& folder, const std::wstring& archive, const ProgressReport& progress = {});
