#pragma once
#include "core/UniqueHandle.h"

#include <string>
#include <utility>
#include <vector>

// Removing a set of files all together or not at all. Each file is first opened for deletion and
// shared with no one, so that no other program can open, change or hold it from then on; a file
// that another program holds, or that may not be deleted, fails there and nothing has changed.
// Only when every file is held are they marked for deletion, and a mark that fails takes back
// the marks made before it: the files go when their handles close, all of them or none.
namespace FileSystem {

class AllOrNothingRemoval {
public:
    AllOrNothingRemoval() = default;
    AllOrNothingRemoval(const AllOrNothingRemoval&) = delete;
    AllOrNothingRemoval& operator=(const AllOrNothingRemoval&) = delete;

    // Opens one file for deletion, the entry itself (a link is not followed). Throws
    // FileSystem::Error (held by another program, access denied, gone); nothing is changed.
    void Hold(const std::wstring& path);
    // Deletes every held file, a read-only one too. Throws FileSystem::Error naming the first file
    // that could not be marked; every file is then as it was (its read-only attribute back too).
    void RemoveAll();

private:
    struct Held {
        std::wstring path;
        UniqueFile file;
        unsigned long attributes = 0;
        bool attributesCleared = false;
        bool marked = false;
    };
    std::vector<Held> held_;
};

// Removes a folder that is empty; throws FileSystem::Error when it is not (its content stays) or
// cannot be removed.
void RemoveEmptyFolder(const std::wstring& path);

} // namespace FileSystem
