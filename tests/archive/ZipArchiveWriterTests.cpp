#include "archive/ZipArchiveWriter.h"

#include "tests/archive/ZipBytesReader.h"
#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes an archive into memory.
std::string WriteArchive(const std::function<void(ZipArchiveWriter&)>& addEntries,
                         std::size_t blockBytes = ZipArchiveWriter::BlockBytes, unsigned threads = 2)
{
    std::string bytes;
    ZipArchiveWriter zip([&bytes](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); },
                         blockBytes, threads);
    addEntries(zip);
    zip.Finish();
    return bytes;
}

ReadZip Read(const std::string& archive)
{
    try {
        return ReadZipBytes(archive);
    } catch (const std::runtime_error& fault) {
        ADD_FAILURE() << fault.what();
        return {};
    }
}

ZipArchiveWriter::Source TextSource(std::string text)
{
    return [text = std::move(text), at = std::size_t{0}](void* buffer, std::size_t size) mutable {
        const std::size_t piece = std::min(size, text.size() - at);
        std::memcpy(buffer, text.data() + at, piece);
        at += piece;
        return piece;
    };
}

// Log lines: compressible, with matches that reach back across a block's start into the block
// before, and no period that a misplaced dictionary could hide behind.
std::string LogText(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "2024-03-05 09:" + std::to_string(line / 60 % 60) + ":" + std::to_string(line % 60) + " INFO worker " +
                std::to_string(line % 7) + " finished job " + std::to_string(line) + "\r\n";
    text.resize(size);
    return text;
}

const DosDateTime Time2024 = ToDosDateTime(2024, 3, 5, 9, 30, 0);
constexpr std::size_t Block = ZipArchiveWriter::BlockBytes;

} // namespace

// Each block is deflated on its own, primed with the end of the one before; a block misplaced,
// primed with the wrong bytes or ended wrongly breaks the content or its CRC. Sizes around the
// block's, for the real block size and for blocks smaller than the dictionary.
TEST(ZipArchiveWriter, ContentAcrossBlockBoundariesComesBackIntact)
{
    struct Setting {
        std::size_t blockBytes;
        unsigned threads;
    };
    const Setting settings[] = {{Block, 2}, {40000, 3}, {1000, 3}, {1, 1}};
    for (const Setting& setting : settings) {
        const std::size_t b = setting.blockBytes;
        SCOPED_TRACE("blocks of " + std::to_string(b) + " bytes");
        const std::set<std::size_t> sizes = {0, 1, b - 1, b, b + 1, 3 * b, 5 * b + 1234};
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::size_t size : sizes) {
            files.emplace_back("log" + std::to_string(size) + ".txt", LogText(size));
            files.emplace_back("random" + std::to_string(size) + ".bin", RandomBytes(size, static_cast<unsigned>(size)));
        }
        const std::string archive = WriteArchive(
            [&](ZipArchiveWriter& zip) {
                for (const auto& [name, content] : files)
                    zip.AddFile(name, Time2024, content.size(), TextSource(content));
            },
            b, setting.threads);

        const ReadZip read = Read(archive);
        ASSERT_EQ(read.entries.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].first);
            EXPECT_EQ(read.entries[i].name, files[i].first);
            EXPECT_TRUE(read.entries[i].content == files[i].second) << "content differs";
            EXPECT_EQ(read.entries[i].method, files[i].second.empty() ? 0 : 8);
        }
    }
}

