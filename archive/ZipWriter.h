#pragma once
#include "archive/ZipArchiveWriter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The zip archive writer on Windows: ZipArchiveWriter given the system's names (UTF-16, '\' or '/'
// separated) and file times (a FILETIME as one number, in UTC), which are entered as UTF-8 and
// as the format's local date and time. Everything else, errors included, is ZipArchiveWriter's.
class ZipWriter {
public:
    using Output = ZipArchiveWriter::Output;
    using Source = ZipArchiveWriter::Source;

    explicit ZipWriter(Output output);

    // name: the entry's path in the archive, '/' separated, without a trailing '/' (a folder gets
    // it here). lastWriteTime: a FILETIME as one number.
    void AddFolder(std::wstring_view name, std::uint64_t lastWriteTime);
    // As ZipArchiveWriter::AddFile.
    void AddFile(std::wstring_view name, std::uint64_t lastWriteTime, std::uint64_t size, const Source& source);
    void Finish();

    // The size of the blocks an entry's content is deflated in.
    static constexpr std::size_t BlockBytes = ZipArchiveWriter::BlockBytes;

private:
    ZipArchiveWriter archive_;
};

// A FILETIME in the machine's local time as the zip format holds it (ToDosDateTime's range).
DosDateTime DosDateTimeOfFileTime(std::uint64_t fileTime);
