#include "archive/FolderZip.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixLink.h"
#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

} // namespace

// PackFolder's size and SHA-256 are those of the file it left, as Linux's sha256sum reads it; the
// archive is large enough to go out in several pieces.
TEST(PackedArchive, SizeAndSha256AreThoseOfTheWrittenFile)
{
    TempFolder scratch;
    WriteTestFile(scratch / L"output\\random.bin", RandomBytes(3 << 20, 99));
    WriteTestFile(scratch / L"output\\sub\\notes.txt", "notes");
    WriteTestFile(scratch / L"output\\empty.log", "");
    const std::wstring archive = scratch / L"output.zip";

    const PackedArchive packed = PackFolder(scratch / L"output", archive);

    EXPECT_EQ(packed.size, FileSystem::SizeOf(FileSystem::OpenForReading(archive), archive));
    EXPECT_GT(packed.size, std::uint64_t{3} << 20);
    const UnixRun sum = RunUnixCapturing(L"/usr/bin/sha256sum " + Utf8ToWide(ShellQuoted(UnixPathOf(archive))));
    ASSERT_EQ(sum.exitCode, 0) << sum.output;
    EXPECT_EQ(packed.sha256, sum.output.substr(0, sum.output.find(' '))) << sum.output;
    EXPECT_EQ(packed.sha256.size(), 64u);
}
