#pragma once
#include "core/DeflatePool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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
// Each entry's content is cut into blocks of 256 KiB that worker threads (one per core) deflate
// at once, each primed with the 32 KiB before it, so together they are one deflate stream; the
// archive is the same format as a single deflate would give, a few bytes longer per block. The
// sources are read and the output is called on the calling thread only. AddFile returns once its
// source is read; the blocks still being deflated are written by the following calls, and all by
// Finish().
//
// Memory stays bounded whatever the sizes: at most two blocks per worker plus two are in flight
// (about 0.55 MiB each, made as needed), each worker has zlib's state (about 0.3 MiB), and the
// output goes through one 1 MiB buffer: about 5 MiB on two cores. Only the central directory
// grows, by one record per entry, until Finish() writes it.
// Errors: zlib failures and names longer than the format allows throw std::runtime_error; whatever
// the output or a source throws passes through, from the call that met it (a later one for the
// output or zlib). After an error the archive is unusable; destroying the writer stops and joins
// its threads.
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

    // The size of the blocks an entry's content is deflated in.
    static constexpr std::size_t BlockBytes = 256 * 1024;

private:
    static constexpr std::size_t DictionaryBytes = 32 * 1024;
    static constexpr std::size_t OutputBytes = 1024 * 1024;

    struct Entry;
    // One step of the archive, in archive order: an entry's start (its local header) or one block
    // of its data.
    struct Step {
        std::unique_ptr<Entry> entry;
        DeflateBlock* block = nullptr;
    };

    void WriteLocalHeader(const Entry& entry);
    void ReadBlocks(std::uint64_t size, const Source& source);
    DeflateBlock& FreeBlock();
    void Queue(Step step);
    void WriteFirstStep();
    void WriteDataDescriptor(const Entry& entry);
    void AddToCentralDirectory(const Entry& entry);
    void WriteEndRecords(std::uint64_t directoryOffset, std::uint64_t directorySize);
    void Append(const void* data, std::size_t size);
    void FlushOutput();

    Output output_;
    std::vector<unsigned char> buffer_;   // the archive's next bytes, handed out when full
    std::size_t buffered_ = 0;
    std::uint64_t written_ = 0;           // bytes of the archive so far, buffered ones included
    std::string centralDirectory_;        // the records of the entries written so far
    std::uint64_t entries_ = 0;

    const std::size_t mostBlocks_;                     // in flight at once
    std::vector<std::unique_ptr<DeflateBlock>> blocks_; // made as needed, up to mostBlocks_
    std::vector<DeflateBlock*> freeBlocks_;
    std::deque<Step> steps_;                           // queued, not yet written
    std::unique_ptr<Entry> writing_;                   // the entry whose blocks are being written
    std::vector<unsigned char> dictionary_;            // the end of the block last read
    std::size_t dictionarySize_ = 0;
    DeflatePool pool_; // last: its threads are joined before the blocks they use go
};
