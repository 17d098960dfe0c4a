#pragma once
#include "core/FileSystem.h"
#include "core/UniqueHandle.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace FileSystem {

// Writes a new content for a file safely: the data goes into a temporary file beside the target,
// and only commit() puts it in the target's place. Until then, and when anything fails, the
// target is untouched; a temporary file not committed is deleted. The new file keeps the replaced
// file's hidden, system and archive attributes and its creation time (its security descriptor and
// alternate streams are not carried over). Errors are FileSystem::Error.
class ReplacementFile {
public:
    // Checks the target first: a read-only one, or one another process holds open without sharing
    // writes, is refused. Throws when refused or when the temporary file cannot be made.
    explicit ReplacementFile(std::wstring target);
    // For a target the caller holds open from OpenForReadingToReplace, which did those checks;
    // replaced describes it. The caller closes it before commit().
    ReplacementFile(std::wstring target, const FileBasics& replaced);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(const void* data, std::size_t size); // throws on a short or failed write
    void commit();                                  // flush() then moveIntoPlace()
    // For a file whose loss in a power cut costs nothing that the files around it do not lose too
    // (a record of a folder whose files are not flushed either): put in place without waiting for
    // the disk, which may mean waiting for everything else written before it. Readers still see
    // the old content or the new, never part of it.
    void commitWithoutFlush();
    // The two steps of commit(). flush() puts the content and the kept attributes on disk; it may
    // run on another thread than the other calls, but not at the same time as them.
    void flush();
    void moveIntoPlace(); // replaces the target with the flushed file
    // Puts what has been written so far on disk, so that the final flush() has less left to do.
    // May run on another thread while write() runs.
    void flushWritten();

private:
    void create();
    void KeepReplacedBasics();
    void discard() noexcept;
    std::wstring target_;
    std::wstring temporary_;
    UniqueFile file_;
    bool keepBasics_ = false; // false: there was no file to replace
    FileBasics replaced_;
    bool committed_ = false;
};

// Safe whole-file replace through ReplacementFile; Flushed::No commits without the flush.
enum class Flushed { Yes, No };
void ReplaceWholeFile(const std::wstring& path, std::string_view data, Flushed flushed = Flushed::Yes);

} // namespace FileSystem
