/*
 * Parses a zip archive held in memory and throws std::runtime_error at the first departure from
 * the one strict layout it accepts. ReadZipBytes starts from the end record in the last 22 bytes,
 * goes through the Zip64 end record if a field is marked, then walks the central directory; for
 * each record ReadEntryData checks the local header, data and descriptor against it. Fields are
 * read through a cursor that moves on with each read, so the order of the calls is the layout of
 * the record. Entries must lie back to back from byte 0 up to the directory, so gaps and overlaps
 * are faults too.
 */
#include "tests/archive/ZipBytesReader.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// A 32-bit or 16-bit field holding its mark says that the real value stands in a Zip64 structure.
constexpr std::uint64_t Mark32 = 0xFFFFFFFF;
constexpr std::uint64_t Mark16 = 0xFFFF;

[[noreturn]] void Fault(const std::string& what, std::uint64_t at)
{
    throw std::runtime_error("zip archive: " + what + " (at byte " + std::to_string(at) + ")");
}

// Little-endian fields read from a position on, each checked to lie inside the archive.
class Fields {
public:
    // The start is not checked here: one past the end faults at the first read. Only a view is
    // kept, so the bytes must outlive the cursor and the pieces it hands out.
    Fields(std::string_view bytes, std::uint64_t at) : bytes_(bytes), at_(at) {}

    std::uint64_t at() const { return at_; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::uint64_t U64() { return Unsigned(8); }
    std::string_view Bytes(std::uint64_t size)
    {
        Need(size);
        const std::string_view piece = bytes_.substr(static_cast<std::size_t>(at_), static_cast<std::size_t>(size));
        at_ += size;
        return piece;
    }
    void Expect32(std::uint32_t signature, const char* what)
    {
        // Taken before U32 moves on, so that the fault names the signature's first byte.
        const std::uint64_t start = at_;
        if (U32() != signature)
            Fault(std::string("no ") + what + " signature", start);
    }

private:
    void Need(std::uint64_t size) const
    {
        // The position is compared first because the unsigned subtraction would wrap. Adding size
        // to at_ instead could overflow, as a size may be any 64-bit value from a Zip64 field.
        // With 10 bytes, position 8 and size 4, 2 are left and it faults.
        if (at_ > bytes_.size() || bytes_.size() - at_ < size)
            Fault("a record runs past the archive's end", at_);
    }
    std::uint64_t Unsigned(unsigned size)
    {
        Need(size);
        std::uint64_t value = 0;
        // The lowest byte comes first: 50 4b 03 04 reads as 0x04034b50. Without the cast to
        // unsigned char, bytes from 0x80 on could turn negative and spoil the higher bits.
        for (unsigned i = 0; i < size; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at_ + i)])} << (8 * i);
        at_ += size;
        return value;
    }

    std::string_view bytes_;
    std::uint64_t at_;
};

// An entry's sizes and offset once the extra field has been taken into account; present is set by
// a tag 1 field even if no value was marked.
struct Zip64Values {
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t offset = 0;
    bool present = false;
};

// The Zip64 extra field (tag 1) holds, in order, only the values whose 32-bit field is marked.
Zip64Values ReadZip64Extra(std::string_view extra, std::uint64_t extraAt, bool sizeMarked, bool compressedMarked,
                           bool offsetMarked, std::uint64_t size, std::uint64_t compressedSize, std::uint64_t offset)
{
    // Values that are not marked keep what the 32-bit fields said.
    Zip64Values values{size, compressedSize, offset, false};
    Fields fields(extra, 0);
    while (fields.at() < extra.size()) {
        const std::uint16_t tag = fields.U16();
        const std::uint16_t length = fields.U16();
        // A cursor over this field alone, so that one too short for its marked values faults
        // rather than reading into the next. The outer cursor is already past it, which is why
        // other tags can simply be skipped.
        Fields data(fields.Bytes(length), 0);
        if (tag != 1)
            continue;
        values.present = true;
        if (sizeMarked)
            values.size = data.U64();
        if (compressedMarked)
            values.compressedSize = data.U64();
        if (offsetMarked)
            values.offset = data.U64();
        // Two marked sizes need exactly 16 bytes; with nothing marked the length must be 0.
        if (data.at() != length)
            Fault("a Zip64 extra field of the wrong length", extraAt);
    }
    if ((sizeMarked || compressedMarked || offsetMarked) && !values.present)
        Fault("a marked field without a Zip64 extra field", extraAt);
    return values;
}

