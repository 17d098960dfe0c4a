#include "logs/PreviousOutput.h"

#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/UniqueHandle.h"
#include "core/TextConversion.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace {

// An earlier run's output as its manifest lists it, in other cases than the disk spells it (Windows
// treats them as one name): "DUMP/OLD.DMP" is the file Dump\old.dmp.
ListedOutput Listed()
{
    ListedOutput listed;
    listed.files = {"DUMP/OLD.DMP", "aip/Tagwise.LOG", "aip/sub/A.log", "toollog_2026-01-01.log"};
    listed.folders = {"dump", "AIP", "aip/SUB", "EMPTY"};
    return listed;
}

void PlantEarlierOutput(const TempFolder& folder)
{
    WriteTestFile(folder / L"Dump\\old.dmp", "dump");
    WriteTestFile(folder / L"AIP\\Tagwise.Log", "log");
    WriteTestFile(folder / L"AIP\\sub\\a.log", "log");
    WriteTestFile(folder / L"MANIFEST.JSON", "{}");
    WriteTestFile(folder / L"toollog_2026-01-01.log", "tool log");
    FileSystem::MakeDirectories(folder / L"Empty");
}

// What /overwrite takes as its own: only what the manifest lists, the manifest and the tool logs
// at the top, each name in any case; anything else is named and nothing is removed.
TEST(PreviousOutput, OnlyWhatTheManifestListsAndTheToolLogsAreTheTools)
{
    struct Case {
        const wchar_t* extra;  // added to the earlier output; a trailing '\' makes it a folder
        bool foreign;
    };
    const Case cases[] = {
        {L"", false},
        {L"TOOLLOG_2026-01-02.LOG", false},        // a later day's tool log, in capitals
        {L"ToolLog_2026-01-02.Log", false},
        {L"toollog_2026-01-02.log.bak", true},     // not a tool log's name
        {L"my toollog.txt", true},
        {L"toollog_2026-01-02.log\\", true},       // a folder named like one
        {L"Dump\\toollog_2026-01-02.log", true},   // tool logs are at the top only
        {L"Dump\\notes.txt", true},                // a user's file put into a category folder
        {L"AIP\\sub\\b.log", true},
        {L"Dump\\manifest.json", true},            // the manifest is the top one only
        {L"Second\\", true},                       // an empty folder the manifest does not list
        {L"Empty\\x.txt", true},
    };
    for (const Case& c : cases) {
        const TempFolder folder;
        PlantEarlierOutput(folder);
        const std::wstring extra = c.extra;
        if (!extra.empty() && extra.back() == L'\\')
            FileSystem::MakeDirectories(folder / extra);
        else if (!extra.empty())
            WriteTestFile(folder / extra, "extra");
        const ListedOutput listed = Listed();

        const PreviousOutput survey = SurveyPreviousOutput(folder.path(), &listed, L"");

        const std::string label = WideToUtf8(extra);
        if (c.foreign) {
            std::wstring expected = folder / extra;
            while (expected.back() == L'\\')
                expected.pop_back();
            EXPECT_EQ(WideToUtf8(expected), WideToUtf8(survey.foreign)) << label;
            EXPECT_TRUE(survey.files.empty() && survey.folders.empty()) << label;
        } else {
            EXPECT_EQ("", WideToUtf8(survey.foreign)) << label;
            EXPECT_EQ(extra.empty() ? 5u : 6u, survey.files.size()) << label;
            EXPECT_EQ(4u, survey.folders.size()) << label;
        }
    }
}

// A name that Windows trims (a trailing dot or space) is another name than the trimmed one, and
// never one the tool wrote. Only the "\\?\" form can make such a name.
TEST(PreviousOutput, ANameWithATrailingDotOrSpaceIsNotTheTools)
{
    for (const wchar_t* name : {L"Dump.", L"Dump "}) {
        const TempFolder folder;
        PlantEarlierOutput(folder);
        const std::wstring odd = FileSystem::LongPath(folder.path()) + L"\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(odd.c_str(), nullptr)) << ::GetLastError();
        const ListedOutput listed = Listed();

        const PreviousOutput survey = SurveyPreviousOutput(folder.path(), &listed, L"");

        EXPECT_EQ(std::wstring(name), LastPathComponent(survey.foreign)) << WideToUtf8(name);
        ::RemoveDirectoryW(odd.c_str());
    }
}

// Without a manifest only tool logs are the tool's.
TEST(PreviousOutput, WithoutAManifestOnlyToolLogsAreTheTools)
{
    const TempFolder folder;
    WriteTestFile(folder / L"toollog_2026-01-01.log", "tool log");
    EXPECT_EQ(L"", SurveyPreviousOutput(folder.path(), nullptr, L"").foreign);
    WriteTestFile(folder / L"manifest.json", "{}");
    EXPECT_EQ(folder / L"manifest.json", SurveyPreviousOutput(folder.path(), nullptr, L"").foreign);
}

// The manifest hides the user's name in its paths; a file named like the user is still found.
TEST(PreviousOutput, APathWithTheUsersNameMatchesAsTheManifestHidesIt)
{
    const TempFolder folder;
    WriteTestFile(folder / L"AppdataRoaming\\Jane.log", "log");
    ListedOutput listed;
    listed.files = {"AppdataRoaming/***.log"};
    const PreviousOutput survey = SurveyPreviousOutput(folder.path(), &listed, L"Jane");
    EXPECT_EQ(L"", survey.foreign);
    EXPECT_EQ(std::vector<std::wstring>{folder / L"AppdataRoaming\\Jane.log"}, survey.files);
}

// Removal is all or nothing: a file another program holds stops it before anything is removed;
// a read-only file goes like any other.
TEST(PreviousOutput, RemovalTakesEverythingOrNothing)
{
    const TempFolder folder;
    PlantEarlierOutput(folder);
    const ListedOutput listed = Listed();
    const PreviousOutput survey = SurveyPreviousOutput(folder.path(), &listed, L"");
    ASSERT_EQ(L"", survey.foreign);
    const std::wstring last = survey.files.back();
    {
        // Held without sharing, as a program holds a file it writes.
        const UniqueFile held(::CreateFileW(FileSystem::LongPath(last).c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_THROW(RemovePreviousOutput(survey), FileSystem::Error);
    }
    for (const std::wstring& file : survey.files)
        EXPECT_TRUE(FileSystem::IsRegularFile(file)) << WideToUtf8(file);

    ASSERT_TRUE(::SetFileAttributesW(FileSystem::LongPath(survey.files.front()).c_str(), FILE_ATTRIBUTE_READONLY));
    RemovePreviousOutput(survey);
    EXPECT_TRUE(FileSystem::ListFolder(folder.path()).empty());
}

} // namespace
