#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A reader of whole zip archives held in memory, for the portable tests and the fuzzer: written
// from the format's layout, apart from the writer, and strict. It walks the end records (the
// Zip64 ones where the plain record says so), every central directory record and the local
// header, data and data descriptor it points to, inflates each entry with zlib and checks it
// against its CRC-32 and sizes. The entries must follow one another with nothing between them,
// the central directory must start where the last ends, and the end records must follow it.
// Any fault throws std::runtime_error naming it and where it is.

struct ReadZipEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t offset = 0;
    std::uint32_t externalAttributes = 0;
    bool zip64Sizes = false; // the sizes are in Zip64 extra fields, the descriptor's are 64-bit
    std::string content;     // inflated
};

struct ReadZip {
    std::vector<ReadZipEntry> entries;
    bool zip64End = false; // the Zip64 end record and its locator are there
};

ReadZip ReadZipBytes(std::string_view archive);