// Inflates raw deflate data; returns the content and how many bytes of input the stream took.
std::string Inflate(std::string_view data, std::uint64_t expectedSize, std::uint64_t at, std::uint64_t& consumed)
{
    // Negative window bits select raw deflate, without the zlib header and checksum, which is how
    // zip stores it.
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        Fault("inflateInit2 failed", at);
    std::string content(static_cast<std::size_t>(expectedSize) + 1, '\0'); // one more: too much shows
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&content[0]);
    stream.avail_out = static_cast<uInt>(content.size());
    // All input and room for the expected output are given at once, so a single call must reach
    // the stream's end. Anything else means damaged or cut data, or more output than the buffer
    // holds.
    const int result = inflate(&stream, Z_FINISH);
    const std::uint64_t produced = content.size() - stream.avail_out;
    consumed = data.size() - stream.avail_in;
    const std::string message = stream.msg ? stream.msg : "";
    // Freed before the check below can throw.
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        Fault("the deflate stream does not end where it should (zlib " + std::to_string(result) + " " + message +
                  ", " + std::to_string(produced) + " bytes out)",
              at);
    content.resize(static_cast<std::size_t>(produced));
    return content;
}

std::uint32_t Crc32(const std::string& content)
{
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// The local header, data and descriptor of a central directory record's entry; returns where the
// entry ends.
std::uint64_t ReadEntryData(std::string_view archive, ReadZipEntry& entry, std::uint64_t size)
{
    // The entry must already hold its central record's values, with compressedSize and offset
    // resolved through Zip64.
    Fields local(archive, entry.offset);
    local.Expect32(0x04034b50, "local header");
    local.U16(); // version needed
    const std::uint16_t flags = local.U16();
    const std::uint16_t method = local.U16();
    const std::uint16_t time = local.U16();
    const std::uint16_t date = local.U16();
    const std::uint32_t crc = local.U32();
    const std::uint32_t compressedSize = local.U32();
    const std::uint32_t plainSize = local.U32();
    const std::uint16_t nameLength = local.U16();
    const std::uint16_t extraLength = local.U16();
    const std::string_view name = local.Bytes(nameLength);
    const std::uint64_t extraAt = local.at();
    const std::string_view extra = local.Bytes(extraLength);
    if (flags != entry.flags || method != entry.method || time != entry.time || date != entry.date ||
        name != entry.name)
        Fault("the local header differs from the central record of " + entry.name, entry.offset);
    const bool descriptor = (flags & (1u << 3)) != 0;
    if (descriptor) {
        // With a descriptor the header's CRC and sizes are zero, or the Zip64 mark with zeros in
        // the extra field.
        const bool marked = compressedSize == Mark32 && plainSize == Mark32;
        // When not marked, the zeros passed in come back, so the test on the Zip64 values below
        // has effect only for marked headers.
        const Zip64Values zip64 = ReadZip64Extra(extra, extraAt, marked, marked, false, 0, 0, 0);
        if (crc != 0 || (!marked && (compressedSize != 0 || plainSize != 0)) || zip64.size != 0 ||
            zip64.compressedSize != 0)
            Fault("a header whose sizes follow the data holds values of " + entry.name, entry.offset);
        // The two must agree, since entry.zip64Sizes decides the width of the descriptor's fields
        // further down.
        if (marked != entry.zip64Sizes)
            Fault("the local header and the central record of " + entry.name + " differ in Zip64", entry.offset);
    } else if (crc != entry.crc || compressedSize != entry.compressedSize || plainSize != size) {
        Fault("the local header's CRC or sizes differ from the central record of " + entry.name, entry.offset);
    }

    // The data's length comes from the central record, as a header with a descriptor holds only
    // zeros or marks.
    const std::uint64_t dataAt = local.at();
    const std::string_view data = local.Bytes(entry.compressedSize);
    if (entry.method == 8) {
        std::uint64_t consumed = 0;
        entry.content = Inflate(data, size, dataAt, consumed);
        // Spare bytes between the stream's end and the end of the compressed data are a fault.
        if (consumed != entry.compressedSize)
            Fault("the deflate stream of " + entry.name + " ends before its compressed size", dataAt);
    } else if (entry.method == 0) {
        // Stored data is its own content, so the size check below also demands that both sizes are
        // equal.
        entry.content = std::string(data);
    } else {
        Fault("an unknown method in " + entry.name, entry.offset);
    }
    // This also catches a stream that yields exactly one byte too many, which fits the buffer in
    // Inflate.
    if (entry.content.size() != size)
        Fault(entry.name + " has " + std::to_string(entry.content.size()) + " bytes, its record says " +
                  std::to_string(size),
              dataAt);
    if (Crc32(entry.content) != entry.crc)
        Fault("the CRC-32 of " + entry.name + " does not match its content", dataAt);

    if (descriptor) {
        const std::uint64_t descriptorAt = local.at();
        local.Expect32(0x08074b50, "data descriptor");
        const std::uint32_t descriptorCrc = local.U32();
        // Sizes take 8 bytes each in Zip64 form and 4 otherwise, which makes the descriptor 24 or
        // 16 bytes with its signature and CRC.
        const std::uint64_t descriptorCompressed = entry.zip64Sizes ? local.U64() : local.U32();
        const std::uint64_t descriptorSize = entry.zip64Sizes ? local.U64() : local.U32();
        if (descriptorCrc != entry.crc || descriptorCompressed != entry.compressedSize || descriptorSize != size)
            Fault("the data descriptor of " + entry.name + " differs from its central record", descriptorAt);
    }
    return local.at();
}

} // namespace

