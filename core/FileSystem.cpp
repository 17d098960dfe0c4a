/*
 * Wraps Win32 file calls for status, listing, creating folders, copying, reading and writing.
 * Paths are generally converted by LongPath before they reach the system, and a failure usually
 * becomes an Error, thrown by Throw with the system code and the paths. For status questions a
 * path with nothing at it is an answer and not an error; IsNotFound draws that line. Opened files
 * are handed out as UniqueFile, whose owner decides how long they stay open. GetLastError is saved
 * in a local right after a failed call, because later calls may overwrite it.
 */
#include "core/FileSystem.h"

#include "core/FileSystemInternal.h"
#include "core/PathText.h"
#include "core/SystemErrorText.h"
#include "core/TextConversion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace FileSystem {
namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // A text shorter than the prefix does not match; case matters.
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The system's text without its line end, for use inside a log line.
std::string SystemMessage(unsigned long code)
{
    std::wstring text = SystemErrorText(code);
    if (text.empty())
        return "system error " + std::to_string(code);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return WideToUtf8(text);
}

// Win32 codes that mean "there is nothing at this path".
bool IsNotFound(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    // A drive without a medium reports this, so a status question about it answers that nothing is
    // there.
    case ERROR_NOT_READY:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

// The directory bit is tested first, so a folder counts as one whatever other bits it carries.
Type TypeFromAttributes(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Type::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Type::Other;
    return Type::Regular;
}

} // namespace

// Does not read GetLastError itself: the caller passes the code it saved. It never returns, so a
// function with a result may end in a call to it.
void Throw(const std::string& operation, unsigned long code, const std::wstring& path1, const std::wstring& path2)
{
    throw Error(operation, code, path1, path2);
}

// Returns INVALID_FILE_ATTRIBUTES when nothing is at the path; other failures, such as access
// denied, throw. Callers must test for that value before looking at single bits, because it has
// all of them set.
unsigned long AttributesOf(const std::wstring& longPath, const char* operation)
{
    const DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (!IsNotFound(error))
            Throw(operation, error, longPath);
    }
    return attributes;
}

// Runs attempt at least once, then again after pauses of 50 ms, until it succeeds, fails with a
// code not in heldErrors, or HeldFileWaitMs has passed. A failing attempt must leave its reason in
// GetLastError.
bool RetryWhileHeld(const std::function<bool()>& attempt, std::initializer_list<unsigned long> heldErrors)
{
    constexpr DWORD pauseMs = 50;
    const ULONGLONG deadline = GetTickCount64() + HeldFileWaitMs;
    for (;;) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const bool held = std::find(heldErrors.begin(), heldErrors.end(), error) != heldErrors.end();
        if (!held || GetTickCount64() >= deadline) {
            // Set again because the calls since the attempt may have changed it, and the caller
            // reads it to learn why the last attempt failed.
            SetLastError(error);
            return false;
        }
        Sleep(pauseMs);
    }
}

