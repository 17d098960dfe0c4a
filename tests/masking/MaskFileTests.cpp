// One file masked in place: encodings, sizes and what is kept byte for byte.
#include "core/LinkSafeRemoval.h"
#include "core/ReplaceAll.h"
#include "core/TextConversion.h"
#include "masking/CaselessNames.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/MaskingTestText.h"
#include "tests/masking/MaskingFixture.h"
#include "tests/masking/RandomMaskingText.h"

#include "core/UniqueHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The whole-text check is a member because it needs the fixture's folder, its file helpers and its
// masking object.
class MaskFile : public MaskingFixture {
protected:
    void ExpectWholeTextResult(std::size_t bytes);
};

// Contents are strings with a length, since many rows hold zero bytes. For a row that fails, the
// text after equals the text before.
struct FileCase {
    const char* what;
    std::string before;
    ErrorCode result;
    std::string after;
};

// Masks each content in place under one file name and checks the result code, the bytes and the
// folder's listing.
TEST_F(MaskFile, EncodingsAndSizes)
{
    const std::string bom = "\xFF\xFE";
    // The short rows fix two limits. Six bytes are left alone and seven are masked. Zero bytes,
    // not the mark, decide the encoding: two in nine bytes is still 8-bit text, four in eight is
    // UTF-16, and three in seven is UTF-16 with half a unit missing, which fails and leaves the
    // file untouched. In the last row a UTF-16 mark stands before text without zeros, which is
    // masked as 8-bit text.
    const FileCase cases[] = {
        {"UTF-16 with byte-order mark", bom + Utf16Bytes("C:\\Users\\kelvoTester\\a ip=1234\r\n"), Success,
         bom + Utf16Bytes("C:\\Users\\***\\a ip=****\r\n")},
        {"UTF-16 without byte-order mark", Utf16Bytes("token=abcdefg by kelvoTester\r\n"), Success,
         Utf16Bytes("token=*****fg by ***\r\n")},
        {"UTF-8 with its own mark", "\xEF\xBB\xBFtoken=abcdefg\r\n", Success, "\xEF\xBB\xBFtoken=*****fg\r\n"},
        {"CR LF kept", "a\r\nip=12\r\nkelvoTester\r\n", Success, "a\r\nip=**\r\n***\r\n"},
        {"zero bytes kept, text after them masked", "ab\0cd ip=1234\0 mac=00-11"s, Success,
         "ab\0cd ip=****\0 mac=*****"s},
        {"six bytes are left alone", "ip=123", Success, "ip=123"},
        {"seven ASCII bytes are text", "ip=1234", Success, "ip=****"},
        {"eight ASCII bytes", "a@b ip=1", Success, "*@b ip=*"},
        {"nine ASCII bytes", "uuid=1234", Success, "uuid=****"},
        {"nine bytes with two zeros are 8-bit", "ip=12\0\0ab"s, Success, "ip=**\0\0ab"s},
        {"eight bytes with four zeros are UTF-16", Utf16Bytes("ip=1"), Success, Utf16Bytes("ip=*")},
        {"seven bytes with three zeros: odd UTF-16", "a\0b\0c\0d"s, FileFormatError, "a\0b\0c\0d"s},
        {"odd UTF-16", Utf16Bytes("ip=12345") + "x", FileFormatError, Utf16Bytes("ip=12345") + "x"},
        {"mark on 8-bit text is kept", bom + "ip=12345", Success, bom + "ip=*****"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write(L"f.log", c.before);
        // The same path as source and target means masking in place.
        EXPECT_EQ(masking_.MaskFile(Path(L"f.log"), Path(L"f.log")), c.result);
        EXPECT_EQ(Read(L"f.log"), c.after);
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"f.log"}) << "nothing left beside the file";
    }
}