ReadZip ReadZipBytes(std::string_view archive)
{
    ReadZip read;
    if (archive.size() < 22)
        Fault("shorter than an end record", 0);
    // The end record is found by its position, not searched for. The check above keeps the
    // subtraction from wrapping.
    const std::uint64_t endAt = archive.size() - 22; // no archive comment
    Fields end(archive, endAt);
    end.Expect32(0x06054b50, "end record");
    if (end.U16() != 0 || end.U16() != 0)
        Fault("a disk number", endAt);
    std::uint64_t entriesOnDisk = end.U16();
    std::uint64_t entries = end.U16();
    std::uint64_t directorySize = end.U32();
    std::uint64_t directoryOffset = end.U32();
    if (end.U16() != 0)
        Fault("a comment", endAt);
    std::uint64_t directoryEnd = endAt;

    // One mark is enough: 70000 entries do not fit 16 bits, so their count is marked even if the
    // directory's size and offset are not.
    if (entries == Mark16 || directorySize == Mark32 || directoryOffset == Mark32) {
        if (endAt < 20)
            Fault("no room for the Zip64 locator", endAt);
        // The locator has a fixed 20 bytes and stands right before the end record.
        Fields locator(archive, endAt - 20);
        locator.Expect32(0x07064b50, "Zip64 locator");
        locator.U32();
        const std::uint64_t zip64EndAt = locator.U64();
        if (locator.U32() != 1)
            Fault("the Zip64 locator's disk count", endAt - 20);
        Fields zip64End(archive, zip64EndAt);
        zip64End.Expect32(0x06064b50, "Zip64 end record");
        // The size leaves out the signature and itself: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes follow.
        if (zip64End.U64() != 44)
            Fault("the Zip64 end record's size", zip64EndAt);
        zip64End.U16();
        zip64End.U16();
        zip64End.U32();
        zip64End.U32();
        // All four values are replaced, also those whose short field was not marked.
        entriesOnDisk = zip64End.U64();
        entries = zip64End.U64();
        directorySize = zip64End.U64();
        directoryOffset = zip64End.U64();
        if (zip64End.at() != endAt - 20)
            Fault("the Zip64 locator does not follow the Zip64 end record", zip64End.at());
        // The directory must now end at the Zip64 end record, which comes before the locator.
        directoryEnd = zip64EndAt;
        read.zip64End = true;
    }
    if (entriesOnDisk != entries)
        Fault("the entry counts differ", endAt);
    // The order of the tests keeps the subtraction from wrapping.
    if (directoryOffset > directoryEnd || directoryEnd - directoryOffset != directorySize)
        Fault("the central directory does not end where the end records begin", directoryOffset);

    Fields directory(archive, directoryOffset);
    std::uint64_t entryEnd = 0; // the first entry starts the archive, each other follows the last
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t recordAt = directory.at();
        directory.Expect32(0x02014b50, "central directory record");
        directory.U16(); // made by
        directory.U16(); // version needed
        ReadZipEntry entry;
        entry.flags = directory.U16();
        entry.method = directory.U16();
        entry.time = directory.U16();
        entry.date = directory.U16();
        entry.crc = directory.U32();
        const std::uint32_t compressedSize = directory.U32();
        const std::uint32_t size = directory.U32();
        const std::uint16_t nameLength = directory.U16();
        const std::uint16_t extraLength = directory.U16();
        const std::uint16_t commentLength = directory.U16();
        directory.U16(); // disk
        directory.U16(); // internal attributes
        entry.externalAttributes = directory.U32();
        const std::uint32_t offset = directory.U32();
        entry.name = std::string(directory.Bytes(nameLength));
        // Taken in a statement of its own: Bytes moves the position, and the order in which a
        // call's arguments are evaluated is not fixed.
        const std::uint64_t extraAt = directory.at();
        const Zip64Values values = ReadZip64Extra(directory.Bytes(extraLength), extraAt, size == Mark32,
                                                  compressedSize == Mark32, offset == Mark32, size, compressedSize, offset);
        directory.Bytes(commentLength);
        entry.compressedSize = values.compressedSize;
        entry.offset = values.offset;
        // Judged by the raw field, not the resolved size: an entry of 9 bytes may still be in
        // Zip64 form.
        entry.zip64Sizes = size == Mark32;
        if ((entry.flags & (1u << 11)) == 0)
            Fault("a name not flagged as UTF-8", recordAt);
        if (entry.offset != entryEnd)
            Fault("entry " + entry.name + " does not follow the one before it", recordAt);
        // Needs the entry's fields set above, and must run before the entry is moved away.
        entryEnd = ReadEntryData(archive, entry, values.size);
        read.entries.push_back(std::move(entry));
    }
    // Catches an entry count too small for the directory's size, which the loop alone would not
    // notice.
    if (directory.at() != directoryOffset + directorySize)
        Fault("the central directory's records do not fill it", directory.at());
    // With no entries entryEnd is still 0, so the directory must then begin at byte 0.
    if (entryEnd != directoryOffset)
        Fault("the central directory does not follow the last entry", directoryOffset);
    return read;
}
