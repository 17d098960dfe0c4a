#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a zip archive front to back, never going back to patch a header, so the archive can go
// straight into a file that cannot seek (FileSystem::ReplacementFile). Entries are deflated (raw
// deflate, zlib's default level), an empty one is stored; each deflated entry's CRC-32 and sizes
// follow its data in a data descriptor (general-purpose bit 3). Names are UTF-8 (bit 11), times
// are DOS date and time in local time. Zip64 extra fields and the Zip64 end records are written
// where a size, an offset or the entry count needs them, so nothing is limited to 4 GiB or 65,535
// entries.
//
// Memory stays fixed while entries are written (one read buffer, one output buffer, zlib's state);
// only the central directory grows, by one record per entry, until Finish() writes it.
// Errors: zlib failures and names longer than the format allows throw std::runtime_error; whatever
// the output or a source throws passes through. After an error the archive is unusable.
class ZipWriter {
public:
    // Takes the archive's bytes in order.
    using Output = std::function<void(const void* data, std::size_t size)>;
    // Fills buffer with up to size bytes of an entry's content; 0 at its end.
    using Source = std::function<std::size_t(void* buffer, std::size_t size)>;

    explicit ZipWriter(Output output);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // name: the entry's path in the archive, '/' separated, without a trailing '/' (a folder gets
    // it here). lastWriteTime: a FILETIME as one number.
    void AddFolder(std::wstring_view name, std::uint64_t lastWriteTime);
    // size is what the source holds when the entry begins; the entry takes at most that many bytes
    // (a file that grows meanwhile is entered as it was, one that shrinks as it is). The Zip64 form
    // of the entry's sizes is chosen from it.
    void AddFile(std::wstring_view name, std::uint64_t lastWriteTime, std::uint64_t size, const Source& source);
    // Writes the central directory and the end records, and hands out what is still buffered. The
    // last call.
    void Finish();

private:
    // Fixed buffers: the read buffer for a source and the buffer the archive is written through.
    static constexpr std::size_t ReadBytes = 256 * 1024;
    static constexpr std::size_t OutputBytes = 1024 * 1024;

    struct Entry;
    class Deflater;

    void WriteLocalHeader(const Entry& entry);
    void Deflate(Entry& entry, std::uint64_t size, const Source& source);
    void WriteDataDescriptor(const Entry& entry);
    void AddToCentralDirectory(const Entry& entry);
    void WriteEndRecords(std::uint64_t directoryOffset, std::uint64_t directorySize);
    void Append(const void* data, std::size_t size);
    void FlushOutput();

    Output output_;
    std::vector<unsigned char> buffer_;   // the archive's next bytes, handed out when full
    std::size_t buffered_ = 0;
    std::vector<unsigned char> readBuffer_;
    std::unique_ptr<Deflater> deflater_;  // made once, reset for each entry
    std::uint64_t written_ = 0;           // bytes of the archive so far, buffered ones included
    std::string centralDirectory_;        // the records of the entries written so far
    std::uint64_t entries_ = 0;
};
