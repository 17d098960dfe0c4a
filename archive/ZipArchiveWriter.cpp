#include "archive/ZipArchiveWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t EndSignature = 0x06054b50;

constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t Deflated = 8;
constexpr std::uint16_t SizesFollowData = 1u << 3; // data descriptor
constexpr std::uint16_t Utf8Name = 1u << 11;
constexpr std::uint16_t Zip64ExtraTag = 0x0001;

// 2.0 reads deflate and folders, 4.5 Zip64.
constexpr std::uint16_t Version20 = 20;
constexpr std::uint16_t Version45 = 45;
// Made by Windows NTFS (host 10): the external attributes are DOS ones. Not MS-DOS (host 0):
// Info-ZIP unzip translates those names from the OEM code page even when they are flagged UTF-8.
constexpr std::uint16_t MadeBy = (10 << 8) | Version45;

constexpr std::uint32_t FolderAttribute = 0x10;

// A 32-bit field at this value (or above it) means "see the Zip64 record"; so does 0xFFFF for the
// entry count.
constexpr std::uint64_t Limit32 = 0xFFFFFFFF;
constexpr std::uint64_t Limit16 = 0xFFFF;

void Put16(std::string& out, std::uint64_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint64_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, value & 0xFFFFFFFF);
    Put32(out, value >> 32);
}

// The 32-bit field of a value that may live in the Zip64 extra field instead.
std::uint64_t Field32(std::uint64_t value, bool inZip64Extra)
{
    return inZip64Extra ? Limit32 : value;
}

std::string EntryName(std::string_view name, bool folder)
{
    std::string utf8(name);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    if (folder)
        utf8.push_back('/');
    if (utf8.empty() || utf8 == "/" || utf8.size() > Limit16)
        throw std::runtime_error("zip entry name of " + std::to_string(utf8.size()) +
                                 " bytes: a name has 1 to 65535 bytes");
    return utf8;
}

} // namespace

DosDateTime ToDosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980)
        return ToDosDateTime(1980, 1, 1, 0, 0, 0);
    if (year > 2107)
        return ToDosDateTime(2107, 12, 31, 23, 59, 58);
    DosDateTime dos;
    dos.time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    dos.date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    return dos;
}

unsigned ZipArchiveWriter::DefaultThreads()
{
    return std::max(std::thread::hardware_concurrency(), 1u);
}

struct ZipArchiveWriter::Entry {
    std::string name;
    DosDateTime modified;
    std::uint16_t flags = Utf8Name;
    std::uint16_t method = Stored;
    std::uint32_t externalAttributes = 0;
    bool zip64Sizes = false; // chosen before the data: the local header and descriptor use it too
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
};

// Two blocks per worker keep each busy while the calling thread reads and writes; two more let the
// reading run ahead of the oldest block.
ZipArchiveWriter::ZipArchiveWriter(Output output, std::size_t blockBytes, unsigned threads)
    : output_(std::move(output)), blockBytes_(std::max<std::size_t>(blockBytes, 1)), buffer_(OutputBytes),
      mostBlocks_(2 * std::max(threads, 1u) + 2), inputs_(blockBytes_), pool_(std::max(threads, 1u))
{
}

ZipArchiveWriter::~ZipArchiveWriter() = default;

// Deflate may expand data it cannot compress, as stored blocks 5 bytes per 64 KiB plus a few bytes
// per block, and each block's join adds 5 bytes more; for blocks of 16 KiB and more
// a margin of 1/1024 plus 1 KiB is well above both, smaller blocks add 16 bytes each. Whether the
// sizes need Zip64 has to be known before the entry's header is written, so the decision rests on
// this bound.
bool ZipArchiveWriter::NeedsZip64Sizes(std::uint64_t size) const
{
    std::uint64_t margin = size / 1024 + 1024;
    if (blockBytes_ < 16 * 1024)
        margin += (size / blockBytes_ + 1) * 16;
    return size >= Limit32 || size + margin >= Limit32;
}

void ZipArchiveWriter::AddFolder(std::string_view name, DosDateTime modified)
{
    auto entry = std::make_unique<Entry>();
    entry->name = EntryName(name, true);
    entry->modified = modified;
    entry->externalAttributes = FolderAttribute;
    Queue({std::move(entry), nullptr});
}