// Blocks are deflated on their own, without the block before as a dictionary: what that costs on
// logs, against one zlib stream of the whole at the same level, stays small.
TEST(ZipArchiveWriter, LogsPackWithinFivePercentOfOneWholeDeflateStream)
{
    const std::string content = LogText(12 * Block + 1234);
    const std::string archive = WriteArchive(
        [&](ZipArchiveWriter& zip) { zip.AddFile("app.log", Time2024, content.size(), TextSource(content)); });
    const ReadZip read = Read(archive);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_TRUE(read.entries[0].content == content);

    uLongf whole = compressBound(static_cast<uLong>(content.size()));
    std::vector<unsigned char> zlibStream(whole);
    ASSERT_EQ(compress2(zlibStream.data(), &whole, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    EXPECT_LE(read.entries[0].compressedSize, whole * 105 / 100);
}

// Blocks finish in any order on the workers; the archive is the same whatever their number.
TEST(ZipArchiveWriter, TheArchiveDoesNotDependOnTheNumberOfWorkers)
{
    const auto addEntries = [](ZipArchiveWriter& zip) {
        for (int i = 0; i < 12; ++i) {
            const std::string content = i % 2 ? LogText(3000 + 7919 * i) : RandomBytes(5000 + 3001 * i, i);
            zip.AddFile("file" + std::to_string(i), Time2024, content.size(), TextSource(content));
        }
    };
    const std::string one = WriteArchive(addEntries, 4096, 1);
    for (const unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(WriteArchive(addEntries, 4096, threads) == one) << "the archives differ";
    }
    EXPECT_EQ(Read(one).entries.size(), 12u);
}

TEST(ZipArchiveWriter, NamesTimesFoldersAndEmptyFilesAsTheFormatHoldsThem)
{
    const DosDateTime early = ToDosDateTime(2021, 6, 15, 13, 45, 31);
    const std::string archive = WriteArchive([&](ZipArchiveWriter& zip) {
        zip.AddFolder("logs", early);
        zip.AddFile("logs\\caf\xc3\xa9.log", Time2024, 5, TextSource("hello"));
        zip.AddFile("logs/empty.log", early, 0, TextSource(""));
    });

    const ReadZip read = Read(archive);
    ASSERT_EQ(read.entries.size(), 3u);
    const ReadZipEntry& folder = read.entries[0];
    EXPECT_EQ(folder.name, "logs/");
    EXPECT_EQ(folder.externalAttributes, 0x10u) << "the folder attribute";
    EXPECT_EQ(folder.method, 0);
    EXPECT_EQ(folder.flags, 0x800) << "UTF-8 name, no descriptor";
    EXPECT_EQ(folder.date, early.date);
    EXPECT_EQ(folder.time, early.time);

    const ReadZipEntry& file = read.entries[1];
    EXPECT_EQ(file.name, "logs/caf\xc3\xa9.log") << "'\\' is a separator";
    EXPECT_EQ(file.externalAttributes, 0u);
    EXPECT_EQ(file.method, 8);
    EXPECT_EQ(file.flags, 0x808) << "UTF-8 name, sizes after the data";
    EXPECT_EQ(file.date, Time2024.date);
    EXPECT_EQ(file.time, Time2024.time);
    EXPECT_EQ(file.content, "hello");

    const ReadZipEntry& empty = read.entries[2];
    EXPECT_EQ(empty.method, 0) << "stored";
    EXPECT_EQ(empty.flags, 0x800) << "its sizes in the header";
    EXPECT_FALSE(read.zip64End);
}

TEST(ZipArchiveWriter, DatesAndTimesInTheFormatsFormClampedToItsRange)
{
    struct Case {
        int year, month, day, hour, minute, second;
        std::uint16_t date, time;
    };
    const Case cases[] = {
        {2021, 6, 15, 13, 45, 31, 0x52CF, 0x6DAF}, // seconds in steps of two
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {1979, 12, 31, 23, 59, 59, 0x0021, 0x0000}, // before the range: its first moment
        {1601, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
        {2108, 1, 1, 0, 0, 0, 0xFF9F, 0xBF7D}, // after it: its last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const DosDateTime dos = ToDosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(dos.date, c.date);
        EXPECT_EQ(dos.time, c.time);
    }
}

// The Zip64 form of an entry's sizes is chosen from the size it has when it begins, before its
// data: a file of 4 GiB or near it that shrinks to a few bytes still gets it, readable as such.
TEST(ZipArchiveWriterZip64, SizesTakeTheZip64FormFromTheSizeAtTheStart)
{
    struct Case {
        std::uint64_t sizeAtStart;
        bool zip64;
    };
    const Case cases[] = {
        {1 << 20, false},
        {0xFFFFFFFFull - (1 << 20), true}, // deflate might grow it past 4 GiB
        {std::uint64_t{5} << 30, true},
    };
    const std::string archive = WriteArchive([&](ZipArchiveWriter& zip) {
        for (const Case& c : cases)
            zip.AddFile("shrank" + std::to_string(c.sizeAtStart), Time2024, c.sizeAtStart, TextSource("only this"));
    });

    const ReadZip read = Read(archive);
    ASSERT_EQ(read.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(read.entries[i].name);
        EXPECT_EQ(read.entries[i].zip64Sizes, cases[i].zip64);
        EXPECT_EQ(read.entries[i].content, "only this");
    }
}

TEST(ZipArchiveWriterZip64, MoreThan65535EntriesTakeTheZip64EndRecord)
{
    const std::string archive = WriteArchive([](ZipArchiveWriter& zip) {
        for (int i = 0; i < 70000; ++i)
            zip.AddFile("e" + std::to_string(i), Time2024, 0, TextSource(""));
    });

    const ReadZip read = Read(archive);
    EXPECT_TRUE(read.zip64End);
    ASSERT_EQ(read.entries.size(), 70000u);
    EXPECT_EQ(read.entries.back().name, "e69999");
}

// A source or the output fails while earlier blocks are still being deflated: its own error
// reaches the caller, and the writer stops its workers and lets go of its blocks.
TEST(ZipArchiveWriter, AFailureWithBlocksInFlightComesOutAsItIs)
{
    struct Failure {
        std::string where;
    };
    for (const bool sourceFails : {true, false}) {
        SCOPED_TRACE(sourceFails ? "the source fails" : "the output fails");
        std::size_t written = 0;
        try {
            ZipArchiveWriter zip(
                [&](const void*, std::size_t size) {
                    written += size;
                    if (!sourceFails && written > 2 * Block)
                        throw Failure{"output"};
                },
                Block, 3);
            const std::string content = RandomBytes(10 * Block, 1234);
            zip.AddFile("before.bin", Time2024, 4 * Block, TextSource(content));
            zip.AddFile("failing.bin", Time2024, 10 * Block,
                        [&, source = TextSource(content), at = std::size_t{0}](void* buffer, std::size_t size) mutable {
                            if (sourceFails && at >= 5 * Block)
                                throw Failure{"source"};
                            const std::size_t read = source(buffer, size);
                            at += read;
                            return read;
                        });
            zip.Finish();
            ADD_FAILURE() << "no error";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.where, sourceFails ? "source" : "output");
        }
    }
}
