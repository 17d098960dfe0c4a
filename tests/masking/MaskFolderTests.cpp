// The walk over a folder: which files, in which order, where it stops, and that it ends.
#include "core/ReplaceAll.h"
#include "core/TextConversion.h"
#include "tests/masking/MaskingFixture.h"
#include "tests/masking/MaskingTestText.h"
#include "tests/support/ProgressChecks.h"
#include "tests/support/UnixLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

class MaskFolder : public MaskingFixture {};

const std::string Plain = "token=abcdefgh\r\n";
const std::string Masked = "token=*****fgh\r\n";
const std::string OddUtf16("a\0b\0c\0d\0e\0f", 11); // 11 bytes, UTF-16 by its zeros: refused

TEST(MaskedFileType, ByExtensionIgnoringCase)
{
    const struct {
        const wchar_t* path;
        bool masked;
    } cases[] = {
        {L"C:\\out\\a.LOG", true},     {L"C:\\out\\b.Txt", true},        {L"x.ipclog", true},
        {L"C:/out/x.MipLog", true},    {L"C:\\out\\notes.log.1", false}, {L"C:\\out\\data.json", false},
        {L"C:\\out\\.log", false},     {L"C:\\a.log\\readme", false},    {L"C:\\out\\Preferences.reg", false},
        {L"C:\\out\\a.log.txt", true}, {L"C:\\out\\log", false},         {L"C:\\out\\..log", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataMasking::IsMaskedFileType(c.path), c.masked) << WideToUtf8(c.path);
}

TEST_F(MaskFolder, MasksTextFilesAtEveryLevelAndNothingElse)
{
    // sub\deeper.log is a folder: it is entered, never taken for a file.
    for (const wchar_t* name : {L"a.LOG", L"b.Txt", L"c.ipclog", L"d.miplog", L"sub\\e.log", L"sub\\deeper.log\\f.txt"})
        Write(name, Plain);
    for (const wchar_t* name : {L"notes.log.1", L"data.json", L".log", L"sub\\Advance.reg"})
        Write(name, Plain);
    Write(L"small.log", "ip=123");

    EXPECT_EQ(masking_.MaskFolder(folder_.path()), Success);
    for (const wchar_t* name : {L"a.LOG", L"b.Txt", L"c.ipclog", L"d.miplog", L"sub\\e.log", L"sub\\deeper.log\\f.txt"})
        EXPECT_EQ(Read(name), Masked) << WideToUtf8(name);
    for (const wchar_t* name : {L"notes.log.1", L"data.json", L".log", L"sub\\Advance.reg"})
        EXPECT_EQ(Read(name), Plain) << WideToUtf8(name);
    EXPECT_EQ(Read(L"small.log"), "ip=123");
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "", 0)) << "a successful run writes no line";
}

// Asked for progress, the run counts the text files it will mask first (every level, nothing else)
// and reports each one masked; the files come out as without progress.
TEST_F(MaskFolder, ProgressCountsEveryTextFileOnceAndEndsAtTheTotal)
{
    for (const wchar_t* name : {L"a.LOG", L"b.Txt", L"sub\\e.log", L"sub\\deeper.log\\f.txt", L"small.log"})
        Write(name, Plain);
    for (const wchar_t* name : {L"notes.log.1", L"sub\\Advance.reg"})
        Write(name, Plain);
    ProgressReports reports;
    EXPECT_EQ(Success, masking_.MaskFolder(folder_.path(), [&](std::size_t done, std::size_t total) {
        reports.emplace_back(done, total);
    }));

    ExpectProgressAsSeen(reports, 5);
    for (const wchar_t* name : {L"a.LOG", L"b.Txt", L"sub\\e.log", L"sub\\deeper.log\\f.txt", L"small.log"})
        EXPECT_EQ(Masked, Read(name)) << WideToUtf8(name);
    EXPECT_EQ(Plain, Read(L"sub\\Advance.reg"));
}

TEST_F(MaskFolder, MissingEmptyAndTextlessFolders)
{
    EXPECT_EQ(masking_.MaskFolder(Path(L"missing")), DirectoryNotExist);
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "", 0));
    FileSystem::MakeDirectory(Path(L"empty"));
    EXPECT_EQ(masking_.MaskFolder(Path(L"empty")), Success);
    Write(L"other\\x.reg", Plain);
    EXPECT_EQ(masking_.MaskFolder(Path(L"other")), Success);
    EXPECT_EQ(Read(L"other\\x.reg"), Plain);
}

// A path that exists but cannot be listed fails the files pass: -22 and the system's text, with
// the user name hidden in it.
TEST_F(MaskFolder, UnlistableFolderIsAFileSystemError)
{
    Write(L"kelvoTester.txt", Plain);
    EXPECT_EQ(masking_.MaskFolder(Path(L"kelvoTester.txt")), FileSystemError);
    EXPECT_EQ(Read(L"kelvoTester.txt"), Plain);
    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] file sys err: ", 1));
    EXPECT_TRUE(LinesContaining(lines, "***.txt", 1));
    EXPECT_TRUE(LinesContaining(lines, "kelvoTester", 0));
}