void ZipArchiveWriter::AddFile(std::string_view name, DosDateTime modified, std::uint64_t size, const Source& source)
{
    auto entry = std::make_unique<Entry>();
    entry->name = EntryName(name, false);
    entry->modified = modified;
    if (size == 0) {
        // Stored with its (empty) sizes and CRC in the header: nothing to compress, no descriptor.
        Queue({std::move(entry), nullptr});
        return;
    }
    entry->method = Deflated;
    entry->flags |= SizesFollowData;
    entry->zip64Sizes = NeedsZip64Sizes(size);
    Queue({std::move(entry), nullptr});
    ReadBlocks(size, source);
}

// Reads the entry's blocks and hands each to the workers; the last is the one that reaches size or
// meets the source's end (an empty one when the source ends just after a full block).
void ZipArchiveWriter::ReadBlocks(std::uint64_t size, const Source& source)
{
    std::uint64_t taken = 0;
    bool last = false;
    while (!last) {
        DeflateBlock& block = FreeBlock();
        std::shared_ptr<BlockData> input = inputs_.Take();
        unsigned char* data = input->bytes.data();
        std::size_t filled = 0;
        bool ended = false;
        while (filled < blockBytes_ && taken < size) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes_ - filled, size - taken));
            const std::size_t read = std::min(source(data + filled, wanted), wanted);
            if (read == 0) {
                ended = true;
                break;
            }
            filled += read;
            taken += read;
        }
        last = ended || taken == size;
        input->size = filled;
        block.data = std::move(input);
        block.last = last;
        pool_.Submit(block);
        Queue({nullptr, &block});
    }
}

DeflateBlock& ZipArchiveWriter::FreeBlock()
{
    while (freeBlocks_.empty()) {
        if (blocks_.size() >= mostBlocks_ && steps_.empty())
            throw std::logic_error("zip writer used after an error"); // a block was lost with it
        if (blocks_.size() < mostBlocks_) {
            blocks_.push_back(std::make_unique<DeflateBlock>());
            freeBlocks_.push_back(blocks_.back().get());
        } else {
            WriteFirstStep();
        }
    }
    DeflateBlock* block = freeBlocks_.back();
    freeBlocks_.pop_back();
    return *block;
}

// Entries without data take no block; the steps they queue are bounded too.
void ZipArchiveWriter::Queue(Step step)
{
    while (steps_.size() >= 4 * mostBlocks_)
        WriteFirstStep();
    steps_.push_back(std::move(step));
}

// Writes the oldest queued step, waiting for its block to be deflated.
void ZipArchiveWriter::WriteFirstStep()
{
    Step& step = steps_.front();
    if (step.entry) {
        writing_ = std::move(step.entry);
        steps_.pop_front();
        writing_->offset = written_;
        WriteLocalHeader(*writing_);
        if (writing_->method == Stored) {
            AddToCentralDirectory(*writing_);
            writing_.reset();
        }
        return;
    }
    DeflateBlock& block = *step.block;
    steps_.pop_front();
    pool_.Wait(block);
    const std::size_t size = block.data->size;
    block.data.reset();
    Entry& entry = *writing_;
    Append(block.output.data(), block.produced);
    entry.compressedSize += block.produced;
    entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, block.crc, static_cast<z_off_t>(size)));
    entry.size += size;
    freeBlocks_.push_back(&block);
    if (!block.last)
        return;
    // The bound makes this impossible; an archive with a wrong size would be worse than none.
    if (!entry.zip64Sizes && entry.compressedSize >= Limit32)
        throw std::runtime_error("zip entry grew past the size chosen for its header: " + entry.name);
    WriteDataDescriptor(entry);
    AddToCentralDirectory(entry);
    writing_.reset();
}

void ZipArchiveWriter::WriteLocalHeader(const Entry& entry)
{
    // With a data descriptor the CRC and sizes are zero here; a Zip64 entry then says so in its
    // extra field and sets the 32-bit sizes to the Zip64 mark.
    std::string header;
    Put32(header, LocalHeaderSignature);
    Put16(header, entry.zip64Sizes ? Version45 : Version20);
    Put16(header, entry.flags);
    Put16(header, entry.method);
    Put16(header, entry.modified.time);
    Put16(header, entry.modified.date);
    Put32(header, entry.crc);
    Put32(header, Field32(entry.compressedSize, entry.zip64Sizes));
    Put32(header, Field32(entry.size, entry.zip64Sizes));
    Put16(header, entry.name.size());
    Put16(header, entry.zip64Sizes ? 20 : 0);
    header += entry.name;
    if (entry.zip64Sizes) {
        Put16(header, Zip64ExtraTag);
        Put16(header, 16);
        Put64(header, entry.size);
        Put64(header, entry.compressedSize);
    }
    Append(header.data(), header.size());
}

