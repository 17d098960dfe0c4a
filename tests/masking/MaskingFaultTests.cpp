// A file that cannot be rewritten is never lost: the original stays byte for byte, nothing is
// left beside it, and the run ends with the open (-9) or write (-12) code. Every fault here is a
// real one: a read-only file, a file another process holds open, a folder that refuses new files.
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "core/Worker.h"
#include "tests/masking/MaskingFixture.h"
#include "tests/support/HeldFile.h"
#include "tests/support/RequiredCapability.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/UnixLink.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class MaskingFaults : public MaskingFixture {
protected:
    // The two encodings take different branches; each fault is shown in both.
    struct Form {
        const char* what;
        std::string content;
        const char* openLine;
    };
    const Form forms[2] = {
        {"8-bit", "token=abcdefgh by kelvoTester\r\n", "open1 "},
        {"UTF-16", "\xFF\xFE" + Utf16Bytes("token=abcdefgh by kelvoTester\r\n"), "open "},
    };

    // The folder holds exactly the one file, unchanged, and one error line names it.
    void ExpectUntouched(const std::string& content, const std::string& linePrefix, const std::wstring& in = L"")
    {
        const std::wstring file = in.empty() ? L"a.log" : in + L"\\a.log";
        EXPECT_EQ(Read(file), content);
        EXPECT_EQ(Names(in), std::vector<std::wstring>{L"a.log"}) << "no temporary file is left";
        const std::vector<std::string> lines = NewToolLogLines();
        EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
        EXPECT_TRUE(LinesContaining(lines, "[ERROR] " + linePrefix + LoggedPath(file) + "error\n", 1));
    }
};

// What keeps the file from being rewritten: a read-only attribute, or another process holding it
// open with a sharing that refuses part of what the rewrite needs.
TEST_F(MaskingFaults, FileThatCannotBeRewrittenIsKept)
{
    enum class Arranged { ReadOnly, HeldWithoutSharing, HeldSharingReading, HeldSharingReadingAndWriting };
    struct Case {
        const char* what;
        Arranged arranged;
        ErrorCode code;
        const char* line; // the error line's literal; nullptr: the form's own open line
    };
    const Case cases[] = {
        {"read-only file", Arranged::ReadOnly, OpenFileFailure, nullptr},
        // The file cannot even be read.
        {"held without sharing", Arranged::HeldWithoutSharing, OpenFileFailure, "open "},
        // Readable, but writers are refused: the replacement cannot be put in place.
        {"held, shared for reading", Arranged::HeldSharingReading, OpenFileFailure, nullptr},
        // Writers allowed but not deletion: the masked text is written completely, but it cannot
        // take the original's place.
        {"held, shared for reading and writing", Arranged::HeldSharingReadingAndWriting, WriteFileFailure, "write "},
    };
    for (const Case& c : cases) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form.what);
            Write(L"a.log", form.content);
            ErrorCode result = Success;
            if (c.arranged == Arranged::ReadOnly) {
                ASSERT_TRUE(SetFileAttributesW(Path(L"a.log").c_str(), FILE_ATTRIBUTE_READONLY));
                result = masking_.MaskFolder(folder_.path());
                SetFileAttributesW(Path(L"a.log").c_str(), FILE_ATTRIBUTE_NORMAL);
            } else {
                const wchar_t* share = c.arranged == Arranged::HeldWithoutSharing ? L"none"
                                       : c.arranged == Arranged::HeldSharingReading ? L"read"
                                                                                    : L"readwrite";
                const HeldFile holder(Path(L"a.log"), share);
                result = masking_.MaskFolder(folder_.path());
            }
            EXPECT_EQ(result, c.code);
            ExpectUntouched(form.content, c.line != nullptr ? c.line : form.openLine);
        }
    }
}

