#include "core/LinkSafeRemoval.h"

#include "core/FileSystem.h"
#include "core/FileSystemInternal.h"
#include "core/PathText.h"

#include <windows.h>

namespace FileSystem {
namespace {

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
void RemoveEntry(const std::wstring& longPath, DWORD attributes, bool link)
{
    const bool folderLink = link && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folderLink ? !OpensAsLink(longPath) : !link && IsUnmarkedFileLink(longPath))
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

// A folder that is no link (a cloud provider's tagged folder included) is emptied and removed.
std::uintmax_t RemoveTreeLong(const std::wstring& longPath, DWORD attributes, bool link)
{
    if (link || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        RemoveEntry(longPath, attributes, link);
        return 1;
    }
    std::uintmax_t removed = 0;
    for (const Entry& entry : ListFolder(longPath))
        removed += RemoveTreeLong(entry.path, entry.attributes, entry.isLink());
    if (!RemoveDirectoryW(longPath.c_str())) {
        const DWORD error = GetLastError();
        Throw("cannot remove directory", error, longPath);
    }
    return removed + 1;
}

} // namespace

bool RemoveFile(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    if (longPath.empty())
        return false;
    const DWORD attributes = AttributesOf(longPath, "cannot remove");
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const bool link = IsLinkEntry(longPath, attributes);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !link)
        Throw("cannot remove", ERROR_ACCESS_DENIED, path);
    try {
        RemoveEntry(longPath, attributes, link);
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
    return RemoveTreeLong(longPath, attributes, IsLinkEntry(longPath, attributes));
}

} // namespace FileSystem
