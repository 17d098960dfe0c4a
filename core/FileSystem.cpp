#include "core/FileSystem.h"

#include "core/PathText.h"
#include "core/SystemErrorText.h"
#include "core/TextConversion.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace FileSystem {
namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The path as a person would read it in a log line: without the "\\?\" prefix.
std::wstring DisplayPath(const std::wstring& path)
{
    if (StartsWith(path, LongUncPathPrefix))
        return L"\\\\" + path.substr(std::wcslen(LongUncPathPrefix));
    if (StartsWith(path, LongPathPrefix))
        return path.substr(std::wcslen(LongPathPrefix));
    return path;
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
    case ERROR_NOT_READY:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void Throw(const std::string& operation, DWORD code, const std::wstring& path1,
                        const std::wstring& path2 = {})
{
    throw Error(operation, code, path1, path2);
}

// Attributes of the entry itself (links not followed); INVALID_FILE_ATTRIBUTES when not found.
DWORD AttributesOf(const std::wstring& longPath, const char* operation)
{
    const DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (!IsNotFound(error))
            Throw(operation, error, longPath);
    }
    return attributes;
}

UniqueFile OpenForAttributes(const std::wstring& longPath)
{
    // Backup semantics opens folders too; attribute access conflicts with no other opener.
    return UniqueFile(CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

Type TypeFromAttributes(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Type::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Type::Other;
    return Type::Regular;
}

void ClearReadOnly(const std::wstring& longPath, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(longPath.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// Where what a path opens really is, links resolved; empty when that cannot be read.
std::wstring FinalPathOf(const std::wstring& longPath)
{
    const UniqueFile file = OpenForAttributes(longPath);
    if (!file)
        return std::wstring();
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED);
        if (length == 0)
            return std::wstring();
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// Wine shows a link to a file as a plain file, and deleting it there deletes the file it points
// to. Such an entry resolves into another folder than the one it is listed in.
bool IsUnmarkedFileLink(const std::wstring& longPath)
{
    const std::size_t separator = longPath.find_last_of(L'\\');
    if (separator == std::wstring::npos || separator < LongPathRootLength(longPath))
        return false;
    const std::wstring file = FinalPathOf(longPath);
    const std::wstring folder = FinalPathOf(longPath.substr(0, separator));
    const std::size_t fileSeparator = file.find_last_of(L'\\');
    if (file.empty() || folder.empty() || fileSeparator == std::wstring::npos)
        return false;
    return CompareStringOrdinal(file.c_str(), static_cast<int>(fileSeparator), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL;
}

// Whether the system lets us act on a link itself: opened as a reparse point it must show as one.
// Wine opens the target instead, and there removing the "link" removes an empty target folder.
bool OpensAsLink(const std::wstring& longPath)
{
    const UniqueFile link(CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    return link && GetFileInformationByHandle(link.get(), &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a file, or a link as a link (a link to a folder is a directory entry of its own).
void RemoveEntry(const std::wstring& longPath, DWORD attributes)
{
    const bool folderLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (folderLink ? !OpensAsLink(longPath)
                   : !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsUnmarkedFileLink(longPath))
        Throw("cannot remove a link as a link", ERROR_NOT_SUPPORTED, longPath);
    if (folderLink ? RemoveDirectoryW(longPath.c_str()) : DeleteFileW(longPath.c_str()))
        return;
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY)) {
        ClearReadOnly(longPath, attributes);
        if (folderLink ? RemoveDirectoryW(longPath.c_str()) : DeleteFileW(longPath.c_str()))
            return;
        error = GetLastError();
    }
    Throw("cannot remove", error, longPath);
}

std::uintmax_t RemoveTreeLong(const std::wstring& longPath, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        RemoveEntry(longPath, attributes);
        return 1;
    }
    std::uintmax_t removed = 0;
    for (const Entry& entry : ListFolder(longPath))
        removed += RemoveTreeLong(entry.path, entry.attributes);
    if (!RemoveDirectoryW(longPath.c_str())) {
        const DWORD error = GetLastError();
        Throw("cannot remove directory", error, longPath);
    }
    return removed + 1;
}

} // namespace

Error::Error(const std::string& operation, unsigned long systemCode, const std::wstring& path1,
             const std::wstring& path2)
    : std::runtime_error(operation + ": " + SystemMessage(systemCode) + " [" + WideToUtf8(DisplayPath(path1)) + "]" +
                         (path2.empty() ? std::string() : " [" + WideToUtf8(DisplayPath(path2)) + "]")),
      code_(systemCode)
{
}

bool Entry::isLink() const noexcept
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring LongPath(const std::wstring& path)
{
    if (path.empty() || StartsWith(path, LongPathPrefix))
        return path;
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
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return TypeFromAttributes(attributes);

    // A link: what matters is what it points to.
    const UniqueFile target = OpenForAttributes(longPath);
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
    return entry.isLink() ? StatusOf(entry.path) : TypeFromAttributes(entry.attributes);
}

bool Exists(const std::wstring& path)
{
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
    const DWORD attributes = AttributesOf(longPath, "cannot get file status");
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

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
        entries.push_back(Entry{folder + (joinWithSeparator ? L"\\" : L"") + name, name, data.dwFileAttributes});
    } while (FindNextFileW(find.get(), &data));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES)
        Throw("cannot increment directory iterator", error, folder);
    return entries;
}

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
    while (current.size() > root && StatusOf(current) == Type::NotFound) {
        missing.push_back(current);
        const std::size_t separator = current.find_last_of(L'\\');
        if (separator == std::wstring::npos || separator < root)
            break;
        current = WithoutTrailingSeparators(current.substr(0, separator), root);
    }
    bool created = false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        created = MakeDirectory(*it) || created;
    if (!created && !IsDirectory(longPath))
        Throw("cannot create directories", ERROR_ALREADY_EXISTS, path);
    return created;
}

void CopyFileReplacing(const std::wstring& from, const std::wstring& to)
{
    if (CopyFileExW(LongPath(from).c_str(), LongPath(to).c_str(), nullptr, nullptr, nullptr, 0))
        return;
    const DWORD error = GetLastError();
    Throw("cannot copy file", error, from, to);
}

bool RemoveFile(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    if (longPath.empty())
        return false;
    const DWORD attributes = AttributesOf(longPath, "cannot remove");
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        Throw("cannot remove", ERROR_ACCESS_DENIED, path);
    try {
        RemoveEntry(longPath, attributes);
    } catch (const Error& error) {
        Throw("cannot remove", error.systemCode(), path);
    }
    return true;
}

std::uintmax_t RemoveTree(const std::wstring& path)
{
    const std::wstring longPath = WithoutTrailingSeparators(LongPath(path), 0);
    if (longPath.empty())
        return 0;
    const DWORD attributes = AttributesOf(longPath, "cannot remove all");
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 0;
    return RemoveTreeLong(longPath, attributes);
}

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
    if (!Exists(a) || !Exists(b))
        return false;
    return IdentityOf(a) == IdentityOf(b);
}