// An antivirus scanner or the indexer holds a new file for a moment: masking waits for it, a
// short and bounded time, instead of failing (held throughout, it still fails as above). The
// holder's handle is closed by a thread of this test: at once when its moment is over.
TEST_F(MaskingFaults, FileHeldForAMomentIsMaskedOnceLetGo)
{
    const std::pair<const char*, DWORD> sharings[] = {
        {"without sharing", 0},
        {"shared for reading", FILE_SHARE_READ},
        {"shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const auto& [what, share] : sharings) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(what) + ", " + form.what);
            Write(L"a.log", form.content);
            UniqueFile holder(CreateFileW(Path(L"a.log").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(static_cast<bool>(holder));
            Worker release([&holder] {
                Sleep(300);
                holder.reset();
            });
            const ErrorCode result = masking_.MaskFolder(folder_.path());
            release.Join();
            EXPECT_EQ(result, Success);
            EXPECT_NE(Read(L"a.log"), form.content) << "masked";
            EXPECT_EQ(Names(), std::vector<std::wstring>{L"a.log"}) << "no temporary file is left";
            EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[ERROR]", 0));
        }
    }
}

// Later files are opened, read and masked before earlier ones are put in place: a file that cannot
// be opened, or whose replacement cannot be put in place, is still the run's first failure,
// everything listed after it stays as it was, nothing is left open and no temporary file is left.
TEST_F(MaskingFaults, FileThatFailsStopsTheRunBeforeEveryLaterFile)
{
    struct Case {
        const wchar_t* sharing; // how another process holds the file in the middle
        ErrorCode code;
        const char* line;
    };
    const Case cases[] = {
        {L"none", OpenFileFailure, "open "},       // cannot even be opened
        {L"readwrite", WriteFileFailure, "write "}, // masked, but cannot take the original's place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.sharing));
        const RunOfFiles run = WriteRunOfFiles();
        {
            HeldFile holder(Path(run.failing), c.sharing);
            EXPECT_EQ(masking_.MaskFolder(folder_.path()), c.code);
        }
        ExpectStoppedAt(run, "[ERROR] " + std::string(c.line) + LoggedPath(run.failing) + "error\n");
    }
}

// A folder where no file can be created (immutable on the Linux side, which binds root too).
// Makes the folder immutable on the Linux side, or mutable again, and waits until Windows calls
// see it so. The command does not always take effect (nor does "start /wait" always wait for it):
// it is repeated, each time with a generous wait. False when it never took effect.
bool SetImmutable(const std::wstring& folder, bool immutable)
{
    const std::wstring command = std::wstring(L"/usr/bin/chattr ") + (immutable ? L"+i" : L"-i") + L" \"" +
                                 Utf8ToWide(UnixPathOf(folder)) + L"\"";
    const std::wstring probePath = folder + L"\\probe.tmp";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (RunUnix(command) != 0)
            continue;
        for (int poll = 0; poll < 500; ++poll) {
            // A probe made just before the folder became immutable could not be deleted then.
            DeleteFileW(probePath.c_str());
            const UniqueFile probe(CreateFileW(probePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            if (static_cast<bool>(probe) != immutable)
                return true;
            Sleep(20);
        }
    }
    return false;
}

TEST_F(MaskingFaults, FolderRefusingNewFilesKeepsTheFile)
{
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        Write(L"a.log", form.content);
        SKIP_UNLESS_AVAILABLE(SetImmutable(folder_.path(), true), "chattr +i is not available here");
        const ErrorCode result = masking_.MaskFolder(folder_.path());
        ASSERT_TRUE(SetImmutable(folder_.path(), false));
        EXPECT_EQ(result, OpenFileFailure);
        ExpectUntouched(form.content, form.openLine);
    }
}

// A disk too full for the masked copy: the write fails part way, and the original is still whole.
// Files are written three ways (whole by a helper, piece by piece, streamed with early flushes by
// helpers); a full disk is shown in each.
TEST_F(MaskingFaults, FullDiskKeepsTheFile)
{
    const SmallFileSystem small(Path(L"small"), 80);
    SKIP_UNLESS_AVAILABLE(small.mounted(), "cannot mount a small file system here");

    for (const std::size_t bytes : {std::size_t{40} << 10, std::size_t{160} << 10, std::size_t{34} << 20}) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.what) + ", " + std::to_string(bytes) + " bytes");
            std::string content = form.content;
            while (content.size() < bytes)
                content += form.content.substr(form.content[0] == '\xFF' ? 2 : 0);
            Write(L"small\\a.log", content);
            // A filler leaves room for about half the masked copy. It is removed before the check.
            ULARGE_INTEGER free{};
            ASSERT_TRUE(GetDiskFreeSpaceExW(Path(L"small").c_str(), &free, nullptr, nullptr));
            ASSERT_GT(free.QuadPart, bytes / 2);
            Write(L"small\\filler.bin", std::string(static_cast<std::size_t>(free.QuadPart - bytes / 2), 'x'));
            EXPECT_EQ(masking_.MaskFolder(Path(L"small")), WriteFileFailure);
            FileSystem::RemoveFile(Path(L"small\\filler.bin"));
            ExpectUntouched(content, "write ", L"small");
            FileSystem::RemoveFile(Path(L"small\\a.log"));
        }
    }
}

} // namespace
