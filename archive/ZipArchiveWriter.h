#pragma once
#include "archive/DeflatePool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A date and time as the zip format holds them: local time, 1980 to 2107, in steps of two seconds.
struct DosDateTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// A calendar date and time (month and day from 1, second 0 to 59) in the format's form; one
// outside the format's range is clamped to its ends, 1980-01-01 00:00:00 and 2107-12-31 23:59:58.
DosDateTime ToDosDateTime(int year, int month, int day, int hour, int minute, int second);

// Writes a zip archive front to back, never going back to patch a header, so the archive can go
// straight into a file that cannot seek. Entries are deflated (raw deflate, zlib's default level),
// an empty one is stored; each deflated entry's CRC-32 and sizes follow its data in a data
// descriptor (general-purpose bit 3). Names are UTF-8 (bit 11), times are given in the format's
// form (DosDateTime). Zip64 extra fields and the Zip64 end records are written where a size, an
// offset or the entry count needs them, so nothing is limited to 4 GiB or 65,535 entries.
// Portable: no Windows headers; the Windows side gives it names and file times (ZipWriter).
//
// Each entry's content is cut into blocks (1 MiB unless told) that worker threads (one per core
// unless told) deflate at once, each on its own, and that are joined into one deflate stream; the
// archive is the same format as a single deflate would give, a little longer for the matches a
// block cannot take from the one before it (256 KiB blocks made logs' archives 1.5 % longer than
// 1 MiB ones). Each block's CRC-32 is combined into the entry's, not worked out again.
// The sources are read and the output is called on the calling thread only. AddFile returns once
// its source is read; the blocks still being deflated are written by the following calls, and all
// by Finish().
//
// Memory stays bounded whatever the sizes: at most two blocks per worker plus two are in flight,
// each with its output (a little over a block) and its input buffer; each worker has its
// compressor's state (about 0.65 MiB), and the output goes through one 1 MiB buffer: about 14 MiB
// on two cores. Only the central directory
// grows, by one record per entry, until Finish() writes it.
// Errors: compressor failures and names longer than the format allows throw std::runtime_error; whatever
// the output or a source throws passes through, from the call that met it (a later one for the
// output or the compressor). After an error the archive is unusable; destroying the writer stops and joins
// its threads.
class ZipArchiveWriter {
public:
    // Takes the archive's bytes in order.
    using Output = std::function<void(const void* data, std::size_t size)>;
    // Fills buffer with up to size bytes of an entry's content; 0 at its end.
    using Source = std::function<std::size_t(void* buffer, std::size_t size)>;

    // The size of the blocks an entry's content is deflated in, unless told otherwise.
    static constexpr std::size_t BlockBytes = 1024 * 1024;
    // One worker per core.
    static unsigned DefaultThreads();

    // blockBytes: at least 1 (small blocks are for tests: they deflate worse). threads: at least 1.
    explicit ZipArchiveWriter(Output output, std::size_t blockBytes = BlockBytes, unsigned threads = DefaultThreads());
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // name: the entry's path in the archive in UTF-8, '/' separated ('\' is taken as '/'), without
    // a trailing '/' (a folder gets it here).
    void AddFolder(std::string_view name, DosDateTime modified);
    // size is what the source holds when the entry begins; the entry takes at most that many bytes
    // (a file that grows meanwhile is entered as it was, one that shrinks as it is). The Zip64 form
    // of the entry's sizes is chosen from it.
    void AddFile(std::string_view name, DosDateTime modified, std::uint64_t size, const Source& source);
    // Writes the central directory and the end records, and hands out what is still buffered. The
    // last call.
    void Finish();

private:
    static constexpr std::size_t OutputBytes = 1024 * 1024;

    struct Entry;
    // One step of the archive, in archive order: an entry's start (its local header) or one block
    // of its data.
    struct Step {
        std::unique_ptr<Entry> entry;
        DeflateBlock* block = nullptr;
    };

    bool NeedsZip64Sizes(std::uint64_t size) const;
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
    const std::size_t blockBytes_;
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
    BlockBuffers inputs_;                              // the blocks' bytes
    DeflatePool pool_; // last: its threads are joined before the blocks they use go
};