UniqueFile OpenForAttributes(const std::wstring& longPath)
{
    // Backup semantics opens folders too; attribute access conflicts with no other opener.
    return UniqueFile(CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The message has the form "operation: system text [path1]", followed by "[path2]" when there is a
// second path, as for a copy. The numeric code is kept in code_ beside the text.
Error::Error(const std::string& operation, unsigned long systemCode, const std::wstring& path1,
             const std::wstring& path2)
    : std::runtime_error(operation + ": " + SystemMessage(systemCode) + " [" + WideToUtf8(DisplayPath(path1)) + "]" +
                         (path2.empty() ? std::string() : " [" + WideToUtf8(DisplayPath(path2)) + "]")),
      code_(systemCode)
{
}

bool CountsAsLink(unsigned long attributes, unsigned long reparseTag) noexcept
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Name surrogates, such as symbolic links and mount points, stand for another path. Reparse
    // points with other tags are treated as ordinary files or folders, and an unknown tag (0)
    // counts as a link.
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

bool Entry::isLink() const noexcept
{
    return CountsAsLink(attributes, reparseTag);
}

bool IsLinkEntry(const std::wstring& longPath, unsigned long attributes)
{
    // The invalid value has the reparse bit set as well, so it must be ruled out by itself.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // The listing of the path itself carries the tag; opening the entry as a reparse point would
    // not do under Wine, which opens a link's target instead. Unreadable: tag 0, a link.
    WIN32_FIND_DATAW data{};
    const UniqueFind find(FindFirstFileExW(longPath.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    // dwReserved0 holds the tag only when the entry found has the reparse attribute.
    const unsigned long tag = find && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    return CountsAsLink(attributes, tag);
}

std::wstring LongPath(const std::wstring& path)
{
    // A path that already has the prefix comes back unchanged, so functions here can pass
    // converted paths to each other. An empty path stays empty, and several callers test for that.
    if (path.empty() || StartsWith(path, LongPathPrefix))
        return path;
    // The path is made absolute first, because Windows does not resolve relative parts or forward
    // slashes behind the long-path prefix. Without a buffer the call returns the size including
    // the terminator; the second call returns the length without it. A length that is not below
    // needed means the result grew in between, for instance through a change of the current
    // directory, and the path is then returned unconverted.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (StartsWith(full, L"\\\\.\\"))
        return full; // device namespace: left alone
    // \\server\share\a.log loses its two leading backslashes and becomes LongUncPathPrefix
    // followed by server\share\a.log. The device test has to come first, because such paths begin
    // with two backslashes too.
    if (StartsWith(full, L"\\\\"))
        return LongUncPathPrefix + full.substr(2);
    return LongPathPrefix + full;
}

Type StatusOf(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    if (longPath.empty())
        return Type::NotFound;
    const DWORD attributes = AttributesOf(longPath, "cannot get file status");
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Type::NotFound;
    if (!IsLinkEntry(longPath, attributes))
        return TypeFromAttributes(attributes);

    // A link: what matters is what it points to.
    const UniqueFile target = OpenForAttributes(longPath);
    // The open follows the link, so a link whose target is gone gives NotFound although the link
    // itself is there.
    if (!target) {
        const DWORD error = GetLastError();
        if (IsNotFound(error))
            return Type::NotFound;
        Throw("cannot get file status", error, longPath);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(target.get(), &information)) {
        const DWORD error = GetLastError();
        Throw("cannot get file status", error, longPath);
    }
    return TypeFromAttributes(information.dwFileAttributes);
}

Type StatusOf(const Entry& entry)
{
    // The listing already holds the attributes, so only a link costs further system calls. For
    // other entries the answer is as old as the listing.
    return entry.isLink() ? StatusOf(entry.path) : TypeFromAttributes(entry.attributes);
}

bool Exists(const std::wstring& path)
{
    // A link whose target is gone does not exist by this test, while IsLink still finds it.
    return StatusOf(path) != Type::NotFound;
}

bool IsRegularFile(const std::wstring& path)
{
    return StatusOf(path) == Type::Regular;
}

bool IsDirectory(const std::wstring& path)
{
    return StatusOf(path) == Type::Directory;
}

bool IsLink(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    if (longPath.empty())
        return false;
    // Asks about the entry itself, not its target. With nothing at the path the attributes are
    // invalid, which IsLinkEntry answers with false.
    return IsLinkEntry(longPath, AttributesOf(longPath, "cannot get file status"));
}

std::uint64_t Now()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // The two halves form one count of 100-nanosecond steps since 1601 in UTC, the same scale as
    // the write times in FileStamp and Entry, so they can be compared directly.
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

FileStamp StampOf(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // For a link this reads the link's own time and size, not those of its target.
    if (longPath.empty() || !GetFileAttributesExW(longPath.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        // With an empty path no system call was made and error means nothing, so emptiness is
        // tested first. A missing file gives a default stamp instead of an exception.
        if (longPath.empty() || IsNotFound(error))
            return FileStamp{};
        Throw("cannot get file status", error, longPath);
    }
    return FileStamp{(static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
                     (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

// Lists one level, in the order the file system gives, which need not be sorted. The paths in the
// entries begin with folder as the caller wrote it, not with its long form.
std::vector<Entry> ListFolder(const std::wstring& folder)
{
    const std::wstring longFolder = WithoutTrailingSeparators(LongPath(folder), 0);
    WIN32_FIND_DATAW data{};
    UniqueFind find(FindFirstFileExW((longFolder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
    std::vector<Entry> entries;
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && IsDirectory(longFolder))
            return entries; // a root folder with no entries
        Throw("cannot open directory", error, folder);
    }
    const bool joinWithSeparator = !folder.empty() && !IsPathSeparator(folder.back());
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::uint64_t lastWriteTime =
            (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const unsigned long reparseTag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        entries.push_back(Entry{folder + (joinWithSeparator ? L"\\" : L"") + name, name, data.dwFileAttributes,
                                reparseTag, lastWriteTime, size});
    } while (FindNextFileW(find.get(), &data));
    // FindNextFileW returns false at the end and on a failure alike; without this check a listing
    // cut short would look complete.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES)
        Throw("cannot increment directory iterator", error, folder);
    return entries;
}

// Returns true only when this call made the folder, and false when a folder was already there. A
// file of that name makes it throw.
bool MakeDirectory(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    if (CreateDirectoryW(longPath.c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && IsDirectory(longPath))
        return false;
    Throw("cannot create directory", error, path);
}

bool MakeDirectories(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    const std::size_t root = LongPathRootLength(longPath);
    std::vector<std::wstring> missing;
    std::wstring current = WithoutTrailingSeparators(longPath, root);
    // For D:\a\b\c where only D:\a exists, missing receives the full paths of c and then b, and
    // the loop stops at D:\a. The root is never added, since it cannot be created.
    while (current.size() > root && StatusOf(current) == Type::NotFound) {
        missing.push_back(current);
        const std::size_t separator = current.find_last_of(L'\\');
        if (separator == std::wstring::npos || separator < root)
            break;
        current = WithoutTrailingSeparators(current.substr(0, separator), root);
    }
    bool created = false;
    // Goes from the shortest path to the longest, because a parent must exist before its child.
    // MakeDirectory stands left of the || so that it still runs once created is true.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        created = MakeDirectory(*it) || created;
    // When no folder was made, something must already be at path; if that is a file, the caller
    // gets an error and not a plain false.
    if (!created && !IsDirectory(longPath))
        Throw("cannot create directories", ERROR_ALREADY_EXISTS, path);
    return created;
}

void CopyFileReplacing(const std::wstring& from, const std::wstring& to)
{
    const std::wstring longTo = LongPath(to);
    // With flags 0 an existing target is overwritten.
    if (!CopyFileExW(LongPath(from).c_str(), longTo.c_str(), nullptr, nullptr, nullptr, 0)) {
        const DWORD error = GetLastError();
        Throw("cannot copy file", error, from, to);
    }
    // The copy takes the source's attributes: a read-only log would give a copy that masking
    // cannot rewrite.
    const DWORD attributes = GetFileAttributesW(longTo.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !SetFileAttributesW(longTo.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        const DWORD error = GetLastError();
        Throw("cannot copy file", error, from, to);
    }
}

// The volume's serial number and the file's index identify it together; an index alone can occur
// on several volumes. Links are followed, so the identity is that of the target.
FileId IdentityOf(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    const UniqueFile file = OpenForAttributes(longPath);
    if (!file) {
        const DWORD error = GetLastError();
        Throw("cannot get file identity", error, path);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        const DWORD error = GetLastError();
        Throw("cannot get file identity", error, path);
    }
    FileId id;
    id.volume = information.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return id;
}

bool IsSameObject(const std::wstring& a, const std::wstring& b)
{
    // IdentityOf throws when nothing is at a path, so existence is tested first. Two hard links to
    // one file count as the same object.
    if (!Exists(a) || !Exists(b))
        return false;
    return IdentityOf(a) == IdentityOf(b);
}

UniqueFile OpenForReading(const std::wstring& path)
{
    // Sharing everything allows reading a file that another program still has open for writing,
    // and does not stop others from renaming or deleting it meanwhile.
    UniqueFile file(CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        Throw("cannot open file", error, path);
    }
    return file;
}

// Unlike OpenForReading this does not throw when the file cannot be opened: it returns an empty
// handle, which the caller must test.
UniqueFile OpenForReadingToReplace(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    UniqueFile file;
    RetryWhileHeld(
        [&] {
            // Asking for write access makes a file that may not be written fail here; access
            // denied is not among the retried codes, so that failure is immediate. Delete sharing
            // is left out, so no one can delete or rename the file while the handle is open.
            file.reset(CreateFileW(longPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            return static_cast<bool>(file);
        },
        {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION});
    return file;
}

// Both queries go through the open handle, so the values belong to that file even if another one
// has taken its path since. The path is used only in the error text.
FileBasics BasicsOf(const UniqueFile& file, const std::wstring& pathForErrors)
{
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard)) {
        const DWORD error = GetLastError();
        Throw("cannot get file status", error, pathForErrors);
    }
    FileBasics basics;
    basics.attributes = basic.FileAttributes;
    basics.creationTime = static_cast<std::uint64_t>(basic.CreationTime.QuadPart);
    basics.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    return basics;
}

std::uint64_t SizeOf(const UniqueFile& file, const std::wstring& pathForErrors)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        const DWORD error = GetLastError();
        Throw("cannot get file size", error, pathForErrors);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadSome(const UniqueFile& file, void* buffer, std::size_t size, const std::wstring& pathForErrors)
{
    // ReadFile takes a 32-bit count, so a call asks for at most 1 GiB: a size of 3 GiB becomes a
    // request of 1 GiB. Callers must expect fewer bytes than they asked for, and 0 at the end of
    // the file.
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, request, &read, nullptr)) {
        const DWORD error = GetLastError();
        Throw("cannot read file", error, pathForErrors);
    }
    return read;
}

namespace {
// Opens path for writing in place, creating it when missing, and empties it: the file stays the
// one others may hold open, keeping its attributes.
UniqueFile OpenEmptiedInPlace(const std::wstring& path, DWORD sharing)
{
    // OPEN_ALWAYS keeps an existing file with its attributes, where CREATE_ALWAYS would reset
    // them. FILE_ATTRIBUTE_NORMAL matters only for a file that is created here.
    UniqueFile file(
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        Throw("cannot open file for writing", error, path);
    }
    // A fresh handle is positioned at 0, so setting the end there removes the content.
    if (!SetEndOfFile(file.get())) {
        const DWORD error = GetLastError();
        Throw("cannot write file", error, path);
    }
    return file;
}
} // namespace

UniqueFile OpenForOverwriting(const std::wstring& path)
{
    // Windows refuses to write into a read-only file, Wine run as root does not: refuse it here
    // so both behave alike.
    const DWORD attributes = AttributesOf(LongPath(path), "cannot open file for writing");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        Throw("cannot open file for writing", ERROR_ACCESS_DENIED, path);
    // Delete sharing is left out, so others can read the file while it is written but cannot
    // delete or rename it.
    return OpenEmptiedInPlace(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

void WriteAll(const UniqueFile& file, std::string_view data, const std::wstring& pathForErrors)
{
    // Each pass drops the bytes already written from the front, so a partial write goes on where
    // it stopped. Empty data makes no system call.
    while (!data.empty()) {
        const DWORD request = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), data.data(), request, &written, nullptr)) {
            const DWORD error = GetLastError();
            Throw("cannot write file", error, pathForErrors);
        }
        // A call that succeeds without writing anything would otherwise repeat for ever.
        if (written == 0)
            Throw("cannot write file", ERROR_WRITE_FAULT, pathForErrors);
        data.remove_prefix(written);
    }
}

std::string ReadWholeFile(const std::wstring& path)
{
    const UniqueFile file = OpenForReading(path);
    // The size is taken once, so bytes appended afterwards are not read.
    std::string content(static_cast<std::size_t>(SizeOf(file, path)), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const std::size_t read = ReadSome(file, content.data() + filled, content.size() - filled, path);
        // The file became shorter after its size was taken; the resize below cuts off the part
        // that was not filled.
        if (read == 0)
            break;
        filled += read;
    }
    content.resize(filled);
    return content;
}

// The returned handle is dropped at once, which closes the file. Sharing deletion lets this
// succeed while another program holds the file with delete access, where OpenForOverwriting would
// fail.
void MakeEmptyFile(const std::wstring& path)
{
    // Never replaced: a folder that lets us write its files but not create new ones still lets us
    // empty one.
    OpenEmptiedInPlace(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

} // namespace FileSystem
