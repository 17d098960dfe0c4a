#include "archive/ZipWriter.h"

#include "core/FileSystem.h"
#include "core/ReplacementFile.h"
#include "core/TextConversion.h"
#include "tests/support/ZipChecks.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The archive goes through a replacement file, as PackFolder writes it.
void WriteArchive(const std::wstring& path, const std::function<void(ZipWriter&)>& addEntries)
{
    FileSystem::ReplacementFile file(path);
    ZipWriter zip([&file](const void* data, std::size_t size) { file.write(data, size); });
    addEntries(zip);
    zip.Finish();
    file.commit();
}

ZipWriter::Source TextSource(std::string text)
{
    return [text = std::move(text), at = std::size_t{0}](void* buffer, std::size_t size) mutable {
        const std::size_t piece = std::min(size, text.size() - at);
        std::memcpy(buffer, text.data() + at, piece);
        at += piece;
        return piece;
    };
}

// Content of any length that needs no disk and compresses to almost nothing, yet differs from one
// 64 KiB block to the next, so that a block lost or repeated changes the CRC.
ZipWriter::Source BlockPatternSource()
{
    return [at = std::uint64_t{0}](void* buffer, std::size_t size) mutable {
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 0x10000 - at % 0x10000));
            std::memset(bytes + done, static_cast<int>((at >> 16) & 0xFF), piece);
            done += piece;
            at += piece;
        }
        return size;
    };
}

// Log lines, cut to size: compressible, with matches that reach back across a block's start into
// the previous block, and no period that a misplaced dictionary could hide behind.
std::string LogText(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "2024-03-05 09:" + std::to_string(line / 60 % 60) + ":" + std::to_string(line % 60) +
                " INFO worker " + std::to_string(line % 7) + " finished job " + std::to_string(line) + "\r\n";
    text.resize(size);
    return text;
}

constexpr std::size_t Block = ZipWriter::BlockBytes;

// The archive extracted by Info-ZIP's unzip, independent of the writer's own CRC: each name's
// extracted bytes must be exactly the given content.
void ExpectExtractedContent(const std::wstring& archive, const std::wstring& folder,
                            const std::vector<std::pair<std::wstring, std::string>>& expected)
{
    const UnixRun extract = InfoZipExtract(archive, folder);
    ASSERT_EQ(0, extract.exitCode) << extract.output;
    for (const auto& [name, content] : expected) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::wstring path = folder + L"\\" + name;
        ASSERT_TRUE(FileSystem::Exists(path));
        const std::string extracted = FileSystem::ReadWholeFile(path);
        ASSERT_EQ(content.size(), extracted.size());
        const auto differs = std::mismatch(content.begin(), content.end(), extracted.begin());
        EXPECT_TRUE(differs.first == content.end())
            << "first difference at byte " << (differs.first - content.begin());
    }
}

constexpr std::uint64_t FileTime2024 = 133'500'000'000'000'000; // early 2024

} // namespace

TEST(ZipWriterZip64, MoreThan65535Entries)
{
    TempFolder scratch;
    const std::wstring archive = scratch / L"many.zip";
    const int folders = 70;
    const int filesPerFolder = 1000;
    WriteArchive(archive, [&](ZipWriter& zip) {
        for (int folder = 0; folder < folders; ++folder) {
            const std::wstring name = L"folder" + std::to_wstring(folder);
            zip.AddFolder(name, FileTime2024);
            for (int file = 0; file < filesPerFolder; ++file) {
                const std::string content = "entry " + std::to_string(file);
                zip.AddFile(name + L"/file" + std::to_wstring(file) + L".txt", FileTime2024, content.size(),
                            TextSource(content));
            }
        }
    });

    const PythonZipReport report = ExpectBothReadersAccept(archive);
    ASSERT_EQ(report.entries.size(), static_cast<std::size_t>(folders * (filesPerFolder + 1)));
    EXPECT_EQ(report.entries.back().name, "folder69/file999.txt");
    EXPECT_EQ(report.entries.back().size, std::string("entry 999").size());
}

TEST(ZipWriterZip64, EntryLargerThan4GiBFromAStream)
{
    TempFolder scratch;
    const std::wstring archive = scratch / L"large.zip";
    const std::uint64_t size = (std::uint64_t{4} << 30) + (3 << 20) + 5; // past 4 GiB, not a whole buffer
    WriteArchive(archive, [&](ZipWriter& zip) {
        zip.AddFile(L"large.bin", FileTime2024, size, BlockPatternSource());
        zip.AddFile(L"after.txt", FileTime2024, 5, TextSource("after"));
    });

    const PythonZipReport report = ExpectBothReadersAccept(archive);
    ASSERT_EQ(report.entries.size(), 2u) << report.output;
    EXPECT_EQ(report.entries[0].name, "large.bin");
    EXPECT_EQ(report.entries[0].size, size);
    EXPECT_EQ(report.entries[1].name, "after.txt");
    EXPECT_EQ(report.entries[1].size, 5u);
}

