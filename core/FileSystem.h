#pragma once
#include "core/UniqueHandle.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The tool's own file-system layer over the Win32 W functions. Paths are used as the caller
// spells them ('/' and '\' alike, relative or absolute); every call goes through the "\\?\"
// absolute form so names longer than 260 characters work. Links, junctions and mount points
// (name-surrogate reparse points, CountsAsLink) are never entered by a walk. Deleting lives in core/LinkSafeRemoval.h, replacing a file's
// content safely in core/ReplacementFile.h.
//
// "Not there" is an answer, not an error: Exists() is false.
// Every other failure throws FileSystem::Error, whose what() is a readable UTF-8 text naming the
// operation, the system's message and the paths, e.g.
//   cannot copy file: The process cannot access the file ... [C:\a\x.log] [D:\out\x.log]
namespace FileSystem {

class Error : public std::runtime_error {
public:
    Error(const std::string& operation, unsigned long systemCode, const std::wstring& path1,
          const std::wstring& path2 = {});
    unsigned long systemCode() const noexcept { return code_; }

private:
    unsigned long code_;
};

enum class Type { NotFound, Regular, Directory, Other };

// "\\?\" absolute form of a path ('/' turned into '\', "." and ".." resolved, UNC kept).
std::wstring LongPath(const std::wstring& path);

// Type of what the path names, links followed; NotFound for a missing path or a dangling link.
Type StatusOf(const std::wstring& path);
bool Exists(const std::wstring& path);
bool IsRegularFile(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
// Whether an entry is a link the layer never goes through, told by its attributes and, for a
// reparse point, its tag (WIN32_FIND_DATAW::dwReserved0). Only name surrogates are: symbolic
// links, junctions and mount points. Any other reparse point (a cloud provider's placeholder on a
// synchronised Desktop, a deduplicated file) is an ordinary file or folder. A tag of 0 is no tag
// at all: it is what Wine reports for its links, and such an entry stays a link.
bool CountsAsLink(unsigned long attributes, unsigned long reparseTag) noexcept;

// The entry itself is a link, junction or mount point (CountsAsLink); false when it does not exist.
bool IsLink(const std::wstring& path);

struct Entry {
    std::wstring path;       // folder joined with name by '\' (no doubled separator)
    std::wstring name;
    unsigned long attributes; // of the entry itself, links not followed
    unsigned long reparseTag = 0;    // with FILE_ATTRIBUTE_REPARSE_POINT: the kind of reparse point
    std::uint64_t lastWriteTime = 0; // of the entry itself, a FILETIME as one number
    std::uint64_t size = 0;          // of the entry itself
    bool isLink() const noexcept; // CountsAsLink
};
// Entries of a folder, "." and ".." left out, in the order the file system returns them.
std::vector<Entry> ListFolder(const std::wstring& folder);
// Type of a listed entry, links followed: told by the listing itself unless the entry is a link.
Type StatusOf(const Entry& entry);

// Last write time (a FILETIME as one number) and size of the entry itself (links not followed),
// as a listing gives them; zeros when the path does not exist.
struct FileStamp {
    std::uint64_t lastWriteTime = 0;
    std::uint64_t size = 0;
};
FileStamp StampOf(const std::wstring& path);
// The system's time now, as file times are kept (a FILETIME as one number).
std::uint64_t Now();

// One level; false when a directory is already there; throws when the parent is missing or the
// name is taken by a file.
bool MakeDirectory(const std::wstring& path);
// With all missing parents; true when anything was created.
bool MakeDirectories(const std::wstring& path);

// Copies one file, replacing an existing target. The copy is the tool's own, to be rewritten and
// removed: it never keeps the source's read-only attribute (the source keeps its own). A copy that
// does not happen throws; there is no "copied nothing" outcome.
void CopyFileReplacing(const std::wstring& from, const std::wstring& to);

// Identity of what a path names, links followed: equal for two spellings of one object.
struct FileId {
    unsigned long volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId& other) const noexcept { return volume == other.volume && index == other.index; }
    bool operator!=(const FileId& other) const noexcept { return !(*this == other); }
    bool operator<(const FileId& other) const noexcept
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};
FileId IdentityOf(const std::wstring& path);
bool IsSameObject(const std::wstring& a, const std::wstring& b);

// Whole-file read.
std::string ReadWholeFile(const std::wstring& path);

// Open for sequential reading, sharing read and write with others (the product keeps its logs
// open). Throws on failure.
UniqueFile OpenForReading(const std::wstring& path);
// Open for sequential reading with write access too, shared with readers and writers only: what
// a ReplacementFile would check before replacing the file. Empty (no throw) when the file cannot
// be opened so (missing, read-only, or held by another process that refuses writers). A file
// another process holds so is waited for a moment (up to 2 s): a scanner lets it go soon.
UniqueFile OpenForReadingToReplace(const std::wstring& path);
std::uint64_t SizeOf(const UniqueFile& file, const std::wstring& pathForErrors);
// Reads up to size bytes; returns how many were read. A regular file returns fewer bytes only at
// its end (0 there).
std::size_t ReadSome(const UniqueFile& file, void* buffer, std::size_t size, const std::wstring& pathForErrors);

// Open for writing from the start: creates the file, or empties an existing one (a hidden one
// too, which CREATE_ALWAYS would refuse), sharing read and write with others. Throws on failure,
// e.g. for a read-only file or a folder in its place.
UniqueFile OpenForOverwriting(const std::wstring& path);
// Writes all of data at the file's position; throws on a short or failed write.
void WriteAll(const UniqueFile& file, std::string_view data, const std::wstring& pathForErrors);
// Makes path an empty file: an existing file is emptied in place (same file, same attributes, and
// it may be held open by others that share writing), a missing one is created. Throws.
void MakeEmptyFile(const std::wstring& path);
// What a replacement keeps of the file it replaces, and the file's size.
struct FileBasics {
    unsigned long attributes = 0;
    std::uint64_t creationTime = 0; // FILETIME as one number
    std::uint64_t size = 0;
};
FileBasics BasicsOf(const UniqueFile& file, const std::wstring& pathForErrors);

} // namespace FileSystem
