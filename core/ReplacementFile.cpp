#include "core/ReplacementFile.h"

#include "core/FileSystem.h"
#include "core/FileSystemInternal.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace FileSystem {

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

void ReplacementFile::commitWithoutFlush()
{
    KeepReplacedBasics();
    moveIntoPlace();
}

void ReplacementFile::flush()
{
    KeepReplacedBasics();
    flushWritten();
}

void ReplacementFile::KeepReplacedBasics()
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
    // A scanner or the indexer holding the target for a moment refuses the rename meanwhile.
    const bool renamed = RetryWhileHeld(
        [&] {
            return SetFileInformationByHandle(file_.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) !=
                   FALSE;
        },
        {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED});
    if (!renamed) {
        const DWORD error = GetLastError();
        Throw("cannot replace file", error, temporary_, target_);
    }
    committed_ = true;
    file_.reset();
}

void ReplaceWholeFile(const std::wstring& path, std::string_view data, Flushed flushed)
{
    ReplacementFile file(path);
    file.write(data.data(), data.size());
    if (flushed == Flushed::Yes)
        file.commit();
    else
        file.commitWithoutFlush();
}

} // namespace FileSystem
