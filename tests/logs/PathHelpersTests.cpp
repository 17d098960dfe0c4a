/*
 * Checks path helpers on plain strings, and the test for a clean output folder on a real temporary
 * folder, with no installed product needed.
 */
#include "logs/OutputFolder.h"
#include "logs/PathHelpers.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(HasExtension, ComparesTheLastExtensionIgnoringAsciiCase)
{
    struct Case {
        const wchar_t* path;
        const char* extension;
        bool expected;
    };
    // The path is wide text and the extension is UTF-8 in lower case with its dot. In the last row
    // the path's U+00C9 is not lowered to U+00E9 (bytes c3 a9), so the two differ.
    const Case cases[] = {
        {L"C:\\a\\x.log", ".log", true},
        {L"C:\\a\\A.LOG", ".log", true},
        {L"C:/a/b.Macro", ".macro", true},
        {L"C:\\a\\a.log.1", ".log", false},
        {L"C:\\a\\a.logs", ".log", false},
        {L"C:\\a.log\\readme", ".log", false}, // the folder's dot is not the file's
        {L"C:\\a\\.log", ".log", false},       // a leading dot starts the name
        {L"C:\\a\\log", ".log", false},
        {L"x.txt.log", ".log", true},
        {L"\u00e9t\u00e9.LOG", ".log", true},
        {L"r\u00e9sum\u00e9.T\u00c9XT", ".t\xc3\xa9xt", false}, // only ASCII letters are lowered
    };
    // The loop variable must stay a reference: its address minus the array's start gives the index
    // in the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path index " << (&c - cases));
        EXPECT_EQ(c.expected, HasExtension(c.path, c.extension));
    }
}

TEST(SplitNamePart, KeepsTheFolderWithItsSeparator)
{
    // Joining folder and namePart gives the input back unchanged.
    const NamePartPath split = SplitNamePart(L"C:\\u\\AppData\\Local\\Temp\\Kelvo_PDF_Editor_");
    EXPECT_EQ(L"C:\\u\\AppData\\Local\\Temp\\", split.folder);
    EXPECT_EQ(L"Kelvo_PDF_Editor_", split.namePart);
}

// The steps build on one folder, and the accepted tool log stays in it, so each later refusal
// comes from the one entry just added.
TEST(IsOutputFolderClean, OnlyToolLogFilesCountAsClean)
{
    TempFolder folder;
    const std::wstring output = folder / L"out";
    EXPECT_TRUE(IsOutputFolderClean(output)) << "missing";
    FileSystem::MakeDirectory(output);
    EXPECT_TRUE(IsOutputFolderClean(output)) << "empty";
    WriteTestFile(output + L"\\toollog_2024-03-05.log", "x");
    EXPECT_TRUE(IsOutputFolderClean(output)) << "tool log only";

    FileSystem::MakeDirectory(output + L"\\toollog_folder");
    EXPECT_FALSE(IsOutputFolderClean(output)) << "a folder, even one named like a tool log";
    // Without this removal the folder would still cause the refusal, and the check of the capital
    // name would prove nothing.
    FileSystem::RemoveTree(output + L"\\toollog_folder");
    WriteTestFile(output + L"\\TOOLLOG_2024.log", "x");
    EXPECT_FALSE(IsOutputFolderClean(output)) << "the name test is case-sensitive";
}

} // namespace