UniqueFile OpenForReading(const std::wstring& path)
{
    UniqueFile file(CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        Throw("cannot open file", error, path);
    }
    return file;
}

UniqueFile OpenForReadingToReplace(const std::wstring& path)
{
    return UniqueFile(CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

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
    UniqueFile file(
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        Throw("cannot open file for writing", error, path);
    }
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
    return OpenEmptiedInPlace(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

void WriteAll(const UniqueFile& file, std::string_view data, const std::wstring& pathForErrors)
{
    while (!data.empty()) {
        const DWORD request = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), data.data(), request, &written, nullptr)) {
            const DWORD error = GetLastError();
            Throw("cannot write file", error, pathForErrors);
        }
        if (written == 0)
            Throw("cannot write file", ERROR_WRITE_FAULT, pathForErrors);
        data.remove_prefix(written);
    }
}

std::string ReadWholeFile(const std::wstring& path)
{
    const UniqueFile file = OpenForReading(path);
    std::string content(static_cast<std::size_t>(SizeOf(file, path)), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const std::size_t read = ReadSome(file, content.data() + filled, content.size() - filled, path);
        if (read == 0)
            break;
        filled += read;
    }
    content.resize(filled);
    return content;
}

void MakeEmptyFile(const std::wstring& path)
{
    // Never replaced: a folder that lets us write its files but not create new ones still lets us
    // empty one.
    OpenEmptiedInPlace(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

ReplacementFile::ReplacementFile(std::wstring target) : target_(std::move(target))
{
    const std::wstring longTarget = LongPath(target_);
    // Refuse up front what the replace would refuse later: a read-only target, or one that
    // another process holds open without sharing.
    const DWORD attributes = AttributesOf(longTarget, "cannot open file for writing");
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_READONLY)
            Throw("cannot open file for writing", ERROR_ACCESS_DENIED, target_);
        const UniqueFile probe(CreateFileW(longTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) {
            const DWORD error = GetLastError();
            Throw("cannot open file for writing", error, target_);
        }
        replaced_ = BasicsOf(probe, target_);
        keepBasics_ = true;
    }
    create();
}

ReplacementFile::ReplacementFile(std::wstring target, const FileBasics& replaced)
    : target_(std::move(target)), keepBasics_(true), replaced_(replaced)
{
    create();
}

void ReplacementFile::create()
{
    static std::atomic<unsigned> counter{0};
    temporary_ = target_ + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".tmp";
    // DELETE access: the file is moved into the target's place through this handle.
    file_.reset(CreateFileW(LongPath(temporary_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_) {
        const DWORD error = GetLastError();
        Throw("cannot create temporary file", error, temporary_);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_)
        discard();
}

void ReplacementFile::discard() noexcept
{
    file_.reset();
    if (!temporary_.empty())
        DeleteFileW(LongPath(temporary_).c_str());
}

void ReplacementFile::write(const void* data, std::size_t size)
{
    WriteAll(file_, std::string_view(static_cast<const char*>(data), size), temporary_);
}

void ReplacementFile::commit()
{
    flush();
    moveIntoPlace();
}

void ReplacementFile::flush()
{
    if (keepBasics_) {
        // Set on the new file before it is flushed, so that they are as durable as its content.
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basics{};
        basics.CreationTime.QuadPart = static_cast<LONGLONG>(replaced_.creationTime);
        // Zero would mean "leave as they are"; NORMAL clears what the new file got by default.
        basics.FileAttributes = (replaced_.attributes & kept) != 0 ? (replaced_.attributes & kept) : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(file_.get(), FileBasicInfo, &basics, sizeof basics)) {
            const DWORD error = GetLastError();
            Throw("cannot write file", error, temporary_);
        }
    }
    flushWritten();
}

void ReplacementFile::flushWritten()
{
    if (!FlushFileBuffers(file_.get())) {
        const DWORD error = GetLastError();
        Throw("cannot write file", error, temporary_);
    }
}

void ReplacementFile::moveIntoPlace()
{
    // Renamed through its own handle: no second open by name. Same folder, so nothing is copied.
    const std::wstring longTarget = LongPath(target_);
    const std::size_t nameBytes = longTarget.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, longTarget.c_str(), nameBytes + sizeof(wchar_t));
    if (!SetFileInformationByHandle(file_.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = GetLastError();
        Throw("cannot replace file", error, temporary_, target_);
    }
    committed_ = true;
    file_.reset();
}

void ReplaceWholeFile(const std::wstring& path, std::string_view data)
{
    ReplacementFile file(path);
    file.write(data.data(), data.size());
    file.commit();
}

} // namespace FileSystem
