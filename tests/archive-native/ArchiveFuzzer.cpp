// Fuzzer for the zip archive writer: random entries (names of any bytes, folders and files, dates
// in and out of the format's range, contents of random, repeating or given bytes, sources that
// grow or shrink and hand out their bytes in pieces of any size) packed into memory with a random
// block size and number of workers. The archive is read back (tests/archive/ZipBytesReader.h:
// every record, every entry inflated with zlib and checked against its CRC-32) and each entry
// must hold what was given. Built with -fsanitize=fuzzer,address,undefined, so a block's buffer
// used after it went back, or a write past any buffer's end, stops the run. The fuzzer's bytes
// are also given as they are to the deflate streams' join, which must refuse them or take them
// without reading or writing outside them.
#include "archive/DeflateStreamJoin.h"
#include "archive/ZipArchiveWriter.h"
#include "tests/archive/ZipBytesReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "archive fuzzer: %s\n", what.c_str());
    std::abort();
}

void Check(bool condition, const std::string& what)
{
    if (!condition)
        Fail(what);
}

struct Expected {
    std::string name;
    bool folder = false;
    DosDateTime modified;
    std::string content; // what the entry must hold
    int method = 0;      // stored when it began empty (or a folder), else deflated
};

std::size_t ChooseBlockBytes(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return input.ConsumeIntegralInRange<std::size_t>(1, 64);
    case 1: return input.ConsumeIntegralInRange<std::size_t>(65, 8192);
    case 2: return input.ConsumeIntegralInRange<std::size_t>(30000, 40000); // about the dictionary's size
    default: return ZipArchiveWriter::BlockBytes;
    }
}

std::string MakeContent(FuzzedDataProvider& input, std::size_t most)
{
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: // the fuzzer's own bytes
        return input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, std::min<std::size_t>(most, 512)));
    case 1: { // a piece repeated: matches across blocks
        std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 64));
        if (piece.empty())
            piece = "x";
        const std::size_t size = input.ConsumeIntegralInRange<std::size_t>(0, most);
        std::string content;
        content.reserve(size + piece.size());
        while (content.size() < size)
            content += piece;
        content.resize(size);
        return content;
    }
    default: { // random bytes: stored blocks inside the stream
        std::minstd_rand random(input.ConsumeIntegral<std::uint32_t>());
        std::string content(input.ConsumeIntegralInRange<std::size_t>(0, most), '\0');
        for (char& byte : content)
            byte = static_cast<char>(random() >> 8);
        return content;
    }
    }
}

// The name the writer enters, or "" where it must refuse the name.
std::string EnteredName(std::string name, bool folder)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (folder)
        name += '/';
    return name.empty() || name == "/" ? std::string() : name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::vector<unsigned char> stream(data, data + size);
        stream.resize(size + JoinTailBytes);
        try {
            Check(LeaveDeflateStreamOpen(stream.data(), size) <= size + JoinTailBytes, "the join wrote past its room");
        } catch (const std::runtime_error&) {
        }
    }
    FuzzedDataProvider input(data, size);
    const std::size_t blockBytes = ChooseBlockBytes(input);
    const unsigned threads = input.ConsumeIntegralInRange<unsigned>(1, 3);
    // Tiny blocks cost a hand-over to a worker each: their contents are kept short.
    const std::size_t mostContent = std::min<std::size_t>(300000, blockBytes * 256);

    std::string archive;
    std::vector<Expected> expected;
    {
        ZipArchiveWriter zip([&archive](const void* bytes, std::size_t count) {
            archive.append(static_cast<const char*>(bytes), count);
        }, blockBytes, threads);
        const int entries = input.ConsumeIntegralInRange<int>(0, 8);
        for (int i = 0; i < entries; ++i) {
            Expected entry;
            entry.folder = input.ConsumeBool();
            const std::string name = input.ConsumeRandomLengthString(40);
            entry.modified = ToDosDateTime(input.ConsumeIntegralInRange<int>(1970, 2120), input.ConsumeIntegralInRange<int>(1, 12),
                                           input.ConsumeIntegralInRange<int>(1, 31), input.ConsumeIntegralInRange<int>(0, 23),
                                           input.ConsumeIntegralInRange<int>(0, 59), input.ConsumeIntegralInRange<int>(0, 59));
            entry.name = EnteredName(name, entry.folder);
            try {
                if (entry.folder) {
                    zip.AddFolder(name, entry.modified);
                } else {
                    const std::string content = MakeContent(input, mostContent);
                    // The size when the entry begins: the content's, or a file that grew or shrank since.
                    std::uint64_t sizeAtStart = content.size();
                    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
                    case 1: sizeAtStart = input.ConsumeIntegralInRange<std::uint64_t>(0, content.size()); break;
                    case 2: sizeAtStart += input.ConsumeIntegralInRange<std::uint64_t>(1, 100000); break;
                    case 3: sizeAtStart += std::uint64_t{1} << input.ConsumeIntegralInRange<int>(20, 40); break;
                    default: break;
                    }
                    entry.method = sizeAtStart == 0 ? 0 : 8;
                    entry.content = content.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(sizeAtStart, content.size())));
                    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 70000);
                    std::size_t at = 0;
                    zip.AddFile(name, entry.modified, sizeAtStart, [&](void* buffer, std::size_t wanted) {
                        const std::size_t given = std::min({wanted, piece, content.size() - at});
                        std::memcpy(buffer, content.data() + at, given);
                        at += given;
                        return given;
                    });
                }
                Check(!entry.name.empty(), "a name the format cannot hold was taken");
                expected.push_back(std::move(entry));
            } catch (const std::runtime_error&) {
                Check(entry.name.empty(), "a name was refused: " + entry.name);
            }
        }
        zip.Finish();
    }

    ReadZip read;
    try {
        read = ReadZipBytes(archive);
    } catch (const std::runtime_error& fault) {
        Fail(fault.what());
    }
    Check(read.entries.size() == expected.size(), "the entry count differs");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ReadZipEntry& entry = read.entries[i];
        const Expected& wanted = expected[i];
        Check(entry.name == wanted.name, "entry " + std::to_string(i) + " is named " + entry.name);
        Check(entry.content == wanted.content, "the content of " + wanted.name + " differs");
        Check(entry.date == wanted.modified.date && entry.time == wanted.modified.time, "the time of " + wanted.name);
        Check((entry.externalAttributes == 0x10) == wanted.folder, "the folder attribute of " + wanted.name);
        Check(entry.method == wanted.method, "the method of " + wanted.name);
    }
    return 0;
}