// The folder carries the user's name, so the logged path would reveal it if it were written as it
// is.
TEST_F(MaskFile, OddUtf16IsLoggedWithTheUserNameHidden)
{
    // Six units and one stray byte make 13 bytes, an odd length that cannot be whole UTF-16.
    Write(L"kelvoTester\\odd.log", Utf16Bytes("abcdef") + "x");
    EXPECT_EQ(masking_.MaskFile(Path(L"kelvoTester\\odd.log"), Path(L"kelvoTester\\odd.log")), FileFormatError);
    const std::vector<std::string> lines = NewToolLogLines();
    const std::string expectedPath = WideToUtf8(ReplaceAll(Path(L"kelvoTester\\odd.log"), UserName, L"***"));
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    // The word after the path follows without a space, and the line is matched in exactly that
    // form.
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] file broken " + expectedPath + "error\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "kelvoTester", 0));
}

// The failure is reported as one of opening, with a line that names the path, and not as a success
// with nothing to do.
TEST_F(MaskFile, MissingSourceIsAnOpenFailure)
{
    EXPECT_EQ(masking_.MaskFile(Path(L"none.log"), Path(L"none.log")), OpenFileFailure);
    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] open " + WideToUtf8(Path(L"none.log")) + "error\n", 1));
}

// The target does not exist beforehand, so masking has to create it, and the source must keep its
// unmasked text.
TEST_F(MaskFile, SourceAndTargetMayDiffer)
{
    Write(L"in.log", "token=abcdefgh");
    EXPECT_EQ(masking_.MaskFile(Path(L"in.log"), Path(L"out.log")), Success);
    EXPECT_EQ(Read(L"in.log"), "token=abcdefgh");
    EXPECT_EQ(Read(L"out.log"), "token=*****fgh");
}

// For a file that is not there this gives INVALID_FILE_ATTRIBUTES, which differs from the
// attributes set below, so a lost file fails the comparison too.
DWORD AttributesOf(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str());
}

// The masked text goes to a new file; it keeps what the old one showed of itself: hidden, system
// and archive attributes, in place and when it replaces another file.
TEST_F(MaskFile, KeepsTheReplacedFilesAttributes)
{
    // FILE_ATTRIBUTE_NORMAL is valid only by itself and stands for a file with no other attribute
    // set.
    const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_NORMAL};
    for (const DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        Write(L"in place.log", "token=abcdefgh");
        Write(L"source.log", "token=abcdefgh");
        Write(L"target.log", "old");
        // The source is left out on purpose of the check: if the target took its attributes from
        // the source and not from the file it replaces, the comparison would show it.
        for (const wchar_t* name : {L"in place.log", L"target.log"})
            ASSERT_TRUE(SetFileAttributesW(Path(name).c_str(), attributes));
        // One value serves both files, as both were just given the same attributes.
        const DWORD before = AttributesOf(Path(L"in place.log")); // as this platform shows them

        // The run covers the whole folder, so source.log is masked here as well, while target.log
        // with its three bytes is too small to be changed.
        EXPECT_EQ(masking_.MaskFolder(folder_.path()), Success);
        EXPECT_EQ(Read(L"in place.log"), "token=*****fgh");
        EXPECT_EQ(AttributesOf(Path(L"in place.log")), before);
        // The source already reads token=*****fgh after the folder run. Masking it again changes
        // nothing, because the value's span stops at the first asterisk, so the expected text is
        // the same as for one masking.
        EXPECT_EQ(masking_.MaskFile(Path(L"source.log"), Path(L"target.log")), Success);
        EXPECT_EQ(Read(L"target.log"), "token=*****fgh");
        EXPECT_EQ(AttributesOf(Path(L"target.log")), before);
        // Removing the files lets the next round start with new ones that carry none of this
        // round's attributes.
        for (const wchar_t* name : {L"in place.log", L"source.log", L"target.log"})
            FileSystem::RemoveFile(Path(name));
    }
}

