/*
 * Deletes a set of files in two phases through Win32 handles. Hold opens each file without sharing
 * and records its attributes in held_; RemoveAll marks the files through those handles, and
 * closing the handles carries out the deletion. Hold every file before calling RemoveAll, which
 * empties held_ whether it succeeds or throws.
 */
#include "core/AllOrNothingRemoval.h"

#include "core/FileSystem.h"
#include "core/FileSystemInternal.h"

#include <windows.h>

namespace FileSystem {
namespace {

bool SetAttributes(HANDLE file, DWORD attributes)
{
    FILE_BASIC_INFO basic{};
    // Zero in this structure means "leave unchanged", so a file whose only attribute was read-only
    // has to be set to NORMAL instead. The times, left at zero, stay as they are for the same
    // reason.
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool MarkForDeletion(HANDLE file, bool deleteIt)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

} // namespace

void AllOrNothingRemoval::Hold(const std::wstring& path)
{
    const std::wstring longPath = LongPath(path);
    UniqueFile file(CreateFileW(longPath.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_BASIC_INFO basic{};
    if (!file || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) {
        const DWORD error = GetLastError();
        Throw("cannot remove", error, path);
    }
    held_.push_back(Held{path, std::move(file), basic.FileAttributes});
}

void AllOrNothingRemoval::RemoveAll()
{
    DWORD error = ERROR_SUCCESS;
    std::size_t next = 0;
    for (; next < held_.size(); ++next) {
        Held& held = held_[next];
        // Windows refuses to mark a read-only file for deletion, so the attribute goes first.
        if (held.attributes & FILE_ATTRIBUTE_READONLY) {
            if (!SetAttributes(held.file.get(), held.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
                error = GetLastError();
                break;
            }
            held.attributesCleared = true;
        }
        if (!MarkForDeletion(held.file.get(), true)) {
            error = GetLastError();
            break;
        }
        held.marked = true;
    }
    if (next == held_.size()) {
        held_.clear(); // the handles close: the files go
        return;
    }
    // Take everything back while the files are still held by us alone.
    const std::wstring failed = held_[next].path;
    // The flags tell what was done to each file: the one that failed may have lost its read-only
    // attribute without being marked, and those after it are untouched.
    for (Held& held : held_) {
        if (held.marked)
            MarkForDeletion(held.file.get(), false);
        if (held.attributesCleared)
            SetAttributes(held.file.get(), held.attributes);
    }
    held_.clear();
    Throw("cannot remove", error, failed);
}

void RemoveEmptyFolder(const std::wstring& path)
{
    if (!RemoveDirectoryW(LongPath(path).c_str())) {
        const DWORD error = GetLastError();
        Throw("cannot remove directory", error, path);
    }
}

} // namespace FileSystem