// Files before subfolders, in listing order; the first failure ends the whole walk and its code
// comes back through every level.
TEST_F(MaskFolder, StopsAtTheFirstFailureThroughEveryLevel)
{
    Write(L"top.log", Plain);
    Write(L"s1\\x.log", Plain);
    Write(L"s1\\deep\\early.log", Plain);
    Write(L"s1\\deep\\bad.log", OddUtf16);
    Write(L"s1\\deep\\late.log", Plain);
    Write(L"s1\\deep\\deeper\\never.log", Plain);
    Write(L"s1\\y\\z.log", Plain);
    Write(L"s2\\w.log", Plain);

    EXPECT_EQ(masking_.MaskFolder(folder_.path()), FileFormatError);

    EXPECT_EQ(Read(L"top.log"), Masked) << "the folder's files come before its subfolders";
    EXPECT_EQ(Read(L"s1\\x.log"), Masked);
    EXPECT_EQ(Read(L"s1\\deep\\bad.log"), OddUtf16);
    // Whatever is listed before the failing entry is done, whatever comes after is not entered.
    const auto listedBefore = [&](const std::wstring& folder, const wchar_t* a, const wchar_t* b) {
        const std::vector<std::wstring> order = Names(folder);
        return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
    };
    EXPECT_EQ(Read(L"s1\\deep\\early.log"), listedBefore(L"s1\\deep", L"early.log", L"bad.log") ? Masked : Plain);
    EXPECT_EQ(Read(L"s1\\deep\\late.log"), listedBefore(L"s1\\deep", L"late.log", L"bad.log") ? Masked : Plain);
    EXPECT_EQ(Read(L"s1\\deep\\deeper\\never.log"), Plain) << "subfolders of the failing folder are not entered";
    EXPECT_EQ(Read(L"s1\\y\\z.log"), listedBefore(L"s1", L"y", L"deep") ? Masked : Plain);
    EXPECT_EQ(Read(L"s2\\w.log"), listedBefore(L"", L"s2", L"s1") ? Masked : Plain);

    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] file broken ", 1));
}

TEST_F(MaskFolder, LoggedPathHidesTheUserName)
{
    Write(L"kelvoTester\\bad.log", OddUtf16);
    EXPECT_EQ(masking_.MaskFolder(folder_.path()), FileFormatError);
    const std::vector<std::string> lines = NewToolLogLines();
    const std::wstring hidden = ReplaceAll(Path(L"kelvoTester\\bad.log"), UserName, L"***");
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] file broken " + WideToUtf8(hidden) + "error\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "kelvoTester", 0));
}

// The tool log usually lies in the folder masked, and may still be open when the masking begins.
TEST_F(MaskFolder, OpenToolLogInTheFolderIsMaskedToo)
{
    ToolLog::instance().close();
    ToolLog::instance().configure(folder_.path());
    LogLine(LogLevel::Info) << "signed in as kelvoTester from ip=1234";
    const std::wstring toolLog = ToolLog::instance().currentFilePath();
    Write(L"a.log", Plain);

    const ErrorCode result = masking_.MaskFolder(folder_.path());
    ToolLog::instance().close();
    ToolLog::instance().configure(logFolder_.path());
    EXPECT_EQ(result, Success);
    EXPECT_EQ(Read(L"a.log"), Masked);
    const std::string logText = FileSystem::ReadWholeFile(toolLog);
    EXPECT_NE(logText.find("signed in as *** from ip=****"), std::string::npos) << logText;
}

// Links to folders are not entered: the walk ends on a link to its own parent, and files outside
// the folder that a link points at are never rewritten.
TEST_F(MaskFolder, EndsOnLinkCyclesAndStaysInsideTheFolder)
{
    Write(L"root\\a.log", Plain);
    Write(L"root\\sub\\b.log", Plain);
    Write(L"outside\\c.log", Plain);
    // The links are removed on the Linux side, where a link is never mistaken for its target.
    struct RemoveLinks {
        std::vector<std::wstring> links;
        ~RemoveLinks()
        {
            for (const std::wstring& link : links)
                RunUnix(L"/bin/rm -f \"" + Utf8ToWide(UnixPathOf(link)) + L"\"");
        }
    } removeLinks;
    const std::pair<const wchar_t*, const wchar_t*> links[] = {
        {L"root", L"root\\sub\\up"},
        {L"root\\sub", L"root\\sub\\self"},
        {L"outside", L"root\\out"},
        {L"outside\\c.log", L"root\\linked.log"},
    };
    for (const auto& [target, link] : links) {
        MakeUnixLink(Path(target), Path(link));
        removeLinks.links.push_back(Path(link));
    }
    ASSERT_TRUE(FileSystem::IsLink(Path(L"root\\sub\\up")));

    EXPECT_EQ(masking_.MaskFolder(Path(L"root")), Success);
    EXPECT_EQ(Read(L"root\\a.log"), Masked);
    EXPECT_EQ(Read(L"root\\sub\\b.log"), Masked);
    EXPECT_EQ(Read(L"outside\\c.log"), Plain);
}

} // namespace
