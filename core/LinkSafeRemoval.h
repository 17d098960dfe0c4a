#pragma once
#include <cstdint>
#include <string>

// Deleting files and folder trees without ever going through a link: a link, junction or mount
// point (FileSystem::CountsAsLink) is removed as a link and its target is never entered; any other
// reparse point is an ordinary file or folder. Errors are FileSystem::Error.
//
// Under Wine 8 (our test platform) a Unix link to a folder shows as a reparse point but cannot be
// removed at all (RemoveTree then throws "cannot remove" and leaves the target untouched), and a
// Unix link to a file is indistinguishable from the file itself: removing it would remove the
// file it points to, so it is refused. Tests use links to folders only.
namespace FileSystem {

// Deletes one file (a read-only one too); false when there was nothing to delete.
bool RemoveFile(const std::wstring& path);
// Deletes a folder with everything below it. A link inside (or the path itself, when it is a
// link) is removed as a link; its target is never entered. Returns the number of entries removed,
// 0 when nothing was there. Stops at the first entry that cannot be removed (throws).
std::uintmax_t RemoveTree(const std::wstring& path);

} // namespace FileSystem