void ZipArchiveWriter::WriteDataDescriptor(const Entry& entry)
{
    std::string descriptor;
    Put32(descriptor, DataDescriptorSignature);
    Put32(descriptor, entry.crc);
    if (entry.zip64Sizes) {
        Put64(descriptor, entry.compressedSize);
        Put64(descriptor, entry.size);
    } else {
        Put32(descriptor, entry.compressedSize);
        Put32(descriptor, entry.size);
    }
    Append(descriptor.data(), descriptor.size());
}

void ZipArchiveWriter::AddToCentralDirectory(const Entry& entry)
{
    // The Zip64 extra field holds, in this order, only the values whose 32-bit field is marked.
    const bool sizesInExtra = entry.zip64Sizes || entry.size >= Limit32 || entry.compressedSize >= Limit32;
    const bool offsetInExtra = entry.offset >= Limit32;
    std::string extra;
    if (sizesInExtra) {
        Put64(extra, entry.size);
        Put64(extra, entry.compressedSize);
    }
    if (offsetInExtra)
        Put64(extra, entry.offset);
    if (!extra.empty()) {
        std::string field;
        Put16(field, Zip64ExtraTag);
        Put16(field, extra.size());
        extra = field + extra;
    }

    std::string& record = centralDirectory_;
    Put32(record, CentralHeaderSignature);
    Put16(record, MadeBy);
    Put16(record, extra.empty() ? Version20 : Version45);
    Put16(record, entry.flags);
    Put16(record, entry.method);
    Put16(record, entry.modified.time);
    Put16(record, entry.modified.date);
    Put32(record, entry.crc);
    Put32(record, Field32(entry.compressedSize, sizesInExtra));
    Put32(record, Field32(entry.size, sizesInExtra));
    Put16(record, entry.name.size());
    Put16(record, extra.size());
    Put16(record, 0); // comment
    Put16(record, 0); // disk
    Put16(record, 0); // internal attributes
    Put32(record, entry.externalAttributes);
    Put32(record, Field32(entry.offset, offsetInExtra));
    record += entry.name;
    record += extra;
    ++entries_;
}

void ZipArchiveWriter::Finish()
{
    while (!steps_.empty())
        WriteFirstStep();
    const std::uint64_t directoryOffset = written_;
    const std::uint64_t directorySize = centralDirectory_.size();
    Append(centralDirectory_.data(), centralDirectory_.size());
    std::string().swap(centralDirectory_);
    WriteEndRecords(directoryOffset, directorySize);
    FlushOutput();
}

void ZipArchiveWriter::WriteEndRecords(std::uint64_t directoryOffset, std::uint64_t directorySize)
{
    std::string end;
    if (entries_ >= Limit16 || directorySize >= Limit32 || directoryOffset >= Limit32) {
        const std::uint64_t zip64EndOffset = written_;
        Put32(end, Zip64EndSignature);
        Put64(end, 44); // the record's size after this field
        Put16(end, MadeBy);
        Put16(end, Version45);
        Put32(end, 0); // this disk
        Put32(end, 0); // the disk of the central directory
        Put64(end, entries_);
        Put64(end, entries_);
        Put64(end, directorySize);
        Put64(end, directoryOffset);
        Put32(end, Zip64LocatorSignature);
        Put32(end, 0); // the disk of the Zip64 end record
        Put64(end, zip64EndOffset);
        Put32(end, 1); // disks in all
    }
    Put32(end, EndSignature);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, std::min(entries_, Limit16));
    Put16(end, std::min(entries_, Limit16));
    Put32(end, std::min(directorySize, Limit32));
    Put32(end, std::min(directoryOffset, Limit32));
    Put16(end, 0); // comment
    Append(end.data(), end.size());
}

void ZipArchiveWriter::Append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    written_ += size;
    while (size > 0) {
        if (buffered_ == buffer_.size())
            FlushOutput();
        const std::size_t piece = std::min(size, buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, bytes, piece);
        buffered_ += piece;
        bytes += piece;
        size -= piece;
    }
}

void ZipArchiveWriter::FlushOutput()
{
    if (buffered_ == 0)
        return;
    output_(buffer_.data(), buffered_);
    buffered_ = 0;
}
