/*
 * Writes archives with ZipWriter and has two independent readers, Info-ZIP and Python, judge the
 * result. The writer pulls an entry's content from a source, a function that fills a buffer and
 * returns how many bytes it gave, and pushes the archive's bytes into a sink. The tests cover the
 * limits where the classic format runs out of bits, sources that do not match their announced
 * size, and names that cannot be stored.
 */
#include "core/ZipWriter.h"

#include "core/ReplacementFile.h"
#include "tests/core/ZipChecks.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// The archive goes through a replacement file, as PackFolder writes it.
void WriteArchive(const std::wstring& path, const std::function<void(ZipWriter&)>& addEntries)
{
    FileSystem::ReplacementFile file(path);
    // The sink refers to the file, so the file is declared first and outlives the writer.
    ZipWriter zip([&file](const void* data, std::size_t size) { file.write(data, size); });
    addEntries(zip);
    // The archive's closing directory is still written through the sink here, so Finish() has to
    // come before commit(). If adding an entry throws, neither is reached.
    zip.Finish();
    file.commit();
}

ZipWriter::Source TextSource(std::string text)
{
    // Text and position live in the function object itself, so a source can be read through once.
    // For "abc" and a buffer of 2 it returns 2, then 1, then 0, and the 0 marks the end.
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
    // This source has no end and fills whatever buffer it gets; the size passed to AddFile() is
    // what stops the entry.
    return [at = std::uint64_t{0}](void* buffer, std::size_t size) mutable {
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (std::size_t done = 0; done < size;) {
            // A piece ends with the buffer or with the current 64 KiB block, whichever comes
            // first. At position 0xFFF0 a request for 0x20 bytes gives 16 bytes of value 0, then
            // 16 of value 1.
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 0x10000 - at % 0x10000));
            std::memset(bytes + done, static_cast<int>((at >> 16) & 0xFF), piece);
            done += piece;
            at += piece;
        }
        return size;
    };
}

// Counted in steps of 100 ns since 1601, as in a Windows FILETIME.
constexpr std::uint64_t FileTime2024 = 133'500'000'000'000'000; // early 2024

} // namespace

TEST(ZipWriterZip64, MoreThan65535Entries)
{
    TempFolder scratch;
    const std::wstring archive = scratch / L"many.zip";
    // 70 folders with 1000 files each, plus the folders' own entries, make 70,070 entries, more
    // than the 65,535 that a 16-bit count can hold.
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

    const ArchiveCheck check = CheckArchive(archive);
    EXPECT_EQ(check.infoZip.exitCode, 0) << check.infoZip.output;
    const PythonZipReport& report = check.python;
    EXPECT_TRUE(report.intact) << report.output.substr(0, 2000);
    ASSERT_EQ(report.entries.size(), static_cast<std::size_t>(folders * (filesPerFolder + 1)));
    // Entries are listed in the order they were added, so the last one shows that the list was
    // read to its end.
    EXPECT_EQ(report.entries.back().name, "folder69/file999.txt");
    EXPECT_EQ(report.entries.back().size, std::string("entry 999").size());
}

TEST(ZipWriterZip64, EntryLargerThan4GiBFromAStream)
{
    TempFolder scratch;
    const std::wstring archive = scratch / L"large.zip";
    // Cut to 32 bits this size would be 3,145,733, so a truncated field cannot pass for the right
    // one.
    const std::uint64_t size = (std::uint64_t{4} << 30) + (3 << 20) + 5; // past 4 GiB, not a whole buffer
    WriteArchive(archive, [&](ZipWriter& zip) {
        zip.AddFile(L"large.bin", FileTime2024, size, BlockPatternSource());
        // A small entry behind the large one shows that the writer carries on correctly after it.
        zip.AddFile(L"after.txt", FileTime2024, 5, TextSource("after"));
    });

    const ArchiveCheck check = CheckArchive(archive);
    EXPECT_EQ(check.infoZip.exitCode, 0) << check.infoZip.output;
    const PythonZipReport& report = check.python;
    EXPECT_TRUE(report.intact) << report.output;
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
    // The size entered is the smaller of the announced size and the content's length: 5 of 10
    // characters for the file that grew, 3 instead of 100 for the one that shrank.
    const Case cases[] = {
        {L"grew.log", 5, "0123456789", 5},
        {L"shrank.log", 100, "abc", 3},
        {L"was empty.log", 0, "now has text", 0},
        {L"became empty.log", 10, "", 0},
    };
    TempFolder scratch;
    const std::wstring archive = scratch / L"changing.zip";
    WriteArchive(archive, [&](ZipWriter& zip) {
        for (const Case& c : cases)
            zip.AddFile(c.name, FileTime2024, c.sizeAtStart, TextSource(c.content));
    });

    const ArchiveCheck check = CheckArchive(archive);
    EXPECT_EQ(check.infoZip.exitCode, 0) << check.infoZip.output;
    const PythonZipReport& report = check.python;
    EXPECT_TRUE(report.intact) << report.output;
    ASSERT_EQ(report.entries.size(), std::size(cases)) << report.output;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(report.entries[i].name);
        EXPECT_EQ(report.entries[i].size, cases[i].entered);
    }
}

TEST(ZipWriter, NamesTheFormatCannotHoldAreRefused)
{
    // The format stores a name's length in 16 bits, counted in bytes. The second name is 65,536
    // bytes, one too many; the third has just 32,768 characters, but each takes two bytes in
    // UTF-8, which gives 65,536 again.
    const std::wstring names[] = {L"", std::wstring(0x10000, L'a'), std::wstring(0x8000, L'\u00e9')};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name.size());
        // The sink discards its bytes, as the refusal alone matters here.
        ZipWriter zip([](const void*, std::size_t) {});
        EXPECT_THROW(zip.AddFile(name, FileTime2024, 1, TextSource("x")), std::runtime_error);
        EXPECT_THROW(zip.AddFolder(name, FileTime2024), std::runtime_error);
    }
}