// Where the platform keeps a creation time of its own (Windows), the masked file keeps the old
// one. Wine shows the last write time as the creation time and cannot set it apart.
TEST_F(MaskFile, KeepsTheReplacedFilesCreationTime)
{
    // The structure starts zeroed, so a query that fails gives 0. Before masking that leads to the
    // skip below, and after masking it fails the comparison.
    const auto creationTime = [](const std::wstring& path) {
        const UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        FILE_BASIC_INFO basic{};
        GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic);
        return basic.CreationTime.QuadPart;
    };
    // A failed assertion leaves just this lambda, not the test; the value read back afterwards
    // then decides whether the test goes on.
    const auto setCreationTime = [](const std::wstring& path) {
        const UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        // The low half comes first in a FILETIME, so these two numbers make the single value
        // 0x01c0000012345678 compared below.
        const FILETIME longAgo{0x12345678, 0x01c00000}; // in 1998
        // The null pointers leave the last access and last write times as they are.
        ASSERT_TRUE(SetFileTime(file.get(), &longAgo, nullptr, nullptr));
    };
    Write(L"a.log", "token=abcdefgh");
    setCreationTime(Path(L"a.log"));
    const LONGLONG before = creationTime(Path(L"a.log"));
    // Checked before masking, so that a platform which ignores the setting skips the test instead
    // of passing or failing it for the wrong reason.
    if (before != 0x01c0000012345678LL)
        GTEST_SKIP() << "this platform cannot set a file's creation time";

    EXPECT_EQ(masking_.MaskFolder(folder_.path()), Success);
    EXPECT_EQ(Read(L"a.log"), "token=*****fgh");
    EXPECT_EQ(creationTime(Path(L"a.log")), before);
}

// Files larger than one read are masked piece by piece; the result must equal masking the whole
// content at once, in both encodings. A file of a few MiB is read in turn; one of over 32 MiB is
// streamed by helpers and flushed on the way.
TEST_F(MaskFile, LargeFilesGiveTheWholeTextResult)
{
    // These are least sizes for the 8-bit file. The UTF-16 copy of the same text takes twice as
    // much, so the smaller one is over 6 MiB and the larger over 66 MiB.
    for (const std::size_t bytes : {(std::size_t{3} << 20) + 12345, (std::size_t{33} << 20) + 777}) {
        SCOPED_TRACE(bytes);
        ExpectWholeTextResult(bytes);
    }
}

// Masks one random text as an 8-bit file and again as UTF-16, and compares each file with what
// MaskText makes of the whole content in memory. A failed assertion ends this call, and the caller
// goes on to the next size.
void MaskFile::ExpectWholeTextResult(std::size_t bytes)
{
    RandomMaskingText random(7);
    std::string text;
    while (text.size() < bytes)
        text += random.Text(200, "kelvoTester") + "\r\n";

    Write(L"big.txt", text);
    ASSERT_EQ(masking_.MaskFile(Path(L"big.txt"), Path(L"big.txt")), Success);
    // The name in any case, as masking takes it (the random text makes other cases of it too).
    EXPECT_TRUE(Read(L"big.txt") == MaskText<char>(text, Utf8Names(NameForms(UserName))));

    const std::wstring wide = Units<wchar_t>(text);
    // Units are two bytes on Windows, low byte first, so their memory can be written as it is
    // behind the mark.
    const std::string wideBytes = "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    Write(L"big.log", wideBytes);
    ASSERT_EQ(masking_.MaskFile(Path(L"big.log"), Path(L"big.log")), Success);
    // Leaves out the two bytes of the mark, which is no part of the text to mask and is put back
    // in front for the comparison.
    const std::wstring content(reinterpret_cast<const wchar_t*>(wideBytes.data() + 2), (wideBytes.size() - 2) / 2);
    const std::wstring masked = MaskText<wchar_t>(content, Utf16Names(NameForms(UserName)));
    // Compared inside EXPECT_TRUE, so a mismatch does not print many megabytes of both texts.
    EXPECT_TRUE(Read(L"big.log") ==
                "\xFF\xFE" + std::string(reinterpret_cast<const char*>(masked.data()), masked.size() * 2));
}

} // namespace