// A file still being written grows or shrinks between its size and its end: the entry holds what
// the source gave up to the size it had at first.
TEST(ZipWriter, AnEntryTakesTheSourceUpToItsSizeAtTheStart)
{
    struct Case {
        std::wstring name;
        std::uint64_t sizeAtStart;
        std::string content;
        std::uint64_t entered;
    };
    const Case cases[] = {
        {L"grew.log", 5, "0123456789", 5},
        {L"shrank.log", 100, "abc", 3},
        {L"was empty.log", 0, "now has text", 0},
        {L"became empty.log", 10, "", 0},
        {L"shrank to a whole block.log", 3 * Block, LogText(Block), Block},
        {L"grew past a block's end.log", 2 * Block + 7, LogText(3 * Block), 2 * Block + 7},
    };
    TempFolder scratch;
    const std::wstring archive = scratch / L"changing.zip";
    WriteArchive(archive, [&](ZipWriter& zip) {
        for (const Case& c : cases)
            zip.AddFile(c.name, FileTime2024, c.sizeAtStart, TextSource(c.content));
    });

    const PythonZipReport report = ExpectBothReadersAccept(archive);
    ASSERT_EQ(report.entries.size(), std::size(cases)) << report.output;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(report.entries[i].name);
        EXPECT_EQ(report.entries[i].size, cases[i].entered);
    }
    std::vector<std::pair<std::wstring, std::string>> expected;
    for (const Case& c : cases)
        expected.emplace_back(c.name, c.content.substr(0, static_cast<std::size_t>(c.entered)));
    ExpectExtractedContent(archive, scratch / L"extracted", expected);
}

TEST(ZipWriter, NamesTheFormatCannotHoldAreRefused)
{
    const std::wstring names[] = {L"", std::wstring(0x10000, L'a'), std::wstring(0x8000, L'\u00e9')};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name.size());
        ZipWriter zip([](const void*, std::size_t) {});
        EXPECT_THROW(zip.AddFile(name, FileTime2024, 1, TextSource("x")), std::runtime_error);
        EXPECT_THROW(zip.AddFolder(name, FileTime2024), std::runtime_error);
    }
}

// Each block is deflated on its own with the end of the one before as its dictionary; a block
// misplaced, primed wrongly or ended wrongly breaks the data or its CRC. Sizes around the block's.
TEST(ZipWriter, ContentAcrossBlockBoundariesComesBackIntact)
{
    const std::size_t sizes[] = {1, Block - 1, Block, Block + 1, 3 * Block, 5 * Block + 1234};
    TempFolder scratch;
    const std::wstring archive = scratch / L"blocks.zip";
    WriteArchive(archive, [&](ZipWriter& zip) {
        for (const std::size_t size : sizes)
            zip.AddFile(L"log" + std::to_wstring(size) + L".txt", FileTime2024, size, TextSource(LogText(size)));
    });

    const PythonZipReport report = ExpectBothReadersAccept(archive);
    ASSERT_EQ(report.entries.size(), std::size(sizes)) << report.output;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(report.entries[i].name);
        EXPECT_EQ(report.entries[i].size, sizes[i]);
        EXPECT_EQ(report.entries[i].method, 8);
    }
    std::vector<std::pair<std::wstring, std::string>> expected;
    for (const std::size_t size : sizes)
        expected.emplace_back(L"log" + std::to_wstring(size) + L".txt", LogText(size));
    ExpectExtractedContent(archive, scratch / L"extracted", expected);
}

// The source fails while earlier blocks, of this entry and the one before, are still being
// deflated: its own error reaches the caller, the workers are stopped, and no archive replaces
// the old one.
TEST(ZipWriter, ASourceFailingWithBlocksInFlightEndsThePackWithItsError)
{
    TempFolder scratch;
    const std::wstring archive = scratch / L"failed.zip";
    const std::string old = "the archive of an earlier run";
    WriteTestFile(archive, old);
    const FileSystem::Error failure("ReadFile", ERROR_LOCK_VIOLATION, scratch / L"locked.log");
    try {
        WriteArchive(archive, [&](ZipWriter& zip) {
            zip.AddFile(L"before.log", FileTime2024, 4 * Block, TextSource(LogText(4 * Block)));
            zip.AddFile(L"locked.log", FileTime2024, 10 * Block,
                        [&, source = TextSource(LogText(10 * Block)), at = std::size_t{0}](void* buffer, std::size_t size) mutable {
                            if (at >= 5 * Block)
                                throw failure;
                            const std::size_t read = source(buffer, size);
                            at += read;
                            return read;
                        });
            ADD_FAILURE() << "the source's error did not come out of AddFile";
        });
        ADD_FAILURE() << "no error";
    } catch (const FileSystem::Error& error) {
        EXPECT_STREQ(error.what(), failure.what());
        EXPECT_EQ(error.systemCode(), static_cast<unsigned long>(ERROR_LOCK_VIOLATION));
    }
    std::vector<std::wstring> left;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(scratch.path()))
        left.push_back(entry.name);
    EXPECT_EQ(left, std::vector<std::wstring>{L"failed.zip"}) << "no temporary file is left";
    EXPECT_EQ(FileSystem::ReadWholeFile(archive), old);
}
